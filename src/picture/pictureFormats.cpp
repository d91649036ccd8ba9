/*
 * One table ties each extension to a picture kind, and the three functions walk it in order, so a
 * new row reaches the lookup, the extension list and the name patterns together.
 */
#include "picture/pictureFormats.h"

namespace {

struct Extension {
    const char* name;
    PictureFormat format;
};

// Names must stay lower case and without the point, since the two list functions hand them out as
// written; several names may share one kind.
constexpr Extension kExtensions[] = {
    {"jpg", PictureFormat::Jpeg},
    {"jpeg", PictureFormat::Jpeg},
    {"bmp", PictureFormat::Bitmap},
    {"ico", PictureFormat::Icon},
    {"wmf", PictureFormat::Wmf},
    {"emf", PictureFormat::Emf},
    {"png", PictureFormat::Png},
    {"tif", PictureFormat::Tiff},
    {"tiff", PictureFormat::Tiff},
    {"webp", PictureFormat::Webp},
    {"heic", PictureFormat::Heif},
    {"heif", PictureFormat::Heif},
    {"hif", PictureFormat::Heif},
    {"avif", PictureFormat::Heif},
    // Camera raw files.
    {"cr2", PictureFormat::Raw},
    {"cr3", PictureFormat::Raw},
    {"nef", PictureFormat::Raw},
    {"nrw", PictureFormat::Raw},
    {"arw", PictureFormat::Raw},
    {"raf", PictureFormat::Raw},
    {"orf", PictureFormat::Raw},
    {"rw2", PictureFormat::Raw},
    {"dng", PictureFormat::Raw},
    {"pef", PictureFormat::Raw},
    {"srw", PictureFormat::Raw},
};

} // namespace

std::optional<PictureFormat> PictureFormatOfExtension(const QString& extension) {
    for (const Extension& known : kExtensions) {
        // The whole extension has to match: "JPG" gives Jpeg, while ".jpg" or an empty string runs
        // through the table to nullopt.
        if (extension.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0)
            return known.format;
    }
    return std::nullopt;
}

QStringList PictureExtensions() {
    QStringList names;
    for (const Extension& known : kExtensions)
        names << QLatin1String(known.name);
    return names;
}

QStringList PictureNamePatterns() {
    QStringList patterns;
    for (const Extension& known : kExtensions)
        patterns << QStringLiteral("*.") + QLatin1String(known.name);
    return patterns;
}
