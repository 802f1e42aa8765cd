#pragma once
// A stand-in for the spreadsheet add-in: another side of the link on a thread of its own,
// speaking the frames with blocking socket calls as a separate program would. It answers every
// frame the client sends it (with `Answer`, unless silent) and records it; frames of its own
// go out one at a time and their answers come back through Call.
#include "lib/LinkHelpers.h"
#include "addin/AddinLink.h"

#include <QFileInfo>
#include <QLocalSocket>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace addintest {

// The socket an add-in reaches by the client's "run/addin": the path the link names (the
// link's own path may be too long for a socket's address).
inline QString AddinSocket()
{
    const QFileInfo name(addin::AddinSocketPath());
    return name.isSymLink() ? name.symLinkTarget() : name.filePath();
}

class AddinPeer {
public:
    explicit AddinPeer(const QString& path = AddinSocket()) : m_path(path)
    {
        m_thread = std::thread([this] { Run(); });
    }
    ~AddinPeer()
    {
        m_stop = true;
        m_thread.join();
    }
    AddinPeer(const AddinPeer&) = delete;
    AddinPeer& operator=(const AddinPeer&) = delete;

    // True once connected (waits, keeping the client's events going).
    bool WaitConnected() { return testlink::WaitUntil([&] { return m_state.load() != 0; }, 10000) && m_state == 1; }

    // Sends a frame and waits, keeping the client's events going, for its answer's lParam;
    // nothing when the link closed or no answer came.
    std::optional<int64_t> Call(const addin::AddinFrame& frame, int timeoutMs = 20000)
    {
        auto promise = std::make_shared<std::promise<std::optional<int64_t>>>();
        std::future<std::optional<int64_t>> answer = promise->get_future();
        {
            std::lock_guard lock(m_lock);
            m_outbox.push_back({frame, promise});
        }
        if (!testlink::WaitUntil(
                [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs))
            return std::nullopt;
        return answer.get();
    }
    std::optional<int64_t> Call(uint32_t message, int64_t wParam, uint32_t dwData = 0, QByteArray data = {})
    {
        addin::AddinFrame f;
        f.message = message;
        f.wParam = wParam;
        f.dwData = dwData;
        f.data = std::move(data);
        return Call(f);
    }

    // The frames the client sent, in order.
    std::vector<addin::AddinFrame> Received() const
    {
        std::lock_guard lock(m_lock);
        return m_received;
    }
    std::vector<uint32_t> Messages() const
    {
        std::vector<uint32_t> messages;
        for (const addin::AddinFrame& f : Received())
            messages.push_back(f.message);
        return messages;
    }
    void SetSilent(bool silent) { m_silent = silent; }
    bool Closed() const { return m_state == 2; }

    std::atomic<int64_t> Answer{1};

private:
    struct Out {
        addin::AddinFrame frame;
        std::shared_ptr<std::promise<std::optional<int64_t>>> answer;
    };

    void Run()
    {
        QLocalSocket socket;
        socket.connectToServer(m_path);
        if (!socket.waitForConnected(10000)) {
            m_state = 2;
            return;
        }
        m_state = 1;
        QByteArray buffer;
        std::shared_ptr<std::promise<std::optional<int64_t>>> waiting;
        while (!m_stop) {
            if (!waiting) {
                std::lock_guard lock(m_lock);
                if (!m_outbox.empty()) {
                    Out out = std::move(m_outbox.front());
                    m_outbox.pop_front();
                    socket.write(addin::EncodeFrame(out.frame));
                    socket.flush();
                    waiting = out.answer;
                }
            }
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(20)) {
                if (socket.state() != QLocalSocket::ConnectedState)
                    break;
                continue;
            }
            buffer.append(socket.readAll());
            addin::AddinFrame f;
            while (addin::TakeFrame(buffer, f) == addin::FrameTake::Frame) {
                if (f.message == addin::kMsgAnswer) {
                    if (waiting) {
                        waiting->set_value(f.lParam);
                        waiting.reset();
                    }
                    continue;
                }
                {
                    std::lock_guard lock(m_lock);
                    m_received.push_back(f);
                }
                if (!m_silent) {
                    addin::AddinFrame answer;
                    answer.lParam = Answer;
                    socket.write(addin::EncodeFrame(answer));
                    socket.flush();
                }
            }
        }
        m_state = 2;
        if (waiting)
            waiting->set_value(std::nullopt);
        std::lock_guard lock(m_lock);
        for (Out& out : m_outbox)
            out.answer->set_value(std::nullopt);
        m_outbox.clear();
    }

    QString m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<int> m_state{0};   // 0 connecting, 1 connected, 2 closed
    mutable std::mutex m_lock;
    std::deque<Out> m_outbox;
    std::vector<addin::AddinFrame> m_received;
};

}  // namespace addintest
