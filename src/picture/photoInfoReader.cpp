#include "picture/photoInfoReader.h"

#include <QtConcurrent/qtconcurrenttask.h>

namespace {

// Two windows read at most two files at once (the viewer's pair); a third thread would only
// compete with the decodes.
constexpr int kReaderThreads = 2;

} // namespace

PhotoInfoReader::PhotoInfoReader() {
    m_pool.setMaxThreadCount(kReaderThreads);
}

PhotoInfoReader::~PhotoInfoReader() {
    m_pool.waitForDone();
}

QFuture<PhotoInfo> PhotoInfoReader::read(const QString& path) {
    return QtConcurrent::task(&ReadPhotoInfo).withArguments(path).onThreadPool(m_pool).spawn();
}

void PhotoInfoReader::waitForIdle() {
    m_pool.waitForDone();
}
