#pragma once

#include <QWidget>

// The grip of the wipe's line: a strip a few pixels either side of the line, over the whole
// height of pane 1, that takes the mouse there. Hovering it shows the left-right cursor;
// dragging it moves the line. It paints nothing: the comparison layer draws the line.
class WipeHandle : public QWidget {
    Q_OBJECT
public:
    // Pixels either side of the line that take the mouse.
    static constexpr int Reach = 6;

    explicit WipeHandle(QWidget* parent = nullptr);

    // Puts the strip around the line at `x` of the parent, `height` high.
    void placeAt(int x, int height);

signals:
    // The line is dragged to `x` in the parent's coordinates.
    void dragged(int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging{false};
    // Where in the strip the press took it, so the line does not jump to the pointer.
    int m_grabOffset{0};
};
