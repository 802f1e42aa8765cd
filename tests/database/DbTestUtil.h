#pragma once
// Small helpers of the database tests: fresh database files, the SqlError_U log as entries.
#include "TestEnv.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1   // sqlite3_key
#endif
#include <sqlcipher/sqlite3.h>

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The permission bits of a file or folder (0600, 0700, ...); -1 when it is not there.
inline int Mode(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Another process that holds a lock on a database file until it is released or destroyed:
// `begin` is the statement it runs after opening the file with the password ("BEGIN
// IMMEDIATE" holds the write lock; "BEGIN; SELECT count(*) FROM sqlite_master" a read lock).
// The test process must have no connection of its own to the file when this starts.
class LockHolder {
public:
    LockHolder(const QString& path, const QString& password, const char* begin)
    {
        const QByteArray file = QFile::encodeName(path);
        const QByteArray key = ado::KeyBytes(password);
        int toParent[2];
        int toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(toParent[0]);
            ::close(toChild[1]);
            sqlite3* db = nullptr;
            char ok = 'n';
            if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                && sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK
                && sqlite3_exec(db, begin, nullptr, nullptr, nullptr) == SQLITE_OK)
                ok = 'y';
            (void)!::write(toParent[1], &ok, 1);
            char done = 0;
            (void)!::read(toChild[0], &done, 1);   // until released, or the parent is gone
            sqlite3_close_v2(db);
            ::_exit(0);
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_release = toChild[1];
        char ok = 0;
        m_holding = m_child > 0 && ::read(toParent[0], &ok, 1) == 1 && ok == 'y';
        ::close(toParent[0]);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Holding() const { return m_holding; }
    void Release()
    {
        if (m_release >= 0) {
            ::close(m_release);
            m_release = -1;
        }
        if (m_child > 0) {
            int status = 0;
            ::waitpid(m_child, &status, 0);
            m_child = -1;
        }
        m_holding = false;
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
    bool m_holding = false;
};

}  // namespace dbtest
