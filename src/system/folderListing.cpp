#include "system/folderListing.h"

#include "util/nativeNames.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class EntryKind { File, Folder };

// Any of the masks, matched without regard to case; no mask matches every name.
QRegularExpression MaskPattern(const QStringList& masks) {
    QStringList alternatives;
    for (const QString& mask : masks)
        alternatives << QStringLiteral("(?:%1)").arg(
            QRegularExpression::wildcardToRegularExpression(mask.isEmpty() ? QStringLiteral("*")
                                                                           : mask));
    if (alternatives.isEmpty())
        alternatives << QRegularExpression::wildcardToRegularExpression(QStringLiteral("*"));
    return QRegularExpression(alternatives.join(QLatin1Char('|')),
                              QRegularExpression::CaseInsensitiveOption);
}

// The visible entries of one kind, read by their bytes: QDir would show a name that is not
// UTF-8 under another name, or not at all. Links count as what they lead to; dangling ones,
// pipes, devices and sockets as nothing.
QList<FolderFile> ListEntries(const QString& folder, EntryKind kind, const QStringList& masks) {
    // Each entry beside the text it shows, which it is sorted by.
    std::vector<std::pair<QString, FolderFile>> found;
    DIR* dir = ::opendir(NativeName(folder).constData());
    if (!dir)
        return {};
    const int dirFd = ::dirfd(dir);
    const QRegularExpression pattern = MaskPattern(masks);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // hidden, and "." and ".."
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, 0) != 0)
            continue;
        const bool wanted = kind == EntryKind::File ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode);
        if (!wanted)
            continue;
        const QString name = NameFromNative(QByteArray(entry->d_name));
        // Matched as shown: the expression refuses text with a held byte in it.
        QString shown = ShownName(name);
        if (kind == EntryKind::File && !pattern.match(shown).hasMatch())
            continue;
        found.emplace_back(std::move(shown),
                           FolderFile{name, quint64(info.st_dev), quint64(info.st_ino)});
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.second.name < b.second.name;
    });
    QList<FolderFile> files;
    files.reserve(qsizetype(found.size()));
    for (auto& entry : found)
        files << std::move(entry.second);
    return files;
}

QStringList NamesOf(const QList<FolderFile>& files) {
    QStringList names;
    names.reserve(files.size());
    for (const FolderFile& file : files)
        names << file.name;
    return names;
}

} // namespace

QStringList ListFolderFiles(const QString& folder, const QString& mask) {
    return NamesOf(ListEntries(folder, EntryKind::File, {mask}));
}

QList<FolderFile> ListFolderEntries(const QString& folder, const QStringList& masks) {
    return ListEntries(folder, EntryKind::File, masks);
}

QStringList ListSubfolders(const QString& folder) {
    return NamesOf(ListEntries(folder, EntryKind::Folder, {}));
}

bool WatchPath(QFileSystemWatcher& watcher, const QString& path) {
    const QByteArray native = NativeName(path);
    if (QFile::encodeName(path) == native)
        return watcher.addPath(path);
    const int descriptor = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    const bool added = watcher.addPath(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
    ::close(descriptor);
    return added;
}

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

QString NearestExistingFolder(const QString& folder) {
    if (!folder.startsWith(QLatin1Char('/')))
        return {};
    QString path = QDir::cleanPath(folder);
    for (;;) {
        if (IsFolderPath(path))
            return path;
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return IsFolderPath(QStringLiteral("/")) ? QStringLiteral("/") : QString();
        path.truncate(slash);
    }
}

namespace {

// Where the current folder was: the system has no name for it once it is removed (or its path
// is longer than it can return), but the shell's $PWD and the kernel's link still do.
QStringList FormerCurrentFolders() {
    QStringList places;
    const QByteArray shellFolder = qgetenv("PWD");
    if (!shellFolder.isEmpty())
        places << NameFromNative(shellFolder);
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/cwd", target, sizeof target);
    if (length > 0 && length < ssize_t(sizeof target)) {
        QByteArray kernelFolder(target, length);
        if (kernelFolder.endsWith(" (deleted)"))
            kernelFolder.chop(10);
        places << NameFromNative(kernelFolder);
    }
    return places;
}

} // namespace

QString StartFolder() {
    char current[PATH_MAX];
    if (::getcwd(current, sizeof current) && current[0] == '/') {
        const QString folder = NameFromNative(QByteArray(current));
        if (IsFolderPath(folder))
            return folder;
    }
    for (const QString& place : FormerCurrentFolders()) {
        const QString folder = NearestExistingFolder(place);
        if (!folder.isEmpty())
            return folder;
    }
    const QString home = QDir::homePath();
    if (home.startsWith(QLatin1Char('/')) && IsFolderPath(home))
        return home;
    return QStringLiteral("/");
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
