#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <vector>

class PicturePyramid;

// How a picture is drawn at a zoom from its reduction pyramid: from the level just above the
// zoom, in sharp squares above 100 %, a plain copy at 100 % and at the levels' own sizes, and
// bilinear between two pixels of the level below (a reduction by less than two, which does not
// alias). Device pixels are counted from the corner of the whole zoomed picture.
//
// Every device pixel reads level pixels that depend on its own coordinates only, never on the
// part drawn, so a picture and another one in the same pixel grid (picture 2 resampled into
// picture 1's) drawn in any pieces come out the same wherever their pixels are the same.
class ZoomedRendering {
public:
    // `levels`: how many levels the pyramid has now; 1 when the reductions are not there (yet),
    // and a reduced view is then drawn from the picture itself.
    ZoomedRendering(double zoom, int levels);

    int level() const { return m_level; }
    // Device pixels per pixel of the level.
    double scale() const { return m_scale; }

    // The level pixels that drawing `zoomed` reads, for a picture whose level is `levelSize`
    // large and which is `zoomedSize` large when drawn: inside the zoomed picture the reads
    // stop at the level's edges; device pixels beyond it read on into the pixel grid (for a
    // picture resampled into this one's grid, which may reach further).
    QRect levelPixels(const QRect& zoomed, QSize levelSize, QSize zoomedSize) const;

    // Draws `zoomed` from `part`, which holds the level pixels from `partOrigin` on and must hold
    // levelPixels(zoomed, levelSize, zoomedSize). The result has `part`'s format
    // (Format_RGB32 or Format_ARGB32_Premultiplied).
    QImage render(const QImage& part, QPoint partOrigin, QSize levelSize, QSize zoomedSize,
                  const QRect& zoomed) const;

    // The part `zoomed` of a whole pyramid drawn at `zoom`; null outside the picture.
    static QImage RenderPyramid(const PicturePyramid& pyramid, double zoom, const QRect& zoomed);
    // The size of the picture drawn at `zoom`, as the panes place it: each side rounded to the
    // nearest pixel, at least one.
    static QSize ZoomedSize(QSize pictureSize, double zoom);

private:
    // The level pixels that device pixels `first` ... `first + count - 1` along one axis read,
    // the second of each pair at `weight` / 256.
    struct Axis {
        std::vector<int> low;
        std::vector<int> high;
        std::vector<quint32> weight;
    };
    Axis axis(int first, int count, int levelExtent, int zoomedExtent) const;

    double m_zoom;
    int m_level{0};
    double m_scale{1.0};
};
