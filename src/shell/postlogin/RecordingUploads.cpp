/*
 * Uploads queued files one at a time in chunks of up to 20480 bytes, sending each next chunk only
 * when the one before is acknowledged. Pump opens the head entry and sends its first chunk; after
 * that OnReply moves the offset and sends the rest, while Pump only watches for silence. A
 * positive m_current marks a running upload, whose entry stays at the head of the queue until
 * DropCurrent removes it.
 */
#include "shell/postlogin/RecordingUploads.h"

#include "platform/RecordBytes.h"
#include "platform/Clock.h"
#include "shell/net/CommandCodes.h"


namespace addin {

RecordingUploads::RecordingUploads(Sender send, Ids ids) : m_send(std::move(send)), m_ids(std::move(ids)) {}

int RecordingUploads::Add(int32_t uploadId, const QString& path)
{
    // An entry without a call record could never be sent and would hold up the queue for good.
    if (uploadId > 0)
        m_queue.push_back(Entry{uploadId, path});
    return 0;
}

void RecordingUploads::Pump()
{
    if (m_current > 0 && m_lastChunkTick != 0) {
        if (platform::Clock::GetTickCount() - m_lastChunkTick > kUploadSilenceMs) {
            // The entry stays at the head; the next step sends it again from the start.
            m_current = 0;
            m_lastChunkTick = 0;
        }
        return;
    }
    if (m_current > 0 || m_queue.empty())
        return;
    const Entry head = m_queue.front();
    if (head.id <= 0)
        return;
    // After a silent upload the file is still open, and QFile must be closed before it gets
    // another name.
    m_file.close();
    m_file.setFileName(head.path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_queue.pop_front();
        return;
    }
    m_size = m_file.size();
    // A file of exactly the limit is still sent. The limit also keeps size and offset within the
    // 32-bit fields of the chunk head.
    if (m_size > kUploadMaxFileBytes) {
        m_file.close();
        m_queue.pop_front();
        return;
    }
    m_offset = 0;
    m_current = head.id;
    if (SendChunk() < 0)
        DropCurrent();
}

int RecordingUploads::SendChunk()
{
    if (m_current <= 0)
        return -1;
    if (m_size <= 0)
        return -2;
    // A file of 50000 bytes goes out as 20480, 20480 and 9040 bytes. Once the last is acknowledged
    // the offset equals the size, n is 0, and the -3 makes OnReply drop the finished entry.
    const qint64 n = std::min<qint64>(m_size - m_offset, kUploadChunkBytes);
    if (n <= 0)
        return -3;
    QByteArray body(kUploadHeadBytes + n, '\0');
    if (!m_file.seek(m_offset) || m_file.read(body.data() + kUploadHeadBytes, n) != n)
        return -4;
    const auto [corpId, userId] = m_ids ? m_ids() : std::pair<int32_t, int32_t>{0, 0};
    platform::PutInt32(body, 0, corpId);
    platform::PutInt32(body, 4, userId);
    platform::PutInt32(body, 8, m_current);
    platform::PutInt32(body, 12, int32_t(m_size));
    platform::PutInt32(body, 16, int32_t(m_offset));
    platform::PutInt32(body, 20, int32_t(n));
    m_send(CMD_UPLOAD_RECORDING, std::move(body));
    // 0 means "no chunk yet": a tick count that happens to be 0 is kept as 1.
    m_lastChunkTick = std::max<uint32_t>(platform::Clock::GetTickCount(), 1);
    return 0;
}

void RecordingUploads::OnReply(QByteArrayView reply)
{
    if (reply.size() < 28 || m_current <= 0 || platform::ReadInt32(reply, 12) != m_current)
        return;
    if (platform::ReadInt32(reply, 0) == 0) {
        DropCurrent();
        return;
    }
    const int32_t reached = platform::ReadInt32(reply, 20);
    const int32_t length = platform::ReadInt32(reply, 24);
    // Only the acknowledgement of the chunk just sent may move the offset. At offset 20480, a
    // repeated reply with reached 20480 and length 20480 gives 0 and is ignored.
    if (int64_t(reached) - length != m_offset)
        return;
    m_offset = reached;
    if (SendChunk() < 0)
        DropCurrent();
}

void RecordingUploads::DropCurrent()
{
    m_current = 0;
    m_lastChunkTick = 0;
    if (!m_queue.empty())
        m_queue.pop_front();
    m_file.close();
}

}  // namespace addin
