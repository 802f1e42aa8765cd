/*
 * Runs an external picture tool to its end in the test's home folder and hands back the bytes it
 * made. Convert takes them from the file its last argument names, Gifsicle from standard output.
 */
#include "lib/Pictures.h"

#include "TestEnv.h"

#include <QFile>
#include <QProcess>

namespace testpictures {

namespace {

QByteArray Run(const QString& program, const QStringList& args, bool toStdout)
{
    QProcess p;
    p.setWorkingDirectory(testenv::Home());
    p.start(program, args);
    // The wait has no time limit. It also returns false when the program could not be started, so
    // a missing tool ends here too.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return {};
    }
    if (toStdout)
        return p.readAllStandardOutput();
    QFile out(testenv::Path(args.last()));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

}  // namespace

QByteArray Convert(const QStringList& args)
{
    return Run(QStringLiteral("convert"), args, false);
}

QByteArray Gifsicle(const QStringList& args)
{
    return Run(QStringLiteral("gifsicle"), args, true);
}

QByteArray Solid(const QString& colour, int width, int height, const QString& name)
{
    return Convert({QStringLiteral("-size"), QStringLiteral("%1x%2").arg(width).arg(height),
                    QStringLiteral("xc:") + colour, name});
}

}  // namespace testpictures
