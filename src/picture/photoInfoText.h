#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

#include <vector>

struct PhotoInfo;

// How the program writes what it knows of a photo: Russian units, a decimal comma.

// "512 байт", "8,5 КБ", "850 КБ", "7,2 МБ", "1,3 ГБ" (1 КБ is 1024 bytes); empty for a size
// below 0.
QString FileSizeText(qint64 bytes);

// "6000 × 4000"; empty for an empty size.
QString DimensionsText(const QSize& size);

// "14.07.2024 18:03", with ":27" seconds when asked; empty for an invalid date.
QString TakenText(const QDateTime& taken, bool withSeconds);

// The main window's status bar for the picture shown: "6000 × 4000, 7,2 МБ, снято 14.07.2024
// 18:03". Parts that are unknown are left out with their comma.
QString PhotoStatusText(const QSize& shown, qint64 fileSize, const QDateTime& taken);

// One line of two photos' data side by side: what it is, each photo's value ("—" when the
// photo does not say), and whether the two differ as shown.
struct PhotoInfoRow {
    QString caption;
    QString first;
    QString second;
    bool differs{false};
};

// The lines the viewer shows for its two photos, in a fixed order.
std::vector<PhotoInfoRow> PhotoInfoRows(const PhotoInfo& first, const PhotoInfo& second);

// The text standing for a value the photo does not record.
QString UnknownValueText();
