#pragma once

#include <QString>

// The whole-number conversion shared by the INI reader and AskInteger: leading spaces, then a
// signed decimal or a "$"/"x"/"X"/"0x"/"0X" hexadecimal number, nothing after it, within 32 bits
// (hexadecimal taken as the bit pattern, so FFFFFFFF is -1). On failure value is untouched.
bool TextToInt(const QString& text, int& value);
