#pragma once

#include <QPointer>
#include <QWidget>

// A thin bar docked after a control in a box layout; dragging it changes that control's width
// (or height), and the control that fills the rest of the parent gives or takes the difference.
// Neither side gets smaller than minimumSize().
class Splitter : public QWidget {
    Q_OBJECT
public:
    enum class Resizes { Width, Height };

    Splitter(Resizes resizes, QWidget* sized, QWidget* parent = nullptr);

    int minimumSize() const { return m_minimum; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int along(const QPoint& point) const;
    int sizeOfSized() const;
    // How far the bar may move on towards the far side of its parent.
    int roomBeyond() const;

    Resizes m_resizes;
    QPointer<QWidget> m_sized;
    int m_minimum{30};
    bool m_dragging{false};
    int m_pressAt{0};
    int m_startSize{0};
    int m_startRoom{0};
};
