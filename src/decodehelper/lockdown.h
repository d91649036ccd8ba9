#pragma once

// src/decodehelper: the decode helper executable (pairview-decode), which decodes one picture
// for the program in a locked-down process of its own. Widget-free. May include util and
// picture.

#include <QtGlobal>

// What the lockdown could set on this kernel.
struct LockdownResult {
    bool landlock{false};
    bool seccomp{false};
};

// Locks the helper in before it reads the untrusted file: no new privileges, no capabilities,
// no core dumps, few descriptors; Landlock (where the kernel has it) lets it read only the
// system's folders, the fonts and its own /proc entry, and write nowhere; a seccomp filter
// refuses sockets, new processes, programs, debugging others, signals to others, opening files
// for writing and changing the file system. Each part that the kernel refuses is left out.
LockdownResult LockDownDecodeHelper();

// Limits for one decode, set before the lockdown: `cpuSeconds` of CPU time (then SIGXCPU, then
// SIGKILL), and the address space to what the helper holds now, plus the picture with its copy
// for the reply and the file, plus room for the libraries' threads. Under AddressSanitizer,
// which reserves terabytes of shadow address space, the address space is left free.
void LimitDecodeHelper(qint64 cpuSeconds, qint64 maxPictureBytes, qint64 fileSize);
