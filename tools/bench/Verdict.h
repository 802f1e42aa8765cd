#pragma once
// How every benchmark states its figures and its result: one line per measured work, naming the
// work, the size, the path's time, its baseline's time and their ratio against the one target
// (within 2x of the baseline), and whether the two outputs agreed. A missed target, a differing
// output or a failed check makes the program's exit status non-zero.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline constexpr double kTarget = 2.0;

// The size to run at: the first argument, at least `least`; `fallback` (the large size) without
// one. CTest runs every benchmark at its large size and again at a small everyday one.
inline int SizeArgument(int argc, char** argv, int least, int fallback)
{
    return argc > 1 ? std::max(least, std::atoi(argv[1])) : fallback;
}

// The median of a run's figures (alternating runs of a path and its baseline near their limit).
inline double Median(std::vector<double> figures)
{
    if (figures.empty())
        return 0;
    std::sort(figures.begin(), figures.end());
    const size_t mid = figures.size() / 2;
    return figures.size() % 2 ? figures[mid] : (figures[mid - 1] + figures[mid]) / 2;
}

// Medians of a path and its baseline timed in alternating rounds: each round runs both, the
// path first in even rounds and the baseline first in odd ones, so that a burst of the
// machine's other work weighs on both sides alike. Each function does its own set-up outside
// its timer and returns the milliseconds it timed; `afterRound`, when given, runs after both
// sides of each round with the round's number (to compare the round's outputs).
struct Medians {
    double path = 0;
    double base = 0;
};

inline Medians Alternate(int rounds, const std::function<double()>& path, const std::function<double()>& baseline,
                         const std::function<void(int)>& afterRound = {})
{
    std::vector<double> paths, bases;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            paths.push_back(path());
            bases.push_back(baseline());
        } else {
            bases.push_back(baseline());
            paths.push_back(path());
        }
        if (afterRound)
            afterRound(round);
    }
    return {Median(paths), Median(bases)};
}

// A line's name with its count of rounds: `what`, ", median of <count in words>", then `rest`.
inline std::string MedianName(const char* what, int rounds, const char* rest = "")
{
    static const char* const kWords[] = {"zero", "one", "two", "three", "four", "five", "six", "seven",
                                         "eight", "nine", "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen"};
    const std::string count = rounds >= 0 && rounds < 16 ? kWords[rounds] : std::to_string(rounds);
    return std::string(what) + ", median of " + count + rest;
}

class Verdict {
public:
    Verdict(const char* bench, long long size) : m_bench(bench), m_size(size) {}

    // A timed work: the path's and its baseline's milliseconds, and whether their outputs (bytes
    // or rows, compared outside the timings) are the same.
    void Line(const std::string& what, double pathMs, double baseMs, bool same)
    {
        const double ratio = baseMs > 0 ? pathMs / baseMs : 0.0;
        const bool met = baseMs > 0 && ratio <= kTarget;
        m_ok = m_ok && met && same;
        std::printf("LINE %s | %s | size %lld | path %.2f ms | baseline %.2f ms | ratio %.2f | %s | %s\n",
                    m_bench.c_str(), what.c_str(), m_size, pathMs, baseMs, ratio, same ? "same output" : "OUTPUT DIFFERS",
                    met ? "met" : "NOT met");
    }

    // A condition apart from the timings (every row there, memory under its cap).
    void Check(const char* what, bool ok)
    {
        m_ok = m_ok && ok;
        std::printf("CHECK %s | %s | size %lld | %s\n", m_bench.c_str(), what, m_size, ok ? "ok" : "FAILED");
    }

    void Line(const std::string& what, const Medians& m, bool same) { Line(what, m.path, m.base, same); }

    bool Ok() const { return m_ok; }

    // The closing line and the exit status: 0 when every line met its target with the same output.
    int Exit() const
    {
        std::printf("%s at %lld: target (every line within %.0fx of its baseline, same output) %s\n",
                    m_bench.c_str(), m_size, kTarget, m_ok ? "met" : "NOT met");
        std::fflush(stdout);
        return m_ok ? 0 : 1;
    }

private:
    std::string m_bench;
    long long m_size;
    bool m_ok = true;
};

}  // namespace bench
