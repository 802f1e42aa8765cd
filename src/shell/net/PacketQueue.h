#pragma once
// The outgoing queue of the server link, shared by the UI thread and the gateway worker. The
// lock is held only to add, take or clear packets.
#include "shell/net/SocketHead.h"

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

struct OutgoingPacket {
    _Socket_Head head;
    QByteArray body;  // plain until it is sent
};

class PacketQueue {
public:
    void Push(OutgoingPacket packet)
    {
        {
            std::lock_guard lock(m_mutex);
            m_packets.push_back(std::move(packet));
        }
        m_wake.notify_one();
    }

    std::optional<OutgoingPacket> Take()
    {
        std::lock_guard lock(m_mutex);
        return TakeLocked();
    }

    // Waits up to `wait` for a packet (or for Wake).
    std::optional<OutgoingPacket> WaitAndTake(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        if (m_packets.empty())
            m_wake.wait_for(lock, wait);
        return TakeLocked();
    }

    void Wake() { m_wake.notify_all(); }

    void Clear()
    {
        std::deque<OutgoingPacket> dropped;
        {
            std::lock_guard lock(m_mutex);
            dropped.swap(m_packets);
        }
    }

    size_t Size() const
    {
        std::lock_guard lock(m_mutex);
        return m_packets.size();
    }

private:
    std::optional<OutgoingPacket> TakeLocked()
    {
        if (m_packets.empty())
            return std::nullopt;
        OutgoingPacket packet = std::move(m_packets.front());
        m_packets.pop_front();
        return packet;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<OutgoingPacket> m_packets;
};
