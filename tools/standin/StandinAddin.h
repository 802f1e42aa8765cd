#pragma once
// The stand-in's recording desk: takes the chunks of request 2083, keeps each upload's bytes
// by upload ID and acknowledges every chunk (offset reached, length). A test can have one
// upload refused or the desk fall silent.
#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace standin {

class StandIn;

class RecordingDesk {
public:
    // The bytes received for an upload, each chunk written at its offset.
    QByteArray Received(int32_t uploadId) const;
    int Chunks() const;
    // Chunks of this upload are answered with result 0.
    void Refuse(int32_t uploadId) { m_refused = uploadId; }
    // While silent, chunks are kept but not answered.
    void SetSilent(bool silent) { m_silent = silent; }

    // The handler's work: the reply body, or an empty array for no reply.
    QByteArray Take(QByteArray chunk);

private:
    mutable std::mutex m_lock;
    std::map<int32_t, QByteArray> m_files;
    int m_chunks = 0;
    std::atomic<int32_t> m_refused{0};
    std::atomic<bool> m_silent{false};
};

void InstallRecordingDesk(StandIn& server, std::shared_ptr<RecordingDesk> desk);

}  // namespace standin
