#pragma once
// Reads a database file of ours with the sqlcipher command-line shell, keyed with the local
// database password's bytes: what another program sees in the file.
#include "foundation/database/DatabasePassword.h"
#include "public/ado/AdoEngine.h"

#include <QProcess>
#include <QStringList>

namespace sendlogtest {

// The output lines of `sql` run by the shell on `path` (the key pragma's own answer left out);
// {"<failed>"} when the shell did not run.
inline QStringList ShellRows(const QString& path, const QByteArray& sql)
{
    QByteArray key = ado::KeyBytes(foundation::LocalDatabasePassword());
    key.replace('\'', "''");
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), QStringLiteral("-noheader"), path});
    if (!shell.waitForStarted(-1))
        return {QStringLiteral("<failed>")};
    shell.write("PRAGMA key='" + key + "';\n" + sql + "\n");
    shell.closeWriteChannel();
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        return {QStringLiteral("<failed>"), QString::fromUtf8(shell.readAllStandardError())};
    QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeAll(QStringLiteral("ok"));
    return lines;
}

}  // namespace sendlogtest
