// Adds 1,000,000 distinct 11-digit numbers in random order to CStringSort and prints the
// time beside a baseline: sorting and de-duplicating the same numbers with std::sort and
// std::unique in one go, three rounds alternating (nine for a small list), their medians
// compared; every round's strings compared. Target: CStringSort within 2x of the baseline.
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

    // Three rounds, alternating, so that other work on the machine weighs on both figures
    // alike, their medians compared; a small list's rounds of a few milliseconds take nine, as
    // one burst of that work outweighs them. Baseline: the raw sort and de-duplication of the
    // same strings. Every round's strings compared.
    std::vector<QString> baseline;
    std::unique_ptr<CStringSort> built;
    bool same = true;
    const auto compare = [&] {
        if (!built || baseline.empty())
            return;
        same = same && built->GetCount() == int(baseline.size());
        for (int i = 0; same && i < built->GetCount(); ++i)
            same = built->GetAt(i) == baseline[size_t(i)];
    };
    const int rounds = kCount <= 100'000 ? 9 : 3;
    const auto line = bench::Alternate(
        rounds,
        [&] {
            built.reset();
            auto fresh = std::make_unique<CStringSort>();
            const auto start = std::chrono::steady_clock::now();
            for (const QString& n : numbers)
                fresh->Add(n, false);
            const double ms = Milliseconds(start);
            built = std::move(fresh);
            compare();
            return ms;
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            std::vector<QString> sorted = numbers;
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            const double ms = Milliseconds(start);
            baseline = std::move(sorted);
            compare();
            return ms;
        });
    const double addMs = line.path, baselineMs = line.base;
    CStringSort& list = *built;

    // The numbers once more: every one is refused as a duplicate.
    auto start = std::chrono::steady_clock::now();
    int refused = 0;
    for (int i = 0; i < kCount; i += 10)
        refused += list.Add(numbers[size_t(i)], false) ? 0 : 1;
    const double duplicateMs = Milliseconds(start);

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < list.GetCount(); ++i)
        same = same && !list.GetAt(i).isEmpty();
    const double readMs = Milliseconds(start);

    std::printf("strings: %d distinct 11-digit numbers in random order\n", kCount);
    std::printf("baseline std::sort + std::unique: %8.1f ms\n", baselineMs);
    std::printf("CStringSort::Add of all:          %8.1f ms  (%.2fx baseline)\n", addMs, addMs / baselineMs);
    std::printf("CStringSort::Add of 100000 dups:  %8.1f ms  (%d refused)\n", duplicateMs, refused);
    std::printf("CStringSort::GetAt of all:        %8.1f ms\n", readMs);
    bench::Verdict verdict("StringSortBench", kCount);
    verdict.Line(bench::MedianName("CStringSort::Add of all", rounds, ", every string compared"), line, same);
    verdict.Check("every tenth number refused again", refused == (kCount + 9) / 10);
    return verdict.Exit();
}
