/*
 * Keeps the measurements of a picture pair current while its owner reports changes. viewChanged
 * stores the pair, starts or schedules a fit of the levels, and passes a request to the figures
 * task, whose answer returns by signal and fills the label. The threshold and the levels are
 * shared by the live figures and the statistics, and levelsChanged tells the owner to draw with
 * the new levels. reset clears the pair's state, but viewChanged also notices by itself when a
 * picture was exchanged.
 */
#include "viewer/comparisonMeasures.h"

#include "compare/colourDifference.h"
#include "compare/differenceMeasurement.h"
#include "compare/levelsFitTask.h"
#include "compare/liveFiguresTask.h"
#include "compare/measurementText.h"
#include "compare/pictureResampling.h"
#include "dialogs/askUser.h"
#include "dialogs/dialogs.h"
#include "viewer/differenceStatisticsCommand.h"
#include "viewer/heatLegend.h"
#include "viewer/wipeHandle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <cmath>

namespace {

// A registration changed by hand settles before the levels are fitted to it again.
constexpr int RefitDelay = 400;

// The function returned outlives this call inside a task, so it captures the picture and the
// registration by value. Copying a QImage shares its pixels, which keeps that cheap. Bands are
// given in picture 1's pixels.
ResampledBand Resampling(const QImage& picture2, const PairRegistration& registration) {
    return [picture2, registration](const QRect& band) {
        return ResampleIntoPictureOne(picture2, registration, band);
    };
}

} // namespace

ComparisonMeasures::ComparisonMeasures(Dialogs& dialogs, QWidget* window, QWidget* paneOnePanel)
    : QObject(window)
    , m_dialogs(dialogs)
    , m_figures(new LiveFiguresTask(this))
    , m_levelsFit(new LevelsFitTask(this))
    , m_refit(new QTimer(this))
    , m_statistics(new DifferenceStatisticsCommand(dialogs, this)) {
    figuresPanel = new QFrame(window);
    figuresPanel->setObjectName(QStringLiteral("Panel_figures"));
    figuresPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    figuresLabel = new QLabel(figuresPanel);
    figuresLabel->setObjectName(QStringLiteral("Label_figures"));
    // Long figures are cut, never widen the window.
    figuresLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    figuresLabel->setToolTip(
        QStringLiteral("Разность снимка 1 и снимка 2, перенесённого в пиксели снимка 1: средняя "
                       "и наибольшая |Δ| по каналам (уровни 0-255), PSNR и SSIM (по яркости, "
                       "окна 8 × 8). Крупный вид измеряется по выборке пикселей."));
    auto* layout = new QHBoxLayout(figuresPanel);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(figuresLabel, 1);
    // Two lines always, so that the panes keep their size when a comparison comes or goes.
    figuresPanel->setFixedHeight(2 * figuresLabel->fontMetrics().height() + 6);
    showIdle();

    deltaELabel = new QLabel(window);
    deltaELabel->setObjectName(QStringLiteral("Label_dE"));
    deltaELabel->setToolTip(QStringLiteral("Разность цветов под центрами рамок (CIEDE2000, sRGB)"));

    legend = new HeatLegend(paneOnePanel);
    legend->hide();
    wipeHandle = new WipeHandle(paneOnePanel);
    // The fraction is taken within the panel's frame. A panel without inner width is skipped, as
    // it would divide by zero; a drag beyond either edge is clamped by setWipeFraction.
    connect(wipeHandle, &WipeHandle::dragged, this, [this, paneOnePanel](int x) {
        const QRect inside = paneOnePanel->contentsRect();
        if (inside.width() > 0)
            setWipeFraction(double(x - inside.left()) / inside.width());
    });

    connect(m_figures, &LiveFiguresTask::measured, this,
            [this](const LiveFiguresTask::Figures& figures) {
                // showIdle greyed the label out, so the first figures after it must enable it
                // again.
                figuresLabel->setEnabled(true);
                figuresLabel->setText(LiveFiguresLine(QStringLiteral("Видимая часть"),
                                                      figures.visible.figures,
                                                      figures.visible.share) +
                                      QLatin1Char('\n') +
                                      LiveFiguresLine(QStringLiteral("В рамке 1"),
                                                      figures.frame.figures, figures.frame.share));
            });
    connect(m_levelsFit, &LevelsFitTask::fitted, this, [this](const LevelsMatch& levels) {
        // The result is kept even if matching was switched off meanwhile, but then no redraw is
        // asked for, since levels() ignores it.
        m_fitted = levels;
        if (m_levelsMatched)
            emit levelsChanged();
    });
    m_refit->setSingleShot(true);
    m_refit->setInterval(RefitDelay);
    connect(m_refit, &QTimer::timeout, this, &ComparisonMeasures::fitLevels);
}

ComparisonMeasures::~ComparisonMeasures() = default;

// Turns device pixels into picture pixels, rounding outwards so that partly shown pixels count.
// With device x from 10 to 110, the corner at 30 and zoom 2, the edges become -10 and 40; clamping
// and the intersection leave columns 0 to 39.
QRect ComparisonMeasures::PictureArea(const QRectF& device, QPointF corner, double zoom,
                                      QSize picture) {
    // Written as a negation so that a NaN zoom is refused too.
    if (!(zoom > 0) || device.isEmpty())
        return {};
    const double left = std::floor((device.left() - corner.x()) / zoom);
    const double top = std::floor((device.top() - corner.y()) / zoom);
    const double right = std::ceil((device.right() - corner.x()) / zoom);
    const double bottom = std::ceil((device.bottom() - corner.y()) / zoom);
    const QRect whole(QPoint(0, 0), picture);
    // Kept within the picture before turning into whole numbers, however far it was dragged.
    auto clampX = [&](double v) {
        return int(std::clamp(v, -1.0, double(picture.width())));
    };
    auto clampY = [&](double v) {
        return int(std::clamp(v, -1.0, double(picture.height())));
    };
    // A QRect made from two points includes both, hence the - 1 on the far edges. An area wholly
    // beside the picture comes out empty.
    return QRect(QPoint(clampX(left), clampY(top)), QPoint(clampX(right) - 1, clampY(bottom) - 1)) &
           whole;
}

// The threshold survives a reset. No signal is emitted, so the caller redraws by itself. Emptying
// the stored pictures makes the next viewChanged with loaded ones count as a new pair.
void ComparisonMeasures::reset() {
    cancelStatistics();
    m_figures->cancel();
    m_levelsFit->cancel();
    m_refit->stop();
    m_levelsMatched = false;
    m_fitted.reset();
    m_wipeFraction = 0.5;
    m_picture1 = QImage();
    m_picture2 = QImage();
    showIdle();
    deltaELabel->clear();
}

void ComparisonMeasures::showIdle() {
    figuresLabel->setText(QStringLiteral(
        "Разность снимков измеряется, пока в меню «Сравнение» включено второе изображение,\n"
        "мерцание, разность, тепловая карта, подсветка или шторка."));
    figuresLabel->setEnabled(false);
}

bool ComparisonMeasures::askThreshold() {
    int value = m_threshold;
    if (!AskInteger(m_dialogs, QStringLiteral("Подсветка выше порога"),
                    QStringLiteral("Порог разности (от 0 до 254)"), value, m_threshold))
        return false;
    // The old threshold stays in force when the entry is refused. Channel differences reach 255 at
    // most, so 254 is the highest threshold that one can still exceed.
    if (value < 0 || value > 254) {
        m_dialogs.message(QStringLiteral("Некорректное значение"));
        return false;
    }
    const bool changed = value != m_threshold;
    m_threshold = value;
    return changed;
}

// While matching is on but the first fit has not finished, this still returns the default, and
// picture 2 is shown with its own levels.
LevelsMatch ComparisonMeasures::levels() const {
    return m_levelsMatched && m_fitted ? *m_fitted : LevelsMatch();
}

void ComparisonMeasures::setLevelsMatched(bool on) {
    m_levelsMatched = on;
    if (on && !m_fitted)
        fitLevels();
    // Emitted without waiting for a fit just started; the fitted handler emits again when the
    // result is there.
    emit levelsChanged();
}

void ComparisonMeasures::setWipeFraction(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Dragging on past an edge gives the same clamped value, and no needless repaint follows.
    if (fraction == m_wipeFraction)
        return;
    m_wipeFraction = fraction;
    emit wipeMoved();
}

void ComparisonMeasures::viewChanged(const QImage& picture1, const QImage& picture2,
                                     const PairRegistration& registration, bool measuring,
                                     const QRect& visible, const QRect& frame) {
    // Cache keys tell whether the image data is the same without comparing pixels; copies that
    // share their data have equal keys.
    const bool newPair = picture1.cacheKey() != m_picture1.cacheKey() ||
                         picture2.cacheKey() != m_picture2.cacheKey();
    const bool moved = registration.oneToTwo() != m_registration.oneToTwo();
    m_picture1 = picture1;
    m_picture2 = picture2;
    m_registration = registration;
    if (newPair) {
        m_fitted.reset();
        m_levelsFit->cancel();
        if (m_levelsMatched)
            fitLevels();
    } else if (moved && m_levelsMatched) {
        // Starting the running timer again restarts its delay, so a drag leads to one fit 400 ms
        // after its last change. The previous fit stays in use until then.
        m_refit->start();
    }
    // This comes after the pair is stored, because levels can be fitted while no comparison is
    // shown.
    if (!measuring || picture1.isNull() || picture2.isNull()) {
        m_figures->cancel();
        showIdle();
        return;
    }
    LiveFiguresTask::Request request;
    request.picture1 = picture1;
    request.resample = Resampling(picture2, registration);
    request.threshold = m_threshold;
    // The request holds the threshold and levels of this moment; after either changes, viewChanged
    // has to be called again for the figures to follow.
    request.levels = levels();
    request.visible = visible;
    request.frame = frame;
    m_figures->request(std::move(request));
}

void ComparisonMeasures::fitLevels() {
    // If matching is switched on before there is a pair, nothing starts here; the new-pair branch
    // of viewChanged makes up for it.
    if (m_picture1.isNull() || m_picture2.isNull())
        return;
    m_levelsFit->start(
        m_picture1, Resampling(m_picture2, m_registration),
        OverlapInPictureOne(m_picture1.size(), m_picture2.size(), m_registration.oneToTwo()));
}

void ComparisonMeasures::showColours(std::optional<QRgb> one, std::optional<QRgb> two) {
    deltaELabel->setText(one && two ? DeltaEText(Ciede2000(LabFromSrgb(*one), LabFromSrgb(*two)))
                                    : QString());
}

void ComparisonMeasures::startStatistics(const QImage& picture1, const QImage& picture2,
                                         const PairRegistration& registration) {
    if (picture1.isNull() || picture2.isNull())
        return;
    const DifferenceMeasurement measurement(
        picture1, Resampling(picture2, registration),
        OverlapInPictureOne(picture1.size(), picture2.size(), registration.oneToTwo()), m_threshold,
        levels());
    // Widening before the multiplication matters: 50000 x 50000 pixels exceed a 32-bit int. The
    // last argument reflects the levels really applied, so a fit still under way counts as
    // unmatched.
    m_statistics->start(measurement, qint64(picture1.width()) * picture1.height(),
                        !levels().isIdentity());
}

void ComparisonMeasures::cancelStatistics() {
    m_statistics->cancel();
}

bool ComparisonMeasures::statisticsRunning() const {
    return m_statistics->running();
}
