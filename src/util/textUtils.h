#pragma once

#include <QChar>
#include <QString>

// Only the space character is a blank; trimming never touches tabs, line breaks or inner spaces.
void TrimRightSpaces(QString& text);
void TrimLeftSpaces(QString& text);
void TrimSpaces(QString& text);
// destination := source with TrimSpaces applied; source and destination may be one variable.
void TrimmedCopy(const QString& source, QString& destination);
void ReplaceCharInPlace(QChar oldChar, QChar newChar, QString& text);
void ReplaceChar(QChar oldChar, QChar newChar, const QString& source, QString& destination);
// destination := ch repeated count times; empty for count <= 0.
void RepeatChar(QChar ch, int count, QString& destination);
// The number written in text (spaces trimmed, "," read as "."), or defaultValue.
double TextToFloat(QString text, double defaultValue);

// Convenience for callers that want a trimmed value.
QString Trimmed(QString text);
