#include "app/form1.h"

#include "app/aboutBox.h"
#include "app/appContext.h"
#include "app/launch.h"
#include "dialogs/askUser.h"
#include "dialogs/dialogs.h"
#include "filelist/fileListCommands.h"
#include "picture/photoInfoReader.h"
#include "picture/photoInfoText.h"
#include "picture/pictureErrors.h"
#include "picture/pictureFormats.h"
#include "picture/pictureLoader.h"
#include "system/folderListing.h"
#include "system/shell.h"
#include "util/callThroughNotify.h"
#include "util/fileHelpers.h"
#include "util/nativeNames.h"
#include "util/paths.h"
#include "util/programDir.h"
#include "viewer/dlgView2a.h"
#include "widgets/bevelPanel.h"
#include "widgets/busyCursor.h"
#include "widgets/classicLook.h"
#include "widgets/directoryList.h"
#include "widgets/driveComboBox.h"
#include "widgets/fileDrops.h"
#include "widgets/fileList.h"
#include "widgets/navySplitter.h"
#include "widgets/pictureControl.h"
#include "widgets/scrollBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Bevel = BevelPanel::Bevel;

using ClassicLook::Silver;

// Neither side of a splitter can be dragged smaller than this.
constexpr int kMinimumPane = 30;

const QString kShowAllPicturesKey = QStringLiteral("FileList/ShowAllPictures");

// A changed file is read once it has stayed the same this long: a copy in progress is not
// decoded over and over, and the change still shows well within a second.
constexpr int kRecheckDelayMs = 150;

BevelPanel* MakePanel(const QString& name, Bevel outer, Bevel inner, QWidget* parent) {
    auto* panel = new BevelPanel(parent);
    panel->setObjectName(name);
    panel->setBevels(outer, inner);
    return panel;
}

// A box layout that docks its items edge to edge, inside the parent's bevels.
template <typename Layout> Layout* Dock(QWidget* parent) {
    auto* layout = new Layout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

QAction* MakeAction(const QString& name, const QString& caption, QObject* parent,
                    const QKeySequence& shortcut = {}) {
    auto* action = new QAction(caption, parent);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

TForm1::TForm1(AppContext& context, QWidget* parent)
    : QMainWindow(parent)
    , m_context(context)
    , m_infoReader(std::make_unique<PhotoInfoReader>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Простой графический просмотрщик JPG-файлов"));
    setFont(ClassicLook::WindowFont());
    createControls();
    createMenus();
    if (ShowAllPictures->isChecked())
        applyListMasks();

    resize(575, 437);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    setAcceptDrops(true);
    FormCreate();
}

// The watcher lets go of its read before the reader waits for it.
TForm1::~TForm1() {
    m_infoWatch.setFuture(QFuture<PhotoInfo>());
}

void TForm1::createControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* windowDock = Dock<QVBoxLayout>(central);

    Panel2 = MakePanel(QStringLiteral("Panel2"), Bevel::Lowered, Bevel::Lowered, central);
    Panel1 = MakePanel(QStringLiteral("Panel1"), Bevel::Raised, Bevel::Lowered, central);
    Panel1->setFixedHeight(26);
    Label_status = new QLabel(Panel1);
    Label_status->setObjectName(QStringLiteral("Label_status"));
    // A long text is cut at the window's edge rather than widening the window.
    Label_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* statusDock = Dock<QHBoxLayout>(Panel1);
    statusDock->setContentsMargins(8, 2, 8, 2);
    statusDock->addWidget(Label_status);
    windowDock->addWidget(Panel2, 1);
    windowDock->addWidget(Panel1);

    // Between the folder side and the picture side: the folder side keeps its width when the
    // window is resized, the picture side takes the rest.
    Splitter1 = new NavySplitter(Qt::Horizontal, Panel2);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Dock<QHBoxLayout>(Panel2)->addWidget(Splitter1);

    // Left side: file systems, folders, files.
    Panel4 = MakePanel(QStringLiteral("Panel4"), Bevel::Raised, Bevel::Raised, Splitter1);
    Panel4->setMinimumWidth(kMinimumPane);
    GroupBox2 = new QGroupBox(QStringLiteral("Файлы : "), Panel4);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Dock<QVBoxLayout>(Panel4)->addWidget(GroupBox2);

    Panel5 = MakePanel(QStringLiteral("Panel5"), Bevel::Lowered, Bevel::None, GroupBox2);
    Panel5->setFixedHeight(21);
    DriveComboBox1 = new DriveComboBox(Panel5);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    DriveComboBox1->setGeometry(8, 1, 145, 19);
    SetBackground(DriveComboBox1, Silver);

    // Between the folders and the files: the folder list keeps its height when the window is
    // resized, the file list takes the rest.
    Splitter3 = new NavySplitter(Qt::Vertical, GroupBox2);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));

    ListDir = new DirectoryList(Splitter3);
    ListDir->setObjectName(QStringLiteral("ListDir"));
    ListDir->setMinimumHeight(kMinimumPane);
    SetBackground(ListDir, Silver);

    ListFile = new FileList(Splitter3);
    ListFile->setObjectName(QStringLiteral("ListFile"));
    ListFile->setMask(QStringLiteral("*.jpg"));
    ListFile->setMinimumHeight(kMinimumPane);
    SetBackground(ListFile, Qt::white);

    Splitter3->addWidget(ListDir);
    Splitter3->addWidget(ListFile);
    Splitter3->setStretchFactor(0, 0);
    Splitter3->setStretchFactor(1, 1);
    Splitter3->setSizes({69, kMinimumPane});

    auto* groupDock = Dock<QVBoxLayout>(GroupBox2);
    groupDock->setContentsMargins(2, 0, 2, 2);
    groupDock->addWidget(Panel5);
    groupDock->addWidget(Splitter3, 1);

    // Right side: the view settings and the picture.
    Panel3 = MakePanel(QStringLiteral("Panel3"), Bevel::Lowered, Bevel::Lowered, Splitter1);
    Panel3->setMinimumWidth(kMinimumPane);
    Splitter1->addWidget(Panel4);
    Splitter1->addWidget(Panel3);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({215, kMinimumPane});

    Panel6 = MakePanel(QStringLiteral("Panel6"), Bevel::Lowered, Bevel::Lowered, Panel3);
    Panel6->setFixedHeight(35);
    const auto makeCheckBox = [this](const QString& name, const QString& caption,
                                     const QRect& bounds) {
        auto* box = new QCheckBox(caption, Panel6);
        box->setObjectName(name);
        box->setGeometry(bounds);
        return box;
    };
    CheckBox1 =
        makeCheckBox(QStringLiteral("CheckBox1"), QStringLiteral("Autosize"), QRect(8, 2, 81, 17));
    CheckBox2 =
        makeCheckBox(QStringLiteral("CheckBox2"), QStringLiteral("Stretch"), QRect(112, 2, 73, 17));
    CheckBox3 =
        makeCheckBox(QStringLiteral("CheckBox3"), QStringLiteral("Отслеживать позицию на экране"),
                     QRect(8, 16, 241, 17));

    ScrollBox1 = new ScrollBox(Panel3);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    auto* viewDock = Dock<QVBoxLayout>(Panel3);
    viewDock->addWidget(Panel6);
    viewDock->addWidget(ScrollBox1, 1);

    Image1 = new PictureControl;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, 20, 20);
    Image1->hide();
    ScrollBox1->addControl(Image1);

    m_busyCursor = new DelayedBusyCursor(this);
    connect(&m_pendingWatch, &QFutureWatcherBase::finished, this,
            [this] { CallThroughNotify([this] { showPendingPicture(); }); });
    m_fileWatch = new QFileSystemWatcher(this);
    m_recheckSoon = new QTimer(this);
    m_recheckSoon->setSingleShot(true);
    m_recheckSoon->setInterval(kRecheckDelayMs);
    connect(m_fileWatch, &QFileSystemWatcher::fileChanged, this, [this] {
        if (!m_recheckSoon->isActive())
            m_recheckSoon->start();
    });
    connect(m_recheckSoon, &QTimer::timeout, this, &TForm1::checkFollowedFile);
    connect(&m_infoWatch, &QFutureWatcherBase::finished, this, [this] {
        const QFuture<PhotoInfo> read = m_infoWatch.future();
        if (read.isValid() && read.isResultReadyAt(0))
            m_info = read.result();
        m_infoPending = false;
        showPictureStatus();
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);

    // Wiring.
    connect(DriveComboBox1, &DriveComboBox::folderChosen, ListDir, &DirectoryList::setDirectory);
    connect(ListDir, &DirectoryList::directoryChanged, this, [this](const QString& folder) {
        DriveComboBox1->showFolder(folder);
        ListFile->setDirectory(folder);
    });
    connect(ListFile, &FileList::userChanged, this, &TForm1::ListFileClick);
    connect(ListFile, &FileList::folderChanged, this, &TForm1::checkFollowedFile);
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TForm1::CheckBox2Click);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    ListDir->setDirectory(StartFolder());
    // Arrow keys go through the pictures from the start.
    ListFile->setFocus();
}

void TForm1::createMenus() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    FileMenu = MainMenu1->addMenu(QStringLiteral("Файл"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    N7 = MakeAction(QStringLiteral("N7"), QStringLiteral("Смотреть два файла синхронно"), this,
                    Qt::Key_F3);
    N2 = MakeAction(QStringLiteral("N2"), QStringLiteral("Открыть в  программе  i_view32.exe"),
                    this, Qt::Key_F6);
    mspaintexe2 = MakeAction(QStringLiteral("mspaintexe2"),
                             QStringLiteral("Открыть в программе mspaint.exe"), this, Qt::Key_F7);
    FileMenu->addAction(N7);
    FileMenu->addSeparator();
    FileMenu->addAction(N2);
    FileMenu->addAction(mspaintexe2);
    FileMenu->addSeparator();
    ShowAllPictures = MakeAction(QStringLiteral("ShowAllPictures"),
                                 QStringLiteral("Показывать все изображения"), this);
    ShowAllPictures->setCheckable(true);
    if (!m_context.settingsPath.isEmpty()) {
        const QSettings settings(m_context.settingsPath, QSettings::IniFormat);
        ShowAllPictures->setChecked(settings.value(kShowAllPicturesKey, false).toBool());
    }
    FileMenu->addAction(ShowAllPictures);

    ListMenu = MainMenu1->addMenu(QStringLiteral("Список файлов"));
    ListMenu->setObjectName(QStringLiteral("ListMenu"));
    N10 = MakeAction(QStringLiteral("N10"), QStringLiteral("Открыть список отобранных файлов"),
                     this, QKeySequence(Qt::CTRL | Qt::Key_F1));
    ListMenu->addAction(N10);

    N14 = MakeAction(QStringLiteral("N14"), QStringLiteral("?"), this);
    MainMenu1->addAction(N14);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N5 = MakeAction(QStringLiteral("N5"), QStringLiteral("Смотреть два файла синхронно"), this);
    N13 = MakeAction(QStringLiteral("N13"), QStringLiteral("Вставить этот файл в список файлов"),
                     this, QKeySequence(Qt::CTRL | Qt::Key_I));
    // Ctrl+I belongs to the file list only: elsewhere in the window it does nothing.
    N13->setShortcutContext(Qt::WidgetShortcut);
    ListFile->addAction(N13);
    iview32exe1 = MakeAction(QStringLiteral("iview32exe1"),
                             QStringLiteral("Открыть файл в  программе  i_view32.exe"), this);
    mspaintexe1 = MakeAction(QStringLiteral("mspaintexe1"),
                             QStringLiteral("Открыть файл в программе mspaint.exe"), this);
    PopupMenu1->addAction(N5);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(N13);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(iview32exe1);
    PopupMenu1->addAction(mspaintexe1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ShowAllPictures);

    ListFile->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListFile, &QWidget::customContextMenuRequested, this, &TForm1::showPopupMenu);

    BindCommand(N7, this, &TForm1::N5Click);
    BindCommand(N5, this, &TForm1::N5Click);
    BindCommand(N2, this, &TForm1::iview32exe1Click);
    BindCommand(iview32exe1, this, &TForm1::iview32exe1Click);
    BindCommand(mspaintexe2, this, &TForm1::mspaintexe1Click);
    BindCommand(mspaintexe1, this, &TForm1::mspaintexe1Click);
    BindCommand(N10, this, &TForm1::N10Click);
    BindCommand(N13, this, &TForm1::N13Click);
    BindCommand(N14, this, &TForm1::N14Click);
    BindCommand(ShowAllPictures, this, &TForm1::ShowAllPicturesClick);
}

void TForm1::applyListMasks() {
    ListFile->setMasks(ShowAllPictures->isChecked() ? PictureNamePatterns()
                                                    : QStringList{QStringLiteral("*.jpg")});
}

void TForm1::ShowAllPicturesClick() {
    applyListMasks();
    if (m_context.settingsPath.isEmpty())
        return;
    // A settings file that cannot be written loses the choice at the end of the run, nothing
    // more: not worth a box.
    QSettings settings(m_context.settingsPath, QSettings::IniFormat);
    settings.setValue(kShowAllPicturesKey, ShowAllPictures->isChecked());
}

void TForm1::showPopupMenu(const QPoint& viewportPos) {
    PopupMenu1->popup(ListFile->viewport()->mapToGlobal(viewportPos));
}

void TForm1::FormCreate() {
    SetProgramDir(FolderPart(QCoreApplication::applicationFilePath()));
    FirstTick = true;
    Timer1->start();
}

void TForm1::FormCloseQuery(bool& canClose) {
    canClose = true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose) {
        // The program ends with this window: no decode goes on for it.
        stopPendingPicture();
        m_context.pictures.dropAhead();
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::Timer1Timer() {
    Timer1->stop();
    if (FirstTick) {
        FirstTick = false;
        Timer1->setInterval(1000);
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    Timer1->start();
}

void TForm1::ListFileClick() {
    showFile(ListFile->currentRow() < 0 ? QString() : ListFile->fileName());
}

void TForm1::showFile(const QString& file) {
    int h = 0;
    int v = 0;
    if (m_pending) {
        // The picture still on its way counts as shown: had it been decoded at once, the
        // position kept for it would have been kept on. One known to have failed does not: it
        // would have stayed hidden, with no position to keep.
        if (!m_pending->isFinished() || m_pending->hasPicture()) {
            h = m_pendingScroll.x();
            v = m_pendingScroll.y();
        }
    } else if (!Image1->isHidden()) {
        h = ScrollBox1->horzPosition();
        v = ScrollBox1->vertPosition();
    }
    stopPendingPicture();
    Image1->hide();
    // The old picture's pixels go now rather than after the new one is decoded, so two big
    // photos are never held at once (unless the look-ahead keeps it as a neighbour).
    Image1->clearPicture();
    m_shown.reset();
    showPictureStatus();
    if (file.isEmpty() || !IsRegularFilePath(file)) {
        followFile(QString());
        return;
    }
    const int row = ListFile->currentRow();
    if (row >= 0 && m_lastRow >= 0 && row != m_lastRow)
        m_direction = row > m_lastRow ? 1 : -1;
    m_lastRow = row;
    // Neighbours decoded ahead for another file only take the processor from this one.
    m_context.pictures.dropAhead({file});
    m_pending = m_context.pictures.request(file, ScreenColourDepth());
    m_pendingScroll = QPoint(h, v);
    followFile(file);
    m_followedStamp = m_pending->stamp();
    if (m_pending->isFinished()) {
        showPendingPicture();
        return;
    }
    m_busyCursor->start();
    m_pendingWatch.setFuture(m_pending->future());
}

void TForm1::stopPendingPicture() {
    m_pendingWatch.setFuture(QFuture<PictureResult>());
    m_pendingIsReload = false;
    m_busyCursor->stop();
    // Nobody else wanting it, its decode stops at the next band of rows.
    m_pending.reset();
}

void TForm1::showPendingPicture() {
    if (!m_pending || !m_pending->isFinished())
        return;
    const PictureHandle handle = m_pending;
    const QPoint scroll = m_pendingScroll;
    const bool reload = m_pendingIsReload;
    stopPendingPicture();
    QImage picture;
    if (reload) {
        try {
            picture = handle->picture();
        } catch (const PairviewError&) {
            // Hidden, as a file that is gone would be; its next change is read again.
            Image1->hide();
            Image1->clearPicture();
            m_shown.reset();
            showPictureStatus();
            return;
        }
    } else {
        picture = handle->picture(); // a load error ends here, the picture hidden
    }
    Image1->setPicture(picture);
    m_shown = handle;
    Image1->show();
    if (m_infoPath != handle->path() || !(m_infoStamp == handle->stamp()))
        readPhotoInfo(handle->path(), handle->stamp());
    showPictureStatus();
    if (CheckBox3->isChecked() || reload) {
        ScrollBox1->setHorzPosition(scroll.x());
        ScrollBox1->setVertPosition(scroll.y());
    }
    // After the picture is painted and the keys waiting are handled.
    QTimer::singleShot(0, this, &TForm1::decodeNeighbours);
}

void TForm1::followFile(const QString& file) {
    m_recheckSoon->stop();
    m_changedStamp = FileStamp();
    if (file != m_followed || m_fileWatch->files().isEmpty()) {
        const QStringList watched = m_fileWatch->files();
        if (!watched.isEmpty())
            m_fileWatch->removePaths(watched);
        if (!file.isEmpty())
            WatchPath(*m_fileWatch, file);
    }
    m_followed = file;
}

void TForm1::checkFollowedFile() {
    if (m_followed.isEmpty())
        return;
    const FileStamp now = FileStamp::Of(m_followed);
    // A file that is gone leaves its picture on view, as a file gone from the list does.
    if (now.size < 0 || now == m_followedStamp)
        return;
    if (!(now == m_changedStamp)) {
        m_changedStamp = now;
        m_recheckSoon->start();
        return;
    }
    reloadFollowedFile();
}

void TForm1::reloadFollowedFile() {
    QPoint scroll;
    if (m_pending)
        scroll = m_pendingScroll;
    else if (!Image1->isHidden())
        scroll = QPoint(ScrollBox1->horzPosition(), ScrollBox1->vertPosition());
    const QString file = m_followed;
    stopPendingPicture();
    m_pending = m_context.pictures.request(file, ScreenColourDepth());
    m_pendingScroll = scroll;
    m_pendingIsReload = true;
    // Replaced by another file of the same name, it is watched anew.
    followFile(file);
    m_followedStamp = m_pending->stamp();
    if (m_pending->isFinished())
        showPendingPicture();
    else
        m_pendingWatch.setFuture(m_pending->future());
}

TForm1::WaitInProgress::WaitInProgress(TForm1& form)
    : m_form(form) {
    ++m_form.m_waits;
}

void TForm1::WaitInProgress::end() {
    if (!m_running)
        return;
    m_running = false;
    // Taken from the event loop, after the command that waited has gone on from its wait.
    if (--m_form.m_waits == 0 && !m_form.m_handedOver.isEmpty())
        QTimer::singleShot(0, &m_form, &TForm1::TakeHandedOver);
}

void TForm1::WaitForPicture() {
    if (m_pending) {
        WaitInProgress wait(*this);
        const PictureHandle pending = m_pending;
        try {
            ::WaitForPicture(pending);
        } catch (const PairviewError&) {
            // Reported below, on its own: the command that waited goes on, as it would have
            // after the load's error box.
        }
        CallThroughNotify([this] { showPendingPicture(); });
    }
}

void TForm1::readPhotoInfo(const QString& path, const FileStamp& stamp) {
    m_infoPath = path;
    m_infoStamp = stamp;
    m_info = PhotoInfo();
    m_infoPending = true;
    m_infoWatch.setFuture(m_infoReader->read(path));
}

void TForm1::showPictureStatus() {
    if (!m_shown || Image1->isHidden()) {
        Label_status->clear();
        return;
    }
    // The dimensions are the picture's as decoded, the size the file's when its decode began;
    // only the date waits for the metadata.
    const bool infoKnown = m_infoPath == m_shown->path() && !m_infoPending;
    Label_status->setText(PhotoStatusText(Image1->picture().size(), m_shown->stamp().size,
                                          infoKnown ? m_info.taken : QDateTime()));
}

int TForm1::AheadCount(qint64 pictureBytes) {
    // Room for one more 24-megapixel photo beside the one shown, or two of 12.
    constexpr qint64 kAheadBudget = qint64(128) << 20;
    if (pictureBytes <= 0)
        return 2;
    return int(std::min<qint64>(2, kAheadBudget / pictureBytes));
}

void TForm1::decodeNeighbours() {
    if (!m_shown || m_pending || !isVisible() || m_context.pictures.aheadPaused())
        return;
    const int row = ListFile->currentRow();
    if (row < 0 || ListFile->fileName() != m_shown->path())
        return;
    QString folder = ListFile->directory();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QStringList files;
    for (const int next : {row + m_direction, row - m_direction}) {
        if (next >= 0 && next < ListFile->count())
            files << folder + ListFile->item(next)->text();
    }
    const QImage& shown = Image1->picture();
    const int count = AheadCount(shown.isNull() ? 0 : qint64(shown.sizeInBytes()));
    m_context.pictures.decodeAhead(files.mid(0, count), m_shown->depth());
}

void TForm1::CheckBox1Click() {
    if (!CheckBox1->hasFocus())
        return;
    CheckBox2->setChecked(!CheckBox1->isChecked());
    Image1->setAlign(PictureControl::Align::None);
    Image1->setAutoSize(CheckBox1->isChecked());
}

void TForm1::CheckBox2Click() {
    if (!CheckBox2->hasFocus())
        return;
    CheckBox1->setChecked(!CheckBox2->isChecked());
    Image1->setWidth(5);
    Image1->setHeight(5);
    Image1->setAlign(PictureControl::Align::Client);
    Image1->setStretch(CheckBox2->isChecked());
}

std::pair<QString, QString> TForm1::ChoosePair() {
    QString first = ListFile->fileName();
    QString second;
    QString folder = ListFile->directory();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    if (ListFile->selectedItems().size() >= 2) {
        first.clear();
        for (int row = 0; row < ListFile->count(); ++row) {
            const QListWidgetItem* item = ListFile->item(row);
            if (!item->isSelected())
                continue;
            if (first.isEmpty()) {
                first = folder + FileList::nameOf(item);
            } else {
                second = folder + FileList::nameOf(item);
                break;
            }
        }
        return {first, second};
    }

    const QString mask = QStringLiteral("*.jpg");
    first = AskFileName(m_context.dialogs, ListDir->directory(), first, mask,
                        QStringLiteral("Откройте файл N 1"));
    second = AskFileName(m_context.dialogs, ListDir->directory(), QString(), mask,
                         QStringLiteral("Откройте файл N 2"));
    return {first, second};
}

void TForm1::N5Click() {
    // The picture under way goes to the window first, as it would have before the command.
    WaitForPicture();
    const auto [first, second] = ChoosePair();
    if (first.isEmpty() || second.isEmpty())
        return;
    ComparePair(first, second);
    if (!m_showAfterViewer.isEmpty()) {
        const QFileInfo handedOver(m_showAfterViewer);
        ListDir->setDirectory(handedOver.absolutePath());
        showInItsFolder(handedOver);
    }
}

void TForm1::ComparePair(const QString& first, const QString& second) {
    m_showAfterViewer.clear();
    TDlg_View_2a* viewer = m_context.Dlg_View_2a;
    WaitInProgress wait(*this);
    // The wait is over once the viewer opens, or else when ShowPair returns.
    const QMetaObject::Connection opened =
        connect(viewer, &TDlg_View_2a::pairOpened, this, [&wait] { wait.end(); });
    try {
        viewer->ShowPair(first, second);
    } catch (...) {
        disconnect(opened);
        throw;
    }
    disconnect(opened);
}

void TForm1::N10Click() {
    m_context.fileList->ChooseFromList();
}

void TForm1::N13Click() {
    if (ListFile->currentRow() < 0)
        return;
    QString path = ListFile->fileName();
    m_context.fileList->AddFileToList(path);
}

void TForm1::N14Click() {
    m_context.AboutBox->exec();
}

void TForm1::iview32exe1Click() {
    if (ListFile->currentRow() < 0)
        return;
    const QString viewer = ProgramDir() + QStringLiteral("i_view32.exe");
    if (!QFileInfo(viewer).isFile()) {
        m_context.dialogs.message(QStringLiteral("Программа  не найдена : ") + viewer);
        return;
    }
    RunProgramWithFile(*m_context.shell, m_context.dialogs, true, this, viewer,
                       ListFile->fileName(), SW_SHOWMAXIMIZED);
}

void TForm1::mspaintexe1Click() {
    if (ListFile->currentRow() < 0)
        return;
    // No check beforehand: the shell knows where the paint program lives.
    RunProgramWithFile(*m_context.shell, m_context.dialogs, true, this,
                       QStringLiteral("mspaint.exe"), ListFile->fileName(), SW_SHOWMAXIMIZED);
}

bool TForm1::CheckFiles(const QStringList& files) {
    if (files.size() > 2) {
        m_context.dialogs.message(QStringLiteral("Можно открыть не больше двух файлов"));
        return false;
    }
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (info.isDir()) {
            m_context.dialogs.message(QStringLiteral("Это папка, а не файл : ") + file);
            return false;
        }
        if (!info.isFile()) {
            m_context.dialogs.message(QStringLiteral("Файл не найден : ") + file);
            return false;
        }
    }
    return true;
}

void TForm1::OpenFiles(const QStringList& files) {
    if (files.isEmpty() || !CheckFiles(files))
        return;

    QFileInfo first(files.first());
    ListDir->setDirectory(first.absolutePath());
    if (files.size() == 2) {
        ComparePair(files.at(0), files.at(1));
        // Back from the comparison, the window shows the first file in its folder, as a start
        // with that file alone would (or the one handed over meanwhile); the folder is read
        // again, as it may have changed meanwhile.
        if (!m_showAfterViewer.isEmpty())
            first = QFileInfo(m_showAfterViewer);
        ListDir->setDirectory(first.absolutePath());
    }
    showInItsFolder(first);
}

void TForm1::showInItsFolder(const QFileInfo& file) {
    // A file the list does not show (another extension, a hidden name) is shown all the same,
    // with nothing selected.
    const QList<QListWidgetItem*> entries = ListFile->findItems(file.fileName(), Qt::MatchExactly);
    ListFile->clearSelection();
    if (entries.isEmpty()) {
        ListFile->setCurrentRow(-1);
        showFile(file.absoluteFilePath());
        return;
    }
    ListFile->setCurrentItem(entries.first(), QItemSelectionModel::ClearAndSelect);
    ListFile->scrollToItem(entries.first());
    ListFileClick();
}

void TForm1::ReceiveFiles(const QStringList& files, const QString& activationToken) {
    if (m_waits > 0) {
        m_handedOver.append({files, activationToken});
        return;
    }
    const auto toFront = [this, &activationToken](QWidget* window) {
        window->raise();
        if (activationToken.isEmpty() ||
            !m_context.activateWithToken(window->windowHandle(), activationToken))
            window->activateWindow();
    };
    if (QWidget* modal = QApplication::activeModalWidget()) {
        toFront(modal);
        if (modal == m_context.Dlg_View_2a)
            CallThroughNotify([this, files] { HandToViewer(files); });
        return;
    }
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    toFront(this);
    CallThroughNotify([this, files] { OpenFiles(files); });
}

void TForm1::HandToViewer(const QStringList& files) {
    if (files.isEmpty() || !CheckFiles(files))
        return;
    TDlg_View_2a* viewer = m_context.Dlg_View_2a;
    if (files.size() == 2) {
        WaitInProgress wait(*this);
        if (viewer->ReplacePair(files.at(0), files.at(1)))
            m_showAfterViewer = files.at(0);
        return;
    }
    m_showAfterViewer = files.first();
    viewer->ShowStatus(
        QStringLiteral("Файл будет показан в главном окне, когда просмотр закроется : ") +
        files.first());
}

void TForm1::TakeHandedOver() {
    while (m_waits == 0 && !m_handedOver.isEmpty()) {
        const HandOver next = m_handedOver.takeFirst();
        ReceiveFiles(next.files, next.activationToken);
    }
}

// Any number is taken: more than two are told in a box, as on the command line.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    FileDrops::AcceptDrag(event);
}

void TForm1::dropEvent(QDropEvent* event) {
    FileDrops::TakeDrop(event, this, FileDrops::AnyNumber, [this](const QStringList& files) {
        CallThroughNotify([this, files] { OpenFiles(files); });
    });
}
