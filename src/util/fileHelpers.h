#pragma once

#include <QString>

class Dialogs;

// Asks for an existing file through the dialogs seam; the chosen full path, trimmed, or empty.
QString AskFileName(Dialogs& dialogs, QString initialFolder, QString proposedName, QString mask,
                    QString title);
// Size in bytes of the file, or 0 on every failure (empty name, missing file, a folder).
// Sizes of 2 GiB and more come back whole: the result is 64-bit.
qint64 FileSizeOf(QString path);
// Asks for a whole number; true with the number in value, false with defaultValue in value.
bool AskInteger(Dialogs& dialogs, const QString& caption, const QString& prompt, int& value,
                int defaultValue);
