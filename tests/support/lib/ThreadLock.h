#pragma once
// A lock on a database file held as another program would hold it: by a connection of its own
// on a thread of its own, so the check at questions and nested loops, which asks the test
// thread's connections, does not count it. `begin` is the SQL run after opening the file with
// the password ("BEGIN IMMEDIATE" holds the write lock; "BEGIN; SELECT count(*) FROM smsitem"
// a read lock). The lock goes at Release or with the object.
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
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

// For a test that holds a lock while the code under test must not wait for it: `letGo` (which
// releases the lock) runs from a thread of its own unless Done() comes within `patience`, so
// that code that does wait ends, and the test can fail on LetGo() instead of hanging.
class LetGoUnlessDone {
public:
    explicit LetGoUnlessDone(std::function<void()> letGo, std::chrono::milliseconds patience = std::chrono::minutes(1))
        : m_thread([this, letGo = std::move(letGo), patience] {
              std::unique_lock lock(m_lock);
              if (!m_doneCame.wait_for(lock, patience, [this] { return m_done; })) {
                  m_letGo = true;
                  letGo();
              }
          })
    {
    }
    ~LetGoUnlessDone() { Done(); }
    LetGoUnlessDone(const LetGoUnlessDone&) = delete;
    LetGoUnlessDone& operator=(const LetGoUnlessDone&) = delete;

    void Done()
    {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_doneCame.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    // The code waited: the lock had to be let go. Read after Done().
    bool LetGo() const { return m_letGo; }

private:
    std::mutex m_lock;
    std::condition_variable m_doneCame;
    bool m_done = false;
    bool m_letGo = false;
    std::thread m_thread;
};

}  // namespace testenv
