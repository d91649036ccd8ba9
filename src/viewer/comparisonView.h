#pragma once

#include "compare/comparisonRenderer.h"

#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <optional>

class PairRegistration;
class PicturePyramid;

// A pane's comparison layer, drawn over the panel's interior above the picture and below the
// overlay and the frame: picture 2 resampled into picture 1's pixel grid through the pair's
// registration (flip and blink in pane 1, picture 2 in picture 1's geometry in pane 2), or the
// difference of the two pictures in that grid, at picture 1's zoom. It takes no mouse input, so
// drags go on as ever. Only the exposed part of the interior is drawn.
//
// While the registration keeps changing (a picture dragged alone), a reduced view is drawn the
// quick way, so that each step of the drag costs what a step at 100 % costs; a moment after the
// last change it is drawn again the fine way.
class ComparisonView : public QWidget {
    Q_OBJECT
public:
    using Mode = ComparisonRenderer::Mode;

    explicit ComparisonView(QWidget* parent = nullptr);

    // Both pyramids belong to the panes' picture controls, which outlive this layer.
    void setPictures(const PicturePyramid* one, const PicturePyramid* two);
    void setMode(Mode mode, int gain);
    // How the difference is painted (ComparisonRenderer::setDifferenceStyle).
    void setDifferenceStyle(DifferencePainter::Style style, int threshold,
                            const LevelsMatch& levels);
    // The wipe: picture 2 only right of a line at `fraction` (0 to 1) of the layer's width, and
    // the line drawn over it with a grip in its middle; picture 1 shows left of it. Nothing: the
    // whole layer.
    void setWipe(std::optional<double> fraction);
    // The wipe line's place in the layer's logical pixels.
    int wipeLineX() const;
    // Where picture 1's grid lies in this panel: its corner in device pixels, at `zoom` device
    // pixels per pixel of picture 1; and how picture 2 maps into it. Repaints.
    void setPlacement(QPoint pictureOneCorner, double zoom, const PairRegistration& registration);

    // The area picture 1's grid covers in the panel's device pixels, as last placed.
    QRect pictureOneDevice() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The wipe line in the panel's device pixels, for a layer `layerDevice` there.
    int wipeLineDevice(const QRect& layerDevice) const;
    void paintWipeLine(QPainter& painter, const QRect& layerDevice, double ratio) const;

    ComparisonRenderer m_renderer;
    QTimer m_settled;
    bool m_quick{false};
    QTransform m_lastRegistration;
    std::optional<double> m_wipe;
    const PicturePyramid* m_one{nullptr};
    QPoint m_corner;
    double m_zoom{1.0};
};
