#pragma once

#include "picture/pictureDecodeLimits.h"
#include "picture/pictureFormats.h"

#include <QImage>
#include <QString>

#include <mutex>
#include <vector>

// Decodes pictures in helper processes (the pairview-decode executable), so that a decoder that
// crashes, runs wild or is made to by a hostile file costs one error box, not the program. Each
// helper decodes one picture and ends; once it has, the next one is started ahead, so that the
// next decode finds a helper that has loaded its libraries already. A helper is handed the opened
// file, never its name, and hands back the pixels in shared memory. Thread-safe.
class DecodeHelper {
public:
    explicit DecodeHelper(QString executable);
    // Ends the helpers started ahead.
    ~DecodeHelper();
    DecodeHelper(const DecodeHelper&) = delete;
    DecodeHelper& operator=(const DecodeHelper&) = delete;

    // The helper the program uses: $PAIRVIEW_DECODE_HELPER when set, or else pairview-decode
    // beside the running executable.
    static DecodeHelper& Shared();
    static QString DefaultExecutable();

    // How long a decode of a file of `fileSize` bytes may take before its helper is killed,
    // in milliseconds: a wide bound for the largest picture the program shows.
    static qint64 DeadlineFor(qint64 fileSize);
    // Tests shorten it.
    void setDeadline(qint64 milliseconds) { m_deadlineOverride = milliseconds; }

    // Decodes the opened regular file `fd` (read from its start; the descriptor stays the
    // caller's) of `fileSize` bytes as `format`. A helper that cannot start, crashes, is killed,
    // exceeds a limit, runs past its deadline or answers nonsense gives "Cannot open file
    // <shownName>"; a damaged file gives the format's own error. Once `limits.cancel` is true the
    // helper is killed and PictureLoadCancelled thrown.
    QImage decode(int fd, qint64 fileSize, PictureFormat format, const QString& shownName,
                  const PictureDecodeLimits& limits = {});

private:
    struct Process {
        int pid{-1};
        int socket{-1};
    };

    Process take();
    Process start() const;
    void startAhead();
    static void end(Process& process);
    // Ends a helper that has answered without waiting for the kernel to take it down: a helper
    // that decoded a photo holds hundreds of MiB, whose release need not hold up the picture.
    void retire(Process& process);
    void reapRetired(bool wait);

    QString m_executable;
    qint64 m_deadlineOverride{0};
    std::mutex m_lock;
    std::vector<Process> m_ahead;
    std::vector<int> m_retired;
};
