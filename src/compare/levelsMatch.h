#pragma once

#include <QRgb>

#include <array>
#include <cstdint>

// Picture 2's levels brought to picture 1's, channel by channel: level v of a channel becomes
// gain x v + offset, rounded and kept within 0 to 255. A pair taken with another exposure or
// white balance then differs only where the subject does. Alpha is kept.
class LevelsMatch {
public:
    // Leaves every level as it is.
    LevelsMatch();
    // Red, green and blue in this order.
    LevelsMatch(const std::array<double, 3>& gains, const std::array<double, 3>& offsets);

    bool isIdentity() const { return m_identity; }
    double gain(int channel) const { return m_gains[std::size_t(channel)]; }
    double offset(int channel) const { return m_offsets[std::size_t(channel)]; }

    QRgb apply(QRgb colour) const {
        return qRgba(m_tables[0][qRed(colour)], m_tables[1][qGreen(colour)],
                     m_tables[2][qBlue(colour)], qAlpha(colour));
    }
    // In place.
    void apply(QRgb* row, int width) const;

    bool operator==(const LevelsMatch& other) const {
        return m_gains == other.m_gains && m_offsets == other.m_offsets;
    }

private:
    std::array<double, 3> m_gains;
    std::array<double, 3> m_offsets;
    std::array<std::array<std::uint8_t, 256>, 3> m_tables;
    bool m_identity;
};
