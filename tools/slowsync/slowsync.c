// Every fsync and fdatasync sleeps first (80 ms, or SLOWSYNC_MS), then does its work.
//   LD_PRELOAD=build/default/tools/libslowsync.so <program>
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

static long g_delayMs = 80;
static int (*g_fsync)(int);
static int (*g_fdatasync)(int);

// Set once as the library loads, before any thread of the program can sync.
__attribute__((constructor)) static void Load(void)
{
    const char* set = getenv("SLOWSYNC_MS");
    if (set)
        g_delayMs = atol(set);
    g_fsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    g_fdatasync = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
}

static void Delay(void)
{
    struct timespec t = {g_delayMs / 1000, (g_delayMs % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

int fsync(int fd)
{
    Delay();
    return g_fsync(fd);
}

int fdatasync(int fd)
{
    Delay();
    return g_fdatasync(fd);
}
