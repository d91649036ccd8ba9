#pragma once

#include <QString>

class Dialogs;

// Asks for an existing file through the dialogs seam; the chosen full path, trimmed, or empty.
QString AskFileName(Dialogs& dialogs, QString initialFolder, QString proposedName, QString mask,
                    QString title);
// Asks for a whole number; true with the number in value, false with defaultValue in value.
bool AskInteger(Dialogs& dialogs, const QString& caption, const QString& prompt, int& value,
                int defaultValue);
