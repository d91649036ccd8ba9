#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The kinds of picture file the loader opens. A file's kind is told by its name's extension,
// never by its content: a file whose content is another kind is refused as damaged.
enum class PictureFormat { Jpeg, Bitmap, Icon, Wmf, Emf, Png, Tiff, Webp, Heif, Raw };

// The kind an extension (without its point) names, compared without regard to case; none for
// an extension the loader does not open.
std::optional<PictureFormat> PictureFormatOfExtension(const QString& extension);

// Every extension the loader opens, in lower case without the point ("jpg", "jpeg", ...). The
// one list for everything that offers files to the loader: file lists, open dialogs, drops.
QStringList PictureExtensions();

// The same as name patterns ("*.jpg", "*.jpeg", ...), in lower case: a listing that should
// take "IMG_0001.JPG" too matches them without regard to case.
QStringList PictureNamePatterns();
