#include "filelist/dlgListFiles.h"

#include "dialogs/askUser.h"
#include "dialogs/dialogs.h"
#include "filelist/rememberedFiles.h"
#include "grid/gridStore.h"
#include "grid/stringGrid.h"
#include "grid/stringGridView.h"
#include "picture/pictureCache.h"
#include "util/callThroughNotify.h"
#include "util/errors.h"
#include "util/fileHelpers.h"
#include "util/paths.h"
#include "util/programDir.h"
#include "util/textUtils.h"
#include "widgets/busyCursor.h"
#include "widgets/captionPanel.h"
#include "widgets/classicLook.h"
#include "widgets/navySplitter.h"
#include "widgets/pictureControl.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

using Column = RememberedFiles::Column;

const QString NotFoundCaption = QStringLiteral("Файл не найден ...");
const QString IdleCaption = QStringLiteral("...");
const QString UnreadableText =
    QStringLiteral("Не удалось прочитать список файлов : %1\nПри сохранении нового списка этот "
                   "файл будет отложен в сторону.");
// A link, a folder or a device in the store's place is never moved or written through.
const QString NotAStoreText =
    QStringLiteral("Не удалось прочитать список файлов : %1\nЭто не файл списка; он останется "
                   "как есть, и новый список на его место не сохранится.");
const QString ChangedText =
    QStringLiteral("Список изменён другой копией программы и прочитан заново.");
const QString NoteCaption = QStringLiteral("Примечание к файлу");
const QString NotePrompt = QStringLiteral("Введите");
constexpr int NoteMaxLength = 255;

// The measuring characters of the list's fitting: a capital with a mark above it for the height,
// a lower-case letter for the widths.
const QChar HeightChar(0x0419); // "Й"
const QChar WidthChar(0x0430);  // "а"

// False for a change refused while the list is being read or written, which ends the command
// quietly: it came in between the grid's columns, over a half-read list. Tells the user when
// another copy's change stood in the way.
bool MadeOrTold(Dialogs& dialogs, RememberedFiles::Change change) {
    if (change == RememberedFiles::Change::Refused)
        return false;
    if (change == RememberedFiles::Change::Stale)
        dialogs.message(ChangedText);
    return true;
}

} // namespace

TDlg_ListFiles::TDlg_ListFiles(Dialogs& dialogs, RememberedFiles& files, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint)
    , m_dialogs(dialogs)
    , m_files(files) {
    setObjectName(QStringLiteral("Dlg_ListFiles"));
    setWindowTitle(QStringLiteral("Список файлов"));
    setFont(ClassicLook::WindowFont());
    setSizeGripEnabled(true);
    resize(535, 307);
    createControls();
    createMenu();
    m_files.setUnreadableReport([this](const QString& store) {
        m_dialogs.message(
            (m_files.storeWouldBePutAside() ? UnreadableText : NotAStoreText).arg(store));
    });
}

TDlg_ListFiles::~TDlg_ListFiles() {
    stopDecode();
}

void TDlg_ListFiles::createControls() {
    SG_Files = &m_files.grid();
    SG_Files->setObjectName(QStringLiteral("SG_Files"));
    SG_Files->setFont(font());

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    Splitter1 = new NavySplitter(Qt::Horizontal, GroupBox1);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));

    SG_FilesView = new StringGridView(SG_Files, Splitter1);
    SG_FilesView->setObjectName(QStringLiteral("SG_FilesView"));
    QPalette gridPalette = SG_FilesView->palette();
    gridPalette.setColor(QPalette::Base, ClassicLook::Silver);
    gridPalette.setColor(QPalette::Window, ClassicLook::Silver);
    SG_FilesView->setPalette(gridPalette);
    // Reached by clicking, never by Tab: inside the grid Tab moves between cells.
    SG_FilesView->setFocusPolicy(Qt::ClickFocus);
    SG_FilesView->setContextMenuPolicy(Qt::CustomContextMenu);
    SG_FilesView->OnSelectCell = [this](int col, int row) {
        selectCell(col, row);
    };
    connect(SG_FilesView, &StringGridView::DblClick, this,
            [this] { CallThroughNotify([this] { SG_FilesDblClick(); }); });

    PanelIm = new CaptionPanel(Splitter1);
    PanelIm->setObjectName(QStringLiteral("PanelIm"));
    PanelIm->setBevels(BevelPanel::Bevel::Lowered, BevelPanel::Bevel::Lowered);
    PanelIm->setCaption(IdleCaption);
    PanelIm->setMinimumWidth(30);

    Panel2 = new QWidget(PanelIm);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(21);
    Panel2->setAutoFillBackground(true);
    CheckBox1 = new QCheckBox(QStringLiteral("Показать"), Panel2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* barLayout = new QHBoxLayout(Panel2);
    barLayout->setContentsMargins(4, 0, 4, 0);
    barLayout->addWidget(CheckBox1);
    barLayout->addStretch(1);
    connect(CheckBox1, &QCheckBox::clicked, this,
            [this] { CallThroughNotify([this] { CheckBox1Click(); }); });

    // The picture's place below the bar; bare, so the panel's caption shows through it while the
    // picture is hidden.
    m_imageArea = new QWidget(PanelIm);
    ImageView = new PictureControl(m_imageArea);
    ImageView->setObjectName(QStringLiteral("ImageView"));
    ImageView->setAutoSize(false);
    ImageView->setStretch(true);
    ImageView->hide();
    auto* areaLayout = new QVBoxLayout(m_imageArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(ImageView);
    m_imageArea->installEventFilter(this);

    auto* panelLayout = new QVBoxLayout(PanelIm);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(Panel2);
    panelLayout->addWidget(m_imageArea, 1);

    Splitter1->addWidget(SG_FilesView);
    Splitter1->addWidget(PanelIm);
    // The preview keeps its width when the window is resized; the grid takes the rest.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({535 - 245, 245});

    auto* groupLayout = new QHBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    groupLayout->addWidget(Splitter1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(27);
    OKBtn = new QPushButton(QStringLiteral("OK"), Panel1);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), Panel1);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    auto* buttonLayout = new QHBoxLayout(Panel1);
    buttonLayout->setContentsMargins(4, 1, 4, 1);
    buttonLayout->addStretch(1);
    buttonLayout->addWidget(OKBtn);
    buttonLayout->addWidget(CancelBtn);
    buttonLayout->addStretch(1);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Esc and the close box end up in reject() too.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(Panel1);

    // A bigger panel gets a sharper copy of the picture, once the resizing has settled.
    m_sharpen = new QTimer(this);
    m_sharpen->setSingleShot(true);
    m_sharpen->setInterval(150);
    connect(m_sharpen, &QTimer::timeout, this, &TDlg_ListFiles::sharpenPreview);

    // One decode at a time: one given up stops at its next band of rows, so the next hardly
    // waits, and two photos are never decoded side by side for a panel that shows one.
    m_decodes.setMaxThreadCount(1);
    m_busyCursor = new DelayedBusyCursor(this);
    connect(&m_decodeWatch, &QFutureWatcherBase::finished, this, &TDlg_ListFiles::decodeDone);
}

void TDlg_ListFiles::createMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto makeAction = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    N1 = makeAction("N1", QStringLiteral("Новая строка"));
    N2 = makeAction("N2", QStringLiteral("Удалить строку"));
    N5 = makeAction("N5", QStringLiteral("Очистить ВЕСЬ список"));
    PopupMenu1->addAction(N1);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(N2);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(N5);
    BindCommand(N1, this, &TDlg_ListFiles::N1Click);
    BindCommand(N2, this, &TDlg_ListFiles::N2Click);
    BindCommand(N5, this, &TDlg_ListFiles::N5Click);
    connect(SG_FilesView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(SG_FilesView->viewport()->mapToGlobal(pos));
    });
}

void TDlg_ListFiles::showEvent(QShowEvent* event) {
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}

void TDlg_ListFiles::done(int result) {
    // Nothing is left decoding behind a closed window; a row's picture still on its way is not
    // shown, as if the row had been left.
    if (m_pending && !m_pending->sharpen) {
        hidePreview();
        PanelIm->setCaption(IdleCaption);
    }
    stopDecode();
    m_decodes.waitForDone();
    QDialog::done(result);
}

bool TDlg_ListFiles::needsSharper() const {
    // A reduced decode is at least as big as the panel it was made for, and often bigger: only a
    // panel that outgrows both the old bound and the picture needs a new one.
    const QSize bound = previewBound();
    const QSize decoded = ImageView->picture().size();
    const bool outgrown =
        bound.width() > m_previewBound.width() || bound.height() > m_previewBound.height();
    const bool covered = bound.width() <= decoded.width() && bound.height() <= decoded.height();
    return outgrown && !covered;
}

bool TDlg_ListFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_imageArea && event->type() == QEvent::Resize && !m_previewPath.isEmpty() &&
        needsSharper())
        m_sharpen->start();
    return QDialog::eventFilter(watched, event);
}

QString TDlg_ListFiles::FullPath(int row) const {
    return m_files.path(row);
}

void TDlg_ListFiles::LoadList() {
    m_files.load();
}

void TDlg_ListFiles::fitList() {
    GridFit(SG_Files, true, 0, HeightChar, WidthChar);
}

void TDlg_ListFiles::hidePreview() {
    stopDecode();
    ImageView->hide();
    ImageView->clearPicture();
    m_previewPath.clear();
    m_sharpen->stop();
}

QSize TDlg_ListFiles::previewBound() const {
    const qreal ratio = m_imageArea->devicePixelRatioF();
    return QSize(std::max(1, qRound(m_imageArea->width() * ratio)),
                 std::max(1, qRound(m_imageArea->height() * ratio)));
}

void TDlg_ListFiles::startDecode(const QString& path, const QSize& bound, bool sharpen) {
    stopDecode();
    m_pending = Decode{StartPreviewDecode(m_decodes, path, bound), bound, sharpen, m_move};
    m_decodeWatch.setFuture(m_pending->picture->future());
    m_busyCursor->start();
}

void TDlg_ListFiles::stopDecode() {
    // The watcher lets go of the old decode first, so that nothing of it is reported; let go by
    // everybody, it stops at its next band of rows.
    m_decodeWatch.setFuture(QFuture<PictureResult>());
    m_pending.reset();
    m_busyCursor->stop();
}

void TDlg_ListFiles::decodeDone() {
    if (!m_pending || !m_pending->picture->isFinished())
        return;
    const Decode decode = *m_pending;
    stopDecode();
    const PictureResult& result = decode.picture->future().result();
    if (result.cancelled)
        return;
    if (decode.sharpen) {
        // The file was read once already and its picture is on view; if it has gone or changed
        // since, the coarser copy stays rather than an error box popping up on a resize.
        if (!result.error) {
            ImageView->setPicture(result.image);
            m_previewBound = decode.bound;
        }
        return;
    }
    if (result.error) {
        // As if the grid had refused the move: it goes back before the error is told, unless
        // the user has left that row meanwhile.
        if (decode.move) {
            const auto [from, to] = *decode.move;
            if (SG_Files->Row() == to.row)
                SG_Files->setCurrentCell(from.col, from.row);
        }
        CallThroughNotify([&result] { std::rethrow_exception(result.error); });
        return;
    }
    ImageView->setPicture(result.image);
    ImageView->show();
    m_previewPath = decode.picture->path();
    m_previewBound = decode.bound;
    // The panel may have grown while the picture was on its way.
    if (needsSharper())
        m_sharpen->start();
}

void TDlg_ListFiles::previewFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        PanelIm->setCaption(NotFoundCaption);
        hidePreview();
        return;
    }
    // Only the panel's size is ever shown, so a big photo is decoded no larger than that.
    startDecode(path, previewBound(), false);
}

void TDlg_ListFiles::sharpenPreview() {
    if (m_previewPath.isEmpty() || ImageView->isHidden())
        return;
    startDecode(m_previewPath, previewBound(), true);
}

void TDlg_ListFiles::PreviewRow(int row) {
    previewFile(FullPath(row));
}

bool TDlg_ListFiles::ShowList() {
    ChosenFile.clear();
    // Asked for while the list is being read or written (the grid lets events run then): it
    // could only show half a list.
    if (m_files.busy())
        return false;
    LoadList();
    fitList();
    if (exec() != QDialog::Accepted)
        return false;
    const int row = SG_Files->Row();
    if (row > 0)
        ChosenFile = FullPath(row);
    return !ChosenFile.isEmpty();
}

QString TDlg_ListFiles::ChooseFromList() {
    return ShowList() ? ChosenFile : QString();
}

qint64 TDlg_ListFiles::AddFileToList(QString& path) {
    TrimSpaces(path);
    // A command that arrives while the list is being read or written is refused quietly.
    if (m_files.busy())
        return 0;
    if (path.isEmpty())
        path = AskFileName(m_dialogs, ProgramDir(), QString(), QStringLiteral("*.jpg"),
                           QStringLiteral("Откройте файл"));
    if (path.isEmpty())
        return 0;
    RememberedFile file;
    file.folder = FolderPart(path);
    file.name = NamePart(path);
    file.size = FileSizeOf(path);
    if (std::optional<QString> note =
            m_dialogs.inputText(NoteCaption, NotePrompt, QString(), NoteMaxLength)) {
        file.note = note->left(NoteMaxLength);
        TrimSpaces(file.note);
    }
    hidePreview();
    PanelIm->setCaption(IdleCaption);
    if (m_files.add(file) < 0)
        return 0;
    return file.size;
}

void TDlg_ListFiles::selectCell(int col, int row) {
    // The preview's read error comes once its decode is done, and then takes this move back.
    const QScopedValueRollback<std::optional<std::pair<Cell, Cell>>> move(
        m_move, std::pair{Cell{SG_Files->Col(), SG_Files->Row()}, Cell{col, row}});
    SG_FilesSelectCell(col, row);
}

void TDlg_ListFiles::SG_FilesSelectCell(int column, int row) {
    Q_UNUSED(column);
    const int current = SG_Files->Row();
    if (row != current)
        hidePreview();
    PanelIm->setCaption(IdleCaption);
    if (row > 0 && CheckBox1->isChecked() && row != current)
        PreviewRow(row);
}

void TDlg_ListFiles::CheckBox1Click() {
    hidePreview();
    PanelIm->setCaption(IdleCaption);
    const int row = SG_Files->Row();
    if (CheckBox1->isChecked() && row > 0)
        PreviewRow(row);
}

void TDlg_ListFiles::SG_FilesDblClick() {
    const int row = SG_Files->Row();
    if (!m_files.isFileRow(row))
        return;
    std::optional<QString> note = m_dialogs.inputText(
        NoteCaption, NotePrompt, Trimmed(m_files.file(row).note), NoteMaxLength);
    if (!note)
        return;
    QString text = note->left(NoteMaxLength);
    TrimSpaces(text);
    if (!MadeOrTold(m_dialogs, m_files.setNote(row, text)))
        return;
    fitList();
}

void TDlg_ListFiles::N1Click() {
    QString path;
    if (AddFileToList(path) == 0)
        return;
    fitList();
    previewFile(path);
}

void TDlg_ListFiles::N2Click() {
    const int row = SG_Files->Row();
    if (!Trimmed(SG_Files->Cells(Column::NameCol, row)).isEmpty() &&
        !m_dialogs.confirm(QStringLiteral("Вы желаете удалить эту строку ?")))
        return;
    if (!MadeOrTold(m_dialogs, m_files.remove(row)))
        return;
    fitList();
    hidePreview();
    PanelIm->setCaption(IdleCaption);
    const int now = SG_Files->Row();
    if (CheckBox1->isChecked() && now > 0)
        PreviewRow(now);
}

void TDlg_ListFiles::N5Click() {
    if (!m_dialogs.confirm(QStringLiteral("Вы желаете очистить ВЕСЬ список ?")))
        return;
    if (!m_dialogs.confirm(QStringLiteral("Последний раз спрашивю. Очистить ВЕСЬ список ?")))
        return;
    if (!MadeOrTold(m_dialogs, m_files.clear()))
        return;
    fitList();
}
