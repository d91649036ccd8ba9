#pragma once

#include <QtGlobal>

#include <cstddef>

#include <sys/socket.h>
#include <sys/types.h>

// What the program and its decode helper (pairview-decode) say to each other over a
// SOCK_SEQPACKET socket pair, one message each way: the request carries the opened picture file
// as an SCM_RIGHTS descriptor, and may offer a memfd kept from an earlier picture to decode
// into; the reply carries the decoded pixels in a memfd sealed against changing its size the
// same way, or the text of the error. The helper's end of the pair is its descriptor 3.

constexpr int kDecodeHelperSocket = 3;
constexpr quint32 kDecodeRequestMagic = 0x70764431; // "pvD1"
constexpr quint32 kDecodeReplyMagic = 0x70765231;   // "pvR1"
// The longest error text a reply carries, in UTF-8 bytes.
constexpr int kDecodeErrorTextBytes = 4096;

struct DecodeRequest {
    quint32 magic{kDecodeRequestMagic};
    qint32 format{0}; // PictureFormat
    qint64 fileSize{0};
    qint64 maxPictureBytes{0};
    // The helper's CPU-time limit, set before it reads a byte of the file.
    qint64 cpuSeconds{0};
};

enum class DecodeReplyStatus : qint32 { Picture = 0, Error = 1 };

struct DecodeReply {
    quint32 magic{kDecodeReplyMagic};
    DecodeReplyStatus status{DecodeReplyStatus::Error};
    qint32 width{0};
    qint32 height{0};
    qint32 format{0}; // QImage::Format
    qint32 reserved{0};
    qint64 bytesPerLine{0};
    // An Error reply's text follows the header in the same message.
};

// Sends one message of `size` bytes over `socket`, with the descriptors `fd` and `secondFd`
// where they are not -1; true when the whole message went.
bool SendDecodeMessage(int socket, const void* data, std::size_t size, int fd = -1,
                       int secondFd = -1);

// Receives one message into `data`, at most `size` bytes, and the descriptors it carries into
// `fd` and `secondFd` (close-on-exec; -1 when none came, and the caller owns them even when the
// message is refused; a second one nobody asked for is closed). The bytes received, or -1 when
// nothing came or the message or its descriptors did not fit.
ssize_t ReceiveDecodeMessage(int socket, void* data, std::size_t size, int& fd,
                             int* secondFd = nullptr);
