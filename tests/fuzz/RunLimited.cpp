// run_limited SECONDS MEGABYTES PROGRAM [ARGUMENTS]: runs the program and fails when it fails,
// takes longer than SECONDS of wall time, or its peak resident memory passes MEGABYTES.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: run_limited SECONDS MEGABYTES PROGRAM [ARGUMENTS]\n", stderr);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const long megabytes = std::atol(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return 2;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = usage.ru_maxrss / 1024;
    std::printf("%s: %.2f s (limit %.2f), %ld MB (limit %ld)\n", argv[3], took, seconds, peak, megabytes);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::puts("the program failed");
        return 1;
    }
    return took <= seconds && peak <= megabytes ? 0 : 1;
}
