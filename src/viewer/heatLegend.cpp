/*
 * Draws the colour bar, its caption with the gain and its labelled marks on a translucent dark
 * panel. setScale() stores the scale and empties the kept picture; the next paintEvent() finds it
 * empty, has drawLegend() fill a new one and copies it to the widget. A font change empties it as
 * well, while a change of size or pixel ratio is noticed in paintEvent() itself.
 */
#include "viewer/heatLegend.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int Margin = 5;
constexpr int BarWidth = 160;
constexpr int BarHeight = 10;
constexpr int MarkLength = 3;

} // namespace

HeatLegend::HeatLegend(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("HeatLegend"));
    resize(sizeHint());
}

void HeatLegend::setScale(const HeatScale& scale) {
    m_scale = scale;
    // paintEvent() compares just size and pixel ratio, so without this a new scale would leave the
    // old legend showing.
    m_drawn = QPixmap();
    update();
}

QStringList HeatLegend::markTexts() const {
    QStringList texts;
    const std::vector<HeatScale::Tick> ticks = m_scale.ticks();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        QString text = QString::number(ticks[i].difference);
        // Full scale below 255: every larger difference shows in the top colour too.
        if (i + 1 == ticks.size() && ticks[i].difference < 255)
            text += QLatin1Char('+');
        texts << text;
    }
    return texts;
}

QSize HeatLegend::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = 2 * Margin + BarWidth + metrics.horizontalAdvance(QStringLiteral("255+"));
    // Must add up to the layout in drawLegend(): caption, bar, marks and labels, the 2 being the
    // one-pixel gaps above the bar and below the marks.
    const int height = 2 * Margin + 2 * metrics.height() + BarHeight + MarkLength + 2;
    return {width, height};
}

void HeatLegend::paintEvent(QPaintEvent*) {
    // The legend lies over the heat map, which is drawn again on every step of a drag: it is
    // drawn once into a picture of its own and copied from there.
    const qreal ratio = devicePixelRatioF();
    if (m_drawn.isNull() || m_drawn.deviceIndependentSize() != QSizeF(size()) ||
        m_drawn.devicePixelRatio() != ratio) {
        m_drawn = QPixmap((QSizeF(size()) * ratio).toSize());
        m_drawn.setDevicePixelRatio(ratio);
        // A new pixmap's content is undefined, and the panel's rounded corners leave some of it
        // uncovered.
        m_drawn.fill(Qt::transparent);
        QPainter painter(&m_drawn);
        painter.setFont(font());
        drawLegend(painter);
    }
    QPainter(this).drawPixmap(0, 0, m_drawn);
}

void HeatLegend::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        m_drawn = QPixmap();
    QWidget::changeEvent(event);
}

void HeatLegend::drawLegend(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawRoundedRect(rect(), 4, 4);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QFontMetrics metrics(font());
    painter.setPen(Qt::white);
    // Half a digit in from the margin, so that a "0" centred under the bar's start begins exactly
    // at the margin.
    const int left = Margin + metrics.horizontalAdvance(QStringLiteral("0")) / 2;
    painter.drawText(QPoint(Margin, Margin + metrics.ascent()),
                     QStringLiteral("|Δ| × %1").arg(m_scale.gain()));

    const int barTop = Margin + metrics.height() + 1;
    QImage bar(256, 1, QImage::Format_RGB32);
    const auto& colours = HeatScale::Colours();
    for (int i = 0; i < 256; ++i)
        bar.setPixel(i, 0, colours[std::size_t(i)]);
    painter.drawImage(QRect(left, barTop, BarWidth, BarHeight), bar);

    const std::vector<HeatScale::Tick> ticks = m_scale.ticks();
    const QStringList texts = markTexts();
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // The factor is 159, not 160, so that position 1 falls on the bar's last column instead of
        // just past it.
        const int x = left + int(std::lround(ticks[i].position * (BarWidth - 1)));
        painter.drawLine(x, barTop + BarHeight, x, barTop + BarHeight + MarkLength - 1);
        const QString& text = texts[int(i)];
        const int textWidth = metrics.horizontalAdvance(text);
        // Centred under the mark, then pushed inside the margins: at width 200, a 24-wide text at
        // x 190 starts at 171, not 178. The widget must be wide enough for the text and both
        // margins, as std::clamp needs ordered bounds.
        const int textLeft = std::clamp(x - textWidth / 2, Margin, width() - Margin - textWidth);
        painter.drawText(QPoint(textLeft, barTop + BarHeight + MarkLength + 1 + metrics.ascent()),
                         text);
    }
}
