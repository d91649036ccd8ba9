#pragma once

#include "picture/pictureCache.h"

#include <QGroupBox>
#include <QImage>

class ColourReadout;
class ComparisonView;
class FrameRect;
class PaneOverlay;
class PanePanel;
class PaneState;
class PictureView;
class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;

// The object names a pane's controls carry; the two panes differ only in these.
struct PaneNames {
    const char* group;
    const char* fileLabel;
    const char* speedBar;
    const char* speedLabel;
    const char* speedBox;
    const char* panel;
    const char* picture;
    const char* overlay;
    const char* frame;
    const char* readout;
    const char* zoomLabel;
    const char* popup;
    // The pop-up's items, in menu order: sub-menu "Прямоугольник", "показать", "скрыть",
    // separator, sub-menu "изменить", width, height, square, separator, "Открыть новый файл",
    // separator, sub-menu "Список файлов", take, put, separator, move to the start.
    const char* items[16];
    const char* widthCaption;
};

// The pop-up's commands, for the window to bind to its handlers.
struct PanePopupActions {
    QAction* showFrame;
    QAction* hideFrame;
    QAction* frameWidth;
    QAction* frameHeight;
    QAction* frameSquare;
    QAction* openFile;
    QAction* takeFromList;
    QAction* putIntoList;
    QAction* moveHome;
};

// One pane of the comparison viewer: the group with its file-name label, speed-factor box, pane
// panel (picture, overlay, frame rectangle) and readout label. It shows the PaneState it is given
// and reports the mouse on its picture; the window decides what the mouse does.
class ViewerPane : public QGroupBox {
    Q_OBJECT
public:
    ViewerPane(const QString& caption, const PaneNames& names, PaneState& state,
               QWidget* parent = nullptr);

    PaneState& state() { return m_state; }
    QSize paneSize() const;

    // Shows the picture: it takes its size and keeps its place; nothing else changes. `source`
    // is the decode it came from, held while it is shown so that the same file is not decoded
    // again meanwhile.
    void setPicture(QImage image, PictureHandle source = {});
    void releasePicture();
    void showFileName(const QString& path);

    // Each step changes the state and shows the result.
    void moveHome();
    void fitOverlay();
    // The readout is derived from the picture's place; both show it.
    void resetReadout();
    void showReadout();
    // The colour of the picture's pixel under the centre, beside the readout.
    void showColour();
    void zoomTo(double zoom);
    void fitToPane();
    void showZoom();
    void centreFrame();
    void setFrameVisible(bool visible);
    void setFrameSize(QSize size);
    // After the state's picture moved or zoomed: the picture and its overlay follow.
    void showPicturePlace();
    // The picture point under the pane's centre, from the picture's top-left edge.
    QPointF pointUnderCentre() const;
    // Moves the picture so that `point` lies under the centre, with the readout.
    void putUnderCentre(QPointF point);
    // The same at a new zoom, with the zoom's label.
    void showAt(QPointF point, double zoom);

    QLabel* fileNameLabel;
    QFrame* speedBar;
    QLabel* speedLabel;
    QLineEdit* speedBox;
    QLabel* zoomLabel;
    PanePanel* panel;
    PictureView* picture;
    // Above the picture, below the overlay: the other pane's picture mapped into this one.
    ComparisonView* comparison;
    PaneOverlay* overlay;
    FrameRect* frame;
    QLabel* readoutLabel;
    ColourReadout* colourReadout;
    QMenu* popup;
    PanePopupActions popupActions;

signals:
    // Mouse on the picture or its overlay, in their coordinates.
    void mousePressed(Qt::MouseButton button, QPoint at);
    void mouseMoved(Qt::KeyboardModifiers modifiers, QPoint at);
    void mouseReleased();
    void speedTextChanged();
    void panelResized();
    // The picture moved, zoomed, was replaced or got its reductions, or the panel changed size.
    void placeChanged();
    // The colour beside the readout was shown again.
    void colourShown();
    // One local file was dropped anywhere on the pane; emitted once the drop is over.
    void fileDropped(const QString& path);
    // The mouse came over the pane, or turned its wheel there by `steps` notches (positive:
    // away from the user).
    void hovered();
    void wheelTurned(int steps, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildPopup(const PaneNames& names);
    void syncPanelGeometry();

    PaneState& m_state;
    int m_wheelAngle{0};
    PictureHandle m_source;
};
