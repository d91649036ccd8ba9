/*
 * Wraps sendmsg and recvmsg so that one message and up to two descriptors travel together as
 * SCM_RIGHTS control data. Sending packs the descriptors that are there, and receiving unpacks
 * them in the same order, so their place alone tells them apart. Neither function keeps state or
 * looks inside the bytes it carries.
 */
#include "picture/decodeHelperProtocol.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int kMostDescriptors = 2;

} // namespace

bool SendDecodeMessage(int socket, const void* data, std::size_t size, int fd, int secondFd) {
    iovec part{const_cast<void*>(data), size};
    int fds[kMostDescriptors];
    int count = 0;
    for (const int each : {fd, secondFd})
        if (each >= 0)
            fds[count++] = each;
    // Zeroed and aligned as a cmsghdr, because the header is written straight into it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (count > 0) {
        message.msg_control = control;
        // Covers only the descriptors packed: for one, on 64-bit Linux, the space is 24 bytes and
        // cmsg_len below is 20.
        message.msg_controllen = CMSG_SPACE(sizeof(int) * std::size_t(count));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * std::size_t(count));
        std::memcpy(CMSG_DATA(header), fds, sizeof(int) * std::size_t(count));
    }
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    ssize_t sent = 0;
    do
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == ssize_t(size);
}

ssize_t ReceiveDecodeMessage(int socket, void* data, std::size_t size, int& fd, int* secondFd) {
    fd = -1;
    if (secondFd)
        *secondFd = -1;
    iovec part{data, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMostDescriptors)] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do
        got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    int received[kMostDescriptors] = {-1, -1};
    int count = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
            continue;
        // What follows the header, in ints: 8 bytes make 2 descriptors.
        const std::size_t carried = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < carried; ++i) {
            int each = -1;
            std::memcpy(&each, CMSG_DATA(header) + i * sizeof(int), sizeof each);
            if (count < kMostDescriptors)
                received[count++] = each;
            else
                ::close(each);
        }
    }
    fd = received[0];
    if (secondFd)
        *secondFd = received[1];
    else if (received[1] >= 0)
        ::close(received[1]);
    // Tested only after the descriptors are handed out, so that a refused message leaks none.
    if (got < 0 || (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)))
        return -1;
    return got;
}
