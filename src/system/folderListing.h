#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the browsing controls show of a folder.

// Names of the ordinary files of `folder` (no folders, no hidden files, no devices, sockets or
// pipes) that match `mask` without regard to case, sorted by name without regard to case.
QStringList ListFolderFiles(const QString& folder, const QString& mask);

// A file of a folder's listing: its name, and what the system knows it by whatever its name,
// so that a file renamed between two listings is found again.
struct FolderFile {
    QString name;
    quint64 device{0};
    quint64 inode{0};

    bool sameFileAs(const FolderFile& other) const {
        return inode != 0 && device == other.device && inode == other.inode;
    }
};

// The files ListFolderFiles gives, with their identity, matching any of `masks` (all files
// when there is none), in the same order.
QList<FolderFile> ListFolderEntries(const QString& folder, const QStringList& masks);

class QFileSystemWatcher;

// Adds a file or folder to the watcher. The watcher takes names as UTF-8 only, so a name
// written by another system is watched through a descriptor of it instead, which the watch
// outlives. False when it cannot be watched (it is gone, or the system has no more watches).
bool WatchPath(QFileSystemWatcher& watcher, const QString& path);

// Names of the sub-folders of `folder`, hidden ones left out, sorted by name without regard to
// case.
QStringList ListSubfolders(const QString& folder);

// `folder` and `name` joined by one "/": none is added when the folder already ends with one,
// and an empty folder gives the name alone.
QString JoinPath(const QString& folder, const QString& name);

// `folder` when it is an existing folder, otherwise the nearest existing folder above it. Empty
// when the path is not absolute and no part of it exists. A path too long for the system to use
// counts as missing, so the answer is always a path the system accepts.
QString NearestExistingFolder(const QString& folder);

// The folder the program starts in: the current folder, or when it was removed or its path is too
// long to use, the nearest existing folder above it (as the shell remembers it in $PWD, or as the
// kernel names it), else the home folder, else "/".
QString StartFolder();

// The folders from the root down to `folder` itself, e.g. "/", "/home", "/home/ann" for
// "/home/ann". `folder` is taken as an absolute path and cleaned first.
QStringList FolderChain(const QString& folder);

// A mounted file system the user may browse.
struct Volume {
    QString root;  // mount point
    QString label; // the file system's label, often empty
};

// The mounted file systems that hold user files: the root file system and every other one that
// is ready, leaving out memory-backed, image and system mounts.
QList<Volume> RealVolumes();
