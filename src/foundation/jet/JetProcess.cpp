/*
 * Runs the Jet conversion in a process of its own and also holds the body of that process.
 * CopyToSqliteApart starts the helper with the two paths as arguments, sends the password as one
 * line of hex digits and waits; RunHelper at the other end reads that line, calls CopyToSqlite and
 * answers with an exit code and, on failure, a reason on standard error. Both ends must keep to
 * the same argument order, hex line and UTF-8 error text.
 */
#include "foundation/jet/JetProcess.h"

#include "foundation/jet/JetReader.h"
#include "platform/Config.h"
#include "platform/DataFolder.h"
#include "public/ado/AdoEngine.h"

#include <QFile>
#include <QMutex>
#include <QProcess>

#include <cstdio>

#include <sys/resource.h>

namespace jet {
namespace {

QMutex g_programLock;
QString g_program;   // empty: beside the executable

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

}  // namespace

QString HelperProgram()
{
    {
        QMutexLocker lock(&g_programLock);
        if (!g_program.isEmpty())
            return g_program;
    }
    return platform::ExecutableFolder() + QLatin1Char('/') + QLatin1String(kHelperName);
}

void SetHelperProgram(const QString& path)
{
    QMutexLocker lock(&g_programLock);
    g_program = path;
}

bool CopyToSqliteApart(const QString& jetPath, const QString& target, const QString& password, QString* error)
{
    const int waitMs = platform::Config::Value(QStringLiteral("JetHelperWaitMs"), 300000).toInt();
    QProcess helper;
    helper.setProgram(HelperProgram());
    helper.setArguments({jetPath, target});
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.start();
    bool ok = helper.waitForStarted(30000);
    if (ok) {
        // The password never appears on a command line. Its key bytes go as hex digits: a
        // password may stand for any bytes, which no text encoding carries unchanged.
        helper.write(ado::KeyBytes(password).toHex() + '\n');
        // Closing the channel gives the helper an end of input, so its read loop ends even without
        // the newline.
        helper.closeWriteChannel();
        ok = helper.waitForFinished(waitMs);
        if (!ok) {
            helper.kill();
            helper.waitForFinished(30000);
            *error = QStringLiteral("读取数据库文件超时：%1").arg(jetPath);
        }
    } else {
        *error = QStringLiteral("无法启动%1").arg(HelperProgram());
    }
    // After a timeout ok is already false and the message is set, so this judges only a helper
    // that ended by itself.
    if (ok && (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0)) {
        const QString said = QString::fromUtf8(helper.readAllStandardError().left(4096)).trimmed();
        *error = helper.exitStatus() != QProcess::NormalExit || said.isEmpty()
                     ? QStringLiteral("无法读取数据库文件：%1").arg(jetPath)
                     : said;
        ok = false;
    }
    // Whatever stood at the target goes too, even when the helper never started.
    if (!ok)
        QFile::remove(target);
    return ok;
}

int RunHelper(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: PravlenJet JET-FILE TARGET (password on standard input)\n", stderr);
        return kExitUsage;
    }
    // A crash leaves no core file of the user's data behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QByteArray line;
    for (int c; (c = std::getchar()) != EOF && c != '\n';) {
        // Characters past 4096 are read but dropped, so at most 2048 key bytes arrive.
        if (line.size() < 4096)
            line.push_back(char(c));
    }
    const QString password = ado::PasswordFromKeyBytes(QByteArray::fromHex(line));
    QString error;
    if (!CopyToSqlite(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]), password, &error)) {
        std::fputs(error.toUtf8().constData(), stderr);
        return kExitFailed;
    }
    return 0;
}

}  // namespace jet
