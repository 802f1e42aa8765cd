#pragma once
// What the benchmarks share: milliseconds of a timer, the raw baseline's keyed connection and the
// process's memory figures.
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "public/ado/AdoEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

namespace bench {

inline double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A plain SQLCipher connection to an existing file, keyed as the wrapper keys it; null when
// the file does not open.
inline sqlite3* OpenKeyed(const QString& path, const QString& password)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    const QByteArray key = ado::KeyBytes(password);
    sqlite3_key(db, key.constData(), int(key.size()));
    return db;
}

// The same, keyed with the local database's password; a file that does not open ends the run.
inline sqlite3* OpenRaw(const QString& path)
{
    sqlite3* db = OpenKeyed(path, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    return db;
}

// Runs a statement of the baseline; a failure ends the run.
inline void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::abort();
    }
}

// Two equal keyed databases in `folder`: "ours.dat" (for the client's code) made from the
// template and filled by `fill(path)`, and its copy "raw.dat" (for the baseline). False when
// either cannot be made.
template <class Fill>
bool MakeTwinDatabases(const QString& folder, Fill fill, QString* ours, QString* raw)
{
    *ours = folder + QStringLiteral("/ours.dat");
    *raw = folder + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(*ours, foundation::LocalDatabasePassword()))
        return false;
    fill(*ours);
    return QFile::copy(*ours, *raw);
}

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long StatusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts the peak resident size ("VmHWM:") afresh.
inline void ResetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

}  // namespace bench
