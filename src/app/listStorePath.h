#pragma once

#include <QString>

// Where the list of remembered files is kept: "ListFiles.dat" beside the program (its folder
// `programDir`, ending with "/") when that folder may be written or the store is already there,
// as for a copy carried on a stick; otherwise, as for an installed program whose folder belongs
// to the system, "ListFiles.dat" in the user's data folder for the program
// ($XDG_DATA_HOME/pairview), which is created when missing.
QString ListStorePath(const QString& programDir);
