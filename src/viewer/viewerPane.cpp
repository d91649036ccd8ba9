#include "viewer/viewerPane.h"

#include "picture/pictureLoader.h"
#include "util/paths.h"
#include "viewer/paneState.h"
#include "viewer/paneWidgets.h"
#include "widgets/classicLook.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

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
    auto* barLayout = new QHBoxLayout(speedBar);
    barLayout->setContentsMargins(2, 0, 2, 0);
    barLayout->addWidget(speedLabel);
    barLayout->addWidget(speedBox);
    barLayout->addStretch(1);

    panel = new PanePanel(this);
    panel->setObjectName(QLatin1String(names.panel));
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    picture = new PictureView(panel);
    picture->setObjectName(QLatin1String(names.picture));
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
    layout->addWidget(readoutLabel);

    buildPopup(names);
    // The picture, overlay and frame leave the context-menu event to the panel, so a right
    // click anywhere in the panel opens the pop-up.
    panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panel, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { popup->popup(panel->mapToGlobal(at)); });

    picture->installEventFilter(this);
    overlay->installEventFilter(this);
    connect(speedBox, &QLineEdit::textChanged, this, &ViewerPane::speedTextChanged);
    connect(panel, &PanePanel::resized, this, &ViewerPane::panelResized);

    m_state.frame.setSize(frame->size());
    showPicturePlace();
    fitOverlay();
}

void ViewerPane::buildPopup(const PaneNames& names) {
    popup = new QMenu(this);
    popup->setObjectName(QLatin1String(names.popup));
    auto named = [](QAction* action, const char* name) {
        action->setObjectName(QLatin1String(name));
        return action;
    };
    auto subMenu = [&](QMenu* parent, const QString& title, const char* name) {
        QMenu* menu = parent->addMenu(title);
        menu->setObjectName(QLatin1String(name));
        named(menu->menuAction(), name);
        return menu;
    };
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

void ViewerPane::loadPicture(const QString& path) {
    setPicture(LoadPicture(path, ScreenColourDepth()));
}

void ViewerPane::setPicture(QImage image) {
    picture->setPicture(std::move(image));
    m_state.setPictureSize(picture->size());
}

void ViewerPane::releasePicture() {
    picture->releasePicture();
}

void ViewerPane::showFileName(const QString& path) {
    fileNameLabel->setText(NamePart(path));
}

void ViewerPane::moveHome() {
    m_state.moveHome();
    picture->move(m_state.picture.topLeft());
}

void ViewerPane::fitOverlay() {
    m_state.fitOverlay();
    overlay->setGeometry(m_state.overlay);
}

void ViewerPane::resetReadout() {
    m_state.resetReadout(paneSize());
    showReadout();
}

void ViewerPane::showReadout() {
    readoutLabel->setText(ReadoutText(m_state.readout));
}

void ViewerPane::centreFrame() {
    m_state.centreFrame(paneSize());
    frame->setGeometry(m_state.frame);
}

void ViewerPane::setFrameVisible(bool visible) {
    m_state.frameVisible = visible;
    frame->setVisible(visible);
}

void ViewerPane::setFrameSize(QSize size) {
    m_state.frame.setSize(size);
    frame->setGeometry(m_state.frame);
}

void ViewerPane::showPicturePlace() {
    picture->move(m_state.picture.topLeft());
    overlay->move(m_state.overlay.topLeft());
}

bool ViewerPane::eventFilter(QObject* watched, QEvent* event) {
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

namespace {

// The one local file a drag carries; empty for several files or anything else.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().first().isLocalFile())
        return {};
    return data->urls().first().toLocalFile();
}

} // namespace

void ViewerPane::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ViewerPane::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // A picture that cannot be loaded is reported in a modal box, which must not open while the
    // program the file came from still waits for the drop to finish.
    QTimer::singleShot(0, this, [this, path] { emit fileDropped(path); });
}
