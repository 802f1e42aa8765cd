#pragma once
// Mail peers for the mail client's tests, on free loopback ports with their configuration in
// a temporary folder: a real POP3 server (dovecot: one passwd-file user with plain login and a
// maildir), a real SMTP server (stock aiosmtpd: AUTH LOGIN without TLS, every message and
// login written to a JSON-lines file), and a scripted line peer (POP3 or SMTP) for replies no
// real server gives.
#include "lib/LinkHelpers.h"
#include "lib/ProxyServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <future>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mailtest {

inline bool Accepts(uint16_t port)
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port);
    return probe.waitForConnected(200);
}

// Runs `work` on a thread of its own while this thread's event loop runs (so that peers and
// window timers on it keep working); returns its result.
template <typename Fn>
auto RunOff(Fn work, int timeoutMs = 60000)
{
    auto future = std::async(std::launch::async, std::move(work));
    testlink::WaitUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs);
    return future.get();
}

class DovecotPeer {
public:
    ~DovecotPeer() { Stop(); }

    // One user with that password and these messages (whole texts with CR LF) in its maildir.
    bool Start(const QString& user, const QString& password, const QList<QByteArray>& messages)
    {
        if (!m_dir.isValid() || !m_run.isValid())
            return Fail(QStringLiteral("no temporary folder"));
        const QString root = m_dir.path();
        const QString run = m_run.path();
        const bool asRoot = ::getuid() == 0;
        // The mail user: ourselves, or "nobody" when we are root (mail never runs as root).
        const uid_t uid = asRoot ? 65534 : ::getuid();
        const gid_t gid = asRoot ? 65534 : ::getgid();
        const QString maildir = root + QStringLiteral("/home/") + user + QStringLiteral("/Maildir");
        for (const char* sub : {"new", "cur", "tmp"})
            QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
        for (int i = 0; i < messages.size(); ++i) {
            QFile file(maildir + QStringLiteral("/new/%1.msg").arg(i + 1));
            if (!file.open(QIODevice::WriteOnly) || file.write(messages[i]) != messages[i].size())
                return Fail(QStringLiteral("cannot write the maildir"));
        }
        if (asRoot) {
            // Dovecot's own users read the user list and reach the maildir.
            ::chmod(QFile::encodeName(root).constData(), 0755);
            ::chmod(QFile::encodeName(run).constData(), 0755);
            ChownTree(root + QStringLiteral("/home"), uid, gid);
        }
        QFile users(root + QStringLiteral("/users"));
        if (!users.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write the users"));
        users.write((user + QStringLiteral(":{PLAIN}") + password + QLatin1Char('\n')).toUtf8());
        users.close();
        m_port = testproxy::FreePort();
        QString own;
        if (!asRoot) {
            const passwd* pw = ::getpwuid(::getuid());
            own = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
        }
        QString conf = QStringLiteral(
                           "base_dir = %5\nstate_dir = %5\nlog_path = %1/dovecot.log\n"
                           "protocols = pop3\nlisten = 127.0.0.1\nssl = no\ndisable_plaintext_auth = no\n"
                           "auth_mechanisms = plain login\nfirst_valid_uid = 0\nmail_location = maildir:~/Maildir\n"
                           "pop3_uidl_format = %f\n"
                           "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u %1/users\n}\n"
                           "userdb {\n  driver = static\n  args = uid=%2 gid=%3 home=%1/home/%u\n}\n"
                           "service pop3-login {\n  inet_listener pop3 {\n    port = %4\n  }\n  chroot =\n}\n"
                           "service imap-login {\n  chroot =\n}\nservice anvil {\n  chroot =\n}\n")
                           .arg(root)
                           .arg(uid)
                           .arg(gid)
                           .arg(m_port)
                           .arg(run);
        if (!own.isEmpty())
            conf += QStringLiteral("default_internal_user = %1\ndefault_login_user = %1\n").arg(own);
        QFile confFile(root + QStringLiteral("/dovecot.conf"));
        if (!confFile.open(QIODevice::WriteOnly))
            return Fail(QStringLiteral("cannot write the configuration"));
        confFile.write(conf.toUtf8());
        confFile.close();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QStringLiteral("/usr/sbin/dovecot"), {QStringLiteral("-F"), QStringLiteral("-c"), confFile.fileName()});
        m_process->waitForStarted(-1);
        if (!testlink::WaitUntil([&] { return m_process->state() != QProcess::Running ? true : Accepts(m_port); }, 15000) ||
            m_process->state() != QProcess::Running)
            return Fail(QStringLiteral("dovecot did not start: ") + QString::fromLocal8Bit(m_process->readAll()) +
                        Log());
        return true;
    }
    void Stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(5000))
                m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    uint16_t Port() const { return m_port; }
    QString Error() const { return m_error; }
    QString Log() const
    {
        QFile log(m_dir.path() + QStringLiteral("/dovecot.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

private:
    bool Fail(const QString& why)
    {
        m_error = why;
        return false;
    }
    static void ChownTree(const QString& path, uid_t uid, gid_t gid)
    {
        if (::chown(QFile::encodeName(path).constData(), uid, gid) != 0)
            return;
        for (const QFileInfo& info : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            ChownTree(info.filePath(), uid, gid);
    }

    QTemporaryDir m_dir;
    // The server's sockets: a socket's path holds at most 107 bytes, so they lie in a folder
    // of a short path of their own, whatever the length of TMPDIR.
    QTemporaryDir m_run{QStringLiteral("/tmp/pvdc-XXXXXX")};
    std::unique_ptr<QProcess> m_process;
    uint16_t m_port = 0;
    QString m_error;
};

// Stock aiosmtpd on a free port: AUTH LOGIN offered after EHLO, without TLS. Each login and
// each message becomes one JSON line.
inline const char kSmtpPeerScript[] = R"py(
import base64, json, sys, time
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

port, out = int(sys.argv[1]), sys.argv[2]

def record(entry):
    with open(out, 'a') as f:
        f.write(json.dumps(entry) + '\n')

def authenticator(server, session, envelope, mechanism, auth_data):
    record({'kind': 'auth', 'mechanism': mechanism,
            'login': auth_data.login.decode('latin-1'), 'password': auth_data.password.decode('latin-1')})
    return AuthResult(success=True)

class Handler:
    async def handle_DATA(self, server, session, envelope):
        record({'kind': 'mail', 'helo': session.host_name, 'ehlo': session.extended_smtp,
                'from': envelope.mail_from, 'to': envelope.rcpt_tos,
                'data': base64.b64encode(envelope.original_content).decode()})
        return '250 OK'

c = Controller(Handler(), hostname='127.0.0.1', port=port, authenticator=authenticator,
               auth_require_tls=False, decode_data=False)
c.start()
print('ready', flush=True)
try:
    while True:
        time.sleep(1)
finally:
    c.stop()
)py";

class SmtpPeer {
public:
    ~SmtpPeer() { Stop(); }
    bool Start()
    {
        const QString script = m_dir.path() + QStringLiteral("/smtp_peer.py");
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(kSmtpPeerScript);
        file.close();
        m_port = testproxy::FreePort();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(QStringLiteral("/usr/bin/python3"), {script, QString::number(m_port), Out()});
        m_process->waitForStarted(-1);
        const bool up = testlink::WaitUntil([&] { return m_process->state() != QProcess::Running || Accepts(m_port); }, 15000);
        if (!up || m_process->state() != QProcess::Running) {
            m_error = QString::fromLocal8Bit(m_process->readAll());
            return false;
        }
        return true;
    }
    void Stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    uint16_t Port() const { return m_port; }
    QString Error() const { return m_error; }
    // The recorded entries of one kind ("auth" or "mail").
    QList<QJsonObject> Entries(const QString& kind) const
    {
        QList<QJsonObject> out;
        QFile file(Out());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value(QStringLiteral("kind")).toString() == kind)
                out << entry;
        }
        return out;
    }

private:
    QString Out() const { return m_dir.path() + QStringLiteral("/record.jsonl"); }
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    uint16_t m_port = 0;
    QString m_error;
};

// A POP3 peer that follows a script: `greeting` pieces are written 60 ms apart when a client
// connects; each received line is recorded and answered by `answer` (an empty answer writes
// nothing; "<close>" closes the connection).
class ScriptedPop3Peer {
public:
    QList<QByteArray> greeting = {"+OK ready\r\n"};
    std::function<QByteArray(const QByteArray& line)> answer = [](const QByteArray&) { return QByteArray("+OK\r\n"); };

    bool Listen() { return m_server.listen(QHostAddress::LocalHost, 0) && (Wire(), true); }
    uint16_t Port() const { return m_server.serverPort(); }
    int Connections() const { return m_connections; }
    QList<QByteArray> Lines() const { return m_lines; }

private:
    void Wire()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    qsizetype end;
                    while ((end = buffer->indexOf("\r\n")) >= 0) {
                        const QByteArray line = buffer->left(end);
                        buffer->remove(0, end + 2);
                        m_lines << line;
                        const QByteArray reply = answer(line);
                        if (reply == "<close>") {
                            socket->disconnectFromHost();
                            return;
                        }
                        if (!reply.isEmpty())
                            socket->write(reply);
                    }
                });
                for (int i = 0; i < greeting.size(); ++i) {
                    QTimer::singleShot(60 * i, socket, [socket, piece = greeting[i]] { socket->write(piece); });
                }
            }
        });
    }
    QTcpServer m_server;
    int m_connections = 0;
    QList<QByteArray> m_lines;
};

}  // namespace mailtest
