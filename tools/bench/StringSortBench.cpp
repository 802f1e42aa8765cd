// Adds 1,000,000 distinct 11-digit numbers in random order to CStringSort and prints the
// time beside a baseline: sorting and de-duplicating the same numbers with std::sort and
// std::unique in one go, best of three each. Target: CStringSort within 3x of the baseline.
#include "foundation/StringSort.h"
#include "Verdict.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int kCount = bench::SizeArgument(argc, argv, 10, 1'000'000);
    // i * 2654435761 is a bijection modulo 10^10 (the factor is prime to 10), so the numbers
    // are distinct; the shuffle takes away any order.
    std::vector<QString> numbers;
    numbers.reserve(kCount);
    for (long long i = 0; i < kCount; ++i)
        numbers.push_back(QString::asprintf("1%010lld", (i * 2654435761LL) % 10'000'000'000LL));
    std::mt19937_64 rng(20240105);
    std::shuffle(numbers.begin(), numbers.end(), rng);

    // Best of three runs each, alternating, so that other work on the machine weighs on both
    // figures alike. Baseline: the raw sort and de-duplication of the same strings.
    double baselineMs = 1e30, addMs = 1e30;
    std::vector<QString> baseline;
    std::unique_ptr<CStringSort> built;
    for (int run = 0; run < 3; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::vector<QString> sorted = numbers;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        baselineMs = std::min(baselineMs, Milliseconds(start));
        baseline = std::move(sorted);

        built.reset();
        auto fresh = std::make_unique<CStringSort>();
        start = std::chrono::steady_clock::now();
        for (const QString& n : numbers)
            fresh->Add(n, false);
        addMs = std::min(addMs, Milliseconds(start));
        built = std::move(fresh);
    }
    CStringSort& list = *built;

    // The numbers once more: every one is refused as a duplicate.
    auto start = std::chrono::steady_clock::now();
    int refused = 0;
    for (int i = 0; i < kCount; i += 10)
        refused += list.Add(numbers[size_t(i)], false) ? 0 : 1;
    const double duplicateMs = Milliseconds(start);

    start = std::chrono::steady_clock::now();
    bool same = list.GetCount() == int(baseline.size());
    for (int i = 0; same && i < list.GetCount(); ++i)
        same = list.GetAt(i) == baseline[size_t(i)];
    const double readMs = Milliseconds(start);

    std::printf("strings: %d distinct 11-digit numbers in random order\n", kCount);
    std::printf("baseline std::sort + std::unique: %8.1f ms\n", baselineMs);
    std::printf("CStringSort::Add of all:          %8.1f ms  (%.2fx baseline)\n", addMs, addMs / baselineMs);
    std::printf("CStringSort::Add of 100000 dups:  %8.1f ms  (%d refused)\n", duplicateMs, refused);
    std::printf("CStringSort::GetAt of all:        %8.1f ms\n", readMs);
    bench::Verdict verdict("StringSortBench", kCount);
    verdict.Line("CStringSort::Add of all, every string compared", addMs, baselineMs, same);
    verdict.Check("every tenth number refused again", refused == (kCount + 9) / 10);
    return verdict.Exit();
}
