#pragma once

#include "system/shell.h"

// The desktop's shell on Linux. Programs start detached, never through a command interpreter,
// with the parameter as one argument; documents, folders and web addresses open through the
// desktop's handlers.
//
// A name without a folder is looked up on PATH as given and, for a name ending in ".exe",
// without that ending; "mspaint.exe" stands for the first installed of the desktop's paint
// programs. A Windows program starts through wine when wine is installed.
class QtShell final : public Shell {
public:
    ShellResult open(QWidget* parent, const QString& file, const QString& parameters,
                     const QString& directory, quint16 showCommand) override;
    void errorSound() override;
};
