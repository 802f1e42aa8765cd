/*
 * Collects uploaded recordings chunk by chunk and acknowledges each one. The handler passes the
 * body to Take, which checks it, writes it into the file kept under its upload ID and returns the
 * reply, or nothing when no answer is due. The mutex guards files and chunk count, while the
 * refusal and silence switches are atomics read outside it.
 */
#include "standin/StandinAddin.h"
#include "platform/RecordBytes.h"

#include "standin/StandIn.h"

#include "shell/net/CommandCodes.h"

#include <QtEndian>

namespace standin {

namespace {

constexpr int kHeadBytes = 152;

}  // namespace

QByteArray RecordingDesk::Received(int32_t uploadId) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_files.find(uploadId);
    return it == m_files.end() ? QByteArray() : it->second;
}

int RecordingDesk::Chunks() const
{
    std::lock_guard lock(m_lock);
    return m_chunks;
}

QByteArray RecordingDesk::Take(QByteArray chunk)
{
    if (chunk.size() < kHeadBytes)
        return {};
    const int32_t id = platform::ReadInt32(chunk, 8);
    const int32_t size = platform::ReadInt32(chunk, 12);
    const int32_t offset = platform::ReadInt32(chunk, 16);
    const int32_t length = platform::ReadInt32(chunk, 20);
    // Adding in 64 bits keeps the sum from overflowing. Once it is within size, the int sums below
    // fit too.
    if (length < 0 || offset < 0 || chunk.size() != kHeadBytes + length || qint64(offset) + length > size)
        return {};
    {
        std::lock_guard lock(m_lock);
        ++m_chunks;
        QByteArray& file = m_files[id];
        // A chunk at offset 0 restarts the upload, dropping bytes from an earlier try.
        if (offset == 0)
            file.clear();
        if (file.size() < offset + length)
            file.resize(offset + length);
        file.replace(offset, length, chunk.constData() + kHeadBytes, length);
    }
    if (m_silent)
        return {};
    QByteArray reply(28, '\0');
    // A refused upload still has its bytes stored; only the result differs.
    qToLittleEndian<int32_t>(id == m_refused ? 0 : 1, reply.data());
    qToLittleEndian<int32_t>(id, reply.data() + 12);
    qToLittleEndian<int32_t>(offset + length, reply.data() + 20);
    qToLittleEndian<int32_t>(length, reply.data() + 24);
    return reply;
}

void InstallRecordingDesk(StandIn& server, std::shared_ptr<RecordingDesk> desk)
{
    server.SetHandler(CMD_UPLOAD_RECORDING, [desk](StandIn&, const Request& request) {
        const QByteArray reply = desk->Take(request.body);
        if (reply.isEmpty())
            return QList<Reply>{};
        return QList<Reply>{Reply::Packet(CMD_UPLOAD_RECORDING, reply)};
    });
}

}  // namespace standin
