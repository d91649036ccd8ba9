#pragma once

#include <QImage>

class ColourConversion;

// Makes a decoded picture one the program shows: its colours converted to sRGB by `conversion`
// (none: left as they are), and, when some of it is transparent, premultiplied for drawing over
// the pane's colour (Format_ARGB32_Premultiplied); a picture whose alpha hides nothing becomes
// Format_RGB32. `image` is Format_RGB32 or Format_ARGB32.
QImage FinishDecodedPicture(QImage image, const ColourConversion* conversion);
