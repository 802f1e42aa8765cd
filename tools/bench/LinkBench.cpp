// Throughput of the server link: 20,000 packets (by default) of 4 KiB sent over loopback to the
// platform stand-in (which reads, decompresses and records each), with zlib and with LZO, beside
// the throughput of the compression library alone on the same bodies in the same run (each body
// encoded as the client encodes it and decoded as the stand-in decodes it, the link's work at
// both ends without the link), five rounds alternating, their medians compared; every packet must reach the stand-in decoded, and
// in a run apart in each round every decoded body is compared with the body sent. Target: the link's time within 2x of the library's.
//
//   bench_LinkBench [packets]
#include "shell/net/CommandCodes.h"
#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"
#include "shell/net/ProcessSocket.h"
#include "standin/StandIn.h"
#include "Verdict.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {
int kPackets = 20000;
constexpr int kBodyBytes = 4096;
constexpr int kRuns = 5;

// Bodies like the client's: records of names, numbers and message text, some of it random.
std::vector<QByteArray> MakeBodies()
{
    std::vector<QByteArray> bodies;
    QRandomGenerator gen(2046);
    for (int b = 0; b < 64; ++b) {
        QByteArray body;
        while (body.size() < kBodyBytes) {
            body += "13" + QByteArray::number(gen.bounded(100000000, 999999999)) + ";张三;";
            body += "尊敬的客户，您的订单 " + QByteArray::number(gen.generate()) + " 已发货。";
            body.append(static_cast<char>(gen.generate()));
        }
        body.truncate(kBodyBytes);
        bodies.push_back(body);
    }
    return bodies;
}

double MiBps(double bytes, qint64 nanoseconds)
{
    return bytes / (1024.0 * 1024.0) / (static_cast<double>(nanoseconds) / 1e9);
}

// The library's work at both ends of the link without the link: each body encoded for the wire
// as the client encodes it, then decoded as the stand-in decodes it, and the result checked
// against the body.
double LibraryAlone(uint8_t mode, const std::vector<QByteArray>& bodies, bool* same)
{
    CLzo lzo, peerLzo;
    QElapsedTimer timer;
    timer.start();
    qint64 packed = 0;
    int kept = 0;
    for (int i = 0; i < kPackets; ++i) {
        const QByteArray& body = bodies[i % bodies.size()];
        _Socket_Head head = MakeHead(uint32_t(CMD_SUBMIT_SMS), mode, 0, uint32_t(body.size()));
        QByteArray wire = body;
        if (!net::EncodeBody(head, wire, lzo))
            std::abort();
        packed += wire.size();
        QByteArray plain;
        kept += net::DecodeBody(head, wire, peerLzo, &plain) == net::Decoded::Ok && plain == body ? 1 : 0;
    }
    const qint64 ns = timer.nsecsElapsed();
    *same = kept == kPackets;
    std::printf("  library alone : %8.1f MiB/s  (%.0f%% of plain size)\n", MiBps(double(kPackets) * kBodyBytes, ns),
                100.0 * double(packed) / (double(kPackets) * kBodyBytes));
    return MiBps(double(kPackets) * kBodyBytes, ns);
}

// The packets through the link to the stand-in; with `compare`, the stand-in keeps every body
// it decoded and each is compared with the body sent (a run apart from the timed ones: keeping
// the bodies slows the stand-in's thread).
double ThroughLink(uint8_t mode, const std::vector<QByteArray>& bodies, bool* allDecoded, bool compare)
{
    QThread serverThread;
    auto* server = new standin::StandIn;
    server->SetRecordBodies(compare);
    server->moveToThread(&serverThread);
    serverThread.start();
    bool listening = false;
    QMetaObject::invokeMethod(server, [&] { listening = server->Listen(); }, Qt::BlockingQueuedConnection);
    if (!listening)
        std::abort();

    CProcessSocket socket;
    LinkOptions options;
    options.server = QStringLiteral("127.0.0.1:%1").arg(server->Port());
    socket.SetCompression(mode);
    socket.Connect(options, true);
    socket.SendPacket(uint32_t(CMD_KEEPALIVE), QByteArray(4, 'w'));
    // Waits in the event loop (the link's replies come through it) with a look every
    // millisecond, rather than spinning: a spinning wait takes a core from the link's own
    // threads on a busy machine.
    auto waitFor = [&](int count) {
        const QDeadlineTimer deadline(120000);
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (server->RequestCount() >= count || deadline.hasExpired())
                loop.quit();
        });
        if (server->RequestCount() < count) {
            tick.start();
            loop.exec();
        }
        return server->RequestCount() >= count;
    };
    if (!waitFor(1))
        std::abort();

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kPackets; ++i)
        socket.SendPacket(uint32_t(CMD_SUBMIT_SMS), bodies[i % bodies.size()]);
    if (!waitFor(kPackets + 1))
        std::abort();
    const qint64 ns = timer.nsecsElapsed();

    // Every packet's body as the stand-in decoded it, beside the body sent.
    int decoded = 0;
    const QList<standin::Request> requests = server->Requests();
    for (qsizetype i = 1; i < requests.size(); ++i) {
        const standin::Request& r = requests[i];
        decoded += r.decoded && r.head.Compression == mode && (!compare || r.body == bodies[size_t(i - 1) % bodies.size()])
                       ? 1
                       : 0;
    }
    socket.Close();
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    *allDecoded = decoded == kPackets && requests.size() == kPackets + 1;
    std::printf("  through link  : %8.1f MiB/s  (%d of %d packets decoded by the stand-in as sent)\n",
                MiBps(double(kPackets) * kBodyBytes, ns), decoded, kPackets);
    return MiBps(double(kPackets) * kBodyBytes, ns);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kPackets = bench::SizeArgument(argc, argv, 100, 20000);
    // The same allocator settings for both measurements: without them the library's per-call
    // work area (zlib's is about 256 KiB) is mapped and unmapped on every call in one run and
    // not in the other, which measures the allocator instead of the link.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    const bool onlyLzo = qEnvironmentVariableIsSet("LINKBENCH_LZO_ONLY");
    const std::vector<QByteArray> bodies = MakeBodies();
    std::printf("LinkBench: %d packets of %d bytes over loopback to the stand-in\n", kPackets, kBodyBytes);
    bench::Verdict verdict("LinkBench", kPackets);
    for (uint8_t mode : {COMPRESS_ZLIB, COMPRESS_LZO}) {
        if (onlyLzo && mode != COMPRESS_LZO)
            continue;
        std::printf("%s\n", mode == COMPRESS_ZLIB ? "zlib" : "LZO1X-1");
        // Five rounds, alternating, so that other work on the machine weighs on both figures
        // alike; the medians of their times (the same bytes at each throughput) compared. The
        // link's time rests on three threads waking each other (the caller, the sender and the
        // stand-in), which a busy machine delays now and then by several times: five rounds
        // rather than three keep one such run from the median.
        bool libraryRoundTrips = true;
        LibraryAlone(mode, bodies, &libraryRoundTrips);  // warm-up
        const double mib = double(kPackets) * kBodyBytes / (1024.0 * 1024.0);
        bool decoded = true;
        const auto line = bench::Alternate(
            kRuns,
            [&] {
                bool all = false, same = false;
                const double ms = 1000.0 * mib / ThroughLink(mode, bodies, &all, false);
                ThroughLink(mode, bodies, &same, true);
                decoded = decoded && all && same;
                return ms;
            },
            [&] {
                bool same = false;
                const double ms = 1000.0 * mib / LibraryAlone(mode, bodies, &same);
                libraryRoundTrips = libraryRoundTrips && same;
                return ms;
            });
        verdict.Line(mode == COMPRESS_ZLIB
                         ? "zlib packets through the link vs the library alone (encoded and decoded), median of five, every body compared"
                         : "LZO packets through the link vs the library alone (encoded and decoded), median of five, every body compared",
                     line, decoded && libraryRoundTrips);
    }
    return verdict.Exit();
}
