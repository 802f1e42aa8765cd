// pravlen-standin: the platform stand-in for the demo run.
//   pravlen-standin [--port N] [--compression 0|1|2] [--data FILE]
#include "standin/Handlers.h"
#include "standin/StandIn.h"
#include "standin/StandinDemo.h"
#include "standin/StandinLogin.h"
#include "standin/StandinPublicBook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pravlen-standin"));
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
    standin::InstallDemoPlatform(server, directory);
    server.SetCompression(mode);
    server.SetRecordBodies(false);
    if (!server.Listen(static_cast<uint16_t>(port))) {
        err << "cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "pravlen-standin listening on 127.0.0.1:" << server.Port() << Qt::endl;
    return app.exec();
}
