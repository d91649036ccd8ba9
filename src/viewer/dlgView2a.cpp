#include "viewer/dlgView2a.h"

#include "align/alignmentTask.h"
#include "align/alignmentText.h"
#include "compare/registrationFollowing.h"
#include "dialogs/askUser.h"
#include "dialogs/dialogs.h"
#include "filelist/fileListCommands.h"
#include "picture/pictureBuffers.h"
#include "picture/pictureCache.h"
#include "picture/pictureLoader.h"
#include "util/callThroughNotify.h"
#include "util/errors.h"
#include "util/fileHelpers.h"
#include "util/nativeNames.h"
#include "util/paths.h"
#include "util/textUtils.h"
#include "viewer/colourReadout.h"
#include "viewer/comparisonMeasures.h"
#include "viewer/comparisonView.h"
#include "viewer/heatLegend.h"
#include "viewer/paneWidgets.h"
#include "viewer/photoInfoPanel.h"
#include "viewer/registrationStatus.h"
#include "viewer/viewerPane.h"
#include "viewer/wipeHandle.h"
#include "widgets/classicLook.h"
#include "widgets/navySplitter.h"
#include "widgets/windowPlace.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const PaneNames Pane1Names{"GroupBox1",
                           "Label_fn_1",
                           "Panel6",
                           "Label2",
                           "Edit_scale_V_1",
                           "Panel4",
                           "Image1",
                           "Label_Im1",
                           "Bevel1",
                           "Label_XY_1",
                           "Label_zoom_1",
                           "PopupMenu1",
                           {"N4", "N5", "N6", "N8", "N7", "N17", "N18", "N19", "N28", "N29", "N38",
                            "N39", "N41", "N40", "N32", "N33"},
                           " ширину"};

const PaneNames Pane2Names{"GroupBox2",
                           "Label_fn_2",
                           "Panel7",
                           "Label3",
                           "Edit_scale_V_2",
                           "Panel5",
                           "Image2",
                           "Label_Im2",
                           "Bevel2",
                           "Label_XY_2",
                           "Label_zoom_2",
                           "PopupMenu2",
                           {"N9", "N10", "N11", "N12", "N13", "N20", "N21", "N22", "N31", "N30",
                            "N42", "N43", "N45", "N44", "N34", "N35"},
                           "ширину"};

const QSize InitialWindowSize(667, 545);
const int InitialGroup1Width = 320;

// A box's change event fires for every change of its text and never when the text is set to
// what it already holds. QLineEdit keeps quiet on an unchanged text itself; the comparison makes
// the rule independent of that.
void SetBoxText(QLineEdit* box, const QString& text) {
    if (box->text() != text)
        box->setText(text);
}

} // namespace

TDlg_View_2a::TDlg_View_2a(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_dialogs(dialogs) {
    setObjectName(QStringLiteral("Dlg_View_2a"));
    setWindowTitle(QStringLiteral("Просмотр ..."));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    setSizeGripEnabled(false);
    setFont(ClassicLook::WindowFont());

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Splitter1 = new NavySplitter(Qt::Horizontal, Panel3);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    m_pane1 = new ViewerPane(QStringLiteral("1."), Pane1Names, m_state1);
    m_pane2 = new ViewerPane(QStringLiteral("2."), Pane2Names, m_state2);
    Splitter1->addWidget(m_pane1);
    Splitter1->addWidget(m_pane2);
    // Pane 1 keeps its width when the window is resized; pane 2 takes the rest.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    auto* paneLayout = new QHBoxLayout(Panel3);
    paneLayout->setContentsMargins(2, 2, 2, 2);
    paneLayout->addWidget(Splitter1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(27);
    OKBtn = new QPushButton(QStringLiteral("OK"), Panel1);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    Label1 = new QLabel(
        QStringLiteral(
            "Для синхронного перемещения изображений используйте мышь и кнопку Ctrl на клавиатуре"),
        Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* barLayout = new QHBoxLayout(Panel1);
    barLayout->setContentsMargins(4, 1, 6, 1);
    barLayout->addWidget(OKBtn);
    barLayout->addStretch(1);
    barLayout->addWidget(Label1);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    // The status line, a row of its own above the bottom bar: the hint fills that bar at the
    // window's first size, and the registration in force needs a whole line.
    Panel_status = new QFrame(this);
    Panel_status->setObjectName(QStringLiteral("Panel_status"));
    Panel_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel_status->setFixedHeight(20);
    Label_align = new QLabel(Panel_status);
    Label_align->setObjectName(QStringLiteral("Label_align"));
    // The text takes the room the line has and never widens the window: a wider window moves
    // the panes' centres.
    Label_align->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* statusLayout = new QHBoxLayout(Panel_status);
    statusLayout->setContentsMargins(4, 0, 4, 0);
    statusLayout->addWidget(Label_align, 1);
    Panel_info = new PhotoInfoPanel(this);
    Panel_info->setObjectName(QStringLiteral("Panel_info"));
    Panel_info->hide();

    m_measures = new ComparisonMeasures(m_dialogs, this, m_pane1->panel);
    Panel_figures = m_measures->figuresPanel;
    Label_figures = m_measures->figuresLabel;
    Label_dE = m_measures->deltaELabel;
    // At the end of the status line: the bottom bar has no room beside the hint.
    Label_dE->setParent(Panel_status);
    statusLayout->addWidget(Label_dE);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenu();
    layout->setMenuBar(MainMenu1);
    layout->addWidget(Panel3, 1);
    layout->addWidget(Panel_info);
    layout->addWidget(Panel_figures);
    layout->addWidget(Panel_status);
    layout->addWidget(Panel1);

    GroupBox1 = m_pane1;
    GroupBox2 = m_pane2;
    Label_fn_1 = m_pane1->fileNameLabel;
    Label_fn_2 = m_pane2->fileNameLabel;
    Panel6 = m_pane1->speedBar;
    Panel7 = m_pane2->speedBar;
    Label2 = m_pane1->speedLabel;
    Label3 = m_pane2->speedLabel;
    Edit_scale_V_1 = m_pane1->speedBox;
    Edit_scale_V_2 = m_pane2->speedBox;
    Panel4 = m_pane1->panel;
    Panel5 = m_pane2->panel;
    Image1 = m_pane1->picture;
    Image2 = m_pane2->picture;
    Label_Im1 = m_pane1->overlay;
    Label_Im2 = m_pane2->overlay;
    Bevel1 = m_pane1->frame;
    Bevel2 = m_pane2->frame;
    Label_XY_1 = m_pane1->readoutLabel;
    Label_XY_2 = m_pane2->readoutLabel;
    Label_zoom_1 = m_pane1->zoomLabel;
    Label_zoom_2 = m_pane2->zoomLabel;
    PopupMenu1 = m_pane1->popup;
    PopupMenu2 = m_pane2->popup;

    bindPane(m_pane1, 1);
    bindPane(m_pane2, 2);
    m_pane1->comparison->setPictures(&Image1->pyramid(), &Image2->pyramid());
    m_pane2->comparison->setPictures(&Image1->pyramid(), &Image2->pyramid());
    // Fine correction: the arrow keys move the picture under the mouse by one of its pixels,
    // with Shift by ten, with Ctrl both pictures. An edit box with the focus keeps its arrows.
    for (const int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        const QPoint direction(key == Qt::Key_Left    ? -1
                               : key == Qt::Key_Right ? 1
                                                      : 0,
                               key == Qt::Key_Up     ? -1
                               : key == Qt::Key_Down ? 1
                                                     : 0);
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
              Qt::KeyboardModifiers(Qt::ControlModifier),
              Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
            auto* shortcut =
                new QShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))), this);
            shortcut->setAutoRepeat(true);
            const int pixels = modifiers.testFlag(Qt::ShiftModifier) ? 10 : 1;
            const bool both = modifiers.testFlag(Qt::ControlModifier);
            connect(shortcut, &QShortcut::activated, this, [this, direction, pixels, both] {
                CallThroughNotify([&] { NudgePicture(m_hoveredPane, direction * pixels, both); });
            });
        }
    }
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(1000 / m_blinkRate);
    // Blinking shows and hides the comparison layer: no decode, no copy of a picture.
    connect(m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkShowsOther = !m_blinkShowsOther;
        m_pane1->comparison->setVisible(m_blinkShowsOther);
        ShowPaneOneCaption();
    });
    // The colours under the frames and their difference.
    for (ViewerPane* pane : {m_pane1, m_pane2})
        connect(pane, &ViewerPane::colourShown, this, [this] {
            m_measures->showColours(m_pane1->colourReadout->colour(),
                                    m_pane2->colourReadout->colour());
        });
    connect(m_measures, &ComparisonMeasures::levelsChanged, this,
            &TDlg_View_2a::ApplyComparisonMode);
    connect(m_measures, &ComparisonMeasures::wipeMoved, this, [this] {
        m_pane1->comparison->setWipe(m_measures->wipeFraction());
        PlaceMeasureWidgets();
    });
    // The menu's keys win over the speed boxes' own: Ctrl+V shows the frames rather than
    // pasting into the box that has the focus.
    Edit_scale_V_1->installEventFilter(this);
    Edit_scale_V_2->installEventFilter(this);

    m_alignment = new AlignmentTask(this);
    connect(m_alignment, &AlignmentTask::aligned, this,
            [this](const PairRegistration& registration) {
                CallThroughNotify([this, registration] { ShowAlignment(registration); });
            });
    connect(m_alignment, &AlignmentTask::refused, this, [this](const AlignmentRefusal& refusal) {
        CallThroughNotify([this, refusal] { AlignmentRefused(refusal); });
    });
    connect(m_alignment, &AlignmentTask::failed, this, [this](const QString& error) {
        StopAligning();
        CallThroughNotify([error] { throw PairviewError(error); });
    });
    // Any other command, from the menu bar or a pane's pop-up, by mouse or by key, cancels an
    // alignment in progress: its result would undo what the command did.
    for (QMenu* menu : findChildren<QMenu*>()) {
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            if (action != AlignAutomatically)
                StopAligning();
            if (action != DifferenceStatistics)
                m_measures->cancelStatistics();
        });
    }

    resize(InitialWindowSize);
    Splitter1->setSizes({InitialGroup1Width, InitialWindowSize.width() - InitialGroup1Width});
}

void TDlg_View_2a::buildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto named = [](QAction* action, const char* name) {
        action->setObjectName(QLatin1String(name));
        return action;
    };
    auto command = [this, &named](QMenu* menu, const QString& text, const char* name,
                                  const QKeySequence& shortcut, void (TDlg_View_2a::*handler)()) {
        QAction* action = named(menu->addAction(text), name);
        action->setShortcut(shortcut);
        BindCommand(action, this, handler);
        return action;
    };
    auto subMenu = [&named](QMenu* menu, const char* name) {
        menu->setObjectName(QLatin1String(name));
        return named(menu->menuAction(), name);
    };

    QMenu* moving = MainMenu1->addMenu(QStringLiteral("Перемещение"));
    N1 = subMenu(moving, "N1");
    // A checkable action reverses its own mark when triggered, which is all N2Click and
    // N3Click do; they are there for callers outside the menu.
    N2 = named(moving->addAction(QStringLiteral("Разрешить перемещение картинок с помощью мыши")),
               "N2");
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    N2->setCheckable(true);
    N2->setChecked(true);
    N3 = named(moving->addAction(QStringLiteral("Перемещать синхронно")), "N3");
    N3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    N3->setCheckable(true);
    N3->setChecked(false);
    N36 = named(moving->addSeparator(), "N36");
    N37 = command(moving, QStringLiteral("Переместить изображения в начало"), "N37",
                  QKeySequence(Qt::CTRL | Qt::Key_0), &TDlg_View_2a::N37Click);

    QMenu* frames = MainMenu1->addMenu(QStringLiteral("Прямоугольники"));
    N14 = subMenu(frames, "N14");
    N15 = command(frames, QStringLiteral("Показать"), "N15", QKeySequence(Qt::CTRL | Qt::Key_V),
                  &TDlg_View_2a::N15Click);
    N16 = command(frames, QStringLiteral("Скрыть"), "N16", QKeySequence(Qt::CTRL | Qt::Key_H),
                  &TDlg_View_2a::N16Click);
    N23 = named(frames->addSeparator(), "N23");
    QMenu* change = frames->addMenu(QStringLiteral("Изменить"));
    N24 = subMenu(change, "N24");
    N25 = command(change, QStringLiteral("ширину"), "N25", {}, &TDlg_View_2a::N25Click);
    N26 = command(change, QStringLiteral("высоту"), "N26", {}, &TDlg_View_2a::N26Click);
    N27 = command(change, QStringLiteral("ширину и высоту"), "N27",
                  QKeySequence(Qt::CTRL | Qt::Key_W), &TDlg_View_2a::N27Click);

    QMenu* zoom = MainMenu1->addMenu(QStringLiteral("Увеличение"));
    ZoomMenu = subMenu(zoom, "ZoomMenu");
    ZoomIn = command(zoom, QStringLiteral("Увеличить"), "ZoomIn",
                     QKeySequence(Qt::CTRL | Qt::Key_Equal), &TDlg_View_2a::ZoomInClick);
    // Ctrl++ too: on most layouts "+" is Shift+"=".
    ZoomIn->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    ZoomOut = command(zoom, QStringLiteral("Уменьшить"), "ZoomOut",
                      QKeySequence(Qt::CTRL | Qt::Key_Minus), &TDlg_View_2a::ZoomOutClick);
    ZoomActualSize =
        command(zoom, QStringLiteral("Исходный размер"), "ZoomActualSize",
                QKeySequence(Qt::CTRL | Qt::Key_1), &TDlg_View_2a::ZoomActualSizeClick);
    ZoomFit = command(zoom, QStringLiteral("Вписать"), "ZoomFit",
                      QKeySequence(Qt::CTRL | Qt::Key_F), &TDlg_View_2a::ZoomFitClick);
    ZoomSameScale = command(zoom, QStringLiteral("Одинаковый масштаб"), "ZoomSameScale",
                            QKeySequence(Qt::CTRL | Qt::Key_E), &TDlg_View_2a::ZoomSameScaleClick);
    named(zoom->addSeparator(), "ZoomSeparator");
    ZoomSynchronous =
        named(zoom->addAction(QStringLiteral("Увеличивать синхронно")), "ZoomSynchronous");
    ZoomSynchronous->setCheckable(true);
    ZoomSynchronous->setChecked(true);

    QMenu* compare = MainMenu1->addMenu(QStringLiteral("Сравнение"));
    CompareMenu = subMenu(compare, "CompareMenu");
    auto mode = [&](const QString& text, const char* name, const QKeySequence& shortcut) {
        QAction* action = command(compare, text, name, shortcut, &TDlg_View_2a::CompareModeClick);
        action->setCheckable(true);
        m_compareModes->addAction(action);
        return action;
    };
    m_compareModes = new QActionGroup(this);
    m_compareModes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    CompareFlip = mode(QStringLiteral("Второе изображение в первой панели"), "CompareFlip",
                       QKeySequence(Qt::CTRL | Qt::Key_T));
    CompareBlink =
        mode(QStringLiteral("Мерцание"), "CompareBlink", QKeySequence(Qt::CTRL | Qt::Key_B));
    CompareBlinkRate = command(compare, QStringLiteral("Частота мерцания..."), "CompareBlinkRate",
                               {}, &TDlg_View_2a::CompareBlinkRateClick);
    CompareDifference =
        mode(QStringLiteral("Разность"), "CompareDifference", QKeySequence(Qt::CTRL | Qt::Key_D));
    CompareHeatMap = mode(QStringLiteral("Тепловая карта"), "CompareHeatMap",
                          QKeySequence(Qt::CTRL | Qt::Key_U));
    CompareThreshold = mode(QStringLiteral("Подсветка выше порога"), "CompareThreshold",
                            QKeySequence(Qt::CTRL | Qt::Key_P));
    CompareWipe = mode(QStringLiteral("Шторка"), "CompareWipe", QKeySequence(Qt::CTRL | Qt::Key_R));
    named(compare->addSeparator(), "CompareSeparator");
    // How the difference views show it: the gain, the threshold, picture 2's levels.
    QMenu* gains = compare->addMenu(QStringLiteral("Усиление разности"));
    DifferenceGainMenu = subMenu(gains, "DifferenceGainMenu");
    m_differenceGains = new QActionGroup(this);
    auto gain = [&](const QString& text, const char* name) {
        QAction* action = command(gains, text, name, {}, &TDlg_View_2a::DifferenceGainClick);
        action->setCheckable(true);
        m_differenceGains->addAction(action);
        return action;
    };
    DifferenceGain1 = gain(QStringLiteral("x1"), "DifferenceGain1");
    DifferenceGain4 = gain(QStringLiteral("x4"), "DifferenceGain4");
    DifferenceGain16 = gain(QStringLiteral("x16"), "DifferenceGain16");
    DifferenceGain4->setChecked(true);
    DifferenceThreshold =
        command(compare, QStringLiteral("Порог подсветки..."), "DifferenceThreshold", {},
                &TDlg_View_2a::DifferenceThresholdClick);
    MatchLevels = command(compare, QStringLiteral("Выровнять яркость"), "MatchLevels",
                          QKeySequence(Qt::CTRL | Qt::Key_J), &TDlg_View_2a::MatchLevelsClick);
    MatchLevels->setCheckable(true);
    named(compare->addSeparator(), "StatisticsSeparator");
    DifferenceStatistics = command(
        compare, QStringLiteral("Статистика разности..."), "DifferenceStatistics",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), &TDlg_View_2a::DifferenceStatisticsClick);
    named(compare->addSeparator(), "GeometrySeparator");
    CompareGeometryOfOne =
        command(compare, QStringLiteral("Второе в геометрии первого"), "CompareGeometryOfOne",
                QKeySequence(Qt::CTRL | Qt::Key_G), &TDlg_View_2a::GeometryOfOneClick);
    CompareGeometryOfOne->setCheckable(true);
    named(compare->addSeparator(), "AlignSeparator");
    AlignAutomatically =
        command(compare, QStringLiteral("Выровнять автоматически"), "AlignAutomatically",
                QKeySequence(Qt::CTRL | Qt::Key_L), &TDlg_View_2a::AlignClick);
    named(compare->addSeparator(), "PhotoInfoSeparator");
    ComparePhotoInfo =
        named(compare->addAction(QStringLiteral("Сведения о снимках")), "ComparePhotoInfo");
    ComparePhotoInfo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    ComparePhotoInfo->setCheckable(true);
    connect(ComparePhotoInfo, &QAction::toggled, this,
            [this](bool on) { Panel_info->setVisible(on); });
}

void TDlg_View_2a::bindPane(ViewerPane* pane, int number) {
    const bool first = number == 1;
    connect(pane, &ViewerPane::mousePressed, this,
            [this, first](Qt::MouseButton button, QPoint at) {
                first ? Image1MouseDown(button, at.x(), at.y())
                      : Image2MouseDown(button, at.x(), at.y());
            });
    connect(
        pane, &ViewerPane::mouseMoved, this, [this, first](Qt::KeyboardModifiers shift, QPoint at) {
            first ? Image1MouseMove(shift, at.x(), at.y()) : Image2MouseMove(shift, at.x(), at.y());
        });
    connect(pane, &ViewerPane::mouseReleased, this,
            first ? &TDlg_View_2a::Image1MouseUp : &TDlg_View_2a::Image2MouseUp);
    connect(pane, &ViewerPane::speedTextChanged, this,
            first ? &TDlg_View_2a::Edit_scale_V_1Change : &TDlg_View_2a::Edit_scale_V_2Change);
    connect(pane, &ViewerPane::panelResized, this,
            first ? &TDlg_View_2a::Panel4Resize : &TDlg_View_2a::Panel5Resize);
    // A dropped file goes into the pane as "Открыть новый файл" would put it there.
    connect(pane, &ViewerPane::fileDropped, this, [this, pane](const QString& path) {
        CallThroughNotify([this, pane, path] { LoadIntoPane(*pane, path); });
    });
    connect(pane, &ViewerPane::hovered, this, [this, number] { m_hoveredPane = number; });
    connect(pane, &ViewerPane::placeChanged, this, &TDlg_View_2a::RefreshComparison);
    connect(pane, &ViewerPane::speedTextChanged, this, &TDlg_View_2a::RefreshComparison);
    connect(pane, &ViewerPane::wheelTurned, this,
            [this, number](int steps, Qt::KeyboardModifiers modifiers) {
                CallThroughNotify([&] { PaneWheel(number, steps, modifiers); });
            });

    const PanePopupActions& actions = pane->popupActions;
    auto bind = [this](QAction* action, void (TDlg_View_2a::*handler)()) {
        BindCommand(action, this, handler);
    };
    bind(actions.showFrame, first ? &TDlg_View_2a::N5Click : &TDlg_View_2a::N10Click);
    bind(actions.hideFrame, first ? &TDlg_View_2a::N6Click : &TDlg_View_2a::N11Click);
    bind(actions.frameWidth, first ? &TDlg_View_2a::N17Click : &TDlg_View_2a::N20Click);
    bind(actions.frameHeight, first ? &TDlg_View_2a::N18Click : &TDlg_View_2a::N21Click);
    bind(actions.frameSquare, first ? &TDlg_View_2a::N19Click : &TDlg_View_2a::N22Click);
    bind(actions.openFile, first ? &TDlg_View_2a::N29Click : &TDlg_View_2a::N30Click);
    bind(actions.takeFromList, first ? &TDlg_View_2a::N41Click : &TDlg_View_2a::N45Click);
    bind(actions.putIntoList, first ? &TDlg_View_2a::N40Click : &TDlg_View_2a::N44Click);
    bind(actions.moveHome, first ? &TDlg_View_2a::N33Click : &TDlg_View_2a::N35Click);
}

bool TDlg_View_2a::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        (watched == Edit_scale_V_1 || watched == Edit_scale_V_2)) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* item : findChildren<QAction*>()) {
            if (item->isEnabled() && item->shortcuts().contains(pressed)) {
                // Left unaccepted, the key goes to the shortcut.
                event->ignore();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDlg_View_2a::keyPressEvent(QKeyEvent* event) {
    // The viewer has no Cancel button: only OK and the window's close box end a comparison, so
    // a stray Esc does not throw away where the user had dragged the pictures.
    if (event->matches(QKeySequence::Cancel)) {
        StopAligning();
        m_measures->cancelStatistics();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

TDlg_View_2a::~TDlg_View_2a() = default;

PictureCache& TDlg_View_2a::pictures() {
    if (m_pictures)
        return *m_pictures;
    if (!m_ownPictures)
        m_ownPictures = std::make_unique<PictureCache>();
    return *m_ownPictures;
}

ViewerPane& TDlg_View_2a::pane(int number) {
    return number == 1 ? *m_pane1 : *m_pane2;
}

// ---- Opening a pair ----

bool TDlg_View_2a::ShowPair(QString file1, QString file2) {
    resetForPair(file1, file2);
    bool accepted = false;
    // The viewer wants the memory and the processor: no look-ahead while it is open.
    AheadPause pause(pictures());
    if (IsRegularFilePath(file1) && IsRegularFilePath(file2)) {
        LoadedPair pair = loadPair(file1, file2);
        showLoadedPair(std::move(pair));
        emit pairOpened();
        accepted = exec() == QDialog::Accepted;
        SaveWindowPlace(*this, m_settingsPath, QStringLiteral("viewer"));
    } else {
        m_dialogs.message(QStringLiteral("Файл не найден ..."));
    }
    m_blinkTimer->stop();
    StopAligning();
    m_pane1->releasePicture();
    m_pane2->releasePicture();
    Panel_info->clear();
    // The pair's buffers would be kept for a next picture of their size, but the main window
    // rarely shows one that large again soon; it would hold them for as long as it runs.
    ReleaseSpareBuffers();
    return accepted;
}

bool TDlg_View_2a::ReplacePair(const QString& file1, const QString& file2) {
    if (!isVisible())
        return false;
    if (!IsRegularFilePath(file1) || !IsRegularFilePath(file2)) {
        m_dialogs.message(QStringLiteral("Файл не найден ..."));
        return false;
    }
    // The pair on show stays until both new pictures are there: a load error leaves it as it was.
    StopAligning();
    LoadedPair pair = loadPair(file1, file2);
    resetForPair(file1, file2);
    showLoadedPair(std::move(pair));
    return true;
}

void TDlg_View_2a::ShowStatus(const QString& text) {
    Label_align->setText(text);
    Label_align->setToolTip(text);
}

void TDlg_View_2a::resetForPair(const QString& file1, const QString& file2) {
    StopAligning();
    Label_align->clear();
    CompareGeometryOfOne->setChecked(false);
    m_drag = DragState();
    Scale_V_1 = 1.0;
    Scale_V_2 = 1.0;
    FileName_1 = file1;
    FileName_2 = file2;
    m_pane1->showFileName(file1);
    m_pane2->showFileName(file2);
    for (ViewerPane* pane : {m_pane1, m_pane2}) {
        pane->state().zoom = 1.0;
        pane->showZoom();
    }
    if (QAction* on = m_compareModes->checkedAction())
        on->setChecked(false);
    m_measures->reset();
    MatchLevels->setChecked(false);
    ApplyComparisonMode();
    m_pane1->moveHome();
    m_pane2->moveHome();
    SetBoxText(Edit_scale_V_1, QStringLiteral("1"));
    SetBoxText(Edit_scale_V_2, QStringLiteral("1"));
}

TDlg_View_2a::LoadedPair TDlg_View_2a::loadPair(const QString& file1, const QString& file2) {
    // A picture already decoded (the main window's, a neighbour decoded ahead) is taken as it
    // is; the others are decoded both at once, after the rest decoded ahead has let go of its
    // memory. A load error ends here, the first file's error before the second's.
    PictureCache& pictures = this->pictures();
    pictures.dropAhead({file1, file2});
    const ColourDepth depth = ScreenColourDepth();
    LoadedPair pair;
    pair.source1 = pictures.request(file1, depth);
    pair.source2 = pictures.request(file2, depth);
    pictures.dropAhead();
    std::exception_ptr error1;
    try {
        pair.picture1 = WaitForPicture(pair.source1);
    } catch (const PairviewError&) {
        error1 = std::current_exception();
    }
    try {
        pair.picture2 = WaitForPicture(pair.source2);
    } catch (const PairviewError&) {
        if (!error1)
            throw;
    }
    if (error1)
        std::rethrow_exception(error1);
    return pair;
}

void TDlg_View_2a::showLoadedPair(LoadedPair pair) {
    ReleaseSpareBuffers();
    m_pane1->setPicture(std::move(pair.picture1), pair.source1);
    m_pane2->setPicture(std::move(pair.picture2), pair.source2);
    Panel_info->setPicture(1, FileName_1, Image1->picture().size());
    Panel_info->setPicture(2, FileName_2, Image2->picture().size());
    FitOverlay(1);
    FitOverlay(2);
    m_pane1->setFrameSize(PaneState::InitialFrameSize);
    m_pane2->setFrameSize(PaneState::InitialFrameSize);
    settleWindow();
    // The panes' sizes may have changed as the window settled, and a picture moves with its
    // pane's centre.
    m_pane1->moveHome();
    m_pane2->moveHome();
    FitOverlay(1);
    FitOverlay(2);
    m_pane2->setFrameVisible(true);
    CentreFrame(2);
    m_pane1->setFrameVisible(true);
    CentreFrame(1);
    ResetReadout(1);
    ResetReadout(2);
    StartManualRegistration();
}

void TDlg_View_2a::settleWindow() {
    if (!m_shownBefore) {
        m_shownBefore = true;
        // As the last run left it; the first run ever opens at the design's size in the middle
        // of the screen.
        if (RestoreWindowPlace(*this, m_settingsPath, QStringLiteral("viewer"))) {
            show();
            layout()->activate();
            return;
        }
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
        // The design's size is the outer one, title bar and borders included. Those are
        // known only once the window is shown; the main window's stand in for them.
        const QSize margins =
            owner ? owner->frameGeometry().size() - owner->geometry().size() : QSize(0, 0);
        resize(InitialWindowSize - margins);
        if (screen) {
            QRect place(QPoint(), InitialWindowSize);
            place.moveCenter(screen->availableGeometry().center());
            move(place.topLeft());
        }
    }
    // Later showings keep the place, size, maximised state and splitter of the last one. Shown
    // here rather than by exec(), the panes get their real sizes before the frames are centred
    // and the readouts set; nothing is painted until exec() runs the event loop.
    show();
    layout()->activate();
}

// ---- Shared pane steps ----

void TDlg_View_2a::FitOverlay(int number) {
    pane(number).fitOverlay();
}

void TDlg_View_2a::ResetReadout(int number) {
    pane(number).resetReadout();
}

void TDlg_View_2a::ShowReadout(int number) {
    pane(number).showReadout();
}

void TDlg_View_2a::CentreFrame(int number) {
    pane(number).centreFrame();
}

// ---- Dragging ----

void TDlg_View_2a::Image1MouseDown(Qt::MouseButton button, int X, int Y) {
    PanePress(*m_pane1, button, {X, Y});
}

void TDlg_View_2a::Image2MouseDown(Qt::MouseButton button, int X, int Y) {
    PanePress(*m_pane2, button, {X, Y});
}

void TDlg_View_2a::Image1MouseMove(Qt::KeyboardModifiers shift, int X, int Y) {
    PaneMove(*m_pane1, shift, {X, Y});
}

void TDlg_View_2a::Image2MouseMove(Qt::KeyboardModifiers shift, int X, int Y) {
    PaneMove(*m_pane2, shift, {X, Y});
}

void TDlg_View_2a::Image1MouseUp() {
    Drag_on = false;
}

void TDlg_View_2a::Image2MouseUp() {
    Drag_on = false;
}

void TDlg_View_2a::PanePress(ViewerPane& pressed, Qt::MouseButton button, QPoint at) {
    // Moving a picture by hand takes over from an alignment still at work.
    StopAligning();
    if (button != Qt::LeftButton) {
        Drag_on = false;
        return;
    }
    if (!N2->isChecked())
        return;
    ReadSpeedFactor(*m_pane1);
    ReadSpeedFactor(*m_pane2);
    // Moves count in the panel: the overlay's own place moves by whole logical pixels only
    // now and then when the picture moves by device pixels.
    m_drag.start(at, at + pressed.overlay->pos());
}

void TDlg_View_2a::ReadSpeedFactor(ViewerPane& pane) {
    double& factor = pane.state().speedFactor;
    factor = TextToFloat(pane.speedBox->text(), 0.0);
    if (!(factor > 0.0)) {
        factor = 1.0;
        SetBoxText(pane.speedBox, QStringLiteral("1"));
    }
}

void TDlg_View_2a::PaneMove(ViewerPane& dragged, Qt::KeyboardModifiers shift, QPoint at) {
    if (!m_drag.on)
        return;
    const QPointF delta = m_drag.moveTo(at + dragged.overlay->pos(), dragged.state().pixelRatio);
    MovePicture(dragged, delta, shift.testFlag(Qt::ControlModifier) || N3->isChecked());
}

void TDlg_View_2a::MovePicture(ViewerPane& moved, QPointF delta, bool follow) {
    ViewerPane& other = &moved == m_pane1 ? *m_pane2 : *m_pane1;
    const QPointF before1 = m_pane1->pointUnderCentre();
    const QPointF before2 = m_pane2->pointUnderCentre();
    if (&moved == m_pane2 && ShowsGeometryOfOne()) {
        // Pane 2 shows picture 2 in picture 1's geometry: a movement there is one of that view.
        if (follow) {
            m_state1.dragBy(delta);
            m_pane1->showPicturePlace();
        } else {
            m_registration = m_registration.shiftedInOne(-delta / m_state1.zoom);
            m_registrationChangedByHand = true;
            m_registrationRemark.clear();
            ShowRegistrationStatus();
        }
        FollowRegistration(*m_pane1, follow && ZoomSynchronous->isChecked());
    } else if (!follow) {
        moved.state().dragBy(delta);
        moved.showPicturePlace();
        RegistrationMovedByHand(before1, before2);
    } else if (m_registration.source() == PairRegistration::Source::Manual) {
        MoveBySpeedFactors(delta, true, moved.state(), other.state());
        moved.showPicturePlace();
        other.showPicturePlace();
        KeepManualRegistration();
    } else {
        // Found by the aligner: the other picture is put where the registration says, never
        // moved by a step, so nothing drifts however far the pictures go.
        moved.state().dragBy(delta);
        moved.showPicturePlace();
        FollowRegistration(moved, ZoomSynchronous->isChecked());
    }
    ShowReadout(1);
    ShowReadout(2);
    RefreshComparison();
}

QPointF TDlg_View_2a::PointUnderFrame(int number) const {
    return (number == 1 ? m_pane1 : m_pane2)->pointUnderCentre();
}

void TDlg_View_2a::NudgePicture(int number, QPoint step, bool both) {
    // As a press would before a drag.
    ReadSpeedFactor(*m_pane1);
    ReadSpeedFactor(*m_pane2);
    ViewerPane& moved = pane(number);
    const double zoom = number == 2 && ShowsGeometryOfOne() ? m_state1.zoom : moved.state().zoom;
    MovePicture(moved, QPointF(step) * zoom, both);
}

void TDlg_View_2a::Edit_scale_V_1Change() {
    SpeedBoxChanged(*m_pane2);
}

void TDlg_View_2a::Edit_scale_V_2Change() {
    SpeedBoxChanged(*m_pane1);
}

void TDlg_View_2a::SpeedBoxChanged(ViewerPane& other) {
    // At most one box holds a factor other than 1. When the other box held one, resetting it
    // resets this box in turn, and the keystroke that got here is lost.
    other.state().speedFactor = 1.0;
    SetBoxText(other.speedBox, QStringLiteral("1"));
    if (m_settingFactors)
        return;
    // A factor set by hand is a registration by hand.
    m_registration = ManualRegistration();
    m_registrationChangedByHand = true;
    m_registrationRemark.clear();
    ShowRegistrationStatus();
    RefreshComparison();
}

void TDlg_View_2a::N2Click() {
    N2->setChecked(!N2->isChecked());
}

void TDlg_View_2a::N3Click() {
    N3->setChecked(!N3->isChecked());
}

// ---- Frame rectangles ----

void TDlg_View_2a::Panel4Resize() {
    CentreBothFrames();
}

void TDlg_View_2a::Panel5Resize() {
    CentreBothFrames();
}

void TDlg_View_2a::CentreBothFrames() {
    CentreFrame(1);
    CentreFrame(2);
    // The readouts tell the picture point under the new centres.
    ShowReadout(1);
    ShowReadout(2);
}

void TDlg_View_2a::ShowFrame(ViewerPane& pane) {
    pane.setFrameVisible(true);
    pane.centreFrame();
}

void TDlg_View_2a::N5Click() {
    ShowFrame(*m_pane1);
}

void TDlg_View_2a::N6Click() {
    m_pane1->setFrameVisible(false);
}

void TDlg_View_2a::N10Click() {
    ShowFrame(*m_pane2);
}

void TDlg_View_2a::N11Click() {
    m_pane2->setFrameVisible(false);
}

void TDlg_View_2a::N15Click() {
    ShowFrame(*m_pane1);
    ShowFrame(*m_pane2);
}

void TDlg_View_2a::N16Click() {
    m_pane1->setFrameVisible(false);
    m_pane2->setFrameVisible(false);
}

void TDlg_View_2a::AskFrameSize(std::initializer_list<ViewerPane*> panes, FrameSide side) {
    const bool both = panes.size() > 1;
    const QString caption =
        side == FrameSide::Square
            ? (both ? QStringLiteral("Квадраты") : QStringLiteral("Квадрат"))
            : (both ? QStringLiteral("Прямоугольники") : QStringLiteral("Прямоугольник"));
    const QString prompt = side == FrameSide::Width    ? QStringLiteral("Новая ширина")
                           : side == FrameSide::Height ? QStringLiteral("Новая высота")
                                                       : QStringLiteral("Новая высота и ширина");
    const QSize frame = (*panes.begin())->state().frame.size();
    const int shown = side == FrameSide::Width ? frame.width() : frame.height();
    int value = shown;
    if (!AskInteger(m_dialogs, caption, prompt, value, shown))
        return;
    if (value <= 10) {
        m_dialogs.message(QStringLiteral("Некорректное значение"));
        return;
    }
    for (ViewerPane* pane : panes) {
        QSize size = pane->state().frame.size();
        if (side != FrameSide::Height)
            size.setWidth(value);
        if (side != FrameSide::Width)
            size.setHeight(value);
        pane->setFrameSize(size);
    }
    for (ViewerPane* pane : panes)
        pane->centreFrame();
}

void TDlg_View_2a::N17Click() {
    AskFrameSize({m_pane1}, FrameSide::Width);
}

void TDlg_View_2a::N18Click() {
    AskFrameSize({m_pane1}, FrameSide::Height);
}

void TDlg_View_2a::N19Click() {
    AskFrameSize({m_pane1}, FrameSide::Square);
}

void TDlg_View_2a::N20Click() {
    AskFrameSize({m_pane2}, FrameSide::Width);
}

void TDlg_View_2a::N21Click() {
    AskFrameSize({m_pane2}, FrameSide::Height);
}

void TDlg_View_2a::N22Click() {
    AskFrameSize({m_pane2}, FrameSide::Square);
}

void TDlg_View_2a::N25Click() {
    AskFrameSize({m_pane1, m_pane2}, FrameSide::Width);
}

void TDlg_View_2a::N26Click() {
    AskFrameSize({m_pane1, m_pane2}, FrameSide::Height);
}

void TDlg_View_2a::N27Click() {
    AskFrameSize({m_pane1, m_pane2}, FrameSide::Square);
}

// ---- Per-pane file commands ----

void TDlg_View_2a::LoadIntoPane(ViewerPane& pane, const QString& path) {
    // The path is taken first: when the load fails, the pane keeps its old picture, name,
    // overlay and readout, while the next open or put-into-list works from the new path.
    pane.state().fileName = path;
    const PictureHandle source = pictures().request(path, ScreenColourDepth());
    pane.setPicture(WaitForPicture(source), source);
    Panel_info->setPicture(&pane == m_pane1 ? 1 : 2, path, pane.picture->picture().size());
    pane.showFileName(path);
    pane.fitOverlay();
    pane.resetReadout();
    // Whatever was found for the old picture says nothing about the new one.
    StartManualRegistration();
}

void TDlg_View_2a::OpenAnotherFile(ViewerPane& pane, int number) {
    const QString current = pane.state().fileName;
    const QString chosen =
        AskFileName(m_dialogs, FolderPart(current), current, QStringLiteral("*.jpg"),
                    QStringLiteral("Откройте файл N %1").arg(number));
    if (!chosen.isEmpty())
        LoadIntoPane(pane, chosen);
}

void TDlg_View_2a::TakeFromList(ViewerPane& pane) {
    if (!m_fileList)
        return;
    const QString chosen = m_fileList->ChooseFromList();
    if (!chosen.isEmpty())
        LoadIntoPane(pane, chosen);
}

void TDlg_View_2a::PutIntoList(ViewerPane& pane) {
    // The list trims the pane's own path in place.
    if (m_fileList && !pane.state().fileName.isEmpty())
        m_fileList->AddFileToList(pane.state().fileName);
}

void TDlg_View_2a::MoveToStart(ViewerPane& pane) {
    const QPointF before1 = m_pane1->pointUnderCentre();
    const QPointF before2 = m_pane2->pointUnderCentre();
    pane.moveHome();
    pane.fitOverlay();
    pane.resetReadout();
    RegistrationMovedByHand(before1, before2);
}

void TDlg_View_2a::N29Click() {
    OpenAnotherFile(*m_pane1, 1);
}

void TDlg_View_2a::N30Click() {
    OpenAnotherFile(*m_pane2, 2);
}

void TDlg_View_2a::N41Click() {
    TakeFromList(*m_pane1);
}

void TDlg_View_2a::N45Click() {
    TakeFromList(*m_pane2);
}

void TDlg_View_2a::N40Click() {
    PutIntoList(*m_pane1);
}

void TDlg_View_2a::N44Click() {
    PutIntoList(*m_pane2);
}

void TDlg_View_2a::N33Click() {
    MoveToStart(*m_pane1);
}

void TDlg_View_2a::N35Click() {
    MoveToStart(*m_pane2);
}

void TDlg_View_2a::N37Click() {
    N33Click();
    N35Click();
}

// ---- Zoom ----

double TDlg_View_2a::PictureScaleRatio() {
    ReadSpeedFactor(*m_pane1);
    ReadSpeedFactor(*m_pane2);
    if (Scale_V_2 != 1.0)
        return Scale_V_2;
    return 1.0 / Scale_V_1;
}

void TDlg_View_2a::ZoomPanes(const std::function<void(ViewerPane&)>& zoom) {
    if (ZoomSynchronous->isChecked()) {
        zoom(*m_pane1);
        zoom(*m_pane2);
    } else {
        zoom(pane(m_hoveredPane));
    }
}

void TDlg_View_2a::StepZoom(ViewerPane& leader, bool up, bool both) {
    const double before = leader.state().zoom;
    const double after = up ? ZoomLadder::StepUp(before) : ZoomLadder::StepDown(before);
    leader.zoomTo(after);
    if (!both)
        return;
    ViewerPane& other = &leader == m_pane1 ? *m_pane2 : *m_pane1;
    other.zoomTo(other.state().zoom * (after / before));
}

void TDlg_View_2a::ZoomInClick() {
    StepZoom(pane(m_hoveredPane), true, ZoomSynchronous->isChecked());
}

void TDlg_View_2a::ZoomOutClick() {
    StepZoom(pane(m_hoveredPane), false, ZoomSynchronous->isChecked());
}

void TDlg_View_2a::ZoomActualSizeClick() {
    ZoomPanes([](ViewerPane& pane) { pane.zoomTo(1.0); });
}

void TDlg_View_2a::ZoomFitClick() {
    if (m_registration.source() == PairRegistration::Source::Manual &&
        !m_registrationChangedByHand) {
        // Nothing aligned yet: the points under the frames are where the pictures happen to
        // lie. Each pane fits its own picture, and the registration by hand is taken afresh.
        ZoomPanes([](ViewerPane& pane) { pane.fitToPane(); });
        StartManualRegistration();
        return;
    }
    // One pane fits its picture; the other keeps the registration, and while zooming together
    // its zoom changes by the same ratio.
    ViewerPane& fitted = ZoomSynchronous->isChecked() ? *m_pane1 : pane(m_hoveredPane);
    ViewerPane& other = &fitted == m_pane1 ? *m_pane2 : *m_pane1;
    const double before = fitted.state().zoom;
    fitted.fitToPane();
    if (ZoomSynchronous->isChecked())
        other.state().zoom *= fitted.state().zoom / before;
    FollowRegistration(fitted, false);
}

void TDlg_View_2a::ZoomSameScaleClick() {
    const double scale = m_registration.source() == PairRegistration::Source::Manual
                             ? PictureScaleRatio()
                             : m_registration.localScale(m_pane1->pointUnderCentre());
    m_pane2->zoomTo(m_state1.zoom / scale);
}

void TDlg_View_2a::PaneWheel(int number, int steps, Qt::KeyboardModifiers modifiers) {
    m_hoveredPane = number;
    const bool both = ZoomSynchronous->isChecked() || modifiers.testFlag(Qt::ControlModifier);
    for (int step = 0; step < std::abs(steps); ++step)
        StepZoom(pane(number), steps > 0, both);
}

// ---- Comparison ----

double TDlg_View_2a::CurrentPictureScale() const {
    auto factor = [](const QLineEdit* box) {
        const double value = TextToFloat(box->text(), 0.0);
        return value > 0.0 ? value : 1.0;
    };
    const double factor2 = factor(Edit_scale_V_2);
    if (factor2 != 1.0)
        return factor2;
    return 1.0 / factor(Edit_scale_V_1);
}

int TDlg_View_2a::DifferenceGain() const {
    return DifferenceGain16->isChecked() ? 16 : DifferenceGain1->isChecked() ? 1 : 4;
}

void TDlg_View_2a::ShowPaneOneCaption() {
    const QAction* on = m_compareModes->checkedAction();
    const QString levels =
        m_measures->levelsMatched() ? QStringLiteral(", яркость выровнена") : QString();
    // While picture 2 is on screen the readout still counts picture 1's pixels: said so.
    QString caption;
    if (on == CompareFlip)
        caption = QStringLiteral("второе изображение, координаты первого");
    else if (on == CompareBlink)
        caption = m_blinkShowsOther
                      ? QStringLiteral("мерцание: второе изображение, координаты первого")
                      : QStringLiteral("мерцание: первое изображение");
    else if (on == CompareDifference)
        caption = QStringLiteral("разность x%1").arg(DifferenceGain()) + levels;
    else if (on == CompareHeatMap)
        caption = QStringLiteral("тепловая карта x%1").arg(DifferenceGain()) + levels;
    else if (on == CompareThreshold)
        caption = QStringLiteral("|Δ| больше %1 красным").arg(m_measures->threshold()) + levels;
    else if (on == CompareWipe)
        caption = QStringLiteral("шторка: слева первое, справа второе");
    GroupBox1->setTitle(caption.isEmpty() ? QStringLiteral("1.")
                                          : QStringLiteral("1. (%1)").arg(caption));
}

void TDlg_View_2a::MeasureView() {
    const double ratio = m_state1.pixelRatio;
    auto toDevice = [ratio](const QRect& logical) {
        return QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio);
    };
    const QPointF corner = m_state1.deviceRect().topLeft();
    const QSize size = Image1->picture().size();
    m_measures->viewChanged(
        Image1->picture(), Image2->picture(), m_registration,
        m_compareModes->checkedAction() != nullptr,
        ComparisonMeasures::PictureArea(toDevice(Panel4->contentsRect()), corner, m_state1.zoom,
                                        size),
        ComparisonMeasures::PictureArea(toDevice(m_state1.frame), corner, m_state1.zoom, size));
    PlaceMeasureWidgets();
}

void TDlg_View_2a::PlaceMeasureWidgets() {
    const QRect inside = Panel4->contentsRect();
    HeatLegend* legend = m_measures->legend;
    legend->resize(legend->sizeHint());
    legend->move(inside.left() + 6, inside.bottom() - legend->height() - 5);
    legend->raise();
    m_measures->wipeHandle->placeAt(
        inside.left() + int(std::lround(m_measures->wipeFraction() * inside.width())),
        Panel4->height());
    m_measures->wipeHandle->raise();
}

void TDlg_View_2a::DifferenceThresholdClick() {
    if (m_measures->askThreshold())
        ApplyComparisonMode();
}

void TDlg_View_2a::MatchLevelsClick() {
    m_measures->setLevelsMatched(MatchLevels->isChecked());
}

void TDlg_View_2a::DifferenceStatisticsClick() {
    m_measures->startStatistics(Image1->picture(), Image2->picture(), m_registration);
}

void TDlg_View_2a::CompareModeClick() {
    ApplyComparisonMode();
}

void TDlg_View_2a::DifferenceGainClick() {
    ApplyComparisonMode();
}

void TDlg_View_2a::ApplyComparisonMode() {
    const QAction* on = m_compareModes->checkedAction();
    const int gain = DifferenceGain();
    ComparisonView* layer = m_pane1->comparison;
    m_blinkTimer->stop();
    m_blinkShowsOther = false;
    const bool difference =
        on == CompareDifference || on == CompareHeatMap || on == CompareThreshold;
    if (difference) {
        layer->setMode(ComparisonView::Mode::Difference, gain);
        layer->setDifferenceStyle(on == CompareHeatMap ? DifferencePainter::Style::HeatMap
                                  : on == CompareThreshold
                                      ? DifferencePainter::Style::AboveThreshold
                                      : DifferencePainter::Style::Amplified,
                                  m_measures->threshold(), m_measures->levels());
    } else if (on) {
        layer->setMode(ComparisonView::Mode::PictureTwo, gain);
    }
    layer->setWipe(on == CompareWipe ? std::optional<double>(m_measures->wipeFraction())
                                     : std::nullopt);
    layer->setVisible(on && on != CompareBlink);
    if (on == CompareBlink)
        m_blinkTimer->start(1000 / m_blinkRate);
    m_measures->legend->setScale(HeatScale(gain));
    m_measures->legend->setVisible(on == CompareHeatMap);
    m_measures->wipeHandle->setVisible(on == CompareWipe);
    ShowPaneOneCaption();

    const bool geometryOfOne = ShowsGeometryOfOne();
    m_pane2->comparison->setMode(ComparisonView::Mode::PictureTwo, 1);
    m_pane2->comparison->setVisible(geometryOfOne);
    // Hidden under the layer, picture 2 need not be drawn at all.
    Image2->setVisible(!geometryOfOne);
    GroupBox2->setTitle(geometryOfOne ? QStringLiteral("2. (в геометрии первого)")
                                      : QStringLiteral("2."));
    if (!geometryOfOne)
        FitOverlay(2);
    RefreshComparison();
}

bool TDlg_View_2a::ShowsGeometryOfOne() const {
    return CompareGeometryOfOne->isChecked();
}

void TDlg_View_2a::GeometryOfOneClick() {
    ApplyComparisonMode();
}

void TDlg_View_2a::RefreshComparison() {
    // Picture 1's grid as pane 1 draws it: on its nearest device pixel.
    const QPoint corner1 = m_state1.deviceRect().topLeft();
    if (m_compareModes->checkedAction()) {
        m_pane1->comparison->setGeometry(Panel4->contentsRect());
        m_pane1->comparison->setPlacement(corner1, m_state1.zoom, m_registration);
    }
    if (ShowsGeometryOfOne()) {
        // Where pane 1 has it, relative to the frame: the same detail under both frames.
        const QPointF offset = m_state2.centre() - m_state1.centre();
        const QPoint corner2 = corner1 + QPoint(NearestPixel(offset.x()), NearestPixel(offset.y()));
        ComparisonView* layer = m_pane2->comparison;
        layer->setGeometry(Panel5->contentsRect());
        layer->setPlacement(corner2, m_state1.zoom, m_registration);
        // The mouse takes hold of what is shown there.
        const QRect device = layer->pictureOneDevice();
        const double ratio = m_state2.pixelRatio;
        const QPoint topLeft(int(std::floor(device.left() / ratio)),
                             int(std::floor(device.top() / ratio)));
        const QPoint bottomRight(int(std::ceil((device.right() + 1) / ratio)) - 1,
                                 int(std::ceil((device.bottom() + 1) / ratio)) - 1);
        Label_Im2->setGeometry(QRect(topLeft, bottomRight));
    }
    MeasureView();
}

void TDlg_View_2a::CompareBlinkRateClick() {
    int value = m_blinkRate;
    if (!AskInteger(m_dialogs, QStringLiteral("Мерцание"),
                    QStringLiteral("Число смен в секунду (от 1 до 20)"), value, m_blinkRate))
        return;
    if (value < 1 || value > 20) {
        m_dialogs.message(QStringLiteral("Некорректное значение"));
        return;
    }
    m_blinkRate = value;
    if (m_blinkTimer->isActive())
        m_blinkTimer->start(1000 / m_blinkRate);
}

// ---- Automatic alignment ----

void TDlg_View_2a::AlignClick() {
    const QImage& picture1 = Image1->picture();
    const QImage& picture2 = Image2->picture();
    if (picture1.isNull() || picture2.isNull())
        return;
    if (!m_busyCursor) {
        // The busy arrow rather than the wait cursor: the window stays usable, and Esc cancels.
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        m_busyCursor = true;
    }
    // The pictures are shared with the worker, not copied. A pair aligned before is only made
    // exact at the new point; a pane that has another picture since needs a new search.
    const std::pair<qint64, qint64> pictures(picture1.cacheKey(), picture2.cacheKey());
    if (m_registration.source() == PairRegistration::Source::Automatic &&
        m_registeredPictures == pictures)
        m_alignment->refine(picture1, picture2, m_registration, m_pane1->pointUnderCentre());
    else
        m_alignment->start(picture1, picture2, m_pane1->pointUnderCentre());
    m_alignedPictures = pictures;
}

void TDlg_View_2a::StopAligning() {
    m_alignment->cancel();
    if (m_busyCursor) {
        m_busyCursor = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

void TDlg_View_2a::ShowAlignment(const PairRegistration& registration) {
    StopAligning();
    m_registeredPictures = m_alignedPictures;
    const double scale = registration.localScale(m_pane1->pointUnderCentre());
    // Box 1 first: its change event resets box 2, which then takes the factor and in turn
    // resets box 1 to the "1" it already holds, so nothing is lost.
    m_settingFactors = true;
    SetBoxText(Edit_scale_V_1, QStringLiteral("1"));
    SetBoxText(Edit_scale_V_2, SignificantText(scale, 4));
    ReadSpeedFactor(*m_pane1);
    ReadSpeedFactor(*m_pane2);
    m_settingFactors = false;
    UseFoundRegistration(registration, AlignmentSummary(registration));
}

void TDlg_View_2a::AlignmentRefused(const AlignmentRefusal& refusal) {
    StopAligning();
    m_registrationRemark = QStringLiteral("Выровнять не удалось. ");
    ShowRegistrationStatus();
    m_dialogs.message(RefusalText(refusal));
}

// ---- The registration in force ----

PairRegistration TDlg_View_2a::ManualRegistration() const {
    return PairRegistration::manual(m_pane1->pointUnderCentre(), m_pane2->pointUnderCentre(),
                                    CurrentPictureScale());
}

void TDlg_View_2a::StartManualRegistration() {
    m_registration = ManualRegistration();
    m_registrationChangedByHand = false;
    m_alignedSummary.clear();
    m_registrationRemark.clear();
    ShowRegistrationStatus();
    RefreshComparison();
}

void TDlg_View_2a::RegistrationMovedByHand(QPointF before1, QPointF before2) {
    const QPointF now1 = m_pane1->pointUnderCentre();
    const QPointF now2 = m_pane2->pointUnderCentre();
    if (m_registration.source() == PairRegistration::Source::Manual)
        m_registration = ManualRegistration();
    else
        m_registration = m_registration.shiftedInOne(before1 - now1).shiftedInTwo(now2 - before2);
    m_registrationChangedByHand = true;
    m_registrationRemark.clear();
    ShowRegistrationStatus();
    RefreshComparison();
}

void TDlg_View_2a::KeepManualRegistration() {
    const PairRegistration now = ManualRegistration();
    const QPointF under1 = m_pane1->pointUnderCentre();
    // Only what the rounding of a place leaves is no change: the comparison's drawn parts stay.
    const QPointF moved = now.map(under1) - m_registration.map(under1);
    if (std::abs(moved.x()) < 1e-6 && std::abs(moved.y()) < 1e-6 &&
        now.localScale(under1) == m_registration.localScale(under1))
        return;
    // The factors of the two boxes did not relate the movements as the registration does (the
    // follower moves by its own factor, which is 1 when the other box holds the scale).
    m_registration = now;
    m_registrationChangedByHand = true;
    m_registrationRemark.clear();
    ShowRegistrationStatus();
}

void TDlg_View_2a::FollowRegistration(ViewerPane& leader, bool matchZoom) {
    const RegistrationFollowing following(m_registration);
    const RegistrationFollowing::View led{leader.pointUnderCentre(), leader.state().zoom};
    if (&leader == m_pane1) {
        const RegistrationFollowing::View view =
            following.paneTwoFor(led, m_state2.zoom, matchZoom);
        m_pane2->showAt(view.underFrame, view.zoom);
    } else {
        const RegistrationFollowing::View view =
            following.paneOneFor(led, m_state1.zoom, matchZoom);
        m_pane1->showAt(view.underFrame, view.zoom);
    }
}

void TDlg_View_2a::UseFoundRegistration(const PairRegistration& registration,
                                        const QString& summary) {
    m_registration = registration;
    m_registrationChangedByHand = false;
    m_alignedSummary = summary;
    m_registrationRemark.clear();
    FollowRegistration(*m_pane1, ZoomSynchronous->isChecked());
    ShowRegistrationStatus();
    RefreshComparison();
}

void TDlg_View_2a::ShowRegistrationStatus() {
    const bool asFound = m_registration.source() == PairRegistration::Source::Automatic &&
                         !m_registrationChangedByHand && !m_alignedSummary.isEmpty();
    const QString text = m_registrationRemark +
                         (asFound ? m_alignedSummary
                                  : RegistrationStatus(m_registration, m_pane1->pointUnderCentre(),
                                                       m_registrationChangedByHand));
    Label_align->setText(text);
    Label_align->setToolTip(text);
}
