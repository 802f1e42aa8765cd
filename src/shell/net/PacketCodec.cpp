#include "shell/net/PacketCodec.h"

#include "platform/Config.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/Lzo.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace net {
namespace {
// Slack beyond BodyLength that a decompression may produce (the bytes past BodyLength are cut).
constexpr uint64_t kDecompressSlack = 2048;
// First output of a decompression: enough for most packets at once, never much more than the
// input could give.
constexpr uint64_t kFirstOutput = 256 * 1024;
constexpr uint64_t kFirstOutputRatio = 8;
// The most a zlib stream can expand (a 258-byte match in two bits).
constexpr uint64_t kZlibMaxRatio = 1032;
// Dropped packets logged one by one before the log thins out.
constexpr uint64_t kDropsLoggedEach = 20;
constexpr uint64_t kDropsPerLine = 1000;

uint64_t SettingBytes(const char* key, qint64 fallback)
{
    bool ok = false;
    const qint64 value = platform::Config::Value(QString::fromLatin1(key), fallback).toLongLong(&ok);
    return ok && value > 0 ? static_cast<uint64_t>(value) : static_cast<uint64_t>(fallback);
}

// The output of one decompression: grows on demand, each growth taken from the budget first.
// What is still taken when it goes out of scope is given back unless Keep() was called.
class Output {
public:
    explicit Output(ByteBudget* budget) : m_budget(budget) {}
    ~Output()
    {
        if (m_budget && m_taken > 0)
            m_budget->Give(m_taken);
    }

    bool GrowTo(uint64_t capacity)
    {
        if (capacity <= m_taken)
            return true;
        if (capacity > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()) / 2)
            return false;
        if (m_budget && !m_budget->Take(capacity - m_taken))
            return false;
        bytes.reserve(static_cast<qsizetype>(capacity));  // exactly this much
        bytes.resize(static_cast<qsizetype>(capacity));
        m_taken = capacity;
        return true;
    }
    uint64_t Capacity() const { return m_taken; }
    unsigned char* At(uint64_t offset) { return reinterpret_cast<unsigned char*>(bytes.data()) + offset; }

    // The body is the first `length` bytes; they stay taken, the rest is given back.
    QByteArray Keep(uint64_t length)
    {
        bytes.truncate(static_cast<qsizetype>(length));
        if (m_budget)
            m_budget->Give(m_taken - length);
        m_taken = 0;
        return std::move(bytes);
    }

    QByteArray bytes;

private:
    ByteBudget* m_budget;
    uint64_t m_taken = 0;
};

// The next size of an output that `limit` bounds.
uint64_t NextCapacity(uint64_t current, uint64_t first, uint64_t limit)
{
    return std::min(limit, current == 0 ? first : std::max(current * 2, first));
}

// zlib, streamed: the output grows with what the decompressor produces, up to `limit` bytes.
// `*produced` may exceed `cap` only when the stream gives more than `cap` (then it is damaged).
Decoded Inflate(const QByteArray& wire, uint64_t cap, Output& out, uint64_t* produced)
{
    const uint64_t input = static_cast<uint64_t>(wire.size());
    // One byte over the cap tells a stream that gives too much from one that ends at the cap.
    const uint64_t limit = std::min(cap + 1, kZlibMaxRatio * input + 64);
    const uint64_t first = std::min(limit, std::max(kFirstOutput, kFirstOutputRatio * input));
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return Decoded::Damaged;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(wire.constData()));
    zs.avail_in = static_cast<uInt>(wire.size());
    Decoded result = Decoded::Damaged;
    for (;;) {
        const uint64_t done = zs.total_out;
        if (done == out.Capacity()) {
            if (done >= limit)
                break;  // more than the head allows (or than the input could honestly give)
            if (!out.GrowTo(NextCapacity(out.Capacity(), first, limit))) {
                result = Decoded::OverBudget;
                break;
            }
        }
        zs.next_out = out.At(done);
        zs.avail_out = static_cast<uInt>(std::min<uint64_t>(out.Capacity() - done, std::numeric_limits<uInt>::max()));
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            result = Decoded::Ok;
            break;
        }
        if (rc == Z_OK || (rc == Z_BUF_ERROR && zs.avail_out == 0))
            continue;
        break;  // a damaged stream, or one that ends before its end mark
    }
    *produced = zs.total_out;
    inflateEnd(&zs);
    return result;
}

// LZO has no streamed decompressor: the output grows and the stream is decoded again while the
// decompressor reports that it needs more room, up to `cap` bytes.
Decoded Unlzo(const QByteArray& wire, uint64_t cap, CLzo& lzo, Output& out, uint64_t* produced)
{
    const uint64_t first = std::min(cap, std::max(kFirstOutput, kFirstOutputRatio * static_cast<uint64_t>(wire.size())));
    for (;;) {
        if (!out.GrowTo(NextCapacity(out.Capacity(), first, cap)))
            return Decoded::OverBudget;
        size_t length = static_cast<size_t>(out.Capacity());
        bool full = false;
        if (lzo.Decompress(reinterpret_cast<const unsigned char*>(wire.constData()), static_cast<size_t>(wire.size()),
                           out.At(0), &length, &full)) {
            *produced = length;
            return Decoded::Ok;
        }
        if (!full || out.Capacity() >= cap)
            return Decoded::Damaged;
    }
}
}  // namespace

uint64_t MaxPacketBytes()
{
    return SettingBytes("Link/MaxPacketBytes", 64LL * 1024 * 1024);
}

uint64_t MaxBufferedBytes()
{
    return SettingBytes("Link/MaxBufferedBytes", 64LL * 1024 * 1024);
}

bool ByteBudget::Take(uint64_t bytes)
{
    uint64_t used = m_used.load();
    do {
        if (bytes > m_limit.load() || used > m_limit.load() - bytes)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    const uint64_t now = used + bytes;
    uint64_t peak = m_peak.load();
    while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
    }
    return true;
}

void ByteBudget::Give(uint64_t bytes)
{
    m_used.fetch_sub(bytes);
}

void DropLog::Dropped(const _Socket_Head& head, const QString& why)
{
    const uint64_t count = m_count.fetch_add(1) + 1;
    if (count > kDropsLoggedEach && count % kDropsPerLine != 0)
        return;
    QString line = QStringLiteral("Received packet %1 dropped: %2").arg(head.Command).arg(why);
    if (count > kDropsLoggedEach)
        line += QStringLiteral(" (%1 packets dropped on this link)").arg(count);
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
    log.WriteText(line);
}

uint64_t CompressBound(uint8_t mode, uint64_t length)
{
    switch (mode) {
    case COMPRESS_LZO:
        return CLzo::CompressBound(length);
    case COMPRESS_ZLIB:
        if (length > std::numeric_limits<uLong>::max())
            return 0;
        return compressBound(static_cast<uLong>(length));
    default:
        return 0;
    }
}

bool CompressInto(uint8_t mode, const char* in, uint64_t length, CLzo& lzo, char* out, uint64_t* outLength)
{
    const uint64_t bound = CompressBound(mode, length);
    if (bound == 0 || *outLength < bound)
        return false;
    const auto* src = reinterpret_cast<const unsigned char*>(in);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    if (mode == COMPRESS_LZO) {
        size_t produced = static_cast<size_t>(*outLength);
        if (!lzo.Compress(src, static_cast<size_t>(length), dst, &produced))
            return false;
        *outLength = produced;
        return true;
    }
    uLongf produced = static_cast<uLongf>(*outLength);
    if (compress(dst, &produced, src, static_cast<uLong>(length)) != Z_OK)
        return false;
    *outLength = produced;
    return true;
}

bool CompressBody(uint8_t mode, const QByteArray& body, CLzo& lzo, QByteArray* out)
{
    const uint64_t bound = CompressBound(mode, static_cast<uint64_t>(body.size()));
    if (bound == 0 || bound > static_cast<uint64_t>(std::numeric_limits<qsizetype>::max()) / 2)
        return false;
    QByteArray buffer(static_cast<qsizetype>(bound), Qt::Uninitialized);
    uint64_t produced = bound;
    if (!CompressInto(mode, body.constData(), static_cast<uint64_t>(body.size()), lzo, buffer.data(), &produced))
        return false;
    buffer.truncate(static_cast<qsizetype>(produced));
    *out = std::move(buffer);
    return true;
}

bool EncodeBody(_Socket_Head& head, QByteArray& body, CLzo& lzo)
{
    head.BodyLength = static_cast<uint32_t>(body.size());
    head.PackedLength = 0;
    if (head.Compression == COMPRESS_NONE)
        return true;
    QByteArray packed;
    if (!CompressBody(head.Compression, body, lzo, &packed)
        || static_cast<uint64_t>(packed.size()) > std::numeric_limits<uint32_t>::max())
        return false;
    head.PackedLength = static_cast<uint32_t>(packed.size());
    body = std::move(packed);
    return true;
}

Decoded DecodeBody(const _Socket_Head& head, const QByteArray& wire, CLzo& lzo, QByteArray* body, ByteBudget* budget)
{
    if (head.Compression == COMPRESS_NONE) {
        if (budget && !budget->Take(static_cast<uint64_t>(wire.size())))
            return Decoded::OverBudget;
        *body = wire;
        return Decoded::Ok;
    }
    if (head.Compression != COMPRESS_LZO && head.Compression != COMPRESS_ZLIB)
        return Decoded::UnknownMode;
    const uint64_t announced = head.BodyLength;
    const uint64_t cap = announced + kDecompressSlack;
    Output out(budget);
    uint64_t produced = 0;
    const Decoded result = head.Compression == COMPRESS_ZLIB ? Inflate(wire, cap, out, &produced)
                                                             : Unlzo(wire, cap, lzo, out, &produced);
    if (result != Decoded::Ok)
        return result;
    if (produced > cap)
        return Decoded::Damaged;
    // The head's BodyLength is what every reader goes by: a stream that gives less is refused,
    // never filled up; a little more (within the slack) is cut off.
    if (produced < announced)
        return Decoded::Short;
    *body = out.Keep(announced);
    return Decoded::Ok;
}

QString DecodeFailure(Decoded result, const _Socket_Head& head)
{
    switch (result) {
    case Decoded::UnknownMode:
        return QStringLiteral("unknown compression %1").arg(head.Compression);
    case Decoded::Damaged:
        return QStringLiteral("body does not decompress to the %1 bytes announced").arg(head.BodyLength);
    case Decoded::Short:
        return QStringLiteral("compressed body yields fewer bytes than the %1 announced").arg(head.BodyLength);
    case Decoded::OverBudget:
        return QStringLiteral("more bytes buffered than the link allows");
    case Decoded::Ok:
        break;
    }
    return {};
}

Decoded UnpackReply(const _Socket_Head& head, const QByteArray& wireBody, CLzo& lzo, std::atomic<int>& compression,
                    ByteBudget& budget, std::unique_ptr<SocketPacket>* packet)
{
    if (head.Command != CMD_KEEPALIVE)  // the keep-alive answer never changes the mode
        compression.store(NormalizeCompression(head.Compression));
    auto unpacked = std::make_unique<SocketPacket>();
    unpacked->head = head;
    const Decoded result = DecodeBody(head, wireBody, lzo, &unpacked->body, &budget);
    if (result != Decoded::Ok)
        return result;
    if (!budget.Take(sizeof(SocketPacket))) {
        budget.Give(static_cast<uint64_t>(unpacked->body.size()));
        return Decoded::OverBudget;
    }
    *packet = std::move(unpacked);
    return Decoded::Ok;
}

PacketAssembler::PacketAssembler(uint64_t maxBytes, std::shared_ptr<ByteBudget> budget, std::shared_ptr<DropLog> drops)
    : m_max(maxBytes),
      m_budget(budget ? std::move(budget) : std::make_shared<ByteBudget>()),
      m_drops(drops ? std::move(drops) : std::make_shared<DropLog>())
{
}

PacketAssembler::~PacketAssembler()
{
    Reset();
}

void PacketAssembler::SetBudget(std::shared_ptr<ByteBudget> budget)
{
    Reset();
    m_budget = std::move(budget);
}

bool PacketAssembler::Grow(qint64 more)
{
    const qint64 needed = m_body.size() + more;
    if (needed <= m_body.capacity())
        return true;
    // Doubles with what arrived, never beyond what the head announced.
    const qint64 capacity = std::min(m_wireLength, std::max(needed, 2 * static_cast<qint64>(m_counted)));
    const uint64_t extra = static_cast<uint64_t>(capacity) - m_counted;
    if (!m_budget->Take(extra))
        return false;
    m_counted += extra;
    m_body.reserve(capacity);
    return true;
}

PacketAssembler::Result PacketAssembler::Feed(const char* data, qint64 length, const Sink& sink, int maxPackets)
{
    Result result;
    qint64& pos = result.consumed;
    while (pos < length && result.packets < maxPackets) {
        if (!m_inBody) {
            const qint64 take = std::min<qint64>(SOCKET_HEAD_SIZE - m_headCount, length - pos);
            std::memcpy(m_head + m_headCount, data + pos, static_cast<size_t>(take));
            m_headCount += static_cast<int>(take);
            pos += take;
            if (m_headCount < SOCKET_HEAD_SIZE)
                break;
            const _Socket_Head head = ReadHead(m_head);
            if (head.BodyLength > m_max || (head.Compression != COMPRESS_NONE && head.PackedLength > m_max)) {
                Reset();
                result.status = Status::BadHead;
                return result;
            }
            m_inBody = true;
            m_bodyCount = 0;
            m_wireLength = static_cast<qint64>(WireBodyLength(head));
            m_skipping = head.Compression > COMPRESS_ZLIB;
            if (m_skipping)
                m_drops->Dropped(head, DecodeFailure(Decoded::UnknownMode, head));
        }
        const qint64 take = std::min<qint64>(m_wireLength - m_bodyCount, length - pos);
        if (take > 0) {
            if (!m_skipping) {
                if (!Grow(take)) {
                    Reset();
                    result.status = Status::OverBudget;
                    return result;
                }
                m_body.append(data + pos, take);
            }
            m_bodyCount += take;
            pos += take;
        }
        if (m_bodyCount == m_wireLength) {
            const _Socket_Head head = ReadHead(m_head);
            QByteArray body = std::move(m_body);
            m_body = QByteArray();
            Reset();
            ++result.packets;
            if (!sink(head, std::move(body))) {
                result.status = Status::Stopped;
                return result;
            }
        }
    }
    return result;
}

void PacketAssembler::Reset()
{
    m_headCount = 0;
    m_inBody = false;
    m_skipping = false;
    m_wireLength = 0;
    m_bodyCount = 0;
    m_body = QByteArray();
    if (m_counted > 0) {
        m_budget->Give(m_counted);
        m_counted = 0;
    }
}

}  // namespace net
