#include "shell/net/AsyncProxySocket.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include <algorithm>
#include <cstring>

#if defined(Q_OS_LINUX)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {
// Received bytes the socket takes from the system before they are read; beyond them the peer
// waits (the system's flow control), so a reader that takes its time holds a bounded amount.
constexpr qint64 kSocketReadBuffer = 256 * 1024;

// Acknowledges what arrives at once instead of after the delayed-acknowledgement wait. A server
// that writes a reply's head and body in two writes without TCP_NODELAY holds the body until
// the head is acknowledged; with delayed acknowledgements every exchange would wait some 40 ms.
// The system clears the mode on its own, so it is set again after every read. Linux only.
void RearmQuickAck(const QTcpSocket* socket)
{
#if defined(Q_OS_LINUX) && defined(TCP_QUICKACK)
    const qintptr fd = socket ? socket->socketDescriptor() : -1;
    if (fd < 0)
        return;
    const int on = 1;
    setsockopt(int(fd), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    (void)socket;
#endif
}
}  // namespace

CAsyncProxySocket::CAsyncProxySocket(QObject* parent) : QObject(parent) {}

CAsyncProxySocket::~CAsyncProxySocket()
{
    ReleaseSocket();
}

void CAsyncProxySocket::SetProxy(net::ProxyKind kind, const QString& host, uint16_t port,
                                 const QByteArray& user, const QByteArray& password)
{
    m_proxy = {kind, host, port, user, password};
}

bool CAsyncProxySocket::ConnectTo(const QString& host, uint16_t port)
{
    Close();
    if (host.isEmpty() || port == 0)
        return false;
    if (m_proxy.kind != net::ProxyKind::None && (m_proxy.host.isEmpty() || m_proxy.port == 0))
        return false;
    m_host = host;
    m_port = port;
    QHostAddress literal;
    const bool isIpv4 = literal.setAddress(host) && literal.protocol() == QAbstractSocket::IPv4Protocol;
    if (m_proxy.kind == net::ProxyKind::Socks4 && !isIpv4) {
        // SOCKS 4 carries an address: resolve the name here first.
        m_state = State::Resolving;
        m_lookupId = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
            m_lookupId = -1;
            for (const QHostAddress& a : info.addresses()) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    ConnectSocket(a.toIPv4Address());
                    return;
                }
            }
            m_state = State::Idle;
            OnConnect(static_cast<int>(QAbstractSocket::HostNotFoundError) + 1);
        });
        return true;
    }
    ConnectSocket(isIpv4 ? literal.toIPv4Address() : 0);
    return true;
}

void CAsyncProxySocket::ConnectSocket(uint32_t targetIpv4)
{
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kSocketReadBuffer);
    connect(m_socket, &QTcpSocket::connected, this, &CAsyncProxySocket::HandleConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &CAsyncProxySocket::HandleReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_state == State::Up)
            OnSend(0);
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError e) { HandleError(static_cast<int>(e) + 1); });
    connect(m_socket, &QTcpSocket::disconnected, this,
            [this] { HandleError(static_cast<int>(QAbstractSocket::RemoteHostClosedError) + 1); });
    m_state = State::Connecting;
    if (m_proxy.kind == net::ProxyKind::None) {
        m_socket->connectToHost(m_host, m_port);
    } else {
        m_handshake = std::make_unique<net::ProxyHandshake>(m_proxy, m_host, m_port, targetIpv4);
        m_socket->connectToHost(m_proxy.host, m_proxy.port);
    }
}

void CAsyncProxySocket::HandleConnected()
{
    // Each request waits for its answer: small writes go out at once instead of waiting for
    // the peer's delayed acknowledgement. Only a connected socket takes the option.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    RearmQuickAck(m_socket);
    if (!m_handshake) {
        m_state = State::Up;
        OnConnect(0);
        return;
    }
    m_state = State::Negotiating;
    const QByteArray first = m_handshake->Start();
    if (m_handshake->state() == net::ProxyHandshake::State::Failed) {
        ProxyFailed();
        return;
    }
    m_socket->write(first);
}

void CAsyncProxySocket::HandleReadyRead()
{
    RearmQuickAck(m_socket);
    if (m_state == State::Up) {
        OnReceive(0);
        return;
    }
    if (m_state != State::Negotiating || !m_handshake)
        return;
    const QByteArray in = m_socket->readAll();
    QByteArray reply;
    const auto state = m_handshake->Feed(in.constData(), in.size(), &reply);
    if (state == net::ProxyHandshake::State::Failed) {
        ProxyFailed();
        return;
    }
    if (!reply.isEmpty())
        m_socket->write(reply);
    if (state != net::ProxyHandshake::State::Done)
        return;
    m_pending = m_handshake->TakeTunnelBytes();
    m_handshake.reset();
    m_state = State::Up;
    QTcpSocket* socket = m_socket;
    OnConnect(0);
    // Tunnel bytes that came with the proxy's answer are read like any others.
    if (m_socket == socket && m_state == State::Up && (!m_pending.isEmpty() || m_socket->bytesAvailable() > 0))
        OnReceive(0);
}

void CAsyncProxySocket::HandleError(int error)
{
    switch (m_state) {
    case State::Connecting:
        ReleaseSocket();
        OnConnect(error);
        break;
    case State::Negotiating:
        ProxyFailed();
        break;
    case State::Up:
        // What arrived before the close is still read first, all of it.
        OnReceive(error);
        if (m_state == State::Up) {
            ReleaseSocket();
            OnClose(error);
        }
        break;
    default:
        break;
    }
}

void CAsyncProxySocket::ProxyFailed()
{
    ReleaseSocket();
    OnProxyFailed(1);
}

QByteArray CAsyncProxySocket::ReadAll()
{
    QByteArray out = std::move(m_pending);
    m_pending = QByteArray();
    if (m_socket) {
        if (out.isEmpty())
            return m_socket->readAll();
        out += m_socket->readAll();
    }
    return out;
}

qint64 CAsyncProxySocket::Read(char* data, qint64 max)
{
    if (!m_pending.isEmpty()) {
        const qint64 n = std::min<qint64>(max, m_pending.size());
        std::memcpy(data, m_pending.constData(), static_cast<size_t>(n));
        m_pending.remove(0, n);
        return n;
    }
    if (!m_socket)
        return 0;
    const qint64 n = m_socket->read(data, max);
    return n > 0 ? n : 0;
}

qint64 CAsyncProxySocket::Write(const char* data, qint64 length)
{
    if (m_state != State::Up || !m_socket)
        return -1;
    return m_socket->write(data, length);
}

qint64 CAsyncProxySocket::BytesToWrite() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

bool CAsyncProxySocket::Flush()
{
    if (!m_socket || m_state != State::Up)
        return false;
    m_socket->flush();
    return m_socket != nullptr && m_state == State::Up;
}

void CAsyncProxySocket::Close()
{
    ReleaseSocket();
}

void CAsyncProxySocket::ReleaseSocket()
{
    if (m_lookupId != -1) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    if (m_socket) {
        QTcpSocket* socket = m_socket;
        m_socket = nullptr;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_handshake.reset();
    m_pending.clear();
    m_state = State::Idle;
}
