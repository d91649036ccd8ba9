#include "viewer/photoInfoPanel.h"

#include "picture/photoInfoReader.h"
#include "widgets/classicLook.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace {

// The band behind a line whose values differ: a pale yellow that any text colour reads on.
const QColor DifferenceBand(255, 240, 170);

// Room on either side of a cell's text.
constexpr int kCellMargin = 8;

// Stands for a value still being read.
const QString ReadingText = QStringLiteral("…");

} // namespace

PhotoInfoPanel::PhotoInfoPanel(QWidget* parent)
    : QFrame(parent)
    , m_reader(std::make_unique<PhotoInfoReader>()) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFont(ClassicLook::WindowFont());
    for (auto& side : m_sides) {
        side = std::make_unique<Side>();
        Side* own = side.get();
        connect(&own->watch, &QFutureWatcherBase::finished, this, [this, own] {
            const QFuture<PhotoInfo> read = own->watch.future();
            if (read.isValid() && read.isResultReadyAt(0))
                own->info = read.result();
            own->pending = false;
            showRows();
        });
    }

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(2, 2, 2, 2);
    m_grid->setHorizontalSpacing(0);
    m_grid->setVerticalSpacing(0);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(2, 1);
    const std::vector<PhotoInfoRow> lines = PhotoInfoRows(PhotoInfo(), PhotoInfo());
    // The captions' column is as wide as its widest caption in bold, so a mark never cuts one.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    int captionWidth = 0;
    for (const PhotoInfoRow& line : lines)
        captionWidth = std::max(captionWidth, boldMetrics.horizontalAdvance(line.caption));
    for (int row = 0; row < int(lines.size()); ++row) {
        std::array<QLabel*, 3> cells{};
        const Qt::Alignment alignments[] = {Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter,
                                            Qt::AlignLeft | Qt::AlignVCenter};
        const int columns[] = {1, 0, 2};
        for (int side = 0; side < 3; ++side) {
            auto* label = new QLabel(this);
            label->setAlignment(alignments[side]);
            label->setContentsMargins(kCellMargin, 0, kCellMargin, 0);
            label->setAutoFillBackground(true);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_grid->addWidget(label, row, columns[side]);
            cells[side] = label;
        }
        cells[0]->setForegroundRole(QPalette::PlaceholderText);
        cells[0]->setFixedWidth(captionWidth + 2 * kCellMargin);
        // A long lens name is cut at the panel's edge rather than widening the viewer.
        cells[1]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cells[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_cells.push_back(cells);
    }
    showRows();
}

PhotoInfoPanel::~PhotoInfoPanel() = default;

void PhotoInfoPanel::setPicture(int pane, const QString& path, const QSize& shown) {
    Side& side = *m_sides.at(pane == 1 ? 0 : 1);
    side.path = path;
    side.shown = shown;
    // The file may have changed since it was last read, even under the same name.
    side.readPath.clear();
    side.info = PhotoInfo();
    side.pending = false;
    side.watch.setFuture(QFuture<PhotoInfo>());
    if (isVisible())
        readWhatIsMissing();
    showRows();
}

void PhotoInfoPanel::clear() {
    setPicture(1, QString(), QSize());
    setPicture(2, QString(), QSize());
}

bool PhotoInfoPanel::reading() const {
    return m_sides[0]->pending || m_sides[1]->pending;
}

QLabel* PhotoInfoPanel::cell(int row, int side) const {
    return m_cells.at(std::size_t(row)).at(std::size_t(side));
}

void PhotoInfoPanel::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    readWhatIsMissing();
    showRows();
}

void PhotoInfoPanel::readWhatIsMissing() {
    for (auto& side : m_sides) {
        if (side->path.isEmpty() || side->readPath == side->path)
            continue;
        side->readPath = side->path;
        side->pending = true;
        side->watch.setFuture(m_reader->read(side->path));
    }
}

void PhotoInfoPanel::showRows() {
    PhotoInfo infos[2];
    for (int i = 0; i < 2; ++i) {
        const Side& side = *m_sides[std::size_t(i)];
        if (side.readPath == side.path && !side.path.isEmpty())
            infos[i] = side.info;
        // The picture's size as decoded is what the user sees, and is known at once.
        if (!side.shown.isEmpty())
            infos[i].dimensions = side.shown;
    }
    m_rows = PhotoInfoRows(infos[0], infos[1]);
    const bool pending[] = {m_sides[0]->pending, m_sides[1]->pending};
    for (PhotoInfoRow& row : m_rows) {
        // A value not yet read is not a difference.
        if (pending[0] || pending[1])
            row.differs = false;
        if (pending[0] && row.first == UnknownValueText())
            row.first = ReadingText;
        if (pending[1] && row.second == UnknownValueText())
            row.second = ReadingText;
    }

    QFont marked = font();
    marked.setBold(true);
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const PhotoInfoRow& line = m_rows[row];
        const std::array<QLabel*, 3>& cells = m_cells[row];
        cells[0]->setText(line.caption);
        cells[1]->setText(line.first);
        cells[2]->setText(line.second);
        for (QLabel* label : cells) {
            label->setFont(line.differs ? marked : font());
            label->setBackgroundRole(QPalette::Window);
            QPalette palette = this->palette();
            if (line.differs)
                palette.setColor(QPalette::Window, DifferenceBand);
            label->setPalette(palette);
        }
        cells[1]->setToolTip(line.first);
        cells[2]->setToolTip(line.second);
    }
}
