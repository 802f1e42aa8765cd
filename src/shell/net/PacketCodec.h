#pragma once
// Compression of packet bodies and the reassembly of packets from a byte stream, shared by the
// server link, its HTTP gateway worker and the platform stand-in.
#include "shell/net/SocketHead.h"

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CLzo;

namespace net {

// The largest body (plain or compressed) a head may announce; a head beyond it is taken as
// garbage and ends the link. Setting "Link/MaxPacketBytes", 64 MiB by default.
uint64_t MaxPacketBytes();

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

// Turns the bytes that followed `head` on the wire into the plain body of BodyLength bytes.
// Mode 0: the bytes as they are. Modes 1 and 2: decompressed (false when that fails). Any other
// mode: BodyLength zero bytes.
bool DecodeBody(const _Socket_Head& head, const QByteArray& wire, CLzo& lzo, QByteArray* body);

// A compression mode as the link keeps it: anything outside 0..2 becomes 0.
inline int NormalizeCompression(int mode)
{
    return mode >= COMPRESS_NONE && mode <= COMPRESS_ZLIB ? mode : COMPRESS_NONE;
}

// A received packet as the link delivers it. Every reply but the keep-alive answer first sets
// the outgoing compression to its own mode; a body that does not decompress gives nullptr (the
// packet is dropped).
std::unique_ptr<SocketPacket> UnpackReply(const _Socket_Head& head, const QByteArray& wireBody, CLzo& lzo,
                                          std::atomic<int>& compression);

// Whole packets out of a stream that arrives in pieces of any size.
class PacketAssembler {
public:
    using Sink = std::function<void(const _Socket_Head& head, QByteArray&& wireBody)>;

    explicit PacketAssembler(uint64_t maxBytes = MaxPacketBytes()) : m_max(maxBytes) {}

    // Feeds received bytes; `sink` gets every packet completed by them, in order. Returns false
    // as soon as a head announces more than the bound (the stream is then unusable: the caller
    // closes it; the assembler is reset).
    bool Feed(const char* data, qint64 length, const Sink& sink);
    void Reset();
    void SetMaxBytes(uint64_t maxBytes) { m_max = maxBytes; }
    bool Idle() const { return m_headCount == 0 && !m_inBody; }

private:
    uint64_t m_max;
    char m_head[SOCKET_HEAD_SIZE] = {};
    int m_headCount = 0;
    bool m_inBody = false;
    QByteArray m_body;
    qint64 m_bodyCount = 0;
};

}  // namespace net
