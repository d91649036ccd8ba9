/*
 * Colours are converted first, in place and row by row; only then is an ARGB32 picture scanned for
 * transparency to choose its final format.
 */
#include "picture/pictureFinishing.h"

#include "picture/colourConversion.h"

namespace {

bool IsOpaque(const QImage& argb) {
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // ANDing a row's pixels leaves alpha at 0xFF only when each pixel has it: 0xFF and 0x80
        // give 0x80, so the scan ends at that row.
        QRgb all = 0xFF000000u;
        for (int x = 0; x < argb.width(); ++x)
            all &= row[x];
        if ((all & 0xFF000000u) != 0xFF000000u)
            return false;
    }
    return true;
}

} // namespace

QImage FinishDecodedPicture(QImage image, const ColourConversion* conversion) {
    if (conversion) {
        for (int y = 0; y < image.height(); ++y) {
            uchar* row = image.scanLine(y);
            conversion->convert(row, reinterpret_cast<QRgb*>(row), image.width());
        }
    }
    if (image.format() == QImage::Format_ARGB32) {
        // Pictures saved with an alpha channel that covers everything are shown as opaque ones,
        // which everything draws faster.
        if (IsOpaque(image))
            image.reinterpretAsFormat(QImage::Format_RGB32);
        else
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}
