#pragma once

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QWidget>

// The controls inside a viewer pane panel. Picture and frame draw only inside the panel's
// border, so a picture dragged over the border leaves it intact.

// A picture at its natural size: no stretching, no scroll bars. It paints only the exposed part,
// straight from the image, so the cost of a repaint does not grow with the picture.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }
    // Takes the picture; the control takes its size and keeps its place.
    void setPicture(QImage picture);
    void releasePicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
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
