/*
 * Turns the values of a PhotoInfo into the text the windows show. Each formatter gives an empty
 * string for a value that is unknown, and the two functions that combine them build on that:
 * PhotoStatusText leaves empty parts out, while PhotoInfoRows compares the bare texts first and
 * puts the dash in afterwards. Numbers with a fraction go through DecimalText, which rounds before
 * it trims. Nothing is kept between calls.
 */
#include "picture/photoInfoText.h"

#include "picture/photoInfo.h"

#include <QStringList>

#include <cmath>
#include <functional>

namespace {

// A number with at most `decimals` places, a decimal comma, no trailing zeros: "2,8", "11".
QString DecimalText(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    // Only zeros after a point may go: 850 written with no decimals has no point, and trimming it
    // would give "85". With one decimal, 11 becomes "11.0", then "11.", then "11".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QString FocalLengthText(const PhotoInfo& info) {
    if (info.focalLength <= 0)
        return {};
    QString text = DecimalText(info.focalLength, 1) + QStringLiteral(" мм");
    // The equivalent is left out when it would repeat the focal length: 50 mm with an equivalent
    // of 50 gives "50 мм", 4.2 mm with 26 gives "4,2 мм (экв. 26 мм)".
    if (info.focalLength35mm > 0 && info.focalLength35mm != std::lround(info.focalLength))
        text += QStringLiteral(" (экв. %1 мм)").arg(info.focalLength35mm);
    return text;
}

// Short times as the camera's dial shows them ("1/250 с"), longer ones in seconds ("0,3 с",
// "2,5 с", "30 с").
QString ExposureTimeText(double seconds) {
    if (seconds <= 0)
        return {};
    // The small margin keeps a quarter of a second that was computed a hair too high among the
    // fractions, as "1/4 с". 0.004 gives 1/250, and 0.3 falls through to "0,3 с".
    if (seconds <= 0.25 + 1e-9)
        return QStringLiteral("1/%1 с").arg(std::llround(1.0 / seconds));
    return DecimalText(seconds, 1) + QStringLiteral(" с");
}

QString ApertureText(double number) {
    return number > 0 ? QStringLiteral("f/") + DecimalText(number, 1) : QString();
}

QString IsoText(int iso) {
    return iso > 0 ? QString::number(iso) : QString();
}

} // namespace

QString FileSizeText(qint64 bytes) {
    if (bytes < 0)
        return {};
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // The limit is 999.5 and not 1024, because from there a value without decimals rounds to 1000,
    // four figures. 1023488 bytes are 999.5 КБ, so they move on to 0.976 and show as "1 МБ".
    // Stopping at unit 3 keeps the index inside the table, so larger sizes stay in ТБ.
    while (value >= 999.5 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    // Three figures at most: "8,5 КБ", "85 КБ", "850 КБ".
    const int decimals = value < 99.95 ? 1 : 0;
    return DecimalText(value, decimals) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
}

QString DimensionsText(const QSize& size) {
    if (size.isEmpty())
        return {};
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

QString TakenText(const QDateTime& taken, bool withSeconds) {
    if (!taken.isValid())
        return {};
    return taken.toString(withSeconds ? QStringLiteral("dd.MM.yyyy HH:mm:ss")
                                      : QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString PhotoStatusText(const QSize& shown, qint64 fileSize, const QDateTime& taken) {
    QStringList parts;
    const QString dimensions = DimensionsText(shown);
    if (!dimensions.isEmpty())
        parts << dimensions;
    // An empty file still has a size and shows as "0 байт"; only a negative size is left out.
    const QString size = FileSizeText(fileSize);
    if (!size.isEmpty())
        parts << size;
    const QString date = TakenText(taken, false);
    if (!date.isEmpty())
        parts << QStringLiteral("снято ") + date;
    return parts.join(QStringLiteral(", "));
}

QString UnknownValueText() {
    return QStringLiteral("—");
}

std::vector<PhotoInfoRow> PhotoInfoRows(const PhotoInfo& first, const PhotoInfo& second) {
    using Field = std::function<QString(const PhotoInfo&)>;
    // The order here is the order of the rows.
    const std::pair<const char*, Field> fields[] = {
        {"Снято",
         [](const PhotoInfo& info) {
             return TakenText(info.taken, true);
         }},
        {"Камера",
         [](const PhotoInfo& info) {
             return info.camera;
         }},
        {"Объектив",
         [](const PhotoInfo& info) {
             return info.lens;
         }},
        {"Фокусное расстояние", FocalLengthText},
        {"Выдержка",
         [](const PhotoInfo& info) {
             return ExposureTimeText(info.exposureTime);
         }},
        {"Диафрагма",
         [](const PhotoInfo& info) {
             return ApertureText(info.aperture);
         }},
        {"ISO",
         [](const PhotoInfo& info) {
             return IsoText(info.iso);
         }},
        {"Размеры",
         [](const PhotoInfo& info) {
             return DimensionsText(info.dimensions);
         }},
        {"Размер файла",
         [](const PhotoInfo& info) {
             return FileSizeText(info.fileSize);
         }},
    };
    std::vector<PhotoInfoRow> rows;
    for (const auto& [caption, field] : fields) {
        PhotoInfoRow row;
        row.caption = QString::fromUtf8(caption);
        row.first = field(first);
        row.second = field(second);
        // Compared as shown and before the dashes go in: apertures 2.80 and 2.81 both read "f/2,8"
        // and do not differ, nor do two missing values, but a missing value differs from a known
        // one.
        row.differs = row.first != row.second;
        if (row.first.isEmpty())
            row.first = UnknownValueText();
        if (row.second.isEmpty())
            row.second = UnknownValueText();
        rows.push_back(row);
    }
    return rows;
}
