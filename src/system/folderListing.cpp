#include "system/folderListing.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>

QStringList ListFolderFiles(const QString& folder, const QString& mask) {
    // Without QDir::CaseSensitive the name filter ignores case; without QDir::Hidden and
    // QDir::System hidden files and special files stay out.
    return QDir(folder).entryList(QStringList{mask}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QStringList ListSubfolders(const QString& folder) {
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QStringList FolderChain(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList chain{QStringLiteral("/")};
    QString path;
    for (const QString& part : clean.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        chain << path;
    }
    return chain;
}

namespace {

bool IsSystemMount(const QString& root) {
    static const char* const systemFolders[] = {"/proc", "/sys",      "/dev",    "/run",
                                                "/snap", "/boot/efi", "/var/lib"};
    if (root.startsWith(QLatin1String("/run/media/")))
        return false; // where removable drives are mounted
    for (const char* folder : systemFolders) {
        const QLatin1String prefix(folder);
        if (root == prefix || root.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool IsMemoryOrImageType(const QByteArray& type) {
    static const char* const types[] = {"tmpfs",   "devtmpfs", "ramfs", "squashfs",
                                        "overlay", "autofs",   "nsfs",  "efivarfs"};
    for (const char* name : types)
        if (type == name)
            return true;
    return false;
}

} // namespace

QList<Volume> RealVolumes() {
    QList<Volume> volumes;
    bool haveRoot = false;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const QString root = storage.rootPath();
        if (root == QLatin1String("/")) {
            haveRoot = true;
        } else if (!storage.isValid() || !storage.isReady() || IsSystemMount(root) ||
                   IsMemoryOrImageType(storage.fileSystemType())) {
            continue;
        }
        volumes.push_back({root, storage.name()});
    }
    if (!haveRoot)
        volumes.push_front({QStringLiteral("/"), QString()});
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return volumes;
}
