#pragma once
// The background upload of call recordings: a queue worked one file at a time, each file
// sent in chunks of request 2083 that the server acknowledges one by one. Everything runs on
// the user-interface thread (the pump's timer, the reply handler and the callers of Add).
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

namespace addin {

inline constexpr int kUploadHeadBytes = 152;
inline constexpr int kUploadChunkBytes = 20480;
inline constexpr qint64 kUploadMaxFileBytes = 5242880;
// An upload without an acknowledgement for longer than this starts again from offset 0.
inline constexpr uint32_t kUploadSilenceMs = 50000;

class RecordingUploads {
public:
    // Sends one request (code, body); the result is not looked at.
    using Sender = std::function<void(uint32_t code, QByteArray body)>;
    // The session's enterprise and user IDs, read when a chunk is built.
    using Ids = std::function<std::pair<int32_t, int32_t>()>;

    RecordingUploads(Sender send, Ids ids);

    // Appends a recording (upload ID > 0: the platform's ID of the call record; others are
    // left out). Returns 0.
    int Add(int32_t uploadId, const QString& path);
    // One step of the pump: restarts a silent upload, or starts the head entry when idle.
    void Pump();
    // 0 sent; -1 no current upload; -2 empty file; -3 nothing left; -4 short read.
    int SendChunk();
    // The acknowledgement of a chunk (reply 2083).
    void OnReply(QByteArrayView reply);

    int32_t CurrentUpload() const { return m_current; }
    qsizetype Queued() const { return qsizetype(m_queue.size()); }

private:
    struct Entry {
        int32_t id = 0;
        QString path;
    };
    // Ends the current upload: idle, head entry removed, file closed.
    void DropCurrent();

    Sender m_send;
    Ids m_ids;
    std::deque<Entry> m_queue;
    int32_t m_current = 0;
    uint32_t m_lastChunkTick = 0;   // 0: no chunk sent yet
    qint64 m_size = 0;
    qint64 m_offset = 0;
    QFile m_file;
};

}  // namespace addin
