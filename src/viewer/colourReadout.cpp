/*
 * Shows an optional colour as a small filled square with its text. Both change through showColour,
 * which the constructor also calls so that the widget starts empty.
 */
#include "viewer/colourReadout.h"

#include "compare/measurementText.h"

#include <QHBoxLayout>
#include <QLabel>

ColourReadout::ColourReadout(const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_swatch(new QLabel(this))
    , m_text(new QLabel(this)) {
    setObjectName(name);
    m_text->setObjectName(name + QStringLiteral("Text"));
    m_swatch->setObjectName(name + QStringLiteral("Swatch"));
    m_swatch->setFixedSize(12, 12);
    m_swatch->setFrameShape(QFrame::Box);
    m_swatch->setAutoFillBackground(true);
    // A narrow pane clips the text rather than growing for it.
    m_text->setMinimumWidth(1);
    setMinimumWidth(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_swatch);
    layout->addWidget(m_text);
    showColour(std::nullopt);
}

void ColourReadout::showColour(std::optional<QRgb> colour) {
    m_colour = colour;
    // A hidden swatch takes no room in the layout, so the emptied text label is all that remains.
    m_swatch->setVisible(colour.has_value());
    m_text->setText(colour ? ColourText(*colour) : QString());
    if (colour) {
        QPalette palette = m_swatch->palette();
        // Window is the palette role the automatic background fill uses. QColor::fromRgb drops the
        // alpha of the QRgb, so the square is opaque.
        palette.setColor(QPalette::Window, QColor::fromRgb(*colour));
        m_swatch->setPalette(palette);
    }
}

QString ColourReadout::text() const {
    return m_text->text();
}
