#pragma once

#include "align/pairRegistration.h"
#include "compare/differencePainter.h"

#include <QImage>
#include <QRect>

class PicturePyramid;

// What the comparison shows in picture 1's view: picture 2 resampled into picture 1's pixel grid
// through the registration (flip, blink, and pane 2 in picture 1's geometry), or the difference
// of the two taken per pixel of that grid, each then drawn at the view's zoom exactly as
// picture 1 itself is drawn (ZoomedRendering): a pair that is the same in picture 1's grid
// shows the same pixels at every zoom.
//
// Device pixels are counted from the corner of the whole of picture 1 drawn at the zoom. The
// part drawn last is kept: while neither the registration nor the zoom changes (the panes
// moved together), a part already drawn is not drawn again, and a margin is drawn around the
// part asked for so that the next steps of a drag find it ready.
class ComparisonRenderer {
public:
    enum class Mode { PictureTwo, Difference };

    // Both pyramids belong to their panes and must outlive their use here.
    void setPictures(const PicturePyramid* one, const PicturePyramid* two);
    void setRegistration(const PairRegistration& registration);
    void setMode(Mode mode, int gain);
    // How the difference is painted: amplified by the gain (the default), as a heat map, or
    // picture 1 in grey with the pixels above `threshold` in red; picture 2's levels matched
    // first unless `levels` leaves them alone.
    void setDifferenceStyle(DifferencePainter::Style style, int threshold,
                            const LevelsMatch& levels = {});

    struct Drawn {
        // Format_ARGB32_Premultiplied, transparent where there is nothing to show: picture 2
        // does not cover, or (difference) the pixel is outside picture 1.
        QImage image;
        // Where `image` lies in the zoomed coordinates; it holds at least the part asked for.
        QRect area;
    };
    // How closely picture 2 is taken over a pixel of a reduced view. Fine resamples it a level
    // finer and halves it back (the mean over each pixel, closely), at four times the work;
    // quick takes it from its own level of the same pixel size. At 100 % and above, and for a
    // pair whose grids coincide, both are the same.
    enum class Quality { Quick, Fine };

    // The part `zoomed` of the view at `zoom`. Below 100 % without the reductions of either
    // picture it asks for them and draws from what there is.
    const Drawn& render(double zoom, const QRect& zoomed, Quality quality = Quality::Fine);

private:
    struct Key {
        qint64 one{0};
        qint64 two{0};
        int levelsOne{0};
        int levelsTwo{0};
        QTransform oneToTwo;
        Mode mode{Mode::PictureTwo};
        int gain{1};
        DifferencePainter::Style style{DifferencePainter::Style::Amplified};
        int threshold{0};
        LevelsMatch levels;
        double zoom{0.0};
        Quality quality{Quality::Fine};
        bool operator==(const Key& other) const;
    };
    Key key(double zoom, Quality quality) const;
    QImage draw(double zoom, const QRect& zoomed, Quality quality) const;

    const PicturePyramid* m_one{nullptr};
    const PicturePyramid* m_two{nullptr};
    PairRegistration m_registration;
    Mode m_mode{Mode::PictureTwo};
    int m_gain{4};
    DifferencePainter::Style m_style{DifferencePainter::Style::Amplified};
    int m_threshold{16};
    LevelsMatch m_levels;
    Key m_drawnKey;
    Drawn m_drawn;
};
