/*
 * Builds a fixed-size dialog from a header panel, a scrolling description and a button bar, and
 * paints its icon in code instead of loading one. The constructor lays everything out once, and
 * the version text is filled in when the box is shown. A press on the address label reaches the
 * dialog through an event filter, which opens the label's text through the shell held in the
 * context. The context is kept by reference, so it must outlive the box.
 */
#include "app/aboutBox.h"

#include "app/appContext.h"
#include "app/launch.h"
#include "app/version.h"
#include "system/shell.h"
#include "widgets/bevelPanel.h"
#include "widgets/classicLook.h"
#include "widgets/pictureControl.h"

#include <QGroupBox>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

using ClassicLook::Navy;
using ClassicLook::Silver;

const char* const Description =
    "Просмотрщик JPG-файлов - небольшая программа для просмотра изображений и их "
    "синхронного визуального сравнения. Работает в Linux на рабочем столе X11 или "
    "Wayland.\n"
    "\n"
    "Установки не требует: программу достаточно скопировать в любую папку и запустить. "
    "Список отобранных файлов хранится в файле ListFiles.dat рядом с программой, а если "
    "в папку программы нельзя писать (установленная программа) - в папке "
    "~/.local/share/pairview.\n"
    "\n"
    "Файлы можно открыть и из файлового менеджера: перетащите один или два файла в окно "
    "программы или на половину окна сравнения.\n"
    "\n"
    "Основное назначение - синхронное визуальное сравнение двух файлов, например двух "
    "снимков одного объекта, сделанных в разное время. Выделите два файла в списке "
    "файлов и нажмите F3 (меню \"Файл\" - \"Смотреть два файла синхронно\"). Если "
    "выделено меньше двух файлов, программа предложит выбрать их.\n"
    "\n"
    "Изображение перемещается мышью при нажатой левой кнопке. Если при этом удерживать "
    "клавишу Ctrl, второе изображение следует за первым, так что соответствующие детали "
    "остаются рядом.\n"
    "\n"
    "Текущий файл можно открыть во внешних программах: в просмотрщике i_view32.exe, "
    "который ищется в папке программы (F6), и в графическом редакторе mspaint.exe (F7).\n"
    "\n"
    "(c) 2006 Разработчики pairview.\n"
    "Вопросы и замечания: https://github.com/pairview/pairview";

// Sizes the label from its text and the font it has at this moment. A caller that changes either
// afterwards has to adjust the size again, or the text may be cut off.
QLabel* MakeLabel(const QString& name, const QString& text, const QPoint& at, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

QImage DrawProgramIcon() {
    // Drawn at twice the control's size; the control scales it down smoothly.
    QImage image(114, 178, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it is cleared first; the corners that neither
    // photograph covers stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Paints one photograph in proportion to `bounds`, back to front: white print, sky, hill, sun.
    // It leaves its last pen and brush set on the shared painter, so later drawing must choose its
    // own.
    const auto photo = [&painter](const QRectF& bounds, const QColor& sky, const QColor& hill) {
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(Qt::white);
        painter.drawRect(bounds);
        // Leaves a white border like a print's: bounds of 80 x 100 give an inner picture of 68 x
        // 88.
        const QRectF inner = bounds.adjusted(6, 6, -6, -6);
        QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
        gradient.setColorAt(0, sky);
        gradient.setColorAt(1, sky.lighter(160));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRect(inner);
        // The hill's outline starts at the lower left corner, runs in one curve to the right edge
        // a tenth of the height below the middle, then drops to the lower right corner. For the
        // first photograph the curve goes from (10, 100) to (78, 64.8).
        QPainterPath hills(inner.bottomLeft());
        hills.cubicTo(inner.left() + inner.width() * 0.3, inner.center().y(),
                      inner.left() + inner.width() * 0.6, inner.bottom() - inner.height() * 0.1,
                      inner.right(), inner.center().y() + inner.height() * 0.1);
        hills.lineTo(inner.bottomRight());
        hills.closeSubpath();
        painter.setBrush(hill);
        painter.drawPath(hills);
        painter.setBrush(QColor(0xff, 0xd8, 0x40));
        // Both radii come from the width, so the disc stays round although the picture is taller
        // than it is wide: 0.11 x 68 is about 7.5 pixels.
        painter.drawEllipse(
            QPointF(inner.right() - inner.width() * 0.28, inner.top() + inner.height() * 0.25),
            inner.width() * 0.11, inner.width() * 0.11);
    };
    photo(QRectF(4, 6, 80, 100), QColor(0x30, 0x70, 0xc0), QColor(0x30, 0x90, 0x40));
    // Drawn second so that it overlaps the lower right part of the first photograph.
    photo(QRectF(28, 70, 80, 100), QColor(0x50, 0x50, 0xa0), QColor(0x60, 0x80, 0x30));
    // The frame rectangles that mark the same detail in both pictures.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 3));
    // Each frame lies 30 pixels right of and 38 below its photograph's corner: 34 - 4 and 44 - 6
    // here, 58 - 28 and 108 - 70 for the other. Moving a photograph means moving its frame by the
    // same amount.
    painter.drawRect(QRectF(34, 44, 26, 26));
    painter.drawRect(QRectF(58, 108, 26, 26));
    return image;
}

TAboutBox::TAboutBox(AppContext& context, QWidget* parent)
    : QDialog(parent)
    , m_context(context) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // Set before the labels are made, because MakeLabel measures each one with the font it has
    // then.
    setFont(ClassicLook::WindowFont());
    setFixedSize(309, 308);
    // This replaces the whole set of flags, so the dialog type and every title bar element wanted
    // must be named here.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    using Bevel = BevelPanel::Bevel;
    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setBevels(Bevel::Lowered, Bevel::Raised);
    Panel1->setFixedHeight(105);

    ProgramIcon = new PictureControl(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setAutoSize(false);
    ProgramIcon->setStretch(true);
    // Exactly half of the 114 x 178 drawing in both directions, so stretching keeps its
    // proportions.
    ProgramIcon->setBounds(QRect(8, 8, 57, 89));
    ProgramIcon->setPicture(DrawProgramIcon());

    ProductName = MakeLabel(QStringLiteral("ProductName"), QStringLiteral("Просмотрщик JPG-файлов"),
                            QPoint(72, 16), Panel1);
    QFont nameFont = ProductName->font();
    nameFont.setBold(true);
    nameFont.setPixelSize(13);
    ProductName->setFont(nameFont);
    // The bold font needs more room than the one MakeLabel measured with.
    ProductName->adjustSize();

    Version =
        MakeLabel(QStringLiteral("Version"), QStringLiteral("Version"), QPoint(72, 40), Panel1);
    // The label was sized for the placeholder word, and showEvent puts in a longer text without
    // resizing it. From x = 72 this width reaches 292, inside the 309 pixel window.
    Version->setMinimumWidth(220);
    Copyright = MakeLabel(QStringLiteral("Copyright"),
                          QStringLiteral("(c) 2006 Разработчики pairview"), QPoint(72, 64), Panel1);
    Label_http =
        MakeLabel(QStringLiteral("Label_http"),
                  QStringLiteral("https://github.com/pairview/pairview"), QPoint(72, 80), Panel1);
    QFont linkFont = Label_http->font();
    linkFont.setUnderline(true);
    Label_http->setFont(linkFont);
    QPalette linkPalette = Label_http->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    Label_http->setPalette(linkPalette);
    Label_http->setCursor(Qt::PointingHandCursor);
    Label_http->adjustSize();
    // A plain QLabel has no signal for a mouse press, so the dialog watches the label's events
    // itself.
    Label_http->installEventFilter(this);

    Panel2 = new BevelPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setBevels(Bevel::Raised, Bevel::None);
    Panel2->setFixedHeight(27);
    OKButton = new QPushButton(QStringLiteral("OK"), Panel2);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Placed by hand and left out of the bar's layout, which manages only Label1; the 25 pixel
    // height leaves one pixel above and below in the 27 pixel panel.
    OKButton->setGeometry(23, 1, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    Label1 = new QLabel(QStringLiteral("Freeware"), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette freewarePalette = Label1->palette();
    freewarePalette.setColor(QPalette::WindowText, Navy);
    Label1->setPalette(freewarePalette);
    auto* barLayout = new QHBoxLayout(Panel2);
    barLayout->setContentsMargins(0, 0, 6, 0);
    // The stretch takes the free width and pushes Label1 to the right edge.
    barLayout->addStretch(1);
    barLayout->addWidget(Label1);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Memo1 = new QPlainTextEdit(QString::fromUtf8(Description), GroupBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette memoPalette = Memo1->palette();
    // Base is the palette role a text edit paints its background with.
    memoPalette.setColor(QPalette::Base, Silver);
    Memo1->setPalette(memoPalette);
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(4, 4, 4, 4);
    groupLayout->addWidget(Memo1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    // The only stretching row: it gets what the fixed panels leave, 308 - 105 - 27 = 176 pixels.
    layout->addWidget(GroupBox1, 1);
    layout->addWidget(Panel2);

    // Centres the box in the screen area free of desktop panels. With 1920 x 1080 free from (0, 0)
    // the centres are (959, 539) and (154, 153), so the box goes to (805, 386). Without a screen
    // its position is left alone.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TAboutBox::showEvent(QShowEvent* event) {
    // Both values go into one arg() call, so a percent sign and digit inside the first could not
    // be taken for the second placeholder.
    Version->setText(QStringLiteral("Version %1  (%2)")
                         .arg(QLatin1String(PairviewVersion), QLatin1String(PairviewReleaseDate)));
    QDialog::showEvent(event);
}

// Acts on the press itself, not the release, then hands the event to the base class instead of
// swallowing it.
bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label_http && event->type() == QEvent::MouseButtonPress)
        Label_httpMouseDown();
    return QDialog::eventFilter(watched, event);
}

// Opens exactly the text the label shows, so changing that text changes the target. The context's
// shell is dereferenced here and must be set by then.
void TAboutBox::Label_httpMouseDown() {
    // The box stays open whether the address opens or not.
    OpenDocument(*m_context.shell, m_context.dialogs, true, this, Label_http->text(), SW_SHOW);
}
