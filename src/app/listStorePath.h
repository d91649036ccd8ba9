#pragma once

#include <QString>

// Where the list of remembered files is kept, for a program whose folder is `programDir`
// (ending with "/"):
// - an installed program keeps "ListFiles.dat" in the user's data folder for the program
//   ($XDG_DATA_HOME/pairview, created when missing), for every user, root included, so that no
//   user's list becomes everyone's. A program counts as installed when its folder is
//   `installBinDir` (where `cmake --install` puts it), lies in the system's own folders (/usr,
//   /opt, /bin, /sbin, /snap, /app) or belongs to another user;
// - a copy run from a folder of the user's own (a build folder, a stick) keeps it beside itself
//   when that folder may be written or the store is already there, and in the data folder
//   otherwise.
QString ListStorePath(const QString& programDir, const QString& installBinDir);
// The same with the folder this build installs the program into.
QString ListStorePath(const QString& programDir);
