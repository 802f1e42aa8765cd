#pragma once
// What the benchmarks share: milliseconds of a timer and the raw baseline's keyed connection.
#include "public/ado/AdoEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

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

}  // namespace bench
