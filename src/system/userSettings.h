#pragma once

#include <QString>

// The user's choices that outlive a run (what the windows remember between starts), kept as an
// INI file read and written with QSettings: `pairview.conf` in $XDG_CONFIG_HOME/pairview
// (~/.config/pairview when unset). Every copy of the program run by the same user shares it.
QString UserSettingsPath();
