#pragma once

#include "picture/photoInfo.h"

#include <QFuture>
#include <QString>
#include <QThreadPool>

// Reads photos' metadata on threads of its own, so that neither the windows nor the picture
// decodes ever wait for a slow or hostile file's metadata: a picture shows whatever its
// metadata does. Destroying the reader waits for the reads under way.
class PhotoInfoReader {
public:
    PhotoInfoReader();
    ~PhotoInfoReader();
    PhotoInfoReader(const PhotoInfoReader&) = delete;
    PhotoInfoReader& operator=(const PhotoInfoReader&) = delete;

    // ReadPhotoInfo(path), run on the reader's threads.
    QFuture<PhotoInfo> read(const QString& path);

    // Waits for every read under way.
    void waitForIdle();

private:
    QThreadPool m_pool;
};
