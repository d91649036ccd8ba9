/*
 * Hands documents and programs to the shell and turns its numeric answer into a bool. Both
 * functions count only a result above ShellLastError as success; a refusal returns false and is
 * shown only when showError is set.
 */
#include "app/launch.h"

#include "dialogs/dialogs.h"
#include "system/shell.h"
#include "util/paths.h"
#include "util/textUtils.h"

bool OpenDocument(Shell& shell, Dialogs& dialogs, bool showError, QWidget* parent, QString document,
                  quint16 showCommand) {
    if (showCommand == SW_HIDE)
        showCommand = SW_SHOWNORMAL;
    const ShellResult result = shell.open(parent, document, QString(), QString(), showCommand);
    if (result > ShellLastError)
        return true;
    if (showError)
        dialogs.message(QStringLiteral("Ошибка при открытии документа : ") + document);
    return false;
}

bool RunProgramWithFile(Shell& shell, Dialogs& dialogs, bool showError, QWidget* parent,
                        QString program, QString fileName, quint16 showCommand) {
    QString programPath;
    TrimmedCopy(program, programPath);
    // Taken from the trimmed path, so blanks around the program text do not end up in the folder
    // name.
    const QString workingFolder = FolderPart(programPath);
    QString parameter;
    TrimmedCopy(fileName, parameter);

    const ShellResult result =
        shell.open(parent, programPath, parameter, workingFolder, showCommand);
    if (result > ShellLastError)
        return true;
    if (showError) {
        // At most eight characters of the code reach the box.
        const QString code = QString::number(result).left(8);
        shell.errorSound();
        dialogs.error(QStringLiteral("ОШИБКА ЗАПУСКА : ") + program +
                      QStringLiteral("  (КодОшибки=") + code + QLatin1Char(')'));
    }
    return false;
}
