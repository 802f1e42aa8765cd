// pravlen-standin: the platform stand-in for the demo run.
//   pravlen-standin [--port N] [--compression 0|1|2] [--data FILE] [--delivered FILE]
// --delivered names a file, kept in the client's data folder, that lists the accounts that
// have had the demo inbox's earlier messages: a later run on that folder does not add them
// again.
#include "standin/Handlers.h"
#include "standin/StandIn.h"
#include "standin/StandinDemo.h"
#include "standin/StandinLogin.h"
#include "standin/StandinPublicBook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_stopWrite = -1;   // the write end of the stop pipe

void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopWrite, &byte, 1);
}

// SIGTERM and SIGINT end the event loop as a server ends: what the program holds is destroyed
// and the process exits normally (so that sanitizer reports are written). The handler only
// writes to a socket pair; the loop reads it and quits.
bool StopOnSignals(QCoreApplication& app)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return false;
    g_stopWrite = ends[0];
    auto* notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravlen-standin"));
    if (!StopOnSignals(app)) {
        QTextStream(stderr) << "cannot catch SIGTERM" << Qt::endl;
        return 1;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the messaging platform (loopback only)."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port (packets and the HTTP gateway)."),
                      QStringLiteral("port"), QStringLiteral("2046")});
    parser.addOption({QStringLiteral("compression"), QStringLiteral("Reply compression: 0 none, 1 LZO, 2 zlib."),
                      QStringLiteral("mode"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("data"),
                      QStringLiteral("Data file of enterprises and accounts (default: the demo data beside the program)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("delivered"),
                      QStringLiteral("File listing the accounts that have had the earlier inbox messages."),
                      QStringLiteral("file")});
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "bad port: " << parser.value(QStringLiteral("port")) << Qt::endl;
        return 2;
    }
    const int mode = parser.value(QStringLiteral("compression")).toInt(&ok);
    if (!ok || mode < 0 || mode > 2) {
        err << "bad compression mode" << Qt::endl;
        return 2;
    }

    const QString dataFile =
        parser.isSet(QStringLiteral("data")) ? parser.value(QStringLiteral("data")) : standin::DemoAccountsPath();
    QString error;
    auto accounts = standin::LoginDirectory::Load(dataFile, &error);
    if (!accounts) {
        err << "cannot load the accounts: " << error << Qt::endl;
        return 2;
    }

    auto books = standin::PublicBookDirectory::Load(dataFile, &error);
    if (!books) {
        err << "cannot load the public books: " << error << Qt::endl;
        return 2;
    }

    standin::StandIn server;
    const auto directory = std::make_shared<const standin::LoginDirectory>(std::move(*accounts));
    standin::InstallDefaultHandlers(server, directory, std::make_shared<standin::PublicBookDirectory>(std::move(*books)));
    // The demo enterprise's platform: submissions answered, states moving on, replies coming in.
    standin::InstallDemoPlatform(server, directory, parser.value(QStringLiteral("delivered")));
    server.SetCompression(mode);
    server.SetRecordBodies(false);
    if (!server.Listen(static_cast<uint16_t>(port))) {
        err << "cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "pravlen-standin listening on 127.0.0.1:" << server.Port() << Qt::endl;
    return QCoreApplication::exec();
}
