/*
 * Keeps a database connection open on a second thread, with two promises: `held` brings the result
 * of open, key and SQL back to the waiting constructor, and m_release lets the thread close the
 * connection and end.
 */
#include "lib/ThreadLock.h"

#include "public/ado/AdoEngine.h"

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1   // sqlite3_key
#endif
#include <sqlcipher/sqlite3.h>

#include <QFile>

namespace testenv {

ThreadLock::ThreadLock(const QString& path, const QString& password, const char* begin)
{
    std::promise<bool> held;
    std::future<bool> holding = held.get_future();
    m_thread = std::thread([file = QFile::encodeName(path), key = ado::KeyBytes(password), sql = QByteArray(begin),
                            held = std::move(held), released = m_release.get_future()]() mutable {
        sqlite3* db = nullptr;
        // The key must be set before the first statement reads the file; an empty key skips that
        // step.
        const bool ok = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                        && (key.isEmpty() || sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK)
                        && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        held.set_value(ok);
        released.wait();
        sqlite3_close_v2(db);   // rolls back what it holds
    });
    m_holding = holding.get();
}

void ThreadLock::Release()
{
    // A second call, such as the destructor's after an explicit Release, stops here; setting the
    // promise twice would throw.
    if (!m_thread.joinable())
        return;
    m_release.set_value();
    m_thread.join();
    m_holding = false;
}

}  // namespace testenv
