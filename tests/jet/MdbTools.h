/*
 * Starts a command-line tool, waits for it and hands its output to the tests as raw bytes; the row
 * export builds on this and splits the bytes into rows. Control characters serve as separators, so
 * commas, quotes and line breaks in the data need no unescaping.
 */
#pragma once
// Runs the mdb tools on a written file and returns their standard output.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace jettest {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolRun RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    ToolRun r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    // A crashed tool has no exit code of its own and is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// mdb-export with one line per row and fields that cannot clash with the data.
inline QList<QByteArray> ExportRows(const QString& path, const QString& table, QByteArray* header = nullptr)
{
    const ToolRun r = RunTool(QStringLiteral("mdb-export"),
                              {QStringLiteral("-d"), QStringLiteral("\x1f"), QStringLiteral("-R"), QStringLiteral("\x1e"),
                               QStringLiteral("-q"), QStringLiteral("\x1d"), QStringLiteral("-T"), QStringLiteral("%Y-%m-%d %H:%M:%S"),
                               path, table});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    // Each row ends with \x1e, the last one too, so the split leaves an empty piece at the end,
    // which is dropped.
    QList<QByteArray> rows = r.out.split('\x1e');
    if (!rows.isEmpty() && rows.back().isEmpty())
        rows.pop_back();
    // The first row holds the column names and is not counted as data.
    if (!rows.isEmpty()) {
        if (header)
            *header = rows.front();
        rows.pop_front();
    }
    return rows;
}

}  // namespace jettest
