#pragma once
// Small helpers of the database tests: fresh database files, the SqlError_U log as entries.
#include "TestEnv.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace dbtest {

inline const QString kPassword = QStringLiteral("pa;ss=word");

// The wall clock stands still at this moment so that log lines can be compared whole.
inline const QDateTime kNow(QDate(2024, 1, 5), QTime(9, 3, 7));

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A new encrypted file in the test's data folder, with the statements run on it.
inline QString NewDatabase(const QString& name, const QStringList& statements = {}, const QString& password = kPassword)
{
    const QString path = testenv::Path(name);
    EXPECT_TRUE(CAdoConnection::CreateDB(path, password));
    CAdoConnection c;
    EXPECT_TRUE(c.ConnectAccess(path, password));
    CAdoRecordSet rs(&c);
    for (const QString& sql : statements)
        EXPECT_TRUE(rs.Open(sql)) << qPrintable(sql);
    return path;
}

// Runs a statement through the record set; its rows as "a|b|c" texts, or one
// "<failed: …>" row when the statement fails.
inline QStringList Rows(CAdoRecordSet& rs, const QString& sql, const AdoParams& params = {})
{
    QStringList rows;
    if (!rs.OpenWith(sql, params))
        return {QStringLiteral("<failed: ") + sql + QLatin1Char('>')};
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.GetFieldsCount(); ++i) {
            QString cell;
            rs.GetValueString(i, cell);
            cells << cell;
        }
        rows << cells.join(QLatin1Char('|'));
    }
    rs.Close();
    return rows;
}

// The entries of today's "SqlError_U" log (each without its line end), with the clock frozen
// at kNow.
inline QStringList LogEntries()
{
    const QByteArray bytes = ReadFile(testenv::Path(QStringLiteral("Log/SqlError_U_20240105.log")));
    if (bytes.isEmpty())
        return {};
    const QString text = platform::FromAnsi(bytes);   // the log is in the ANSI code page
    QStringList parts = text.split(QStringLiteral("2024-01-05 09:03:07 : "));
    parts.removeFirst();
    for (QString& p : parts) {
        if (p.endsWith(QLatin1String("\r\n")))
            p.chop(2);
    }
    return parts;
}

}  // namespace dbtest
