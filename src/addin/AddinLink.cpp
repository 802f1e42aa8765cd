#include "addin/AddinLink.h"

#include "platform/DataFolder.h"
#include "public/SAStatusLog/SAStatusLog.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace addin {

namespace {

// Frames handled one inside another on one link; a peer that nests deeper is broken.
constexpr int kMaxDepth = 16;
constexpr int kProbeMs = 200;
// The longest runtime folder taken for the socket's folder: the socket's path stays far below
// the 107 bytes of a socket's address, with room for the toolkit's temporary name beside it.
constexpr qsizetype kMaxRuntimeFolderBytes = 48;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString SocketFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!base.startsWith(QLatin1Char('/')) || QFile::encodeName(base).size() > kMaxRuntimeFolderBytes)
        base = QStringLiteral("/tmp");
    return base + QStringLiteral("/pravlen-") + QString::number(::getuid());
}

// Makes the socket's folder, or takes the one there when it is a folder of the user's own
// (made the user's alone). False with the cause otherwise: a folder of a shared place that
// another user made, or anything that is not a folder, is never used.
bool MakeSocketFolder(const QString& folder, QString* why)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        *why = QStringLiteral("cannot make the folder %1: %2").arg(folder, SystemError(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        *why = QStringLiteral("cannot read the folder %1: %2").arg(folder, SystemError(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        *why = QStringLiteral("%1 is not a folder of the user's own").arg(folder);
        return false;
    }
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(name.constData(), S_IRWXU) != 0) {
        *why = QStringLiteral("cannot make the folder %1 private: %2").arg(folder, SystemError(errno));
        return false;
    }
    return true;
}

// Whether a running client answers at `path`.
bool Answers(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    if (!probe.waitForConnected(kProbeMs))
        return false;
    probe.abort();
    return true;
}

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

QString AddinListenPath()
{
    const QString folder = platform::AppFolder();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? folder : canonical),
                                                       QCryptographicHash::Sha256);
    return SocketFolder() + QStringLiteral("/addin-") + QString::fromLatin1(digest.left(8).toHex());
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

bool AddinLink::Listen(QString* why)
{
    QString cause;
    if (!why)
        why = &cause;
    if (IsListening())
        return true;
    const QString name = AddinSocketPath();
    const QString run = QFileInfo(name).absolutePath();
    if (!platform::MakePrivateFolder(run)) {
        *why = QStringLiteral("cannot make the folder %1 private: %2").arg(run, SystemError(errno));
        return false;
    }
    const QString path = AddinListenPath();
    if (!MakeSocketFolder(QFileInfo(path).absolutePath(), why))
        return false;
    // A client already running here keeps the add-in (one that listens in "run" itself too).
    if (Answers(path) || Answers(name)) {
        *why = QStringLiteral("another running client answers the add-in at %1").arg(name);
        return false;
    }
    QLocalServer::removeServer(path);
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &AddinLink::OnNewConnection);
    }
    if (!m_server->listen(path)) {
        *why = QStringLiteral("cannot listen on %1: %2").arg(path, m_server->errorString());
        return false;
    }
    // The add-in's name for the socket: whatever an earlier run left there gives way to it.
    QFile::remove(name);
    QFile socket(path);
    if (!socket.link(name)) {
        *why = QStringLiteral("cannot link %1 to %2: %3").arg(name, path, socket.errorString());
        m_server->close();
        return false;
    }
    return true;
}

void AddinLink::Close()
{
    if (IsListening()) {
        const QString name = AddinSocketPath();
        if (QFileInfo(name).symLinkTarget() == m_server->fullServerName())
            QFile::remove(name);
        m_server->close();
    }
    while (!m_connections.empty())
        Drop(m_connections.back());
}

void AddinLink::SetListening(bool on)
{
    if (!on) {
        Close();
        return;
    }
    QString why;
    if (!Listen(&why)) {
        SAStatusLog log;
        log.Init(QStringLiteral("Log"), QStringLiteral("AppError"));
        log.WriteText(QStringLiteral("The spreadsheet add-in's link does not listen: %1").arg(why));
    }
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
