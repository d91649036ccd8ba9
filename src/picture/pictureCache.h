#pragma once

#include "picture/pictureLoader.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

// What a decode on a worker thread gave.
struct PictureResult {
    QImage image;
    std::exception_ptr error; // PairviewError as the synchronous load throws it
    bool cancelled{false};
};

// A file as it was when its decode started: a file with another size or modification time is
// decoded again.
struct FileStamp {
    qint64 size{-1};
    QDateTime modified;

    static FileStamp Of(const QString& path);
    bool operator==(const FileStamp& other) const {
        return size == other.size && modified == other.modified;
    }
};

// One file's full-size picture, decoded on a worker thread and shared by everyone who asked
// for it. Let go by its last holder, it stops the decode at the next band of rows and drops
// whatever comes of it.
class CachedPicture {
public:
    CachedPicture(QString path, ColourDepth depth, FileStamp stamp,
                  std::shared_ptr<std::atomic<bool>> cancel, QFuture<PictureResult> future);
    ~CachedPicture();
    CachedPicture(const CachedPicture&) = delete;
    CachedPicture& operator=(const CachedPicture&) = delete;

    const QString& path() const { return m_path; }
    ColourDepth depth() const { return m_depth; }
    const FileStamp& stamp() const { return m_stamp; }
    const QFuture<PictureResult>& future() const { return m_future; }
    bool isFinished() const { return m_future.isFinished(); }
    // Finished with a picture (not an error).
    bool hasPicture() const;

    // Stops the decode at its next band of rows; its result is then cancelled.
    void stop();

    // Blocks until the decode is done; gives its picture or throws its error.
    QImage picture() const;

private:
    QString m_path;
    ColourDepth m_depth;
    FileStamp m_stamp;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QFuture<PictureResult> m_future;
};

using PictureHandle = std::shared_ptr<CachedPicture>;

// The program's picture decodes, run off the GUI thread. A picture is decoded once while its
// file stays the same and somebody holds it: the main window, a viewer pane, or the look-ahead
// that decodes the neighbours of the main window's file while the program is idle.
class PictureCache {
public:
    PictureCache();
    // Stops every decode and waits for the worker threads: nothing is left running.
    ~PictureCache();
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // The file's picture: one decoded or under way since the file last changed, or a new decode.
    PictureHandle request(const QString& path, ColourDepth depth);

    // Decodes these files ahead, in this order, instead of those asked for before; a file no
    // longer among them is let go (its decode stopped) unless somebody else holds it. Ignored
    // while look-ahead is paused.
    void decodeAhead(const QStringList& paths, ColourDepth depth);
    // Lets go of the pictures decoded ahead, except those of these files.
    void dropAhead(const QStringList& keep = {});
    QStringList aheadFiles() const;

    // While paused (nested pauses count), decodeAhead does nothing: the comparison viewer wants
    // the memory and the processor.
    void pauseAhead() { ++m_aheadPaused; }
    void resumeAhead() { --m_aheadPaused; }
    bool aheadPaused() const { return m_aheadPaused > 0; }

    // Waits for every decode under way, wanted or not.
    void waitForIdle();

private:
    PictureHandle find(const QString& path, ColourDepth depth, const FileStamp& stamp);
    PictureHandle start(const QString& path, ColourDepth depth, const FileStamp& stamp,
                        int priority);

    QThreadPool m_pool;
    QHash<QString, std::weak_ptr<CachedPicture>> m_known;
    std::vector<PictureHandle> m_ahead;
    int m_aheadPaused{0};
};

// Raises PictureCache::pauseAhead for a scope.
class AheadPause {
public:
    explicit AheadPause(PictureCache& cache)
        : m_cache(cache) {
        m_cache.pauseAhead();
    }
    ~AheadPause() { m_cache.resumeAhead(); }
    AheadPause(const AheadPause&) = delete;
    AheadPause& operator=(const AheadPause&) = delete;

private:
    PictureCache& m_cache;
};

// Waits for a decode while the windows keep painting, without taking the user's input, and
// shows a busy cursor once the wait passes about 100 ms. Gives the picture or throws the
// decode's error.
QImage WaitForPicture(const PictureHandle& handle);

// A reduced decode of the file for showing within `bound` (as LoadPicturePreview gives it), run
// on `pool`. Kept by nobody but its holder: letting go of it stops the decode at its next band.
PictureHandle StartPreviewDecode(QThreadPool& pool, const QString& path, const QSize& bound);

// The busy cursor's delay.
constexpr int kBusyCursorDelayMs = 100;
