#pragma once
// A lock on a database file held as another program would hold it: by a connection of its own
// on a thread of its own, so the check at questions and nested loops, which asks the test
// thread's connections, does not count it. `begin` is the SQL run after opening the file with
// the password ("BEGIN IMMEDIATE" holds the write lock; "BEGIN; SELECT count(*) FROM smsitem"
// a read lock). The lock goes at Release or with the object.
#include <QString>

#include <future>
#include <thread>

namespace testenv {

class ThreadLock {
public:
    ThreadLock(const QString& path, const QString& password, const char* begin);
    ~ThreadLock() { Release(); }
    ThreadLock(const ThreadLock&) = delete;
    ThreadLock& operator=(const ThreadLock&) = delete;

    // The statement ran: the lock is held.
    bool Holding() const { return m_holding; }
    void Release();

private:
    std::promise<void> m_release;
    std::thread m_thread;
    bool m_holding = false;
};

}  // namespace testenv
