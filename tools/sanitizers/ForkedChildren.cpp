// Linked into every program of the ThreadSanitizer build (PRAVLEN_TSAN) and nowhere else.
//
// QProcess starts a child with clone(CLONE_VM | CLONE_VFORK | CLONE_PIDFD): until it runs its
// program, the child shares the parent's memory, and with it the sanitizer's state of the thread
// that started it. The sanitizer takes every clone for a fork, so the child's half of its fork
// handling runs on that shared state: the descriptors it follows are forgotten, and when other
// threads run, the starting thread is switched to ignore memory accesses and synchronisation for
// good and the whole program is marked as forked (its next new thread stops it, "starting new
// threads after multi-threaded fork"). The parent goes on with that state: its mutexes no longer
// order anything, data two threads guard with one mutex is reported as a race, and real races of
// that thread are missed.
//
// The sanitizer already turns vfork() into fork() for this reason. This does the same for such a
// clone: the child runs the same function in a copy of the memory, started by the sanitizer's own
// fork, and the parent gets the child's process descriptor from pidfd_open. Any other clone is
// passed on unchanged.
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using CloneFunction = int (*)(int (*)(void*), void*, int, void*, ...);

constexpr int kVforkLike = CLONE_VM | CLONE_VFORK;
constexpr int kHandled = CLONE_VM | CLONE_VFORK | CLONE_PIDFD;

int StartForked(int (*fn)(void*), int flags, void* arg, int* pidfdOut)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        _exit(fn(arg));
    if (flags & CLONE_PIDFD) {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) {
            const int error = errno;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            errno = error;
            return -1;
        }
        *pidfdOut = pidfd;
    }
    return pid;
}

} // namespace

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list more;
    va_start(more, arg);
    void* parentTid = va_arg(more, void*);
    void* tls = va_arg(more, void*);
    void* childTid = va_arg(more, void*);
    va_end(more);

    const bool forkedChild = (flags & kVforkLike) == kVforkLike && (flags & ~(kHandled | CSIGNAL)) == 0
        && (flags & CSIGNAL) == SIGCHLD;
    if (forkedChild)
        return StartForked(fn, flags, arg, static_cast<int*>(parentTid));

    static const auto next = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
