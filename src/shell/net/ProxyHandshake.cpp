/*
 * Forms the messages that open a tunnel through a proxy and works through the proxy's answers.
 * Start builds the first message and sets the step whose reply is expected; Feed collects received
 * bytes in m_in, and Advance consumes each reply once it is complete, appending the next message
 * to the caller's buffer. Start has to come before Feed, because m_step otherwise stands at the
 * SOCKS 4 reply. One object serves one negotiation: nothing here sets a finished state back.
 */
#include "shell/net/ProxyHandshake.h"

#include <QHostAddress>

namespace net {
namespace {
constexpr int kMaxHttpReplyHead = 16 * 1024;

// High byte first, as SOCKS wants it: port 2046 (0x07FE) goes out as 07 FE.
void AppendPort(QByteArray& out, uint16_t port)
{
    out.append(static_cast<char>(port >> 8));
    out.append(static_cast<char>(port & 0xFF));
}

void AppendIpv4(QByteArray& out, uint32_t ip)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((ip >> shift) & 0xFF));
}

// char may be signed, so a length byte of 200 could otherwise read as -56 and upset the size
// arithmetic in Advance.
uint8_t Byte(const QByteArray& b, int i)
{
    return static_cast<uint8_t>(b.at(i));
}

// An IPv6 literal gets brackets so that its own colons can't be taken for the one before the port:
// ::1 with port 443 becomes [::1]:443.
QString HostForHttp(const QString& host, uint16_t port)
{
    QHostAddress address;
    const bool v6 = address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
    return (v6 ? QLatin1Char('[') + host + QLatin1Char(']') : host) + QLatin1Char(':') + QString::number(port);
}
}  // namespace

// The settings number each kind one lower than the enum does, so a plain cast would turn 0 (SOCKS
// 4) into None. Any other number gives None, which Start refuses.
ProxyKind ProxyKindFromSettings(int settingsType)
{
    switch (settingsType) {
    case 0: return ProxyKind::Socks4;
    case 1: return ProxyKind::Socks4A;
    case 2: return ProxyKind::Socks5;
    case 3: return ProxyKind::Http11;
    default: return ProxyKind::None;
    }
}

ProxyHandshake::ProxyHandshake(const ProxySpec& proxy, const QString& targetHost, uint16_t targetPort, uint32_t targetIpv4)
    : m_proxy(proxy), m_targetHost(targetHost), m_targetPort(targetPort), m_targetIpv4(targetIpv4)
{
}

ProxyHandshake::State ProxyHandshake::Fail(const QString& error)
{
    m_state = State::Failed;
    m_error = error;
    return m_state;
}

QByteArray ProxyHandshake::Start()
{
    QByteArray out;
    const QByteArray host = m_targetHost.toUtf8();
    switch (m_proxy.kind) {
    case ProxyKind::Socks4:
    case ProxyKind::Socks4A:
        out.append('\x04').append('\x01');
        AppendPort(out, m_targetPort);
        if (m_proxy.kind == ProxyKind::Socks4) {
            // 0 means the caller has no resolved address; this request has no room for a name
            // instead.
            if (m_targetIpv4 == 0) {
                Fail(QStringLiteral("SOCKS 4 needs an IPv4 address"));
                return {};
            }
            AppendIpv4(out, m_targetIpv4);
            out.append('\0');  // empty user id
        } else {
            // The name ends at a zero byte in the request, so a zero inside it would cut it short
            // and leave the rest as stray bytes.
            if (host.isEmpty() || host.contains('\0')) {
                Fail(QStringLiteral("bad host name"));
                return {};
            }
            AppendIpv4(out, 1);  // 0.0.0.1: the name follows
            out.append('\0').append(host).append('\0');
        }
        m_step = Step::Socks4Reply;
        return out;
    case ProxyKind::Socks5:
        // Counted in UTF-8 bytes, not characters, because the length travels in one byte.
        // Socks5Request relies on this check when it casts the size.
        if (host.isEmpty() || host.size() > 255) {
            Fail(QStringLiteral("bad host name"));
            return {};
        }
        // The lengths are given because the literals hold zero bytes. Without a user only method 0
        // (no authentication) is offered; with one, methods 0 and 2 are, and the proxy picks.
        if (m_proxy.user.isEmpty())
            out = QByteArray("\x05\x01\x00", 3);
        else
            out = QByteArray("\x05\x02\x00\x02", 4);
        m_step = Step::Socks5Method;
        return out;
    case ProxyKind::Http11: {
        const QByteArray target = HostForHttp(m_targetHost, m_targetPort).toUtf8();
        out = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
        if (!m_proxy.user.isEmpty())
            out += "Proxy-Authorization: Basic " + (m_proxy.user + ':' + m_proxy.password).toBase64() + "\r\n";
        out += "\r\n";
        m_step = Step::HttpReply;
        return out;
    }
    case ProxyKind::None:
        break;
    }
    Fail(QStringLiteral("no proxy"));
    return {};
}

QByteArray ProxyHandshake::Socks5Request() const
{
    QByteArray out("\x05\x01\x00", 3);
    QHostAddress address;
    // An address literal is sent in binary; anything else goes as a name, which the proxy
    // resolves.
    if (address.setAddress(m_targetHost) && address.protocol() == QAbstractSocket::IPv4Protocol) {
        out.append('\x01');
        AppendIpv4(out, address.toIPv4Address());
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        out.append('\x04');
        const Q_IPV6ADDR v6 = address.toIPv6Address();
        out.append(reinterpret_cast<const char*>(v6.c), 16);
    } else {
        const QByteArray host = m_targetHost.toUtf8();
        out.append('\x03').append(static_cast<char>(host.size())).append(host);
    }
    AppendPort(out, m_targetPort);
    return out;
}

// Bytes fed after the negotiation has ended are not stored, so the caller passes later tunnel data
// on by itself.
ProxyHandshake::State ProxyHandshake::Feed(const char* data, qint64 length, QByteArray* send)
{
    if (m_state != State::Negotiating)
        return m_state;
    m_in.append(data, static_cast<qsizetype>(length));
    return Advance(send);
}

ProxyHandshake::State ProxyHandshake::Advance(QByteArray* send)
{
    // A break below leaves only the switch, so the loop goes on to the next step and handles
    // replies that arrived together in one call. A reply still incomplete stays in m_in untouched
    // and is examined again from its start on the next Feed.
    for (;;) {
        switch (m_step) {
        case Step::Socks4Reply:
            if (m_in.size() < 8)
                return m_state;
            if ((Byte(m_in, 0) != 0 && Byte(m_in, 0) != 4) || Byte(m_in, 1) != 90)
                return Fail(QStringLiteral("SOCKS 4 request refused (%1)").arg(Byte(m_in, 1)));
            m_in.remove(0, 8);
            m_state = State::Done;
            return m_state;
        case Step::Socks5Method:
            if (m_in.size() < 2)
                return m_state;
            if (Byte(m_in, 0) != 5)
                return Fail(QStringLiteral("not a SOCKS 5 proxy"));
            // Method 2 is accepted only with a user set, since only then was it offered.
            if (Byte(m_in, 1) == 0) {
                send->append(Socks5Request());
                m_step = Step::Socks5Reply;
            } else if (Byte(m_in, 1) == 2 && !m_proxy.user.isEmpty()) {
                if (m_proxy.user.size() > 255 || m_proxy.password.size() > 255)
                    return Fail(QStringLiteral("proxy user or password too long"));
                // User "ab" with password "c" is sent as 01 02 61 62 01 63; each length is a
                // single byte, hence the limit of 255 above.
                send->append('\x01').append(static_cast<char>(m_proxy.user.size())).append(m_proxy.user);
                send->append(static_cast<char>(m_proxy.password.size())).append(m_proxy.password);
                m_step = Step::Socks5Auth;
            } else {
                return Fail(QStringLiteral("SOCKS 5 proxy accepts none of our methods"));
            }
            m_in.remove(0, 2);
            break;
        case Step::Socks5Auth:
            if (m_in.size() < 2)
                return m_state;
            if (Byte(m_in, 1) != 0)
                return Fail(QStringLiteral("SOCKS 5 proxy refused user and password"));
            m_in.remove(0, 2);
            send->append(Socks5Request());
            m_step = Step::Socks5Reply;
            break;
        case Step::Socks5Reply: {
            // Five bytes are needed because byte 4 is the name's length when the address is a
            // name.
            if (m_in.size() < 5)
                return m_state;
            if (Byte(m_in, 0) != 5)
                return Fail(QStringLiteral("not a SOCKS 5 reply"));
            if (Byte(m_in, 1) != 0)
                return Fail(QStringLiteral("SOCKS 5 request refused (%1)").arg(Byte(m_in, 1)));
            // The bound address may be of another type than the one we asked for.
            int addressBytes = 0;
            switch (Byte(m_in, 3)) {
            case 1: addressBytes = 4; break;
            case 4: addressBytes = 16; break;
            case 3: addressBytes = 1 + Byte(m_in, 4); break;
            default: return Fail(QStringLiteral("SOCKS 5 reply with an unknown address type"));
            }
            // Four leading bytes, the address and two port bytes: 10 for IPv4, 22 for IPv6, 16 for
            // a name of 9 bytes (its length byte included). Removing exactly this many keeps
            // tunnel bytes that follow intact.
            const int total = 4 + addressBytes + 2;
            if (m_in.size() < total)
                return m_state;
            m_in.remove(0, total);
            m_state = State::Done;
            return m_state;
        }
        case Step::HttpReply: {
            const qsizetype end = m_in.indexOf("\r\n\r\n");
            if (end < 0) {
                // Applies only while the blank line is missing, so tunnel data behind a complete
                // head never counts towards the limit.
                if (m_in.size() > kMaxHttpReplyHead)
                    return Fail(QStringLiteral("proxy reply too long"));
                return m_state;
            }
            const QByteArray statusLine = m_in.left(m_in.indexOf("\r\n"));
            const QList<QByteArray> parts = statusLine.split(' ');
            bool ok = false;
            // "HTTP/1.1 200 OK" gives 200. With fewer than two parts, or no number in the second,
            // ok stays false and the reply is rejected below.
            const int status = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
            if (!statusLine.startsWith("HTTP/1.") || !ok)
                return Fail(QStringLiteral("not an HTTP proxy reply"));
            if (status < 200 || status > 299)
                return Fail(QStringLiteral("proxy refused the tunnel (%1)").arg(status));
            m_in.remove(0, end + 4);
            m_state = State::Done;
            return m_state;
        }
        }
    }
}

// To be called after Done; earlier it would take away part of an unfinished reply. A second call
// returns nothing.
QByteArray ProxyHandshake::TakeTunnelBytes()
{
    QByteArray out = std::move(m_in);
    m_in = QByteArray();
    return out;
}

}  // namespace net
