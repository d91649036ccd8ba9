/*
 * Follows the chain from a point in a picture to a colour difference: ColourAt reads the pixel
 * under the point, LabFromSrgb turns it into CIELAB and Ciede2000 compares two such colours. Each
 * step is first held against values known for it alone, and the last test runs the three together.
 * ColourAt gives an optional that is empty outside the picture, so the tests that dereference it
 * directly use points inside. The tests share nothing but constant tables and can run in any
 * order.
 */
#include "compare/colourDifference.h"

#include <QImage>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SharmaPair {
    LabColour one;
    LabColour two;
    double deltaE;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SharmaPair. Without it a failing pair would be printed as raw bytes.
void PrintTo(const SharmaPair& pair, std::ostream* os) {
    *os << "(" << pair.one.L << ", " << pair.one.a << ", " << pair.one.b << ") - (" << pair.two.L
        << ", " << pair.two.a << ", " << pair.two.b << ")";
}

// The published test data of the formula: G. Sharma, W. Wu, E. N. Dalal, "The CIEDE2000
// color-difference formula: implementation notes, supplementary test data, and mathematical
// observations", Color Research and Application 30 (2005), table 1, given to 4 decimals.
const SharmaPair SharmaTable[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

class Ciede2000Published : public ::testing::TestWithParam<SharmaPair> {};

// The pairs probe the mean hue across 0°, the hue difference's sign at 180° apart, neutral
// colours and the rotation term near 275°: each given to 4 decimals.
TEST_P(Ciede2000Published, MatchesToFourDecimalsEitherWayRound) {
    // Rounding to 4 decimals moves a value by at most half a unit of the last one, so an expected
    // 2.0425 admits 2.04245 to 2.04255. Swapping the colours flips the sign of their differences
    // in lightness, chroma and hue, which must not change the result.
    const SharmaPair& pair = GetParam();
    EXPECT_NEAR(Ciede2000(pair.one, pair.two), pair.deltaE, 0.5e-4);
    EXPECT_NEAR(Ciede2000(pair.two, pair.one), pair.deltaE, 0.5e-4);
}

// Each row becomes a test of its own, numbered from 0 in table order, so a failure's name leads to
// its row.
INSTANTIATE_TEST_SUITE_P(SharmaWuDalal, Ciede2000Published, ::testing::ValuesIn(SharmaTable));

struct KnownLab {
    QRgb srgb;
    LabColour lab;
};

TEST(LabFromSrgb, PrimariesGreysAndWhiteGiveTheirPublishedValues) {
    // CIELAB of sRGB colours under D65, as colour references list them.
    const KnownLab table[] = {
        {qRgb(0, 0, 0), {0.0, 0.0, 0.0}},
        {qRgb(255, 255, 255), {100.0, 0.0, 0.0}},
        {qRgb(128, 128, 128), {53.585, 0.0, 0.0}},
        {qRgb(1, 1, 1), {0.2742, 0.0, 0.0}},
        {qRgb(255, 0, 0), {53.2408, 80.0925, 67.2032}},
        {qRgb(0, 255, 0), {87.7347, -86.1827, 83.1793}},
        {qRgb(0, 0, 255), {32.2970, 79.1875, -107.8602}},
        {qRgb(255, 255, 0), {97.1393, -21.5537, 94.4780}},
    };
    for (const KnownLab& known : table) {
        const LabColour lab = LabFromSrgb(known.srgb);
        // Names the failing colour as one decimal number, red in the highest byte: pure red is 255
        // * 65536 = 16711680.
        SCOPED_TRACE(qRed(known.srgb) * 65536 + qGreen(known.srgb) * 256 + qBlue(known.srgb));
        EXPECT_NEAR(lab.L, known.lab.L, 0.01);
        EXPECT_NEAR(lab.a, known.lab.a, 0.02);
        EXPECT_NEAR(lab.b, known.lab.b, 0.02);
    }
    // Alpha plays no part.
    const LabColour opaque = LabFromSrgb(qRgba(10, 200, 30, 255));
    // The same three channels at alpha 0. A conversion that multiplied by alpha would see black
    // here.
    const LabColour clear = LabFromSrgb(qRgba(10, 200, 30, 0));
    EXPECT_EQ(opaque.L, clear.L);
    EXPECT_EQ(opaque.b, clear.b);
}

TEST(ColourAt, TakesThePixelThatHoldsThePointAndNothingOutside) {
    // Red holds the column and green the row, so a wrong pixel or swapped axes show in the colour:
    // pixel (3, 2) is (30, 20, 7).
    QImage picture(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixel(x, y, qRgb(10 * x, 10 * y, 7));
    // Pixel x covers x up to but not including x + 1, so 3.99 is still column 3 while 4, the
    // width, is outside. -0.01 catches a plain cast to int, which would round it to column 0. NaN
    // compares false with everything, so a check written as "below 0 or beyond the width" would
    // let it through.
    const struct {
        QPointF point;
        std::optional<QRgb> colour;
    } cases[] = {
        {{0, 0}, qRgb(0, 0, 7)},    {{3.99, 2.99}, qRgb(30, 20, 7)}, {{2.5, 1.5}, qRgb(20, 10, 7)},
        {{-0.01, 1}, std::nullopt}, {{1, -0.5}, std::nullopt},       {{4, 1}, std::nullopt},
        {{1, 3}, std::nullopt},     {{qQNaN(), 1}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.point.x()).arg(c.point.y()).toStdString());
        EXPECT_EQ(ColourAt(picture, c.point), c.colour);
    }
    // A null image is 0 x 0, so even its origin lies outside.
    EXPECT_EQ(ColourAt(QImage(), {0, 0}), std::nullopt);
}

TEST(ColourAt, ReadsEveryPictureFormatAsItsOwnColour) {
    // A translucent pixel of a premultiplied picture is read back as its own colour, not as
    // the darker stored one; a grey picture as grey.
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.setPixelColor(0, 0, QColor(200, 100, 50, 128));
    const QRgb read = *ColourAt(premultiplied, {0, 0});
    // Storing 8-bit premultiplied values loses a little: 200 becomes 200 * 128 / 255 = 100, which
    // reads back as 100 * 255 / 128 = 199. Hence the tolerance of 1.
    EXPECT_NEAR(qRed(read), 200, 1);
    EXPECT_NEAR(qGreen(read), 100, 1);
    EXPECT_NEAR(qBlue(read), 50, 1);

    QImage grey(2, 1, QImage::Format_Grayscale8);
    grey.fill(0);
    // One byte is one pixel in this format, so this sets pixel (1, 0), the one that holds the
    // point (1.2, 0.7).
    grey.scanLine(0)[1] = 137;
    EXPECT_EQ(*ColourAt(grey, {1.2, 0.7}), qRgb(137, 137, 137));
}

TEST(Ciede2000, OfTwoPicturesPointsFollowsTheirColours) {
    // The difference the bottom bar shows: the colours under the two frames, each from its own
    // picture, through CIELAB.
    QImage one(2, 2, QImage::Format_RGB32), two(3, 3, QImage::Format_RGB32);
    one.fill(qRgb(255, 255, 255));
    two.fill(qRgb(0, 0, 0));
    // The only white pixel of the second picture. Its point (2.5, 1.5) lies outside the 2 x 2
    // picture, so the two pictures cannot be mixed up unnoticed.
    two.setPixel(2, 1, qRgb(255, 255, 255));
    const LabColour white = LabFromSrgb(*ColourAt(one, {1.5, 0.5}));
    // Black and white differ in lightness alone, and at their mean lightness of 50 the formula's
    // lightness weight is 1, which leaves the plain difference of 100.
    EXPECT_NEAR(Ciede2000(white, LabFromSrgb(*ColourAt(two, {0.5, 0.5}))), 100.0, 1e-9);
    EXPECT_EQ(Ciede2000(white, LabFromSrgb(*ColourAt(two, {2.5, 1.5}))), 0.0);
}

} // namespace
