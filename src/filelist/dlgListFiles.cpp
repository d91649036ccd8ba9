#include "filelist/dlgListFiles.h"

#include "dialogs/askUser.h"
#include "dialogs/dialogs.h"
#include "filelist/rememberedFiles.h"
#include "grid/gridStore.h"
#include "grid/stringGrid.h"
#include "grid/stringGridView.h"
#include "picture/pictureLoader.h"
#include "util/callThroughNotify.h"
#include "util/errors.h"
#include "util/fileHelpers.h"
#include "util/paths.h"
#include "util/programDir.h"
#include "util/textUtils.h"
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
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Column = RememberedFiles::Column;

const QString NotFoundCaption = QStringLiteral("Файл не найден ...");
const QString IdleCaption = QStringLiteral("...");
const QString UnreadableText =
    QStringLiteral("Не удалось прочитать список файлов : %1\nПри сохранении нового списка этот "
                   "файл будет отложен в сторону.");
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
    m_files.setUnreadableReport(
        [this](const QString& store) { m_dialogs.message(UnreadableText.arg(store)); });
}

TDlg_ListFiles::~TDlg_ListFiles() = default;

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
    connect(SG_Files, &StringGrid::currentCellChanged, this, [this](int col, int row) {
        if (!m_refusedMove || m_refusedMove->col != col || m_refusedMove->row != row)
            return;
        const Cell back = *m_returnTo;
        m_refusedMove.reset();
        m_returnTo.reset();
        SG_Files->setCurrentCell(back.col, back.row);
    });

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
    bindCommand(N1, &TDlg_ListFiles::N1Click);
    bindCommand(N2, &TDlg_ListFiles::N2Click);
    bindCommand(N5, &TDlg_ListFiles::N5Click);
    connect(SG_FilesView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenu1->popup(SG_FilesView->viewport()->mapToGlobal(pos));
    });
}

void TDlg_ListFiles::bindCommand(QAction* action, void (TDlg_ListFiles::*handler)()) {
    connect(action, &QAction::triggered, this,
            [this, handler] { CallThroughNotify([this, handler] { (this->*handler)(); }); });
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

bool TDlg_ListFiles::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_imageArea && event->type() == QEvent::Resize && !m_previewPath.isEmpty()) {
        // A reduced decode is at least as big as the panel it was made for, and often bigger:
        // only a panel that outgrows both the old bound and the picture needs a new one.
        const QSize bound = previewBound();
        const QSize decoded = ImageView->picture().size();
        const bool outgrown =
            bound.width() > m_previewBound.width() || bound.height() > m_previewBound.height();
        const bool covered = bound.width() <= decoded.width() && bound.height() <= decoded.height();
        if (outgrown && !covered)
            m_sharpen->start();
    }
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

void TDlg_ListFiles::previewFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        PanelIm->setCaption(NotFoundCaption);
        hidePreview();
        return;
    }
    // Only the panel's size is ever shown, so a big photo is decoded no larger than that.
    const QSize bound = previewBound();
    ImageView->setPicture(LoadPicturePreview(path, bound));
    ImageView->show();
    m_previewPath = path;
    m_previewBound = bound;
}

void TDlg_ListFiles::sharpenPreview() {
    if (m_previewPath.isEmpty() || ImageView->isHidden())
        return;
    const QSize bound = previewBound();
    try {
        ImageView->setPicture(LoadPicturePreview(m_previewPath, bound));
        m_previewBound = bound;
    } catch (const PairviewError&) {
        // The file was read once already and its picture is on view; if it has gone or changed
        // since, the coarser copy stays rather than an error box popping up on a resize.
    }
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
    m_refusedMove.reset();
    m_returnTo.reset();
    const Cell from{SG_Files->Col(), SG_Files->Row()};
    bool done = false;
    // The preview's read error goes to the error report from here rather than unwinding through
    // the grid's mouse and key handling.
    CallThroughNotify([&] {
        SG_FilesSelectCell(col, row);
        done = true;
    });
    if (!done) {
        m_refusedMove = Cell{col, row};
        m_returnTo = from;
        // The grid moves, if at all, straight after this returns; a refusal left over would
        // take back some later move.
        QTimer::singleShot(0, this, [this] {
            m_refusedMove.reset();
            m_returnTo.reset();
        });
    }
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
