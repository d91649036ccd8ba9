/*
 * Builds one pane's widgets and keeps them in step with a PaneState held by reference, which must
 * stay alive while the pane is in use. A step changes the state first, then pushes the result into
 * the picture, overlay, frame or labels; placeChanged tells listeners that the picture's place was
 * shown again. Panel resizes and new pixel ratios both go through syncPanelGeometry, so the state
 * knows the panel before anything is placed by it. Events on the picture, overlay, frame and panel
 * pass through one event filter, which turns the mouse and wheel into signals.
 */
#include "viewer/viewerPane.h"

#include "compare/colourDifference.h"
#include "picture/pictureLoader.h"
#include "util/nativeNames.h"
#include "util/paths.h"
#include "viewer/colourReadout.h"
#include "viewer/comparisonView.h"
#include "viewer/paneState.h"
#include "viewer/paneWidgets.h"
#include "viewer/pixelRatioWatch.h"
#include "widgets/classicLook.h"
#include "widgets/fileDrops.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

using ClassicLook::Navy;
using ClassicLook::Silver;
const QColor Aqua(0, 255, 255);

} // namespace

ViewerPane::ViewerPane(const QString& caption, const PaneNames& names, PaneState& state,
                       QWidget* parent)
    : QGroupBox(caption, parent)
    , m_state(state) {
    setObjectName(QLatin1String(names.group));
    setAcceptDrops(true);

    fileNameLabel = new QLabel(QStringLiteral("???"), this);
    fileNameLabel->setObjectName(QLatin1String(names.fileLabel));
    QFont nameFont(QStringLiteral("MS Sans Serif"));
    nameFont.setPixelSize(11);
    fileNameLabel->setFont(nameFont);
    fileNameLabel->setAutoFillBackground(true);
    QPalette namePalette = fileNameLabel->palette();
    namePalette.setColor(QPalette::Window, Navy);
    namePalette.setColor(QPalette::WindowText, Aqua);
    fileNameLabel->setPalette(namePalette);
    fileNameLabel->setContentsMargins(4, 2, 4, 2);
    // A long path must not widen the pane.
    fileNameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    speedBar = new QFrame(this);
    speedBar->setObjectName(QLatin1String(names.speedBar));
    speedBar->setFixedHeight(25);
    speedLabel = new QLabel(QStringLiteral("Масштаб по скорости = "), speedBar);
    speedLabel->setObjectName(QLatin1String(names.speedLabel));
    speedBox = new QLineEdit(QStringLiteral("1"), speedBar);
    speedBox->setObjectName(QLatin1String(names.speedBox));
    speedBox->setFixedWidth(64);
    QPalette boxPalette = speedBox->palette();
    boxPalette.setColor(QPalette::Base, Silver);
    speedBox->setPalette(boxPalette);
    speedLabel->setBuddy(speedBox);
    zoomLabel = new QLabel(ZoomText(1.0), speedBar);
    zoomLabel->setObjectName(QLatin1String(names.zoomLabel));
    zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A narrow pane clips the label rather than growing for it.
    zoomLabel->setMinimumWidth(1);
    auto* barLayout = new QHBoxLayout(speedBar);
    barLayout->setContentsMargins(2, 0, 2, 0);
    barLayout->addWidget(speedLabel);
    barLayout->addWidget(speedBox);
    barLayout->addStretch(1);
    barLayout->addWidget(zoomLabel);

    panel = new PanePanel(this);
    panel->setObjectName(QLatin1String(names.panel));
    // Ignored both ways, so the panel takes the room the layout gives it and its contents never
    // push the pane wider or taller.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    picture = new PictureView(panel);
    picture->setObjectName(QLatin1String(names.picture));
    // The comparison layer may draw from them too.
    connect(picture, &PictureView::reductionsArrived, this, &ViewerPane::placeChanged);
    // Created between the picture and the overlay because siblings stack in creation order; moving
    // this line would change what covers what.
    comparison = new ComparisonView(panel);
    comparison->setObjectName(QLatin1String(names.picture) + QLatin1String("Comparison"));
    overlay = new PaneOverlay(panel);
    overlay->setObjectName(QLatin1String(names.overlay));
    frame = new FrameRect(panel);
    frame->setObjectName(QLatin1String(names.frame));
    // Stacked bottom to top in creation order: picture, overlay, frame.

    readoutLabel = new QLabel(QStringLiteral("X=?  Y=?"), this);
    readoutLabel->setObjectName(QLatin1String(names.readout));
    readoutLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(fileNameLabel);
    layout->addWidget(speedBar);
    layout->addWidget(panel, 1);
    // The readout, then the colour of the picture under the frame's centre.
    colourReadout = new ColourReadout(QLatin1String(names.readout) + QLatin1String("Colour"), this);
    auto* readoutRow = new QHBoxLayout;
    readoutRow->setSpacing(8);
    readoutRow->addWidget(readoutLabel, 1);
    readoutRow->addWidget(colourReadout);
    layout->addLayout(readoutRow);

    buildPopup(names);
    // The picture, overlay and frame leave the context-menu event to the panel, so a right
    // click anywhere in the panel opens the pop-up.
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request comes in the panel's coordinates while the menu wants screen ones. popup()
    // returns at once, so the choice arrives later through the actions.
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { popup->popup(panel->mapToGlobal(at)); });

    // The filter treats these widgets differently: the wheel and Enter count on all of them, but
    // presses, moves and releases are reported for the picture and overlay alone.
    picture->installEventFilter(this);
    overlay->installEventFilter(this);
    panel->installEventFilter(this);
    // A new device pixel ratio moves the picture to the same place on the screen in the new
    // device pixels, drawn at once at its zoom, with the readouts as they were.
    new PixelRatioWatch(panel, [this] {
        syncPanelGeometry();
        comparison->update();
    });
    frame->installEventFilter(this);
    // Connected after the box got its starting "1", so that first text is not reported as a
    // change.
    connect(speedBox, &QLineEdit::textChanged, this, &ViewerPane::speedTextChanged);
    connect(panel, &PanePanel::resized, this, [this] {
        // The state takes the new size before the signals go out, so a listener that reads it sees
        // the panel as it is now.
        syncPanelGeometry();
        comparison->setGeometry(panel->contentsRect());
        emit panelResized();
        emit placeChanged();
    });

    // The state takes the frame's size from the widget here; from then on the widget's geometry is
    // set from the state.
    m_state.frame.setSize(frame->size());
    syncPanelGeometry();
    // syncPanelGeometry shows the place only if the size or ratio changed, so this call makes sure
    // the picture and overlay are placed at least once.
    showPicturePlace();
}

void ViewerPane::buildPopup(const PaneNames& names) {
    popup = new QMenu(this);
    popup->setObjectName(QLatin1String(names.popup));
    auto named = [](QAction* action, const char* name) {
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // A sub-menu's name goes on both the menu and the action that opens it, so one entry of the
    // names array serves two objects.
    auto subMenu = [&](QMenu* parent, const QString& title, const char* name) {
        QMenu* menu = parent->addMenu(title);
        menu->setObjectName(QLatin1String(name));
        named(menu->menuAction(), name);
        return menu;
    };
    // Entries are taken by fixed index, separators included, so adding or moving a menu item means
    // renumbering here and reordering PaneNames::items to match.
    const char* const* item = names.items;

    QMenu* frameMenu = subMenu(popup, QStringLiteral("Прямоугольник"), item[0]);
    popupActions.showFrame = named(frameMenu->addAction(QStringLiteral("показать")), item[1]);
    popupActions.hideFrame = named(frameMenu->addAction(QStringLiteral("скрыть")), item[2]);
    named(frameMenu->addSeparator(), item[3]);
    QMenu* sizeMenu = subMenu(frameMenu, QStringLiteral("изменить"), item[4]);
    popupActions.frameWidth =
        named(sizeMenu->addAction(QString::fromUtf8(names.widthCaption)), item[5]);
    popupActions.frameHeight = named(sizeMenu->addAction(QStringLiteral("высоту")), item[6]);
    popupActions.frameSquare =
        named(sizeMenu->addAction(QStringLiteral("высоту и ширину")), item[7]);
    named(popup->addSeparator(), item[8]);
    popupActions.openFile = named(popup->addAction(QStringLiteral("Открыть новый файл")), item[9]);
    named(popup->addSeparator(), item[10]);
    QMenu* listMenu = subMenu(popup, QStringLiteral("Список файлов"), item[11]);
    popupActions.takeFromList =
        named(listMenu->addAction(QStringLiteral("взять файл из списка")), item[12]);
    popupActions.putIntoList =
        named(listMenu->addAction(QStringLiteral("положить файл в список")), item[13]);
    named(popup->addSeparator(), item[14]);
    popupActions.moveHome =
        named(popup->addAction(QStringLiteral("Переместить изображение в начало")), item[15]);
}

QSize ViewerPane::paneSize() const {
    return panel->size();
}

void ViewerPane::setPicture(QImage image, PictureHandle source) {
    picture->setPicture(std::move(image));
    m_source = std::move(source);
    // Read back from the view because the image itself has been moved from. The state must know
    // the new size before the bounds below are asked for.
    m_state.setPictureSize(picture->picture().size());
    picture->setPlacement(m_state.pictureBounds(), m_state.deviceRect(), m_state.zoom);
    showColour();
    emit placeChanged();
}

void ViewerPane::releasePicture() {
    picture->releasePicture();
    // Ends the pane's hold on the decode; the colour is then shown again from what the view has
    // left.
    m_source.reset();
    showColour();
}

void ViewerPane::showFileName(const QString& path) {
    fileNameLabel->setText(ShownName(NamePart(path)));
}

void ViewerPane::syncPanelGeometry() {
    const double ratio = panel->devicePixelRatioF();
    // An exact comparison is enough, as the state stores the very value read from the panel.
    const bool rescaled = ratio != m_state.pixelRatio;
    if (rescaled) {
        // The place stays where it is on the screen.
        m_state.origin *= ratio / m_state.pixelRatio;
        // Set after the origin was scaled, since the scaling needs the old ratio. Going from 1.5
        // to 1, an origin of 300 device pixels becomes 200, the same spot on the screen.
        m_state.pixelRatio = ratio;
    }
    const bool resized = panel->size() != m_state.paneSize;
    if (resized)
        m_state.resizePane(panel->size());
    // Both changes are in the state by now, so a ratio and a size that change together cost one
    // placement and one placeChanged.
    if (rescaled || resized)
        showPicturePlace();
}

void ViewerPane::moveHome() {
    // Brings the state up to date with the panel first, in case its size or ratio changed since
    // the last resize was handled.
    syncPanelGeometry();
    m_state.moveHome();
    picture->setPlacement(m_state.pictureBounds(), m_state.deviceRect(), m_state.zoom);
    emit placeChanged();
}

void ViewerPane::fitOverlay() {
    m_state.fitOverlay();
    overlay->setGeometry(m_state.overlay);
}

void ViewerPane::resetReadout() {
    showReadout();
}

void ViewerPane::showReadout() {
    readoutLabel->setText(ReadoutText(m_state.readout()));
    showColour();
}

void ViewerPane::showColour() {
    // The colour is looked up in the picture the view holds, at the point the state puts under the
    // centre, so the state must be up to date before this is called.
    colourReadout->showColour(ColourAt(picture->picture(), pointUnderCentre()));
    emit colourShown();
}

void ViewerPane::zoomTo(double zoom) {
    m_state.zoomTo(zoom);
    // The place is shown before the readout, so listeners get placeChanged first and colourShown
    // after it.
    showPicturePlace();
    showZoom();
    showReadout();
}

void ViewerPane::fitToPane() {
    m_state.fitToPane();
    showPicturePlace();
    showZoom();
    showReadout();
}

void ViewerPane::showZoom() {
    zoomLabel->setText(ZoomText(m_state.zoom));
}

void ViewerPane::centreFrame() {
    // Moves the frame over a picture that stays put, so no placeChanged is sent.
    m_state.centreFrame();
    frame->setGeometry(m_state.frame);
}

void ViewerPane::setFrameVisible(bool visible) {
    m_state.frameVisible = visible;
    frame->setVisible(visible);
}

void ViewerPane::setFrameSize(QSize size) {
    // setSize keeps the top-left corner, so the frame grows or shrinks to the right and down;
    // centring it again is a separate step.
    m_state.frame.setSize(size);
    frame->setGeometry(m_state.frame);
}

QPointF ViewerPane::pointUnderCentre() const {
    return m_state.pointUnderCentre();
}

void ViewerPane::putUnderCentre(QPointF point) {
    m_state.putUnderCentre(point);
    showPicturePlace();
    showReadout();
}

void ViewerPane::showAt(QPointF point, double zoom) {
    m_state.showAt(point, zoom);
    showPicturePlace();
    showZoom();
    showReadout();
}

void ViewerPane::showPicturePlace() {
    picture->setPlacement(m_state.pictureBounds(), m_state.deviceRect(), m_state.zoom);
    // The overlay is fitted again from the state on each placement, so code that moves the picture
    // through here need not call fitOverlay itself.
    m_state.fitOverlay();
    overlay->setGeometry(m_state.overlay);
    emit placeChanged();
}

bool ViewerPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter) {
        emit hovered();
    } else if (event->type() == QEvent::Wheel) {
        // Touchpads send small angles; whole notches of 120 make a step.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Angles add up across events and the remainder is carried over: three turns of 50 make
        // 150, which gives one step and leaves 30. Division rounds towards zero, so -150 likewise
        // gives -1 and leaves -30.
        m_wheelAngle += wheel->angleDelta().y();
        const int steps = m_wheelAngle / 120;
        m_wheelAngle -= steps * 120;
        emit hovered();
        if (steps != 0)
            emit wheelTurned(steps, wheel->modifiers());
        // Consumed even when no whole notch was reached, so the wheel does not go on to the widget
        // or its parents.
        return true;
    }
    // Enter events get this far too and are passed on, so the widgets still see them after hovered
    // was sent.
    if (watched != picture && watched != overlay)
        return QGroupBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // A double click is a second press as far as dragging goes.
        auto* mouse = static_cast<QMouseEvent*>(event);
        emit mousePressed(mouse->button(), mouse->position().toPoint());
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        emit mouseMoved(mouse->modifiers(), mouse->position().toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease:
        emit mouseReleased();
        return true;
    default:
        return QGroupBox::eventFilter(watched, event);
    }
}

// One file at a time: a pane shows one picture.
void ViewerPane::dragEnterEvent(QDragEnterEvent* event) {
    // The limit of one file must match the one in dropEvent, or a drag could be welcomed and then
    // handled by another rule.
    FileDrops::AcceptDrag(event, 1);
}

void ViewerPane::dropEvent(QDropEvent* event) {
    // The callback takes the first name, so it relies on being called with a list that is not
    // empty.
    FileDrops::TakeDrop(event, this, 1,
                        [this](const QStringList& files) { emit fileDropped(files.first()); });
}
