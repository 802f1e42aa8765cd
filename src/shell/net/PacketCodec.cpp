#include "shell/net/PacketCodec.h"

#include "platform/Config.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/Lzo.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace net {
namespace {
// Slack beyond BodyLength that a decompression may produce, so that one call suffices.
constexpr uint64_t kDecompressSlack = 2048;
}  // namespace

uint64_t MaxPacketBytes()
{
    constexpr qint64 kDefault = 64LL * 1024 * 1024;
    bool ok = false;
    const qint64 value = platform::Config::Value(QStringLiteral("Link/MaxPacketBytes"), kDefault).toLongLong(&ok);
    return ok && value > 0 ? static_cast<uint64_t>(value) : static_cast<uint64_t>(kDefault);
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

bool DecodeBody(const _Socket_Head& head, const QByteArray& wire, CLzo& lzo, QByteArray* body)
{
    const qsizetype plain = static_cast<qsizetype>(head.BodyLength);
    if (head.Compression == COMPRESS_NONE) {
        *body = wire;
        return true;
    }
    if (head.Compression != COMPRESS_LZO && head.Compression != COMPRESS_ZLIB) {
        // An unknown mode decompresses nothing: the body is BodyLength zero bytes.
        *body = QByteArray(plain, '\0');
        return true;
    }
    const uint64_t capacity = static_cast<uint64_t>(head.BodyLength) + kDecompressSlack;
    QByteArray out(static_cast<qsizetype>(capacity), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(wire.constData());
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    uint64_t produced = 0;
    if (head.Compression == COMPRESS_LZO) {
        size_t length = static_cast<size_t>(capacity);
        if (!lzo.Decompress(in, static_cast<size_t>(wire.size()), dst, &length))
            return false;
        produced = length;
    } else {
        uLongf length = static_cast<uLongf>(capacity);
        if (uncompress(dst, &length, in, static_cast<uLong>(wire.size())) != Z_OK)
            return false;
        produced = length;
    }
    // The head's BodyLength is what the receiver reads: a shorter stream leaves zeros behind it.
    if (produced < static_cast<uint64_t>(plain))
        std::memset(dst + produced, 0, static_cast<size_t>(plain - static_cast<qsizetype>(produced)));
    out.truncate(plain);
    *body = std::move(out);
    return true;
}

std::unique_ptr<SocketPacket> UnpackReply(const _Socket_Head& head, const QByteArray& wireBody, CLzo& lzo,
                                          std::atomic<int>& compression)
{
    if (head.Command != CMD_KEEPALIVE)  // the keep-alive answer never changes the mode
        compression.store(NormalizeCompression(head.Compression));
    auto packet = std::make_unique<SocketPacket>();
    packet->head = head;
    if (!DecodeBody(head, wireBody, lzo, &packet->body))
        return nullptr;
    return packet;
}

bool PacketAssembler::Feed(const char* data, qint64 length, const Sink& sink)
{
    qint64 pos = 0;
    while (pos < length) {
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
                return false;
            }
            m_inBody = true;
            m_bodyCount = 0;
            m_body = QByteArray(static_cast<qsizetype>(WireBodyLength(head)), Qt::Uninitialized);
        }
        const qint64 take = std::min<qint64>(m_body.size() - m_bodyCount, length - pos);
        if (take > 0) {
            std::memcpy(m_body.data() + m_bodyCount, data + pos, static_cast<size_t>(take));
            m_bodyCount += take;
            pos += take;
        }
        if (m_bodyCount == m_body.size()) {
            const _Socket_Head head = ReadHead(m_head);
            QByteArray body = std::move(m_body);
            m_body = QByteArray();
            m_inBody = false;
            m_headCount = 0;
            m_bodyCount = 0;
            sink(head, std::move(body));
        }
    }
    return true;
}

void PacketAssembler::Reset()
{
    m_headCount = 0;
    m_inBody = false;
    m_body = QByteArray();
    m_bodyCount = 0;
}

}  // namespace net
