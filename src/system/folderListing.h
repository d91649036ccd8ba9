#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What the browsing controls show of a folder.

// Names of the ordinary files of `folder` (no folders, no hidden files, no devices, sockets or
// pipes) that match `mask` without regard to case, sorted by name without regard to case.
QStringList ListFolderFiles(const QString& folder, const QString& mask);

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
