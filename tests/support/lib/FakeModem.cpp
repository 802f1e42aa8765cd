/*
 * Plays a modem on a pair of linked pseudo-terminals. socat joins the two ends, a Python script
 * answers on one, and the client opens the other through the Modem/COM setting. The script takes
 * commands on its standard input and prints one JSON object per line, which Events gathers and
 * Commands and Pdus filter. Start must succeed before the client opens the port.
 */
#include "FakeModem.h"
#include "TestPaths.h"

#include "TestEnv.h"
#include "platform/Config.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testmodem {

namespace {

QString Python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

}  // namespace

FakeModem::FakeModem() = default;

FakeModem::~FakeModem()
{
    Stop();
}

bool FakeModem::Start(int port, const QJsonObject& config)
{
    Stop();
    // A new modem: what the last one printed (its "ready" among it) must not count for this one.
    m_output.clear();
    m_events.clear();
    // Each start gets new link names, so the wait below cannot take a link left by an earlier
    // modem for the new one.
    static int serial = 0;
    const QString base = testenv::Path(QStringLiteral("modem%1").arg(++serial));
    const QString modemEnd = base + QStringLiteral("-modem");
    m_client = base + QStringLiteral("-client");

    m_socat = std::make_unique<QProcess>();
    m_socat->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Ends with the test, also when the test dies.
    m_socat->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_socat->start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + modemEnd,
                                             QStringLiteral("pty,raw,echo=0,link=") + m_client});
    if (!m_socat->waitForStarted(-1)) {
        m_error = QStringLiteral("socat did not start: ") + m_socat->errorString();
        return false;
    }
    QDeadlineTimer deadline(5000);
    // socat makes its links some time after it has started, so they are polled for up to 5
    // seconds; an early exit of socat ends the wait at once.
    while (!(QFileInfo::exists(modemEnd) && QFileInfo::exists(m_client))) {
        if (deadline.hasExpired() || m_socat->state() != QProcess::Running) {
            m_error = QStringLiteral("socat made no pseudo-terminals");
            return false;
        }
        QThread::msleep(20);
    }
    // Held open so that the line stays up while the client closes and reopens its end.
    m_holdFd = ::open(QFile::encodeName(m_client).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);

    m_script = std::make_unique<QProcess>();
    m_script->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_script->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_script->start(Python(), {QStringLiteral(PRAVLEN_TEST_SUPPORT_DIR "/fake_modem.py"), modemEnd,
                               QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact))});
    if (!m_script->waitForStarted(-1)) {
        m_error = QStringLiteral("the fake modem did not start: ") + m_script->errorString();
        return false;
    }
    // Output is collected until the script reports ready. A script that exits first makes
    // waitForReadyRead return false, so the endless timeout does not hang on it.
    while (!m_output.contains("\"ready\"")) {
        if (!m_script->waitForReadyRead(-1)) {
            m_error = QStringLiteral("the fake modem did not come up");
            return false;
        }
        m_output += m_script->readAllStandardOutput();
    }
    // Set last, so the port leads to the pseudo-terminal only once something answers there: port 3
    // sets Modem/COM3.
    platform::Config::Set(QStringLiteral("Modem/COM%1").arg(port), m_client);
    return true;
}

// The script is asked to quit while its line still exists, and killed if it has not ended after 2
// seconds. Calling this with nothing started does nothing.
void FakeModem::Stop()
{
    if (m_script) {
        if (m_script->state() == QProcess::Running) {
            m_script->write("quit\n");
            if (!m_script->waitForFinished(2000)) {
                m_script->kill();
                m_script->waitForFinished(2000);
            }
        }
        m_script.reset();
    }
    HangUp();
    if (m_holdFd >= 0) {
        ::close(m_holdFd);
        m_holdFd = -1;
    }
}

// Ends only socat, which takes the line away while the script keeps running, so its events can
// still be read.
void FakeModem::HangUp()
{
    if (!m_socat)
        return;
    m_socat->terminate();
    if (!m_socat->waitForFinished(3000)) {
        m_socat->kill();
        m_socat->waitForFinished(2000);
    }
    m_socat.reset();
}

QList<QJsonObject> FakeModem::Events()
{
    if (m_script)
        m_output += m_script->readAllStandardOutput();
    qsizetype end;
    // Only whole lines are parsed; a line that has arrived in part stays in m_output for the next
    // call. The ready line is dropped, as it is no event of the modem.
    while ((end = m_output.indexOf('\n')) >= 0) {
        const QJsonObject event = QJsonDocument::fromJson(m_output.left(end)).object();
        m_output.remove(0, end + 1);
        if (!event.contains(QStringLiteral("ready")))
            m_events.append(event);
    }
    return m_events;
}

// Events keeps what it has gathered, so repeated calls return everything since Start and not just
// what is new.
QStringList FakeModem::Commands()
{
    QStringList list;
    for (const QJsonObject& e : Events())
        if (e.contains(QStringLiteral("cmd")))
            list.append(e.value(QStringLiteral("cmd")).toString());
    return list;
}

QStringList FakeModem::Pdus()
{
    QStringList list;
    for (const QJsonObject& e : Events())
        if (e.contains(QStringLiteral("pdu")))
            list.append(e.value(QStringLiteral("pdu")).toString());
    return list;
}

void FakeModem::Announce(int index)
{
    if (m_script)
        m_script->write(QStringLiteral("cmti %1\n").arg(index).toLatin1());
}

// Sent as hex because a newline ends a command: the bytes 0x41 0x0A travel as "raw 410a".
void FakeModem::SendRaw(const QByteArray& bytes)
{
    if (m_script)
        m_script->write("raw " + bytes.toHex() + "\n");
}

}  // namespace testmodem
