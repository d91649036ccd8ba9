#pragma once

#include <QFrame>
#include <QPointer>

class PictureControl;
class QScrollBar;

// A scroll box over picture controls placed in it. In each direction the scroll range is the far
// edge (position plus size) of the controls that are visible and not client-aligned; hidden and
// client-aligned controls add nothing. A scroll bar shows only where the range exceeds the
// client area; positions stay within 0 … range minus client size and shrink with the range.
// Client-aligned controls fill the client area. Everything is laid out at once, so positions and
// ranges are final as soon as a control has changed.
class ScrollBox : public QFrame {
    Q_OBJECT
public:
    explicit ScrollBox(QWidget* parent = nullptr);

    // Places `control` in the box at its present position and follows its changes.
    void addControl(PictureControl* control);

    int horzPosition() const;
    int vertPosition() const;
    // Both are limited to what the present range allows.
    void setHorzPosition(int position);
    void setVertPosition(int position);

    // Content size the box scrolls over, and the size of its client area.
    QSize range() const;
    QSize clientSize() const;

    QScrollBar* horzScrollBar() const { return m_horz; }
    QScrollBar* vertScrollBar() const { return m_vert; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void placeContent();

    QWidget* m_viewport;
    QWidget* m_content; // moves under the viewport as the box scrolls
    QScrollBar* m_horz;
    QScrollBar* m_vert;
    QWidget* m_corner;
    QList<QPointer<PictureControl>> m_controls;
    QSize m_range;
    bool m_relayingOut{false};
};
