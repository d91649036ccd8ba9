#pragma once

#include <QByteArray>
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

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF, no
// sequence cut short.
bool IsValidUtf8(const QByteArray& bytes);
// Text of a file the program reads: valid UTF-8 is taken as UTF-8 (a leading byte-order mark
// dropped), anything else as code page 1251, in which every byte is some character.
QString DecodeUtf8Or1251(const QByteArray& bytes);
