#pragma once

#include <QString>

// Whether the program can reach a display, asked before the application object exists: Qt
// cannot report a platform it fails to open, it aborts the process. Empty when the program may
// go on (a display answered, or the platform chosen needs none); otherwise the one line that
// tells the user why it cannot start.
// `argc` and `argv` are the program's own, for a platform named with -platform.
QString DisplayProblem(int argc, char** argv);
