#pragma once

#include "picture/picturePyramid.h"

#include <QFrame>
#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include <vector>

// The controls inside a viewer pane panel. Picture and frame draw only inside the panel's
// border, so a picture dragged over the border leaves it intact.

// A pane's picture, drawn at its zoom in the panel's device pixels. It paints only the part
// that is exposed and inside the panel's border: at 100 % straight from the picture, otherwise
// from the pyramid level that fits the zoom, keeping the drawn part while only the place
// changes, so a drag at any zoom costs what a drag at 100 % costs. The reductions are built
// once the picture is first placed or drawn below 100 %, here or by another view of it.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);
    // A build under way is stopped and waited for: nothing runs once the view is gone.
    ~PictureView() override;

    const QImage& picture() const { return m_pyramid.picture(); }
    const PicturePyramid& pyramid() const { return m_pyramid; }
    // Takes the picture, stopping the build of the previous one's reductions. The control
    // keeps its place until setPlacement().
    void setPicture(QImage picture);
    // Starts building the picture's reductions on another thread unless they are there or on
    // their way; the control repaints when they come.
    void wantReductions();
    // Reductions built from the picture whose cacheKey() is `key`; stale ones are dropped.
    void setReductions(qint64 key, std::vector<QImage> reductions);
    void releasePicture();
    // Where the picture is drawn: `device` in the pane panel's device pixels at `zoom`, and the
    // logical bounds that cover it, which the control takes.
    void setPlacement(const QRect& bounds, const QRect& device, double zoom);

signals:
    void reductionsArrived();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stopBuilding();

    PicturePyramid m_pyramid;
    QFutureWatcher<std::vector<QImage>> m_build;
    qint64 m_buildKey{0}; // the picture whose reductions are on their way
    QRect m_device;
    double m_zoom{1.0};

    // The last part drawn at a zoom other than 1, in the zoomed picture's coordinates.
    struct Drawn {
        qint64 pictureKey{0};
        bool reduced{false}; // drawn from the reductions
        double zoom{0.0};
        QRect part;
        QImage image;
    } m_drawn;
};

// Transparent label, kept over the picture, that takes the mouse for it. Paints nothing.
class PaneOverlay : public QLabel {
    Q_OBJECT
public:
    explicit PaneOverlay(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The etched frame rectangle that marks a pane's centre: transparent inside, but it takes the
// mouse presses within its bounds while visible.
class FrameRect : public QWidget {
    Q_OBJECT
public:
    explicit FrameRect(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A pane panel: sunken 2-pixel border, and a signal when its size changes.
class PanePanel : public QFrame {
    Q_OBJECT
public:
    explicit PanePanel(QWidget* parent = nullptr);

signals:
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
