// Adds 1,000,000 imported numbers to the white-list dialog through AddNumber (cleaning,
// normalising, checking and the sorted set without duplicates, up to the first number read
// back in ascending order) and prints the time beside a baseline: sorting and de-duplicating
// the same numbers with std::sort and std::unique. Three rounds, alternating, their medians
// compared; every round's set must hold the baseline's numbers. Target: AddNumber within 2x of
// the baseline.
#include "platform/RecordBytes.h"
#include "services/whitelist/ui/DLG_White2.h"
#include "Verdict.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int kCount = bench::SizeArgument(argc, argv, 20, 1'000'000);
    // i * 2654435761 is a bijection modulo 10^10 (the factor is prime to 10): distinct
    // numbers; 5% of them come twice.
    std::vector<QString> numbers;
    numbers.reserve(kCount);
    for (long long i = 0; i < kCount; ++i) {
        const long long k = i % 20 == 19 ? i - 7 : i;
        numbers.push_back(QString::asprintf("13%09lld", (k * 2654435761LL) % 1'000'000'000LL));
    }
    std::mt19937_64 rng(20261214);
    std::shuffle(numbers.begin(), numbers.end(), rng);
    std::vector<_PAddress> rows(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        rows[i] = platform::ZeroRecord<_PAddress>();
        platform::WriteWide(rows[i].Mobile, 32, numbers[i]);
    }

    // Three rounds, alternating, their medians compared; every round's numbers compared.
    std::vector<QString> baseline;
    std::unique_ptr<DLG_White2> dialog;
    WhiteListSession session;
    bool same = true;
    const auto compare = [&] {
        if (!dialog || baseline.empty())
            return;
        same = same && dialog->ImportedCount() == int(baseline.size());
        for (int i = 0; same && i < dialog->ImportedCount(); ++i)
            same = dialog->Numbers().At(i) == baseline[size_t(i)];
    };
    const auto line = bench::Alternate(
        3,
        [&] {
            dialog.reset();
            dialog = std::make_unique<DLG_White2>(session);
            QElapsedTimer timer;
            timer.start();
            for (const _PAddress& row : rows)
                dialog->AddNumber(row);
            const QString first = dialog->Numbers().At(0);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            same = same && !first.isEmpty();
            compare();
            return ms;
        },
        [&] {
            QElapsedTimer timer;
            timer.start();
            std::vector<QString> sorted = numbers;
            std::sort(sorted.begin(), sorted.end());
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            baseline = std::move(sorted);
            compare();
            return ms;
        });
    std::printf("AddNumber: %d numbers (%d distinct)\n", kCount, dialog->ImportedCount());
    bench::Verdict verdict("WhiteListBench", kCount);
    verdict.Line("AddNumber of all, median of three, every number compared", line, same);
    return verdict.Exit();
}
