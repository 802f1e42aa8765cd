#pragma once
// A worker thread that writes the results a list hands it, on a connection of its own. Results
// go through a locked queue; an idle worker wakes for every result pushed and takes every
// result queued by then (up to kMaxGroup), writing them in one transaction: the replies that
// arrived while it wrote the last group share one commit. A list opens the worker when its
// send starts, so the connection is ready before the first reply comes and a result waits at
// most for the commit in progress and its own. The worker writes everything still queued
// before it ends. A list sends no further request while the worker is behind (more than
// kMaxBehind results unwritten): the results of a fast send never pile up beyond what one
// commit stores in a few tens of milliseconds, so a client killed soon after the last reply
// has lost none.
#include "public/ado/AdoConnection.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace foundation {

template <class Result>
class GroupWriter {
public:
    // Writes the results in one transaction; false when it failed (rolled back).
    using Write = std::function<bool(CAdoConnection&, const std::vector<Result>&)>;
    // The most results one transaction takes.
    static constexpr size_t kMaxGroup = 20000;
    // A group that failed is tried again in pieces of this many, each once, before a piece is
    // given up: a failing result costs no more of its neighbours than that.
    static constexpr size_t kRetryPiece = 2000;
    // The most results a list lets wait for the worker before it sends its next request.
    static constexpr size_t kMaxBehind = 2000;
    // How long a list waits before it looks again whether the worker caught up.
    static constexpr int kCatchUpPollMs = 5;

    explicit GroupWriter(Write write) : m_write(std::move(write)) {}
    ~GroupWriter() { Stop(); }
    GroupWriter(const GroupWriter&) = delete;
    GroupWriter& operator=(const GroupWriter&) = delete;

    // Starts the thread on its own connection to the file; false when it runs already or no
    // file is given.
    bool Start(const QString& path, const QString& password)
    {
        if (m_thread.joinable() || path.isEmpty())
            return false;
        {
            std::lock_guard lock(m_lock);
            m_stop = false;
            m_opened = false;
        }
        m_path = path;
        m_thread = std::thread([this, path, password] { Run(path, password); });
        return true;
    }
    // Has the thread running on the file: started when it is not, started anew when it runs on
    // another file (after writing what is queued there). False when no file is given.
    bool Open(const QString& path, const QString& password)
    {
        if (path.isEmpty())
            return false;
        if (m_thread.joinable() && m_path == path)
            return true;
        Stop();
        return Start(path, password);
    }
    // The same for a list's file record (its `path` and `password`).
    template <class File>
    bool Open(const File& file)
    {
        return Open(file.path, file.password);
    }
    // Blocks until the thread has opened its connection (or failed to), at most `ms`
    // milliseconds; false when it has not by then or does not run.
    bool WaitOpen(int ms) const
    {
        if (!m_thread.joinable())
            return false;
        std::unique_lock lock(m_lock);
        return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_opened; });
    }
    bool IsRunning() const { return m_thread.joinable(); }
    void Push(std::vector<Result> results)
    {
        if (results.empty())
            return;
        {
            std::lock_guard lock(m_lock);
            for (Result& r : results)
                m_queue.push_back(std::move(r));
        }
        m_wake.notify_all();
    }
    // Writes everything still queued, then ends the thread.
    void Stop()
    {
        {
            std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    // Results queued or being written.
    size_t Pending() const
    {
        std::lock_guard lock(m_lock);
        return m_queue.size() + m_inFlight;
    }
    // Too many results wait to be written for a list to send its next request.
    bool IsBehind() const { return Pending() > kMaxBehind; }
    // Results taken and written (or given up) since the start.
    size_t Written() const { return m_written.load(); }
    // Blocks until the queue is empty and written, at most `ms` milliseconds.
    bool WaitIdle(int ms) const
    {
        std::unique_lock lock(m_lock);
        return m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return m_queue.empty() && m_inFlight == 0; });
    }

protected:
    const Write& Writer() const { return m_write; }

private:
    void Run(const QString& path, const QString& password)
    {
        CAdoConnection db;
        const bool open = db.ConnectAccess(path, password);
        std::unique_lock lock(m_lock);
        m_opened = true;
        m_wake.notify_all();
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty()) {
                if (m_stop)
                    break;
                continue;
            }
            const auto end = m_queue.begin() + std::ptrdiff_t(std::min(kMaxGroup, m_queue.size()));
            std::vector<Result> group(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(end));
            m_queue.erase(m_queue.begin(), end);
            m_inFlight = group.size();
            lock.unlock();
            if (open)
                WriteGroup(db, group);
            m_written += group.size();
            lock.lock();
            m_inFlight = 0;
            m_wake.notify_all();
        }
    }
    // The database layer logged the error of a failed write.
    void WriteGroup(CAdoConnection& db, const std::vector<Result>& group)
    {
        if (m_write(db, group))
            return;
        for (size_t at = 0; at < group.size(); at += kRetryPiece) {
            const auto from = group.begin() + std::ptrdiff_t(at);
            const std::vector<Result> piece(from, from + std::ptrdiff_t(std::min(kRetryPiece, group.size() - at)));
            m_write(db, piece);
        }
    }

    mutable std::mutex m_lock;
    mutable std::condition_variable m_wake;
    std::deque<Result> m_queue;
    size_t m_inFlight = 0;
    bool m_stop = false;
    bool m_opened = false;   // the connection was tried
    QString m_path;          // the file of the running thread (the owner's thread only)
    std::atomic<size_t> m_written{0};
    Write m_write;
    std::thread m_thread;
};

}  // namespace foundation
