#pragma once
// The negotiation of a tunnel through a proxy (SOCKS 4, SOCKS 4A, SOCKS 5 with or without user
// and password, HTTP/1.1 CONNECT with Basic authentication), kept apart from any socket: it is
// fed the proxy's bytes as they come, in pieces of any size, and says what to send back.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace net {

// The kinds of the proxy kit (the settings number them 0..3 as SOCKS 4, SOCKS 4A, SOCKS 5,
// HTTP 1.1; ProxyKindFromSettings maps them).
enum class ProxyKind { None = 0, Socks4 = 1, Socks4A = 2, Socks5 = 3, Http11 = 4 };
ProxyKind ProxyKindFromSettings(int settingsType);

struct ProxySpec {
    ProxyKind kind = ProxyKind::None;
    QString host;
    uint16_t port = 0;
    QByteArray user;      // in the ANSI code page; SOCKS 5 and HTTP only
    QByteArray password;
};

class ProxyHandshake {
public:
    enum class State { Negotiating, Done, Failed };

    // `targetIpv4` is the target's IPv4 address in host order; SOCKS 4 needs it (the caller
    // resolves the name), the other kinds send the name.
    ProxyHandshake(const ProxySpec& proxy, const QString& targetHost, uint16_t targetPort, uint32_t targetIpv4 = 0);

    // The first bytes to send to the proxy (empty and Failed when the request cannot be formed).
    QByteArray Start();
    // Takes bytes from the proxy; `send` receives what to write next (possibly nothing).
    State Feed(const char* data, qint64 length, QByteArray* send);
    State state() const { return m_state; }
    QString Error() const { return m_error; }
    // Bytes the proxy sent after its final answer: the first bytes of the tunnel.
    QByteArray TakeTunnelBytes();

private:
    enum class Step { Socks4Reply, Socks5Method, Socks5Auth, Socks5Reply, HttpReply };
    State Fail(const QString& error);
    QByteArray Socks5Request() const;
    State Advance(QByteArray* send);

    ProxySpec m_proxy;
    QString m_targetHost;
    uint16_t m_targetPort;
    uint32_t m_targetIpv4;
    State m_state = State::Negotiating;
    Step m_step = Step::Socks4Reply;
    QByteArray m_in;
    QString m_error;
};

}  // namespace net
