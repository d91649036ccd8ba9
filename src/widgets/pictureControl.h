#pragma once

#include <QImage>
#include <QWidget>

// A picture control: shows one picture at natural size from its top-left corner (clipped by the
// control) or stretched over its whole area, with or without auto-size. Its position, size,
// visibility and alignment are meant to change through the methods here, which announce every
// change with boundsChanged() for the container that lays it out (see ScrollBox).
class PictureControl : public QWidget {
    Q_OBJECT
public:
    // None: the control keeps its own position and size. Client: the container makes it fill
    // its client area.
    enum class Align { None, Client };

    explicit PictureControl(QWidget* parent = nullptr);

    const QImage& picture() const { return m_picture; }
    // Replaces the picture. With auto-size on and no client alignment the control takes the
    // picture's width and height, keeping its position.
    void setPicture(const QImage& picture);
    // Lets go of the picture's pixels; position and size stay.
    void clearPicture();

    bool autoSize() const { return m_autoSize; }
    // Turning auto-size on sizes the control to its picture as setPicture() does; setting the
    // value it already has changes nothing.
    void setAutoSize(bool on);

    bool stretch() const { return m_stretch; }
    void setStretch(bool on);

    Align align() const { return m_align; }
    void setAlign(Align align);

    void setBounds(const QRect& bounds);
    void setWidth(int width);
    void setHeight(int height);

    void setVisible(bool visible) override;

signals:
    void boundsChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyAutoSize();
    // The picture's size in logical pixels when each of its pixels takes one device pixel.
    QSize NaturalSize() const;
    void drawStretched(QPainter& painter, const QRect& exposed);

    QImage m_picture;
    bool m_autoSize{true};
    bool m_stretch{false};
    Align m_align{Align::None};

    // The visible part of a stretched picture, scaled smoothly once and then only copied while
    // nothing changes; a big photo would otherwise be resampled on every repaint.
    struct ScaledPart {
        qint64 pictureKey{0};
        QSize controlSize;
        QRect visible; // the part of the control it covers
        QPoint origin; // where `image` starts, in control coordinates
        QImage image;
    } m_scaled;
};
