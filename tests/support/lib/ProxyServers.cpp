/*
 * Gives tests a proxy to talk to: either a real program run as a child process, or a SOCKS 4A
 * server living in the test's own event loop. ProxyProcess picks a port, writes a configuration
 * where the program is given one, starts it and polls until a connection succeeds.
 * Socks4aResponder works through socket signals, so its thread must run the event loop. For each
 * client it gathers bytes until the request is whole, connects to the named host, answers, and
 * then copies data both ways.
 */
#include "lib/ProxyServers.h"

#include "TestEnv.h"

#include <atomic>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace testproxy {
namespace {
bool WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Probes with a real connection, so the proxy sees a client that connects and leaves without
// sending anything.
bool Accepts(uint16_t port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    const bool ok = probe.waitForConnected(200);
    probe.abort();
    return ok;
}
}  // namespace

uint16_t FreePort()
{
    // The port goes to a server that binds it later. A port the system hands out (bind to 0,
    // the local end of an outgoing connection: 32768 and up) could be taken by anyone in the
    // meantime, a listener of another test program running at once included; so the port comes
    // from a block below that range that belongs to this process.
    constexpr unsigned kFirst = 10000, kBlocks = 1400, kBlockSize = 16;
    // Shared by all calls in the process, so successive calls move through the block and come back
    // to a port only after 16 steps.
    static std::atomic<unsigned> next{0};
    // Process id 12345 gives block 12345 % 1400 = 1145, so ports 28320 to 28335. The highest block
    // ends at 10000 + 1399 * 16 + 15 = 32399, still below 32768.
    const unsigned base = kFirst + unsigned(QCoreApplication::applicationPid() % kBlocks) * kBlockSize;
    for (unsigned tries = 0; tries < kBlockSize; ++tries) {
        const auto port = uint16_t(base + next++ % kBlockSize);
        QTcpServer server;
        if (server.listen(QHostAddress::LocalHost, port))
            return port;
    }
    // Every port of the block is taken: fall back to one the system picks. The result is 0 if even
    // that listen fails.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

ProxyProcess::ProxyProcess() = default;

ProxyProcess::~ProxyProcess()
{
    Stop();
}

bool ProxyProcess::Start(Kind kind, const QString& user, const QString& password)
{
    // A port found free may be taken before the proxy binds it: try a few.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (TryStart(kind, user, password))
            return true;
        // Clears away the failed process before the next attempt picks a new port; the error text
        // stays, so after three failures Error() tells of the last one.
        Stop();
    }
    return false;
}

bool ProxyProcess::TryStart(Kind kind, const QString& user, const QString& password)
{
    m_port = FreePort();
    // The port in the name keeps the files of proxies on different ports apart.
    const QString folder = testenv::Path(QStringLiteral("proxy-%1").arg(m_port));
    QDir().mkpath(folder);
    QString program;
    QStringList args;
    const QByteArray port = QByteArray::number(m_port);
    switch (kind) {
    case Kind::MicroSocks:
        program = QStringLiteral("microsocks");
        args << QStringLiteral("-i") << QStringLiteral("127.0.0.1") << QStringLiteral("-p") << QString::number(m_port);
        if (!user.isEmpty())
            args << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
        break;
    // Dante is configured without authentication, so user and password have no effect for this
    // kind.
    case Kind::Dante: {
        program = QStringLiteral("danted");
        const QString conf = folder + QStringLiteral("/danted.conf");
        const QByteArray text = "logoutput: " + (folder + QStringLiteral("/danted.log")).toUtf8() + "\n"
            "internal: 127.0.0.1 port = " + port + "\n"
            "external: 127.0.0.1\n"
            "clientmethod: none\n"
            "socksmethod: none\n"
            "client pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n"
            "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n";
        if (!WriteText(conf, text)) {
            m_error = QStringLiteral("cannot write ") + conf;
            return false;
        }
        args << QStringLiteral("-f") << conf << QStringLiteral("-p") << folder + QStringLiteral("/danted.pid")
             << QStringLiteral("-N") << QStringLiteral("1");
        break;
    }
    case Kind::TinyProxy: {
        program = QStringLiteral("tinyproxy");
        const QString conf = folder + QStringLiteral("/tinyproxy.conf");
        QByteArray text = "Port " + port + "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 20\n"
                          "LogLevel Warning\n";
        if (!user.isEmpty())
            text += "BasicAuth " + user.toUtf8() + " " + password.toUtf8() + "\n";
        if (!WriteText(conf, text)) {
            m_error = QStringLiteral("cannot write ") + conf;
            return false;
        }
        args << QStringLiteral("-d") << QStringLiteral("-c") << conf;
        break;
    }
    }
    m_process = std::make_unique<QProcess>();
    // Merged so that the readAll below also returns what the program wrote to standard error.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, args);
    if (!m_process->waitForStarted(-1)) {
        m_error = program + QStringLiteral(" did not start: ") + m_process->errorString();
        return false;
    }
    // A started process need not be listening yet, so the port is probed for up to five seconds.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_error = program + QStringLiteral(" exited: ") + QString::fromLocal8Bit(m_process->readAll());
            return false;
        }
        if (Accepts(m_port))
            return true;
        QThread::msleep(50);
    }
    m_error = program + QStringLiteral(" does not accept connections on port ") + QString::number(m_port);
    return false;
}

void ProxyProcess::Stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks the program to end first and kills it only if it is still there after three
        // seconds.
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    // With the pointer empty a further Stop does nothing, which lets Start, a test and the
    // destructor all call it.
    m_process.reset();
}

Socks4aResponder::Socks4aResponder() : m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &Socks4aResponder::OnConnection);
}

Socks4aResponder::~Socks4aResponder() = default;

bool Socks4aResponder::Listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

uint16_t Socks4aResponder::Port() const
{
    return m_server->serverPort();
}

void Socks4aResponder::OnConnection()
{
    // Several connections may be waiting by the time the signal is handled, so take them until
    // none is left.
    while (QTcpSocket* client = m_server->nextPendingConnection()) {
        client->setParent(this);
        // On the heap because a request can arrive in pieces over several readyRead signals; it is
        // freed when the client is destroyed. The target socket is the client's child and goes
        // with it.
        auto* buffer = new QByteArray;
        auto* target = new QTcpSocket(client);
        connect(client, &QObject::destroyed, [buffer] { delete buffer; });
        auto refuse = [this, client] {
            ++m_refused;
            // The length is given explicitly because the reply starts with a zero byte, which
            // would end a C string at once. 0x5B is code 91.
            client->write(QByteArray("\x00\x5B\x00\x00\x00\x00\x00\x00", 8));
            client->disconnectFromHost();
        };
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer, target, refuse] {
            // The target's state tells the phase: connected means relay, unconnected means the
            // request is still being gathered.
            if (target->state() == QAbstractSocket::ConnectedState) {
                target->write(client->readAll());
                return;
            }
            if (target->state() != QAbstractSocket::UnconnectedState)
                return;  // connecting: relay once connected
            buffer->append(client->readAll());
            // Eight fixed bytes and at least the NUL that ends the user id.
            if (buffer->size() < 9)
                return;
            const auto* b = reinterpret_cast<const uint8_t*>(buffer->constData());
            if (b[0] != 4 || b[1] != 1 || b[4] != 0 || b[5] != 0 || b[6] != 0 || b[7] == 0) {
                refuse();
                return;
            }
            // For the bytes 04 01 1F 90 00 00 00 01, "u", NUL, "h", NUL, userEnd is 9 and hostEnd
            // 11, so the host is "h" and the port 0x1F90 = 8080. A missing NUL means waiting for
            // more bytes.
            const qsizetype userEnd = buffer->indexOf('\0', 8);
            if (userEnd < 0)
                return;
            const qsizetype hostEnd = buffer->indexOf('\0', userEnd + 1);
            if (hostEnd < 0)
                return;
            const QByteArray host = buffer->mid(userEnd + 1, hostEnd - userEnd - 1);
            if (host.isEmpty()) {
                refuse();
                return;
            }
            const uint16_t port = static_cast<uint16_t>(b[2] << 8 | b[3]);
            m_hosts.append(host);
            // Data the client sent behind its request without waiting for the answer. It is copied
            // before the buffer is cleared and passed on once the target is connected.
            const QByteArray early = buffer->mid(hostEnd + 1);
            buffer->clear();
            connect(target, &QTcpSocket::connected, client, [client, target, early] {
                // Tells the error handler below that the success reply is out, so that a later
                // error does not put a refusal into the relayed data.
                client->setProperty("answered", true);
                client->write(QByteArray("\x00\x5A\x00\x00\x00\x00\x00\x00", 8));
                if (!early.isEmpty())
                    target->write(early);
                // Bytes that arrived during the connecting phase were left unread in the client's
                // socket, and no further readyRead need come for them.
                if (client->bytesAvailable() > 0)
                    target->write(client->readAll());
            });
            connect(target, &QTcpSocket::readyRead, client, [client, target] { client->write(target->readAll()); });
            connect(target, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(target, &QTcpSocket::errorOccurred, client, [this, client, target](QAbstractSocket::SocketError) {
                if (target->state() != QAbstractSocket::ConnectedState && client->state() == QAbstractSocket::ConnectedState
                    && !client->property("answered").toBool()) {
                    ++m_refused;
                    client->write(QByteArray("\x00\x5B\x00\x00\x00\x00\x00\x00", 8));
                }
                client->disconnectFromHost();
            });
            target->connectToHost(QString::fromLatin1(host), port);
        });
        // Deletion waits for the event loop, since the socket is still emitting its signal here.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

}  // namespace testproxy
