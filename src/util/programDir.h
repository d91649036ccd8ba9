#pragma once

#include <QString>

// The folder of the running executable, ending with "/"; empty until the main window sets it.
const QString& ProgramDir();
void SetProgramDir(const QString& folder);
