#pragma once

#include <QString>

// Whether the program can reach a display, asked before the application object exists: Qt
// cannot report a platform it fails to open, it aborts the process. Empty when the program may
// go on (an X server or a Wayland compositor answered and Qt has the plugin for it, or the
// platform chosen needs none); otherwise the one line that tells the user what is wrong: no
// display named, a display that does not answer (a Wayland socket left behind by a compositor
// that ended counts as one), or no plugin for the one that does. Where no platform is named and
// only the X server answers, it names X for Qt (QT_QPA_PLATFORM), which would otherwise try the
// Wayland socket first and complain about it.
// `argc` and `argv` are the program's own, for a platform named with -platform.
QString DisplayProblem(int argc, char** argv);
