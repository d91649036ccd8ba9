#include "picture/photoInfo.h"

#include "util/nativeNames.h"
#include "util/textUtils.h"

#include <QRegularExpression>

#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include <sys/stat.h>

// Exiv2 0.27 hands its images out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>

namespace {

// Longer texts are no camera's or lens's name: whatever is beyond this is cut off.
constexpr int kMaxTextLength = 80;

std::mutex xmpToolkitLock;

void LockXmpToolkit(void*, bool lock) {
    if (lock)
        xmpToolkitLock.lock();
    else
        xmpToolkitLock.unlock();
}

// Exiv2's settings are the process's: set once, before the first file, from whichever thread
// reads first. Its warnings about damaged files would only fill the terminal.
void SetUpExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(LockXmpToolkit, nullptr);
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

// The kinds of file pictures come in. Exiv2 tells a file's kind by its content, not by its
// name, so a video or a PostScript file named ".jpg" would otherwise reach Exiv2's parsers for
// those, which a picture never needs.
bool IsPictureKind(int type) {
    switch (type) {
    case Exiv2::ImageType::jpeg:
    case Exiv2::ImageType::png:
    case Exiv2::ImageType::tiff: // DNG, NEF, ARW, PEF, SRW too
    case Exiv2::ImageType::cr2:
    case Exiv2::ImageType::crw:
    case Exiv2::ImageType::orf:
    case Exiv2::ImageType::raf:
    case Exiv2::ImageType::rw2:
    case Exiv2::ImageType::mrw:
    case Exiv2::ImageType::webp:
    case Exiv2::ImageType::bmp:
#ifdef EXV_ENABLE_BMFF
    case Exiv2::ImageType::bmff: // HEIF, AVIF, CR3
#endif
        return true;
    default:
        return false;
    }
}

// A name as a camera writes it: NULs and control characters end or break it, runs of spaces
// become one, and a text that is not UTF-8 is read as code page 1251, like the program's other
// old texts.
QString CleanText(const std::string& raw) {
    const std::size_t end = raw.find('\0');
    const QByteArray bytes =
        QByteArray::fromStdString(end == std::string::npos ? raw : raw.substr(0, end));
    QString text = DecodeUtf8Or1251(bytes.left(4 * kMaxTextLength));
    for (QChar& ch : text) {
        if (ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format)
            ch = QLatin1Char(' ');
    }
    text = text.simplified();
    if (text.size() > kMaxTextLength)
        text = text.left(kMaxTextLength - 1).trimmed() + QChar(0x2026);
    return text;
}

// The datum's value as a number, if it has one that is finite. A number written as text is no
// camera's: Exiv2 would read the text's first byte.
std::optional<double> NumberOf(const Exiv2::Metadatum& datum) {
    if (datum.count() < 1)
        return std::nullopt;
    double value = 0;
    switch (datum.typeId()) {
    case Exiv2::unsignedRational:
    case Exiv2::signedRational: {
        const Exiv2::Rational ratio = datum.toRational(0);
        if (ratio.second == 0)
            return std::nullopt;
        value = double(ratio.first) / double(ratio.second);
        break;
    }
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedByte:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
    case Exiv2::tiffFloat:
    case Exiv2::tiffDouble:
        value = double(datum.toFloat(0));
        break;
    default:
        return std::nullopt;
    }
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

// The first of these tags that holds a number inside [low, high]. Only the standard tags are
// read: the maker notes' tags of the same names hold codes of each maker's own.
std::optional<double> NumberIn(const Exiv2::ExifData& exif, std::initializer_list<const char*> keys,
                               double low, double high) {
    for (const char* key : keys) {
        const auto found = exif.findKey(Exiv2::ExifKey(key));
        if (found == exif.end())
            continue;
        const std::optional<double> value = NumberOf(*found);
        if (value && *value >= low && *value <= high)
            return value;
    }
    return std::nullopt;
}

QString TextOf(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    return found == exif.end() ? QString() : CleanText(found->toString());
}

// "2024:07:14 18:03:27" as Exif writes it; seconds may be missing, and the unknown parts of a
// date are written as spaces or zeros, which give no date.
QDateTime ExifDateTime(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})[:\-](\d{2})[:\-](\d{2})[ T](\d{2}):(\d{2})(?::(\d{2}))?)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? 0 : match.captured(6).toInt());
    if (!date.isValid() || !time.isValid() || date.year() < 1800)
        return {};
    return QDateTime(date, time);
}

// XMP dates are ISO 8601 and may end in a time zone; the clock time the camera showed is kept,
// as Exif keeps it.
QDateTime XmpDateTime(const Exiv2::XmpData& xmp) {
    for (const char* key :
         {"Xmp.exif.DateTimeOriginal", "Xmp.photoshop.DateCreated", "Xmp.xmp.CreateDate"}) {
        const auto found = xmp.findKey(Exiv2::XmpKey(key));
        if (found == xmp.end())
            continue;
        const QDateTime taken = ExifDateTime(CleanText(found->toString()));
        if (taken.isValid())
            return taken;
    }
    return {};
}

QDateTime TakenAt(const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp) {
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Image.DateTimeOriginal",
                            "Exif.Photo.DateTimeDigitized"}) {
        const QDateTime taken = ExifDateTime(TextOf(exif, key));
        if (taken.isValid())
            return taken;
    }
    return XmpDateTime(xmp);
}

// Most makers repeat their name in the model ("Canon" / "Canon EOS R6", "NIKON CORPORATION" /
// "NIKON D850"); the model alone says it then.
QString CameraName(const Exiv2::ExifData& exif) {
    const QString make = TextOf(exif, "Exif.Image.Make");
    const QString model = TextOf(exif, "Exif.Image.Model");
    if (make.isEmpty() || model.isEmpty())
        return make.isEmpty() ? model : make;
    const QString makeWord = make.section(QLatin1Char(' '), 0, 0);
    if (model.startsWith(makeWord, Qt::CaseInsensitive))
        return model;
    return make + QLatin1Char(' ') + model;
}

QString LensName(const Exiv2::ExifData& exif) {
    QString lens = TextOf(exif, "Exif.Photo.LensModel");
    if (!lens.isEmpty())
        return lens;
    // The maker notes' lens, as Exiv2 names it from the maker's lens number. A number it does
    // not know comes back as the number itself, which tells the user nothing.
    const auto found = Exiv2::lensName(exif);
    if (found == exif.end())
        return {};
    lens = CleanText(found->print(&exif));
    static const QRegularExpression noName(QStringLiteral(R"(^[\d\s().,-]*$|^\(|^Unknown|n/a)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return noName.match(lens).hasMatch() ? QString() : lens;
}

int IsoOf(const Exiv2::ExifData& exif) {
    double iso =
        NumberIn(exif, {"Exif.Photo.ISOSpeedRatings", "Exif.Image.ISOSpeedRatings"}, 1, 1e7)
            .value_or(0);
    // 65535 is the tag's "or more": cameras beyond it give the real value in its newer tags.
    if (iso == 0 || iso >= 65535) {
        iso = NumberIn(exif,
                       {"Exif.Photo.RecommendedExposureIndex",
                        "Exif.Photo.StandardOutputSensitivity", "Exif.Photo.ISOSpeed"},
                       1, 1e7)
                  .value_or(iso);
    }
    return int(std::lround(iso));
}

// Seconds; an hour is longer than any exposure a camera writes down.
double ExposureTimeOf(const Exiv2::ExifData& exif) {
    if (const auto time =
            NumberIn(exif, {"Exif.Photo.ExposureTime", "Exif.Image.ExposureTime"}, 1e-7, 3600))
        return *time;
    // APEX: the time is 2 to the minus value.
    if (const auto apex = NumberIn(
            exif, {"Exif.Photo.ShutterSpeedValue", "Exif.Image.ShutterSpeedValue"}, -11.8, 23))
        return std::pow(2.0, -*apex);
    return 0;
}

double ApertureOf(const Exiv2::ExifData& exif) {
    if (const auto number = NumberIn(exif, {"Exif.Photo.FNumber", "Exif.Image.FNumber"}, 0.5, 1000))
        return *number;
    // APEX: the f-number is the square root of 2 to the value.
    if (const auto apex =
            NumberIn(exif, {"Exif.Photo.ApertureValue", "Exif.Image.ApertureValue"}, -2, 20))
        return std::pow(2.0, *apex / 2);
    return 0;
}

QSize DimensionsOf(const Exiv2::Image& image, const Exiv2::ExifData& exif) {
    qint64 width = image.pixelWidth();
    qint64 height = image.pixelHeight();
    if (width <= 0 || height <= 0) {
        width = qint64(NumberIn(exif, {"Exif.Photo.PixelXDimension"}, 1, 1e6).value_or(0));
        height = qint64(NumberIn(exif, {"Exif.Photo.PixelYDimension"}, 1, 1e6).value_or(0));
    }
    if (width <= 0 || height <= 0 || width > 1000000 || height > 1000000)
        return {};
    const auto orientation = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != exif.end() && orientation->count() > 0) {
        const long turn = orientation->toLong(0);
        if (turn >= 5 && turn <= 8)
            std::swap(width, height);
    }
    return QSize(int(width), int(height));
}

void ReadMetadata(const std::string& file, PhotoInfo& info) {
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(file));
    if (!IsPictureKind(Exiv2::ImageFactory::getType(*io)))
        return;
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (!image.get())
        return;
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const Exiv2::XmpData& xmp = image->xmpData();
    info.dimensions = DimensionsOf(*image, exif);
    info.taken = TakenAt(exif, xmp);
    info.camera = CameraName(exif);
    info.lens = LensName(exif);
    info.focalLength =
        NumberIn(exif, {"Exif.Photo.FocalLength", "Exif.Image.FocalLength"}, 0.1, 1e5).value_or(0);
    info.focalLength35mm =
        int(NumberIn(exif, {"Exif.Photo.FocalLengthIn35mmFilm"}, 1, 1e5).value_or(0));
    info.exposureTime = ExposureTimeOf(exif);
    info.aperture = ApertureOf(exif);
    info.iso = IsoOf(exif);
}

} // namespace

bool PhotoInfo::operator==(const PhotoInfo& other) const {
    return dimensions == other.dimensions && fileSize == other.fileSize && taken == other.taken &&
           camera == other.camera && lens == other.lens && focalLength == other.focalLength &&
           focalLength35mm == other.focalLength35mm && exposureTime == other.exposureTime &&
           aperture == other.aperture && iso == other.iso;
}

PhotoInfo ReadPhotoInfo(const QString& path) {
    PhotoInfo info;
    const QByteArray native = NativeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return info;
    info.fileSize = qint64(status.st_size);
    SetUpExiv2();
    PhotoInfo read = info;
    try {
        ReadMetadata(native.toStdString(), read);
    } catch (const std::exception&) {
        // Exiv2's own errors, and std::bad_alloc for a block that claims more than memory
        // holds: the metadata is unreadable, not the picture; the file size stays known.
        return info;
    }
    return read;
}

#pragma GCC diagnostic pop
