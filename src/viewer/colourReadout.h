#pragma once

#include <QRgb>
#include <QWidget>

#include <optional>

class QLabel;

// Beside a pane's readout: the colour of the pixel under the frame's centre, as a swatch and as
// "R=137 G=136 B=131"; empty when the point lies outside the picture.
class ColourReadout : public QWidget {
    Q_OBJECT
public:
    explicit ColourReadout(const QString& name, QWidget* parent = nullptr);

    void showColour(std::optional<QRgb> colour);
    std::optional<QRgb> colour() const { return m_colour; }
    QString text() const;

private:
    QLabel* m_swatch;
    QLabel* m_text;
    std::optional<QRgb> m_colour;
};
