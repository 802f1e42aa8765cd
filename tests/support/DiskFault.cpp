/*
 * Replaces four C library calls for the whole program and makes chosen ones fail. Each replacement
 * asks Refused, which compares the kind of call and the file behind the descriptor with the armed
 * fault and numbers the matches; the call then either returns -1 with errno set or goes on to the
 * real function. The fault is one set of globals, so only one DiskFault may live at a time.
 */
#include "DiskFault.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Set while a DiskFault lives. What it holds is guarded by g_lock: calls of other threads
// (a log writer) read it too.
std::atomic<bool> g_armed{false};
std::mutex g_lock;
std::string g_folder;   // canonical, without a trailing '/'
testenv::DiskFault::Call g_call = testenv::DiskFault::Call::Write;
int g_at = 0;
int g_error = 0;
bool g_lasting = false;
std::atomic<int> g_seen{0};
std::atomic<bool> g_struck{false};

// RTLD_NEXT looks past this program's own definition to the next one, the C library's; a plain
// call by name would come straight back here.
template <typename F>
F Real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Whether `fd` is a file directly inside the folder, or the folder itself.
bool InFolder(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the length n.
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    const std::string target(path, static_cast<size_t>(n));
    if (target == g_folder)
        return true;
    const size_t slash = target.rfind('/');
    // The last slash must sit exactly where the folder's name ends: for /tmp/a, /tmp/a/x matches,
    // /tmp/a/b/x does not.
    return slash != std::string::npos && target.compare(0, slash, g_folder) == 0 && slash == g_folder.size();
}

// True when this call is to fail (errno is then set).
bool Refused(testenv::DiskFault::Call call, int fd)
{
    if (!g_armed.load(std::memory_order_acquire))
        return false;
    std::lock_guard lock(g_lock);
    // Checked again under the lock, since the fault may have ended after the first look.
    if (!g_armed.load() || call != g_call)
        return false;
    // readlink may change errno, which a call that passes through must leave alone.
    const int kept = errno;
    const bool ours = InFolder(fd);
    errno = kept;
    if (!ours)
        return false;
    // Only matching calls are numbered. With at = 2 the third fails, and with lasting the fourth
    // and later ones too.
    const int index = g_seen.fetch_add(1);
    if (index != g_at && !(g_lasting && index > g_at))
        return false;
    g_struck = true;
    errno = g_error;
    return true;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    return Refused(testenv::DiskFault::Call::Write, fd) ? -1 : real(fd, data, size);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    static auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return Refused(testenv::DiskFault::Call::Write, fd) ? -1 : real(fd, data, size, offset);
}

extern "C" int fsync(int fd)
{
    static auto real = Real<int (*)(int)>("fsync");
    return Refused(testenv::DiskFault::Call::Sync, fd) ? -1 : real(fd);
}

extern "C" int fdatasync(int fd)
{
    static auto real = Real<int (*)(int)>("fdatasync");
    return Refused(testenv::DiskFault::Call::Sync, fd) ? -1 : real(fd);
}

namespace testenv {

DiskFault::DiskFault(const QString& folder, Call call, int at, int error, bool lasting)
{
    std::lock_guard lock(g_lock);
    // Canonical because the links in /proc name resolved paths; the folder must already exist, or
    // this is empty.
    g_folder = QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString();
    g_call = call;
    g_at = at;
    g_error = error;
    g_lasting = lasting;
    g_seen = 0;
    g_struck = false;
    g_armed.store(true, std::memory_order_release);
}

DiskFault::~DiskFault()
{
    std::lock_guard lock(g_lock);
    g_armed.store(false, std::memory_order_release);
}

int DiskFault::Seen() const
{
    return g_seen.load();
}

bool DiskFault::Struck() const
{
    return g_struck.load();
}

}  // namespace testenv
