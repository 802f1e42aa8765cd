#include "addin/AddinLink.h"

#include "platform/DataFolder.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <algorithm>

namespace addin {

namespace {

// Frames handled one inside another on one link; a peer that nests deeper is broken.
constexpr int kMaxDepth = 16;
constexpr int kProbeMs = 200;

}  // namespace

QByteArray EncodeFrame(const AddinFrame& frame)
{
    QByteArray bytes(kFrameHeadBytes, '\0');
    char* p = bytes.data();
    qToLittleEndian<uint32_t>(frame.message, p);
    qToLittleEndian<int64_t>(frame.wParam, p + 4);
    qToLittleEndian<int64_t>(frame.lParam, p + 12);
    qToLittleEndian<uint32_t>(frame.dwData, p + 20);
    qToLittleEndian<uint32_t>(uint32_t(frame.data.size()), p + 24);
    bytes.append(frame.data);
    return bytes;
}

FrameTake TakeFrame(QByteArray& buffer, AddinFrame& out)
{
    if (buffer.size() < kFrameHeadBytes)
        return FrameTake::More;
    const char* p = buffer.constData();
    const uint32_t n = qFromLittleEndian<uint32_t>(p + 24);
    if (n > kMaxFrameData)
        return FrameTake::Bad;
    if (buffer.size() - kFrameHeadBytes < qsizetype(n))
        return FrameTake::More;
    out.message = qFromLittleEndian<uint32_t>(p);
    out.wParam = qFromLittleEndian<int64_t>(p + 4);
    out.lParam = qFromLittleEndian<int64_t>(p + 12);
    out.dwData = qFromLittleEndian<uint32_t>(p + 20);
    out.data = buffer.mid(kFrameHeadBytes, n);
    buffer.remove(0, kFrameHeadBytes + qsizetype(n));
    return FrameTake::Frame;
}

QString AddinSocketPath()
{
    return platform::AppFolder() + QStringLiteral("/run/addin");
}

struct AddinLink::Connection : QObject {
    QLocalSocket* socket = nullptr;
    QByteArray buffer;
    int64_t window = 0;                 // given in its open message; 0 none
    bool dead = false;
    // Our sends that wait for their answers, the innermost last: an answer goes to the
    // innermost one still without it (the peer answers nested sends innermost first).
    std::vector<std::optional<int64_t>> waits;
};

AddinLink::AddinLink(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler)) {}

AddinLink::~AddinLink()
{
    Close();
}

bool AddinLink::IsListening() const
{
    return m_server && m_server->isListening();
}

bool AddinLink::Listen()
{
    if (IsListening())
        return true;
    const QString path = AddinSocketPath();
    if (!platform::MakePrivateFolder(path.left(path.lastIndexOf(QLatin1Char('/')))))
        return false;
    {
        // A client already running here keeps the add-in.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kProbeMs)) {
            probe.abort();
            return false;
        }
    }
    QLocalServer::removeServer(path);
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &AddinLink::OnNewConnection);
    }
    return m_server->listen(path);
}

void AddinLink::Close()
{
    if (m_server)
        m_server->close();
    while (!m_connections.empty())
        Drop(m_connections.back());
}

void AddinLink::SetListening(bool on)
{
    if (on)
        Listen();
    else
        Close();
}

void AddinLink::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (int(m_connections.size()) >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* c = new Connection;
        c->setParent(this);
        c->socket = socket;
        socket->setParent(c);
        m_connections.push_back(c);
        connect(socket, &QLocalSocket::readyRead, c, [this, c] { Pump(c); });
        connect(socket, &QLocalSocket::disconnected, c, [this, c] { Drop(c); });
        Pump(c);
    }
}

void AddinLink::Drop(Connection* c)
{
    if (c->dead)
        return;
    c->dead = true;
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), c), m_connections.end());
    c->socket->disconnect(c);
    c->socket->abort();
    // Deleted once the frames being handled for it are done.
    c->deleteLater();
}

AddinLink::Connection* AddinLink::Find(int64_t window) const
{
    if (window == 0)
        return nullptr;
    for (Connection* c : m_connections)
        if (c->window == window)
            return c;
    return nullptr;
}

void AddinLink::Pump(Connection* c)
{
    if (c->dead)
        return;
    c->buffer.append(c->socket->readAll());
    for (;;) {
        AddinFrame frame;
        const FrameTake took = TakeFrame(c->buffer, frame);
        if (took == FrameTake::More)
            return;
        if (took == FrameTake::Bad || m_depth >= kMaxDepth) {
            Drop(c);
            return;
        }
        if (frame.message == kMsgAnswer) {
            // An answer nobody waits for is dropped.
            for (auto it = c->waits.rbegin(); it != c->waits.rend(); ++it) {
                if (!*it) {
                    *it = frame.lParam;
                    break;
                }
            }
            continue;
        }
        if (frame.message == kMsgOpen && frame.wParam != 0) {
            // One connection per window: a later open takes the number over.
            if (Connection* other = Find(frame.wParam))
                other->window = 0;
            c->window = frame.wParam;
        }
        ++m_depth;
        const int64_t result = m_handler ? m_handler(frame, c->window) : 0;
        --m_depth;
        if (c->dead)
            return;
        AddinFrame answer;
        answer.lParam = result;
        c->socket->write(EncodeFrame(answer));
        c->socket->flush();
    }
}

std::optional<int64_t> AddinLink::Send(int64_t window, const AddinFrame& frame)
{
    Connection* c = Find(window);
    if (!c)
        return std::nullopt;
    const QPointer<Connection> alive(c);
    const size_t slot = c->waits.size();
    c->waits.emplace_back();
    c->socket->write(EncodeFrame(frame));
    c->socket->flush();
    const QDeadlineTimer deadline(m_sendWaitMs);
    while (alive && !c->dead && !c->waits[slot]) {
        if (deadline.hasExpired()) {
            Drop(c);
            break;
        }
        if (c->socket->bytesAvailable() == 0
            && !c->socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (c->socket->state() != QLocalSocket::ConnectedState)
                Drop(c);
            continue;
        }
        Pump(c);
    }
    if (!alive || c->dead)
        return std::nullopt;
    const std::optional<int64_t> answer = c->waits[slot];
    c->waits.pop_back();
    return answer;
}

}  // namespace addin
