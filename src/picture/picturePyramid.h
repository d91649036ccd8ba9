#pragma once

#include <QFuture>
#include <QImage>
#include <QRect>

#include <functional>
#include <vector>

// A picture with its reductions: each level is the one before it halved by averaging 2 x 2
// pixels, so a reduced view is drawn from the level just above its size without aliasing and
// without touching the full picture. Level n is 1/2^n of the picture; the last column or row of an
// odd side is left out (a side of 1 stays 1), so the levels together take less than a third of
// the picture's bytes.
//
// The reductions of a big photo take tens of milliseconds and a third of its bytes, and a view
// at 100 % or above never needs them: they are built when first wanted. render() below 1
// without them tells the owner (setWhenReductionsWanted), which builds them on another thread
// (BuildReductions() is a pure function of the picture) and hands them over with
// setReductions(). Until then, reduced views are drawn from the full picture.
class PicturePyramid {
public:
    // Enough for the smallest zoom, 1/32.
    static constexpr int MaxLevels = 6;

    PicturePyramid() = default;
    explicit PicturePyramid(QImage picture);

    // `stopped` is asked between bands of rows; once it says yes the build gives nothing.
    static std::vector<QImage> BuildReductions(const QImage& picture,
                                               const std::function<bool()>& stopped = {});
    // The same on a pool of its own; the picture is shared, not copied. Cancelling the future
    // stops the build at its next band of rows, with no result.
    static QFuture<std::vector<QImage>> BuildReductionsInBackground(const QImage& picture);
    // The 2 x 2 average of `picture`, in its format (Format_RGB32 or ARGB32_Premultiplied).
    static QImage HalfSize(const QImage& picture);

    void setReductions(std::vector<QImage> reductions);
    bool hasReductions() const { return !m_reductions.empty(); }
    // Called by render() each time it draws below 1 without the reductions.
    void setWhenReductionsWanted(std::function<void()> wanted);

    const QImage& picture() const { return m_picture; }
    bool isNull() const { return m_picture.isNull(); }
    // The picture (level 0) and its reductions there are so far.
    int levelCount() const { return m_picture.isNull() ? 0 : 1 + int(m_reductions.size()); }
    const QImage& level(int n) const { return n == 0 ? m_picture : m_reductions[size_t(n - 1)]; }
    // Tells the owner that a reduced view was drawn without the reductions, as render() does.
    void wantReductions() const {
        if (!m_picture.isNull() && m_reductions.empty() && m_wanted)
            m_wanted();
    }
    // Bytes the reductions take beyond the picture.
    qint64 reductionBytes() const;

    enum class Enlarge { Sharp, Smooth };

    // The part `zoomed` of the picture drawn at `zoom` (device pixels per picture pixel), in
    // the coordinates of the whole zoomed picture moved by `shift`: smooth below 1, from the
    // level just above the zoom; above 1 sharp squares, or bilinear with Enlarge::Smooth.
    // Below 1 without the reductions, it draws from the picture and says they are wanted.
    QImage render(double zoom, const QRect& zoomed, Enlarge enlarge = Enlarge::Sharp,
                  QPointF shift = {}) const;

private:
    QImage m_picture;
    std::vector<QImage> m_reductions; // level 1, 2 ...
    std::function<void()> m_wanted;
};
