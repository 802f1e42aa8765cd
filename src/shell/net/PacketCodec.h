#pragma once
// Compression of packet bodies and the reassembly of packets from a byte stream, shared by the
// server link, its HTTP gateway worker and the platform stand-in.
#include "shell/net/SocketHead.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

class CLzo;

namespace net {

// The largest body (plain or compressed) a head may announce; a head beyond it is taken as
// garbage and ends the link. Setting "Link/MaxPacketBytes", 64 MiB by default.
uint64_t MaxPacketBytes();

// The most bytes a link may hold received but not yet handled by its owner, across every
// packet under way, decoded or waiting (setting "Link/MaxBufferedBytes", 64 MiB by default).
uint64_t MaxBufferedBytes();

// Received packets handed on per turn of the event loop, so that the window paints between
// them however fast they arrive.
constexpr int kPacketsPerTurn = 32;

// A count of bytes held, shared by everything that buffers for one link (on any thread).
class ByteBudget {
public:
    explicit ByteBudget(uint64_t limit = MaxBufferedBytes()) : m_limit(limit) {}

    // Adds `bytes`; false (and nothing added) when the total would pass the limit.
    bool Take(uint64_t bytes);
    void Give(uint64_t bytes);

    uint64_t Used() const { return m_used.load(); }
    // The most ever held at once since the last ResetPeak.
    uint64_t Peak() const { return m_peak.load(); }
    uint64_t Limit() const { return m_limit.load(); }
    void SetLimit(uint64_t limit) { m_limit.store(limit); }
    void ResetPeak() { m_peak.store(m_used.load()); }

private:
    std::atomic<uint64_t> m_used{0};
    std::atomic<uint64_t> m_peak{0};
    std::atomic<uint64_t> m_limit;
};

// Received packets that were dropped, written to the "AppError" log: each of the first few of
// a link, then one line per thousand, so that a flood cannot fill the disk.
class DropLog {
public:
    void Dropped(const _Socket_Head& head, const QString& why);
    uint64_t Count() const { return m_count.load(); }

private:
    std::atomic<uint64_t> m_count{0};
};

// Bytes the library of `mode` may produce for `length` input bytes (0 for an unknown mode).
uint64_t CompressBound(uint8_t mode, uint64_t length);

// Compresses `length` bytes at `in` for `mode` into `out`, whose capacity `*outLength` must be at
// least CompressBound(mode, length); `*outLength` becomes the produced length.
bool CompressInto(uint8_t mode, const char* in, uint64_t length, CLzo& lzo, char* out, uint64_t* outLength);

// Compresses `body` for `mode` (COMPRESS_LZO or COMPRESS_ZLIB) into `out`. False when the
// library failed or the mode is unknown.
bool CompressBody(uint8_t mode, const QByteArray& body, CLzo& lzo, QByteArray* out);

// Prepares a packet for the wire: compresses the body as head.Compression says and sets
// PackedLength. False when compression failed (the packet is to be dropped).
bool EncodeBody(_Socket_Head& head, QByteArray& body, CLzo& lzo);

enum class Decoded {
    Ok,
    UnknownMode,  // a compression byte other than 0, 1, 2
    Damaged,      // the stream does not decompress, or yields more than the head announces
    Short,        // the stream yields fewer bytes than the head announces
    OverBudget,   // the output would pass the budget
};

// Turns the bytes that followed `head` on the wire into the plain body of BodyLength bytes.
// Mode 0: the bytes as they are. Modes 1 and 2: decompressed into a buffer that grows with
// what the decompressor really produces (never to a size a head merely claims). With a budget,
// the body's bytes stay taken from it on success (the caller gives them back when it lets the
// body go); on failure nothing stays taken.
Decoded DecodeBody(const _Socket_Head& head, const QByteArray& wire, CLzo& lzo, QByteArray* body,
                   ByteBudget* budget = nullptr);

// Why a packet was dropped, for the log.
QString DecodeFailure(Decoded result, const _Socket_Head& head);

// A compression mode as the link keeps it: anything outside 0..2 becomes 0.
inline int NormalizeCompression(int mode)
{
    return mode >= COMPRESS_NONE && mode <= COMPRESS_ZLIB ? mode : COMPRESS_NONE;
}

// Bytes a decoded packet holds against the budget until it is let go.
inline uint64_t CountedBytes(const SocketPacket& packet)
{
    return sizeof(SocketPacket) + static_cast<uint64_t>(packet.body.size());
}

// A received packet as the link delivers it. Every reply but the keep-alive answer first sets
// the outgoing compression to its own mode. On Ok `*packet` holds it and CountedBytes(**packet)
// are taken from `budget`; otherwise the packet is to be dropped (OverBudget: the link too).
Decoded UnpackReply(const _Socket_Head& head, const QByteArray& wireBody, CLzo& lzo, std::atomic<int>& compression,
                    ByteBudget& budget, std::unique_ptr<SocketPacket>* packet);

// Whole packets out of a stream that arrives in pieces of any size. The body of the packet
// under way grows with the bytes that really arrive and is counted in the budget; a head with an
// unknown compression is logged and its body skipped unread.
class PacketAssembler {
public:
    // Gets every packet whose body has arrived whole: its head and the bytes that followed it
    // (none for an unknown compression). The bytes are no longer counted by the assembler.
    // Returns false to stop the stream.
    using Sink = std::function<bool(const _Socket_Head& head, QByteArray&& wireBody)>;

    enum class Status {
        Ok,
        BadHead,     // a head announces more than the bound: the stream is unusable
        OverBudget,  // the packet under way would pass the budget
        Stopped,     // the sink returned false
    };
    struct Result {
        Status status = Status::Ok;
        qint64 consumed = 0;  // bytes of the input taken
        int packets = 0;      // packets completed (handed to the sink)
    };

    // Without a budget or a drop log the assembler keeps its own.
    explicit PacketAssembler(uint64_t maxBytes = MaxPacketBytes(), std::shared_ptr<ByteBudget> budget = nullptr,
                             std::shared_ptr<DropLog> drops = nullptr);
    ~PacketAssembler();
    PacketAssembler(const PacketAssembler&) = delete;
    PacketAssembler& operator=(const PacketAssembler&) = delete;

    // Feeds received bytes; `sink` gets every packet completed by them, in order, up to
    // `maxPackets` (the rest of the input is then left, see Result::consumed). On any status
    // but Ok the assembler is reset (the caller closes the stream).
    Result Feed(const char* data, qint64 length, const Sink& sink, int maxPackets = std::numeric_limits<int>::max());
    // Drops the packet under way.
    void Reset();
    void SetMaxBytes(uint64_t maxBytes) { m_max = maxBytes; }
    void SetBudget(std::shared_ptr<ByteBudget> budget);
    ByteBudget& Budget() { return *m_budget; }
    const ByteBudget& Budget() const { return *m_budget; }
    bool Idle() const { return m_headCount == 0 && !m_inBody; }
    // Bytes held for the packet under way (as counted in the budget).
    uint64_t Buffered() const { return m_counted; }
    DropLog& Drops() { return *m_drops; }
    const DropLog& Drops() const { return *m_drops; }

private:
    bool Grow(qint64 more);

    uint64_t m_max;
    std::shared_ptr<ByteBudget> m_budget;
    std::shared_ptr<DropLog> m_drops;
    char m_head[SOCKET_HEAD_SIZE] = {};
    int m_headCount = 0;
    bool m_inBody = false;
    bool m_skipping = false;  // an unknown compression: the body is counted off, not kept
    qint64 m_wireLength = 0;
    qint64 m_bodyCount = 0;
    QByteArray m_body;
    uint64_t m_counted = 0;  // taken from the budget for m_body
};

}  // namespace net
