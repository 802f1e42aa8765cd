/*
 * Posts each queued packet to the gateway over HTTP and turns the replies back into packets for
 * the link's thread. RunWorker takes a packet off the queue, and HandlePacket encodes it and has
 * an Exchange post it. The reply flows piece by piece through ReplyReader and the assembler into
 * UnpackReply, and PushReply queues the result until the link calls TakeReply. The reply list, its
 * byte count and the closed flag are guarded by the context's mutex. Budget bytes taken while
 * unpacking stay taken while a reply waits, so every path that drops one has to give them back.
 */
#include "shell/net/Gateway.h"

#include "shell/net/Lzo.h"
#include "shell/net/PacketCodec.h"
#include "shell/net/PacketQueue.h"
#include "shell/net/ProxyHandshake.h"
#include "platform/CodePage.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include <cstring>
#include <exception>

namespace net::gateway {
namespace {
// Without the terminating null that sizeof counts.
constexpr int kTagLength = sizeof(kTag) - 1;
// Waits for queued packets, for reply data and for room in the reply list are cut into slices of
// this length, so that a raised stop flag is noticed between two slices.
constexpr int kSliceMs = 100;
// Bytes the worker's socket takes from the system before the worker has read them.
constexpr qint64 kSocketReadBuffer = 256 * 1024;
// Reply packets the worker hands on before it waits for the link to take some.
constexpr size_t kHeldReplies = 4 * kPacketsPerTurn;

using Consumer = std::function<bool(const char* text, qsizetype length)>;

int Nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // A stray character still fills a digit position instead of being skipped: "4G" reads as 0x40,
    // and the digits after it keep their pairing.
    return 0;
}

// Two characters make one byte, the high half first: "4A" gives 4 << 4 | 10 = 0x4A. An odd last
// character would be left out; ParseRequestText refuses odd lengths beforehand.
QByteArray HexDecode(const char* text, qsizetype length)
{
    QByteArray out(length / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(Nibble(text[2 * i]) << 4 | Nibble(text[2 * i + 1]));
    return out;
}

// One blocking HTTP exchange on the worker's thread, cut short when the link stops.
class Exchange {
public:
    // The time allowance starts at construction, so connecting, the proxy handshake and sending
    // share one timeout until the first piece of the body renews it.
    explicit Exchange(WorkerContext& ctx) : m_ctx(ctx), m_deadline(ctx.requestTimeoutMs) {}

    // Posts `form` and hands the body of the reply to `consume` as it arrives; false on any
    // failure (or when `consume` refused the rest).
    bool Post(const QByteArray& form, const Consumer& consume)
    {
        const LinkOptions& o = m_ctx.options;
        const QString host = o.gatewayHost.isEmpty() ? o.server : o.gatewayHost;
        const uint16_t port = o.gatewayPort;
        const QString hostHeader = port == 80 ? host : host + QLatin1Char(':') + QString::number(port);
        ProxySpec proxy;
        if (o.useProxy) {
            proxy.kind = ProxyKindFromSettings(o.proxyType);
            proxy.host = o.proxyHost;
            // A port outside 1 to 65535 becomes 0, which is refused below before a connection is
            // tried.
            proxy.port = o.proxyPort > 0 && o.proxyPort <= 65535 ? static_cast<uint16_t>(o.proxyPort) : 0;
            proxy.user = platform::ToAnsi(o.proxyUser);
            proxy.password = platform::ToAnsi(o.proxyPassword);
            if (proxy.kind == ProxyKind::None || proxy.port == 0)
                return false;
        }

        QByteArray request = "POST ";
        // An HTTP proxy learns the destination from the request line, so it gets the absolute
        // address. Directly or through a tunnel the path alone is enough.
        if (proxy.kind == ProxyKind::Http11)
            request += "http://" + hostHeader.toUtf8();
        // HTTP/1.0 asks for a reply without chunked coding, which ReadReply does not undo.
        request += QByteArray(kPath) + " HTTP/1.0\r\nHost: " + hostHeader.toUtf8() + "\r\n";
        request += "User-Agent: " + m_ctx.agent.toUtf8() + "\r\n";
        request += "Content-Type: application/x-www-form-urlencoded\r\n";
        request += "Content-Length: " + QByteArray::number(form.size()) + "\r\n";
        request += "Pragma: no-cache\r\nCache-Control: no-cache\r\n";
        if (proxy.kind == ProxyKind::Http11 && !proxy.user.isEmpty())
            request += "Proxy-Authorization: Basic " + (proxy.user + ':' + proxy.password).toBase64() + "\r\n";
        request += "\r\n";

        QTcpSocket socket;
        socket.setReadBufferSize(kSocketReadBuffer);
        // The helper methods reach the socket through this pointer, which is valid only until Post
        // returns.
        m_socket = &socket;
        // What the handshake hands back from beyond its own exchange. These bytes have already
        // left the socket, so ReadReply must begin with them.
        QByteArray early;
        if (proxy.kind == ProxyKind::None || proxy.kind == ProxyKind::Http11) {
            if (!ConnectTo(proxy.kind == ProxyKind::None ? host : proxy.host,
                           proxy.kind == ProxyKind::None ? port : proxy.port))
                return false;
        } else if (!Tunnel(proxy, host, port, &early)) {
            return false;
        }
        // Head and form in one write, so that they leave together.
        if (!WriteAll(request + form))
            return false;
        return ReadReply(std::move(early), consume);
    }

private:
    bool Alive() const { return !m_ctx.stop.load() && !m_deadline.hasExpired(); }

    bool ConnectTo(const QString& host, uint16_t port)
    {
        m_socket->connectToHost(host, port);
        while (m_socket->state() != QAbstractSocket::ConnectedState) {
            if (!Alive() || m_socket->state() == QAbstractSocket::UnconnectedState)
                return false;
            m_socket->waitForConnected(kSliceMs);
        }
        // Small writes go out at once (the option takes effect on a connected socket only).
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }

    bool Tunnel(const ProxySpec& proxy, const QString& host, uint16_t port, QByteArray* early)
    {
        // A SOCKS 4 request carries an IPv4 address, not a name, so the first IPv4 address of the
        // host is looked up here. For the other proxy kinds this stays 0.
        uint32_t ipv4 = 0;
        if (proxy.kind == ProxyKind::Socks4) {
            QHostAddress literal;
            if (literal.setAddress(host) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
                ipv4 = literal.toIPv4Address();
            } else {
                for (const QHostAddress& a : QHostInfo::fromName(host).addresses())
                    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                        ipv4 = a.toIPv4Address();
                        break;
                    }
            }
        }
        ProxyHandshake handshake(proxy, host, port, ipv4);
        const QByteArray first = handshake.Start();
        // The first message is built before connecting, so a handshake that fails at once opens no
        // connection.
        if (handshake.state() == ProxyHandshake::State::Failed || !ConnectTo(proxy.host, proxy.port) || !WriteAll(first))
            return false;
        while (handshake.state() == ProxyHandshake::State::Negotiating) {
            QByteArray in;
            if (!ReadSome(&in))
                return false;
            QByteArray send;
            // One call may both finish the negotiation and produce an answer, so the answer is
            // sent before the loop looks at the state again.
            handshake.Feed(in.constData(), in.size(), &send);
            if (!send.isEmpty() && !WriteAll(send))
                return false;
        }
        // The loop also ends when the proxy refuses; only Done means that the tunnel stands.
        if (handshake.state() != ProxyHandshake::State::Done)
            return false;
        *early = handshake.TakeTunnelBytes();
        return true;
    }

    bool WriteAll(const QByteArray& bytes)
    {
        if (m_socket->write(bytes) != bytes.size())
            return false;
        // write() may only queue the bytes. No event loop runs on this thread, so the waiting call
        // is what moves them on to the system.
        while (m_socket->bytesToWrite() > 0) {
            if (!Alive() || m_socket->state() != QAbstractSocket::ConnectedState)
                return false;
            m_socket->waitForBytesWritten(kSliceMs);
        }
        return true;
    }

    // Some bytes; false when the peer closed with nothing left, or the link stops.
    bool ReadSome(QByteArray* out)
    {
        for (;;) {
            // Looked at before the connection state, so that data which arrived just before the
            // peer closed is still delivered.
            if (m_socket->bytesAvailable() > 0) {
                *out = m_socket->readAll();
                return true;
            }
            if (!Alive() || m_socket->state() != QAbstractSocket::ConnectedState)
                return false;
            m_socket->waitForReadyRead(kSliceMs);
        }
    }

    bool ReadReply(QByteArray data, const Consumer& consume)
    {
        qsizetype headEnd = -1;
        while ((headEnd = data.indexOf("\r\n\r\n")) < 0) {
            // Stops a peer that never ends its head. The size is tested between reads, so one read
            // may carry the data past the limit.
            if (data.size() > 64 * 1024)
                return false;
            QByteArray more;
            if (!ReadSome(&more))
                return false;
            data += more;
        }
        // Stays -1 when the reply announces no length; the body then runs until the connection
        // closes.
        qint64 contentLength = -1;
        const QList<QByteArray> lines = data.left(headEnd).split('\n');
        // The status code is not examined. An error page goes on to the consumer like any body,
        // and ReplyReader refuses it for lacking the tag.
        if (lines.isEmpty() || !lines.first().startsWith("HTTP/1."))
            return false;
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            // Splitting at the line feed leaves the carriage return on each line; trimming removes
            // it. If the header occurs twice, the last one counts.
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
                bool ok = false;
                contentLength = line.mid(colon + 1).trimmed().toLongLong(&ok);
                if (!ok || contentLength < 0)
                    return false;
            }
        }
        const uint64_t bound = m_ctx.maxReplyBytes;
        // Refuses an announced oversize before its body is read; the running total below covers
        // replies without a length.
        if (contentLength >= 0 && static_cast<uint64_t>(contentLength) > bound)
            return false;
        QByteArray piece = data.mid(headEnd + 4);
        data = QByteArray();
        uint64_t total = 0;
        for (;;) {
            if (contentLength >= 0)
                piece.truncate(static_cast<qsizetype>(std::min<uint64_t>(piece.size(), contentLength - total)));
            if (!piece.isEmpty()) {
                total += static_cast<uint64_t>(piece.size());
                if (total > bound || !consume(piece.constData(), piece.size()))
                    return false;
                // The link may have kept the worker waiting: a reply that keeps coming is not cut.
                m_deadline = QDeadlineTimer(m_ctx.requestTimeoutMs);
            }
            // Tested before reading, so a reply of length 0 succeeds without waiting for more.
            if (contentLength >= 0 && total >= static_cast<uint64_t>(contentLength))
                return true;
            piece.clear();
            // With a length, running dry here means the reply was cut short. Without one, Alive()
            // tells a closed connection from a timeout or a stop, for which ReadSome returns false
            // as well.
            if (!ReadSome(&piece))  // without a length the reply ends with the connection
                return contentLength < 0 && m_socket->state() != QAbstractSocket::ConnectedState && Alive();
        }
    }

    WorkerContext& m_ctx;
    QDeadlineTimer m_deadline;
    QTcpSocket* m_socket = nullptr;
};

void HandlePacket(WorkerContext& ctx, CLzo& lzo, PacketAssembler& assembler, OutgoingPacket& packet)
{
    if (!EncodeBody(packet.head, packet.body, lzo))
        return;  // compression failed: the packet is dropped
    const QByteArray form = RequestText(packet.head, packet.body);
    // The form already carries the body as hex, so the raw bytes need not stay in memory during
    // the exchange.
    packet.body = QByteArray();
    // The budget can run out in two places. While unpacking, this flag records it, because the
    // assembler then reports only that the sink stopped it; while collecting a body, the assembler
    // reports OverBudget itself.
    bool overBudget = false;
    ReplyReader reader(assembler, [&](const _Socket_Head& head, QByteArray&& wire) {
        std::unique_ptr<SocketPacket> reply;
        const Decoded result = UnpackReply(head, wire, lzo, *ctx.compression, *ctx.budget, &reply);
        if (result == Decoded::OverBudget) {
            overBudget = true;
            return false;
        }
        if (result != Decoded::Ok) {
            if (result != Decoded::UnknownMode)  // logged with its head already
                ctx.drops->Dropped(head, DecodeFailure(result, head));
            // A packet that does not decode costs only itself: true lets the assembler go on with
            // the next one in the same reply.
            return true;
        }
        return PushReply(ctx, std::move(reply));
    });
    // The result is not used: packets handed on before a failure stay delivered, and the form is
    // not posted again.
    Exchange(ctx).Post(form, [&reader](const char* text, qsizetype length) { return reader.Feed(text, length); });
    assembler.Reset();  // a packet cut short by the end of the reply is not delivered
    if (overBudget || reader.status() == PacketAssembler::Status::OverBudget) {
        ctx.stop = true;
        std::lock_guard lock(ctx.mutex);
        // CloseReplies sets `closed` under the same mutex, so the callback cannot run once the
        // link has closed.
        if (!ctx.closed && ctx.overBudget)
            ctx.overBudget();
    }
}
}  // namespace

QByteArray RequestText(const _Socket_Head& head, const QByteArray& wireBody)
{
    const QByteArray hex = HeadBytes(head).toHex().toUpper() + wireBody.toHex().toUpper();
    QByteArray text = "SMS=";
    text.reserve(4 + kTagLength + 10 + hex.size() + static_cast<qsizetype>(sizeof(kSubmit)));
    text += kTag;
    // The number counts hex characters, not bytes: 300 characters give "0000000300".
    text += QByteArray::number(static_cast<qlonglong>(hex.size())).rightJustified(10, '0');
    text += hex;
    text += kSubmit;
    return text;
}

bool ParseRequestText(const QByteArray& form, _Socket_Head* head, QByteArray* wireBody)
{
    const QByteArray prefix = QByteArray("SMS=") + kTag;
    if (!form.startsWith(prefix))
        return false;
    const qsizetype at = prefix.size();
    if (form.size() < at + 10)
        return false;
    bool ok = false;
    const qlonglong length = form.mid(at, 10).toLongLong(&ok);
    // The text must hold at least a whole head, in whole bytes, and really be as long as its
    // digits say.
    if (!ok || length < 2 * SOCKET_HEAD_SIZE || length % 2 != 0 || form.size() < at + 10 + length)
        return false;
    const QByteArray rest = form.mid(at + 10 + length);
    if (!rest.isEmpty() && !rest.startsWith('&'))
        return false;
    const QByteArray bytes = HexDecode(form.constData() + at + 10, length);
    *head = ReadHead(bytes.constData());
    *wireBody = bytes.mid(SOCKET_HEAD_SIZE);
    // Both outputs are filled before this last check, so on false their contents mean nothing.
    return static_cast<uint64_t>(wireBody->size()) == WireBodyLength(*head);
}

QByteArray ReplyText(const QList<QByteArray>& wirePackets)
{
    // No total length is written; a reader finds each packet's end from the lengths in its head.
    QByteArray text(kTag);
    for (const QByteArray& p : wirePackets)
        text += p.toHex().toUpper();
    return text;
}

// The assembler is kept by reference and must outlive the reader.
ReplyReader::ReplyReader(PacketAssembler& assembler, PacketAssembler::Sink sink)
    : m_assembler(assembler), m_sink(std::move(sink))
{
}

bool ReplyReader::Feed(const char* text, qsizetype length)
{
    if (m_ignore)
        return false;
    if (!m_tagSeen) {
        // The tag may be split over pieces: if the first brings 10 characters, the next gives up 6
        // to complete the 16, and only what follows is read as hex.
        const qsizetype take = std::min<qsizetype>(kTagLength - m_start.size(), length);
        m_start.append(text, take);
        text += take;
        length -= take;
        if (m_start.size() < kTagLength)
            return true;
        if (m_start != kTag) {
            m_ignore = true;
            return false;
        }
        m_tagSeen = true;
    }
    // A piece may end in the middle of a byte, and the odd digit waits for the next call. Five
    // characters give 2 bytes and leave one digit over; with a digit already waiting they give 3.
    m_bytes.resize((length + (m_highNibble >= 0 ? 1 : 0)) / 2);
    qsizetype out = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const int nibble = Nibble(text[i]);
        if (m_highNibble < 0) {
            m_highNibble = nibble;
        } else {
            m_bytes[out++] = static_cast<char>(m_highNibble << 4 | nibble);
            m_highNibble = -1;
        }
    }
    const PacketAssembler::Result result = m_assembler.Feed(m_bytes.constData(), out, m_sink);
    if (result.status != PacketAssembler::Status::Ok) {
        m_status = result.status;
        m_ignore = true;
        return false;
    }
    return true;
}

void WalkReply(const QByteArray& reply, uint64_t maxBytes, const PacketAssembler::Sink& sink)
{
    // Lives for this call only, so a packet cut short at the end of the text goes away with it.
    PacketAssembler assembler(maxBytes);
    ReplyReader(assembler, sink).Feed(reply.constData(), reply.size());
}

bool PushReply(WorkerContext& ctx, std::unique_ptr<SocketPacket> packet)
{
    // Worked out now, because the packet is moved away below. UnpackReply has already taken these
    // bytes from the budget.
    const uint64_t counted = CountedBytes(*packet);
    const uint64_t heldBytes = std::max<uint64_t>(ctx.budget->Limit() / 4, 1);
    std::unique_lock lock(ctx.mutex);
    // An empty list takes a packet of any size, so one larger than the byte mark still gets
    // through. With a budget of 64 MiB the mark is 16 MiB.
    while (!ctx.closed && !ctx.stop.load() && !ctx.replies.empty()
           && (ctx.replies.size() >= kHeldReplies || ctx.replyBytes >= heldBytes))
        ctx.taken.wait_for(lock, std::chrono::milliseconds(kSliceMs));
    if (ctx.closed || ctx.stop.load()) {
        lock.unlock();
        // The packet dies with this call, so its share of the budget goes back here.
        ctx.budget->Give(counted);
        return false;
    }
    // Only the step from empty to filled wakes the link, so the link must take replies until it
    // gets null; otherwise no further wake follows.
    const bool first = ctx.replies.empty();
    ctx.replies.push_back(std::move(packet));
    ctx.replyBytes += counted;
    if (first && ctx.wake)
        ctx.wake();
    return true;
}

std::unique_ptr<SocketPacket> TakeReply(WorkerContext& ctx)
{
    std::unique_ptr<SocketPacket> packet;
    {
        std::lock_guard lock(ctx.mutex);
        if (ctx.replies.empty())
            return nullptr;
        packet = std::move(ctx.replies.front());
        ctx.replies.pop_front();
        // Must match what PushReply added, so a waiting packet's size may not change.
        ctx.replyBytes -= CountedBytes(*packet);
    }
    // Signalled after the lock is released, so that a waiting worker can take the mutex at once.
    ctx.taken.notify_all();
    return packet;
}

void CloseReplies(WorkerContext& ctx)
{
    std::deque<std::unique_ptr<SocketPacket>> dropped;
    {
        std::lock_guard lock(ctx.mutex);
        ctx.closed = true;
        // Emptied in the same locked step that sets `closed`, so no packet can slip in afterwards.
        // Returning the bytes and freeing the packets happen outside the lock.
        dropped.swap(ctx.replies);
        ctx.replyBytes = 0;
    }
    ctx.taken.notify_all();
    for (const auto& packet : dropped)
        ctx.budget->Give(CountedBytes(*packet));
}

// Takes only a reference to the shared pointer, so the caller must keep its own copy alive until
// this returns.
void RunWorker(const std::shared_ptr<WorkerContext>& context)
{
    WorkerContext& ctx = *context;
    CLzo lzo;  // this thread's own work area
    // Used for one reply after another, so it has to be reset between them, or a leftover part
    // would be joined to the next reply.
    PacketAssembler assembler(ctx.maxPacketBytes, ctx.budget, ctx.drops);
    while (!ctx.stop.load()) {
        std::optional<OutgoingPacket> packet = ctx.queue->WaitAndTake(std::chrono::milliseconds(kSliceMs));
        if (!packet)
            continue;
        try {
            HandlePacket(ctx, lzo, assembler, *packet);
        } catch (const std::exception&) {
            // Out of memory for one packet: that packet is lost, the worker goes on.
            assembler.Reset();
        }
    }
}

}  // namespace net::gateway
