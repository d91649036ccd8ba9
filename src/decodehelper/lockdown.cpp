/*
 * Shuts the calling process in before it decodes a file. LimitDecodeHelper caps processor time and
 * address space; LockDownDecodeHelper caps open files, drops capabilities, confines file access
 * with Landlock and refuses system calls with a seccomp filter. The limits must be set first,
 * because the filter refuses to change them afterwards. Landlock and the filter each report
 * whether they took hold, and a failure of one does not stop the other.
 */
#include "decodehelper/lockdown.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature; both end in the one
// constant below.
#define PAIRVIEW_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PAIRVIEW_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef PAIRVIEW_ADDRESS_SANITIZER
#define PAIRVIEW_ADDRESS_SANITIZER 0
#endif

namespace {

// A constant rather than #if at the place of use, so that the code behind it is compiled in both
// kinds of build.
constexpr bool kAddressSanitizer = PAIRVIEW_ADDRESS_SANITIZER;

// The address space the process holds now, in bytes.
qint64 HeldAddressSpace() {
    // The first field of statm is the total size in pages: 50000 pages of 4096 bytes make
    // 204,800,000 bytes.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readLine().split(' ').value(0).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// Landlock's interface, spelt out here: the system's headers may be older than the kernel, and
// each right is used only when the kernel's version of the interface has it.
namespace landlock {

constexpr uint64_t kExecute = 1ULL << 0;
constexpr uint64_t kReadFile = 1ULL << 2;
constexpr uint64_t kReadDir = 1ULL << 3;
// Every file system right of interface version 1; versions 2, 3 and 5 add one each.
constexpr uint64_t kVersion1Rights = (1ULL << 13) - 1;
// These follow on from bits 0 to 12 of version 1. A kernel rejects a ruleset naming a right it
// does not know, so Restrict adds them by version.
constexpr uint64_t kRefer = 1ULL << 13;
constexpr uint64_t kTruncate = 1ULL << 14;
constexpr uint64_t kIoctlDevice = 1ULL << 15;
// Network rights and scopes count from bit 0 again because each kind has a field of its own in
// RulesetAttributes.
constexpr uint64_t kBindTcp = 1ULL << 0;
constexpr uint64_t kConnectTcp = 1ULL << 1;
constexpr uint64_t kScopeAbstractUnixSocket = 1ULL << 0;
constexpr uint64_t kScopeSignal = 1ULL << 1;
constexpr uint32_t kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

// The order of the fields is the kernel's. Restrict hands over only the leading 8, 16 or 24 bytes,
// as far as the version reaches.
struct RulesetAttributes {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet; // version 4
    uint64_t scoped;           // version 6
};

// Packed to match the kernel's layout of 12 bytes; ordinary alignment would pad it to 16.
struct PathBeneath {
    uint64_t allowedAccess;
    int32_t parentFd;
} __attribute__((packed));

// With this flag the call creates no ruleset and returns the version number; it is negative where
// Landlock is absent or switched off.
long Version() {
    return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
}

// The folders a decode reads besides its file: libraries and Qt's plugins, the fonts and their
// caches, this process's own /proc entry and what the C library asks about the processors.
QList<QByteArray> ReadablePlaces() {
    QList<QByteArray> places{"/usr",
                             "/lib",
                             "/lib64",
                             "/etc",
                             "/var/cache/fontconfig",
                             "/proc/self",
                             "/sys/devices/system/cpu",
                             "/dev/null",
                             "/dev/urandom"};
    const QByteArray home = qgetenv("HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    // An unset variable reads as empty and must be skipped, or its suffix alone would name a
    // folder at the root, such as /.fonts.
    if (!home.isEmpty())
        places << home + "/.fonts" << home + "/.local/share/fonts" << home + "/.cache/fontconfig";
    if (!dataHome.isEmpty())
        places << dataHome + "/fonts";
    if (!cacheHome.isEmpty())
        places << cacheHome + "/fontconfig";
    return places;
}

// A right named in the ruleset is denied everywhere unless a rule grants it. The rules below grant
// reading, listing and executing only, so writing, creating and removing are denied throughout.
// Descriptors opened earlier keep the access they had, which is how the picture file stays
// readable. False when the kernel has no Landlock or refuses the ruleset or its enforcement.
bool Restrict() {
    const long version = Version();
    if (version < 1)
        return false;
    RulesetAttributes attributes{kVersion1Rights, 0, 0};
    if (version >= 2)
        attributes.handledAccessFs |= kRefer;
    if (version >= 3)
        attributes.handledAccessFs |= kTruncate;
    if (version >= 5)
        attributes.handledAccessFs |= kIoctlDevice;
    // Version 5, for example, handles file system bits 0 to 15 and both TCP rights with a size of
    // 16, leaving `scoped` out.
    size_t size = sizeof(uint64_t);
    if (version >= 4) {
        // No port rule follows, so TCP bind and connect are denied altogether.
        attributes.handledAccessNet = kBindTcp | kConnectTcp;
        size = 2 * sizeof(uint64_t);
    }
    if (version >= 6) {
        attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
        size = sizeof attributes;
    }
    const int ruleset = int(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0)
        return false;
    for (const QByteArray& place : ReadablePlaces()) {
        // O_PATH is enough to name a place in a rule. A place that does not exist here is passed
        // over and simply gets no rule.
        const int fd = ::open(place.constData(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            // The kernel rejects a rule that gives the listing right to something other than a
            // folder, so /dev/null and /dev/urandom get reading alone.
            PathBeneath rule{kReadFile, fd};
            if (S_ISDIR(info.st_mode))
                rule.allowedAccess |= kReadDir | kExecute;
            ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0);
        }
        ::close(fd);
    }
    // Needs no_new_privs to be set already, as the process has no capabilities by now; it cannot
    // be undone.
    const bool restricted = ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    return restricted;
}

} // namespace landlock

// Drops every capability (a helper started by root keeps none of root's powers).
void DropCapabilities() {
    // Version 3 of this interface spreads the capability bits over two 32-bit entries per set.
    // Leaving them zero empties the effective, permitted and inheritable sets; pid 0 means the
    // caller.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    ::syscall(SYS_capset, &header, data);
}

// Calls are allowed unless a rule below names them. The filter is loaded only if all its rules
// were accepted, so it is in force complete or not at all.
bool Filter() {
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return false;
    // A refused call fails with EPERM instead of ending the process, so a library that tries one
    // can carry on.
    const uint32_t refuse = SCMP_ACT_ERRNO(EPERM);
    bool whole = true;
    const auto rule = [&](uint32_t action, int call, unsigned count = 0,
                          scmp_arg_cmp condition = {}) {
        // A count of 0 refuses the call whatever its arguments; otherwise the single condition
        // must hold too.
        const int result = count ? ::seccomp_rule_add(filter, action, call, 1, condition)
                                 : ::seccomp_rule_add(filter, action, call, 0);
        whole = whole && result == 0;
    };
    // No network, no other programs, no processes but threads.
    for (int call :
         {SCMP_SYS(socket), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept),
          SCMP_SYS(accept4), SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork),
          SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
          SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_getfd), SCMP_SYS(tkill)})
        rule(refuse, call);
    // Matches when the CLONE_THREAD bit is clear: a new thread sets it and passes, a forked
    // process does not and is refused.
    rule(refuse, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    // Its flags are out of a filter's reach; the C library falls back to clone.
    rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
    // Signals only to itself.
    const pid_t self = ::getpid();
    // For both calls argument 0 is the process id. tkill takes a thread id alone, which cannot be
    // compared this way, and is refused outright above.
    rule(refuse, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_NE, scmp_datum_t(self)));
    rule(refuse, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_NE, scmp_datum_t(self)));
    // Files are opened for reading only, and the file system stays as it is.
    for (scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
        // The flags are argument 1 of open but argument 2 of openat. One rule per flag means that
        // a single match refuses: O_RDONLY with O_CLOEXEC passes, O_RDWR with O_CREAT does not.
        rule(refuse, SCMP_SYS(open), 1, SCMP_A1(SCMP_CMP_MASKED_EQ, flag, flag));
        rule(refuse, SCMP_SYS(openat), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, flag, flag));
    }
    // Its flags lie in a structure behind a pointer, which a filter cannot read; ENOSYS looks like
    // a kernel without the call, so that callers can fall back to openat.
    rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2));
    for (int call : {SCMP_SYS(creat),
                     SCMP_SYS(open_by_handle_at),
                     SCMP_SYS(name_to_handle_at),
                     SCMP_SYS(unlink),
                     SCMP_SYS(unlinkat),
                     SCMP_SYS(rename),
                     SCMP_SYS(renameat),
                     SCMP_SYS(renameat2),
                     SCMP_SYS(mkdir),
                     SCMP_SYS(mkdirat),
                     SCMP_SYS(rmdir),
                     SCMP_SYS(link),
                     SCMP_SYS(linkat),
                     SCMP_SYS(symlink),
                     SCMP_SYS(symlinkat),
                     SCMP_SYS(mknod),
                     SCMP_SYS(mknodat),
                     SCMP_SYS(chmod),
                     SCMP_SYS(fchmod),
                     SCMP_SYS(fchmodat),
                     SCMP_SYS(chown),
                     SCMP_SYS(fchown),
                     SCMP_SYS(lchown),
                     SCMP_SYS(fchownat),
                     SCMP_SYS(truncate),
                     SCMP_SYS(utime),
                     SCMP_SYS(utimes),
                     SCMP_SYS(utimensat),
                     SCMP_SYS(futimesat),
                     SCMP_SYS(setxattr),
                     SCMP_SYS(lsetxattr),
                     SCMP_SYS(fsetxattr),
                     SCMP_SYS(removexattr),
                     SCMP_SYS(lremovexattr),
                     SCMP_SYS(fremovexattr),
                     SCMP_SYS(mount),
                     SCMP_SYS(umount2),
                     SCMP_SYS(pivot_root),
                     SCMP_SYS(chroot),
                     SCMP_SYS(unshare),
                     SCMP_SYS(setns),
                     SCMP_SYS(keyctl),
                     SCMP_SYS(add_key),
                     SCMP_SYS(request_key),
                     SCMP_SYS(bpf),
                     SCMP_SYS(perf_event_open),
                     SCMP_SYS(userfaultfd),
                     SCMP_SYS(io_uring_setup),
                     SCMP_SYS(io_uring_enter),
                     SCMP_SYS(io_uring_register),
                     SCMP_SYS(init_module),
                     SCMP_SYS(finit_module),
                     SCMP_SYS(delete_module),
                     SCMP_SYS(kexec_load),
                     SCMP_SYS(kexec_file_load),
                     SCMP_SYS(reboot),
                     SCMP_SYS(swapon),
                     SCMP_SYS(swapoff),
                     SCMP_SYS(acct),
                     SCMP_SYS(setrlimit)})
        rule(refuse, call);
    // Limits may be read, not raised (root could raise them).
    rule(refuse, SCMP_SYS(prlimit64), 1, SCMP_A2(SCMP_CMP_NE, 0));
    // From here on the filter stays for the life of the process.
    const bool loaded = whole && ::seccomp_load(filter) == 0;
    ::seccomp_release(filter);
    return loaded;
}

// Soft and hard limit are set alike, so the process cannot lift the soft one again.
void SetLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    ::setrlimit(resource, &limit);
}

} // namespace

// no_new_privs comes first: without capabilities, the kernel accepts neither a Landlock ruleset
// nor a seccomp filter unless it is set.
LockdownResult LockDownDecodeHelper() {
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // No core file, which would put the picture's contents on disk.
    SetLimit(RLIMIT_CORE, 0);
    // The socket, the file, the reply's memory and what the libraries open to read.
    SetLimit(RLIMIT_NOFILE, 256);
    DropCapabilities();
    LockdownResult result;
    result.landlock = landlock::Restrict();
    result.seccomp = Filter();
    return result;
}

// At the soft limit the kernel sends SIGXCPU, at the hard one SIGKILL: with 10 seconds allowed, at
// 10 and 12.
void LimitDecodeHelper(qint64 cpuSeconds, qint64 maxPictureBytes, qint64 fileSize) {
    const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds + 2)};
    ::setrlimit(RLIMIT_CPU, &cpu);
    // AddressSanitizer reserves terabytes of address space for its shadow memory, which a limit of
    // this size would not allow.
    if (kAddressSanitizer)
        return;
    // Each thread a library starts takes its stack and, at most, one more malloc arena.
    constexpr qint64 kRoomForThreads = qint64(1) << 30;
    // Counted on top of what is already mapped: 300 MiB held, pictures up to 1 GiB and a file of
    // 50 MiB give 300 + 2048 + 50 + 1024 = 3422 MiB.
    const qint64 limit = HeldAddressSpace() + 2 * maxPictureBytes + fileSize + kRoomForThreads;
    SetLimit(RLIMIT_AS, rlim_t(limit));
}
