// The server's blacklist: reply 239 with 100,000 numbers handled by the main frame (its list
// of numbers and its set), then 1,000,000 look-ups in the frame's set (half of them hits),
// beside a plain list and hash set of the same strings built and probed in the same run, three
// rounds alternating (fifteen for a small list), their medians compared; both lists, both
// sets' contents and their hits compared. Target: within 2x of the baseline.
//
//   bench_BlacklistBench [numbers]   (ten look-ups per number)
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"
#include "standin/StandinReplies.h"
#include "Verdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>

#include <cstdio>
#include <string>
#include <vector>

namespace {

double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int kNumbers = bench::SizeArgument(argc, argv, 10, 100'000);
    const int kLookups = kNumbers * 10;

    QStringList numbers;
    numbers.reserve(kNumbers);
    for (long long i = 0; i < kNumbers; ++i)
        numbers.append(QString::asprintf("1%010lld", (i * 2654435761LL) % 10'000'000'000LL));
    const QByteArray body = standin::BlockedNumbersBody(numbers);
    // Probes: every other one a listed number, the rest numbers not listed.
    std::vector<QString> probes;
    probes.reserve(kLookups);
    for (int i = 0; i < kLookups; ++i)
        probes.push_back(i % 2 ? numbers[qsizetype(qint64(i) * 7919 % kNumbers)] : QString::asprintf("2%010d", i));

    // Rounds alternating, their medians compared; every round's set and hits compared.
    double replyMs = 0, lookupMs = 0, plainBuildMs = 0, plainLookupMs = 0;
    int frameHits = -1, plainHits = -2;
    bool same = true;
    const int rounds = kNumbers <= 10'000 ? 15 : 3;
    const auto line = bench::Alternate(
        rounds,
        [&] {
            auto* frame = new CMainFrame;
            QElapsedTimer t;
            t.start();
            frame->OnServerReply({CMD_GET_BLOCKED_NUMBERS, nullptr, body});
            replyMs = Ms(t);
            t.restart();
            frameHits = 0;
            for (const QString& p : probes)
                frameHits += frame->m_blockedNumberSet.contains(p) ? 1 : 0;
            lookupMs = Ms(t);
            same = same && frame->m_blockedNumberSet.size() == kNumbers && frame->m_blockedNumbers == numbers
                   && frameHits == kLookups / 2;
            for (const QString& n : numbers)
                same = same && frame->m_blockedNumberSet.contains(n);
            delete frame;
            return replyMs + lookupMs;
        },
        [&] {
            // Baseline: the same strings taken from the same bytes into a new plain list (the
            // frame keeps the blacklist as its array of numbers) and a new plain hash set, in one
            // pass, both freed after its timer as the frame's are.
            QStringList plainList;
            QSet<QString> plain;
            QElapsedTimer t;
            t.start();
            plainList.reserve(kNumbers);
            plain.reserve(kNumbers);
            for (int i = 0; i < kNumbers; ++i) {
                const auto* field = reinterpret_cast<const char16_t*>(body.constData() + 4 + i * 64);
                plainList.append(QString::fromUtf16(field, qsizetype(std::char_traits<char16_t>::length(field))));
                plain.insert(plainList.constLast());
            }
            plainBuildMs = Ms(t);
            t.restart();
            plainHits = 0;
            for (const QString& p : probes)
                plainHits += plain.contains(p) ? 1 : 0;
            plainLookupMs = Ms(t);
            same = same && plain.size() == kNumbers && plainList == numbers && plainHits == kLookups / 2;
            return plainBuildMs + plainLookupMs;
        });
    same = same && frameHits == plainHits;
    std::printf("reply 239, %d numbers:   frame %.1f ms   plain set %.1f ms (last round)\n", kNumbers, replyMs,
                plainBuildMs);
    std::printf("%d look-ups:         frame %.1f ms   plain set %.1f ms (last round)\n", kLookups, lookupMs, plainLookupMs);
    bench::Verdict verdict("BlacklistBench", kNumbers);
    verdict.Line(bench::MedianName("reply 239 and look-ups", rounds, ", lists, sets and hits compared"), line, same);
    return verdict.Exit();
}
