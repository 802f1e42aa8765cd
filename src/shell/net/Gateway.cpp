#include "shell/net/Gateway.h"

#include "foundation/TextHelpers.h"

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
constexpr int kTagLength = sizeof(kTag) - 1;
constexpr int kSliceMs = 100;


QByteArray HexDecode(const char* text, qsizetype length)
{
    QByteArray out(length / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(HexDigitValue(QLatin1Char(text[2 * i])) << 4 | HexDigitValue(QLatin1Char(text[2 * i + 1])));
    return out;
}

// One blocking HTTP exchange on the worker's thread, cut short when the link stops.
class Exchange {
public:
    explicit Exchange(WorkerContext& ctx) : m_ctx(ctx), m_deadline(ctx.requestTimeoutMs) {}

    // The body of the reply to a POST of `form`; empty on any failure.
    QByteArray Post(const QByteArray& form)
    {
        const LinkOptions& o = m_ctx.options;
        const QString host = o.gatewayHost.isEmpty() ? o.server : o.gatewayHost;
        const uint16_t port = o.gatewayPort;
        const QString hostHeader = port == 80 ? host : host + QLatin1Char(':') + QString::number(port);
        ProxySpec proxy;
        if (o.useProxy) {
            proxy.kind = ProxyKindFromSettings(o.proxyType);
            proxy.host = o.proxyHost;
            proxy.port = o.proxyPort > 0 && o.proxyPort <= 65535 ? static_cast<uint16_t>(o.proxyPort) : 0;
            proxy.user = platform::ToAnsi(o.proxyUser);
            proxy.password = platform::ToAnsi(o.proxyPassword);
            if (proxy.kind == ProxyKind::None || proxy.port == 0)
                return {};
        }

        QByteArray request = "POST ";
        if (proxy.kind == ProxyKind::Http11)
            request += "http://" + hostHeader.toUtf8();
        request += QByteArray(kPath) + " HTTP/1.0\r\nHost: " + hostHeader.toUtf8() + "\r\n";
        request += "User-Agent: " + m_ctx.agent.toUtf8() + "\r\n";
        request += "Content-Type: application/x-www-form-urlencoded\r\n";
        request += "Content-Length: " + QByteArray::number(form.size()) + "\r\n";
        request += "Pragma: no-cache\r\nCache-Control: no-cache\r\n";
        if (proxy.kind == ProxyKind::Http11 && !proxy.user.isEmpty())
            request += "Proxy-Authorization: Basic " + (proxy.user + ':' + proxy.password).toBase64() + "\r\n";
        request += "\r\n";

        QTcpSocket socket;
        m_socket = &socket;
        QByteArray early;
        if (proxy.kind == ProxyKind::None || proxy.kind == ProxyKind::Http11) {
            if (!ConnectTo(proxy.kind == ProxyKind::None ? host : proxy.host,
                           proxy.kind == ProxyKind::None ? port : proxy.port))
                return {};
        } else if (!Tunnel(proxy, host, port, &early)) {
            return {};
        }
        if (!WriteAll(request) || !WriteAll(form))
            return {};
        return ReadReply(std::move(early));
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
        return true;
    }

    bool Tunnel(const ProxySpec& proxy, const QString& host, uint16_t port, QByteArray* early)
    {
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
        if (handshake.state() == ProxyHandshake::State::Failed || !ConnectTo(proxy.host, proxy.port) || !WriteAll(first))
            return false;
        while (handshake.state() == ProxyHandshake::State::Negotiating) {
            QByteArray in;
            if (!ReadSome(&in))
                return false;
            QByteArray send;
            handshake.Feed(in.constData(), in.size(), &send);
            if (!send.isEmpty() && !WriteAll(send))
                return false;
        }
        if (handshake.state() != ProxyHandshake::State::Done)
            return false;
        *early = handshake.TakeTunnelBytes();
        return true;
    }

    bool WriteAll(const QByteArray& bytes)
    {
        if (m_socket->write(bytes) != bytes.size())
            return false;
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
            if (m_socket->bytesAvailable() > 0) {
                *out = m_socket->readAll();
                return true;
            }
            if (!Alive() || m_socket->state() != QAbstractSocket::ConnectedState)
                return false;
            m_socket->waitForReadyRead(kSliceMs);
        }
    }

    QByteArray ReadReply(QByteArray data)
    {
        qsizetype headEnd = -1;
        while ((headEnd = data.indexOf("\r\n\r\n")) < 0) {
            if (data.size() > 64 * 1024)
                return {};
            QByteArray more;
            if (!ReadSome(&more))
                return {};
            data += more;
        }
        qint64 contentLength = -1;
        const QList<QByteArray> lines = data.left(headEnd).split('\n');
        if (lines.isEmpty() || !lines.first().startsWith("HTTP/1."))
            return {};
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length") {
                bool ok = false;
                contentLength = line.mid(colon + 1).trimmed().toLongLong(&ok);
                if (!ok || contentLength < 0)
                    return {};
            }
        }
        QByteArray body = data.mid(headEnd + 4);
        const uint64_t bound = m_ctx.maxReplyBytes;
        if (contentLength >= 0 && static_cast<uint64_t>(contentLength) > bound)
            return {};
        while (contentLength < 0 || body.size() < contentLength) {
            QByteArray more;
            if (!ReadSome(&more)) {
                if (contentLength < 0 && m_socket->state() != QAbstractSocket::ConnectedState && Alive())
                    break;  // the reply ends with the connection
                return {};
            }
            body += more;
            if (static_cast<uint64_t>(body.size()) > bound)
                return {};
        }
        if (contentLength >= 0)
            body.truncate(contentLength);
        return body;
    }

    WorkerContext& m_ctx;
    QDeadlineTimer m_deadline;
    QTcpSocket* m_socket = nullptr;
};

void HandlePacket(WorkerContext& ctx, CLzo& lzo, OutgoingPacket& packet)
{
    if (!EncodeBody(packet.head, packet.body, lzo))
        return;  // compression failed: the packet is dropped
    const QByteArray form = RequestText(packet.head, packet.body);
    packet.body = QByteArray();
    const QByteArray reply = Exchange(ctx).Post(form);
    WalkReply(reply, ctx.maxPacketBytes, [&](const _Socket_Head& head, QByteArray&& wire) {
        std::shared_ptr<SocketPacket> delivered = UnpackReply(head, wire, lzo, *ctx.compression);
        if (!delivered)
            return;
        std::lock_guard lock(ctx.deliverMutex);
        if (!ctx.closed && ctx.deliver)
            ctx.deliver(std::move(delivered));
    });
}
}  // namespace

QByteArray RequestText(const _Socket_Head& head, const QByteArray& wireBody)
{
    const QByteArray hex = HeadBytes(head).toHex().toUpper() + wireBody.toHex().toUpper();
    QByteArray text = "SMS=";
    text.reserve(4 + kTagLength + 10 + hex.size() + static_cast<qsizetype>(sizeof(kSubmit)));
    text += kTag;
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
    if (!ok || length < 2 * SOCKET_HEAD_SIZE || length % 2 != 0 || form.size() < at + 10 + length)
        return false;
    const QByteArray rest = form.mid(at + 10 + length);
    if (!rest.isEmpty() && !rest.startsWith('&'))
        return false;
    const QByteArray bytes = HexDecode(form.constData() + at + 10, length);
    *head = ReadHead(bytes.constData());
    *wireBody = bytes.mid(SOCKET_HEAD_SIZE);
    return static_cast<uint64_t>(wireBody->size()) == WireBodyLength(*head);
}

QByteArray ReplyText(const QList<QByteArray>& wirePackets)
{
    QByteArray text(kTag);
    for (const QByteArray& p : wirePackets)
        text += p.toHex().toUpper();
    return text;
}

void WalkReply(const QByteArray& reply, uint64_t maxBytes,
               const std::function<void(const _Socket_Head&, QByteArray&&)>& sink)
{
    if (!reply.startsWith(kTag))
        return;
    const QByteArray bytes = HexDecode(reply.constData() + kTagLength, reply.size() - kTagLength);
    qsizetype offset = 0;
    while (bytes.size() - offset >= SOCKET_HEAD_SIZE) {
        const _Socket_Head head = ReadHead(bytes.constData() + offset);
        const uint64_t length = WireBodyLength(head);
        if (head.BodyLength > maxBytes || length > maxBytes
            || length > static_cast<uint64_t>(bytes.size() - offset - SOCKET_HEAD_SIZE))
            return;
        sink(head, bytes.mid(offset + SOCKET_HEAD_SIZE, static_cast<qsizetype>(length)));
        offset += SOCKET_HEAD_SIZE + static_cast<qsizetype>(length);
    }
}

void RunWorker(const std::shared_ptr<WorkerContext>& context)
{
    WorkerContext& ctx = *context;
    CLzo lzo;  // this thread's own work area
    while (!ctx.stop.load()) {
        std::optional<OutgoingPacket> packet = ctx.queue->WaitAndTake(std::chrono::milliseconds(kSliceMs));
        if (!packet)
            continue;
        try {
            HandlePacket(ctx, lzo, *packet);
        } catch (const std::exception&) {
            // Out of memory for one packet: that packet is lost, the worker goes on.
        }
    }
}

}  // namespace net::gateway
