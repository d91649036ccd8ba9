/*
 * Runs picture decodes on a small thread pool and hands out shared handles to their results. A
 * request or a look-ahead first searches the table of weak references for a handle with the same
 * key and file stamp, and starts a new decode when there is none. The strong references are held
 * by the callers and the look-ahead list, so letting go of the last one raises the cancel flag the
 * decode shares. Failures travel back inside PictureResult and are thrown again in the thread that
 * asks for the picture. The table, the list and the pause count have no lock, so the cache must be
 * used from one thread.
 */
#include "picture/pictureCache.h"

#include "picture/pictureErrors.h"

#include <QCursor>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QTimer>
#include <QtConcurrent/qtconcurrenttask.h>

#include <algorithm>
#include <utility>

namespace {

// Decodes wanted now go before decodes ahead.
constexpr int kWantedPriority = 1;
constexpr int kAheadPriority = 0;

// Two pictures of a pair and a look-ahead at once; the machine's cores decide how fast.
constexpr int kWorkerThreads = 3;

// The depth is part of the key, so one file decoded at both depths has two entries that do not
// replace each other.
QString KeyOf(const QString& path, ColourDepth depth) {
    return (depth == ColourDepth::Palette256 ? QStringLiteral("8:") : QStringLiteral("32:")) + path;
}

// Runs `load` unless the decode was given up before it started; a decode stopped half-way is
// told from a failed one.
template <typename Load> PictureResult Attempt(const std::atomic<bool>& cancel, const Load& load) {
    PictureResult result;
    // A decode still queued when its handle is let go ends here, without opening the file.
    if (cancel.load()) {
        result.cancelled = true;
        return result;
    }
    try {
        result.image = load();
    } catch (const PictureLoadCancelled&) {
        result.cancelled = true;
    } catch (...) {
        // Kept as a pointer so that the error leaves the worker thread with its own type, for
        // CachedPicture::picture to rethrow.
        result.error = std::current_exception();
    }
    return result;
}

// The task holds its own share of the flag, so the bare pointer given to LoadPicture stays valid
// even when the handle is destroyed in the middle of the decode.
PictureResult Decode(const QString& path, ColourDepth depth,
                     const std::shared_ptr<std::atomic<bool>>& cancel) {
    return Attempt(*cancel, [&] { return LoadPicture(path, depth, cancel.get()); });
}

PictureResult DecodePreview(const QString& path, const QSize& bound,
                            const std::shared_ptr<std::atomic<bool>>& cancel) {
    return Attempt(*cancel, [&] { return LoadPicturePreview(path, bound, cancel.get()); });
}

} // namespace

// Anything but an existing regular file keeps size -1, which find and decodeAhead take as "no
// file".
FileStamp FileStamp::Of(const QString& path) {
    const QFileInfo info(path);
    FileStamp stamp;
    if (info.isFile()) {
        stamp.size = info.size();
        stamp.modified = info.lastModified();
    }
    return stamp;
}

CachedPicture::CachedPicture(QString path, ColourDepth depth, FileStamp stamp,
                             std::shared_ptr<std::atomic<bool>> cancel,
                             QFuture<PictureResult> future)
    : m_path(std::move(path))
    , m_depth(depth)
    , m_stamp(std::move(stamp))
    , m_cancel(std::move(cancel))
    , m_future(std::move(future)) {}

// Only raises the flag and does not wait, so letting go of a handle never blocks on its decode.
CachedPicture::~CachedPicture() {
    stop();
}

void CachedPicture::stop() {
    m_cancel->store(true);
}

// Asks isFinished first because result() would block until the decode ends.
bool CachedPicture::hasPicture() const {
    if (!m_future.isFinished())
        return false;
    const PictureResult& result = m_future.result();
    return !result.error && !result.cancelled;
}

QImage CachedPicture::picture() const {
    const PictureResult& result = m_future.result();
    if (result.error)
        std::rethrow_exception(result.error);
    if (result.cancelled)
        throw PictureLoadCancelled();
    return result.image;
}

PictureCache::PictureCache() {
    m_pool.setMaxThreadCount(kWorkerThreads);
}

PictureCache::~PictureCache() {
    // Look-ahead handles go first, which stops those nobody else holds. The flags must be raised
    // before the wait below, or it would sit through whole decodes.
    m_ahead.clear();
    for (const std::weak_ptr<CachedPicture>& known : std::as_const(m_known)) {
        // Holders that outlive the cache keep what was decoded; what is still running stops.
        if (const PictureHandle handle = known.lock())
            handle->stop();
    }
    m_pool.waitForDone();
}

PictureHandle PictureCache::find(const QString& path, ColourDepth depth, const FileStamp& stamp) {
    const auto it = m_known.constFind(KeyOf(path, depth));
    if (it == m_known.cend())
        return nullptr;
    PictureHandle handle = it->lock();
    // Two stamps of a missing file are equal, so the size is tested as well: such a file never
    // matches and is tried afresh. A decode still running does match, and the caller shares it.
    if (!handle || !(handle->stamp() == stamp) || stamp.size < 0)
        return nullptr;
    // A failed decode is tried again: the error is reported afresh each time, as a load would.
    if (handle->isFinished() && !handle->hasPicture())
        return nullptr;
    return handle;
}

// The stamp is taken by the caller before the decode starts. If the file is rewritten meanwhile,
// the next request sees another size or time and decodes again instead of trusting this result.
PictureHandle PictureCache::start(const QString& path, ColourDepth depth, const FileStamp& stamp,
                                  int priority) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QFuture<PictureResult> future = QtConcurrent::task(&Decode)
                                        .withArguments(path, depth, cancel)
                                        .onThreadPool(m_pool)
                                        .withPriority(priority)
                                        .spawn();
    auto handle = std::make_shared<CachedPicture>(path, depth, stamp, cancel, future);
    // Entries of pictures nobody holds any more go when they are looked at again.
    for (auto it = m_known.begin(); it != m_known.end();) {
        if (it->expired())
            it = m_known.erase(it);
        else
            ++it;
    }
    // Replaces an outdated entry under the same key; whoever holds the older handle keeps it. The
    // table's reference is weak, so it does not keep the picture in memory.
    m_known.insert(KeyOf(path, depth), handle);
    return handle;
}

PictureHandle PictureCache::request(const QString& path, ColourDepth depth) {
    const FileStamp stamp = FileStamp::Of(path);
    if (PictureHandle known = find(path, depth, stamp))
        return known;
    return start(path, depth, stamp, kWantedPriority);
}

void PictureCache::decodeAhead(const QStringList& paths, ColourDepth depth) {
    if (aheadPaused())
        return;
    std::vector<PictureHandle> ahead;
    for (const QString& path : paths) {
        const FileStamp stamp = FileStamp::Of(path);
        // Skipped here, whereas request starts a decode even for a missing file, so that its
        // caller gets the error.
        if (stamp.size < 0)
            continue;
        // With A and B held and B and C asked for, B is found because m_ahead still holds it, C is
        // started, and A is let go when the swapped-out list dies on return.
        PictureHandle handle = find(path, depth, stamp);
        ahead.push_back(handle ? handle : start(path, depth, stamp, kAheadPriority));
    }
    // Only now are the old ones let go, so a file in both lists is not decoded twice.
    m_ahead.swap(ahead);
}

void PictureCache::dropAhead(const QStringList& keep) {
    m_ahead.erase(std::remove_if(m_ahead.begin(), m_ahead.end(),
                                 [&keep](const PictureHandle& handle) {
                                     return !keep.contains(handle->path());
                                 }),
                  m_ahead.end());
}

QStringList PictureCache::aheadFiles() const {
    QStringList files;
    for (const PictureHandle& handle : m_ahead)
        files << handle->path();
    return files;
}

void PictureCache::waitForIdle() {
    m_pool.waitForDone();
}

// The handle is not entered in any table, so a second call for the same file decodes again.
// DecodePreview takes no depth; TrueColour is only what the handle reports.
PictureHandle StartPreviewDecode(QThreadPool& pool, const QString& path, const QSize& bound) {
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QFuture<PictureResult> future = QtConcurrent::task(&DecodePreview)
                                        .withArguments(path, bound, cancel)
                                        .onThreadPool(pool)
                                        .spawn();
    return std::make_shared<CachedPicture>(path, ColourDepth::TrueColour, FileStamp::Of(path),
                                           cancel, future);
}

// Other slots can run inside the nested loop, so the handle referred to must stay alive until this
// returns. Without an application there is no loop to run, and picture() simply blocks.
QImage WaitForPicture(const PictureHandle& handle) {
    if (!handle->isFinished() && QCoreApplication::instance()) {
        QEventLoop loop;
        QFutureWatcher<PictureResult> watcher;
        // Connected before setFuture, so that a decode finishing at once cannot slip its signal
        // past the loop.
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        bool busy = false;
        QTimer busyDelay;
        busyDelay.setSingleShot(true);
        QObject::connect(&busyDelay, &QTimer::timeout, [&busy] {
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
                QGuiApplication::setOverrideCursor(Qt::BusyCursor);
                busy = true;
            }
        });
        watcher.setFuture(handle->future());
        busyDelay.start(kBusyCursorDelayMs);
        if (!handle->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Restored only if the timer set it, since override cursors form a stack and an extra
        // restore would take off somebody else's. This comes before picture(), which may throw.
        if (busy)
            QGuiApplication::restoreOverrideCursor();
    }
    return handle->picture();
}
