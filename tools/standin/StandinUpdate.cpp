/*
 * Serves program updates from a fixed set of files: one handler lists them, the other sends the
 * requested ones in chunks. Both read the shared UpdateServe when a request comes in and keep no
 * progress between requests, so a repeated download starts from the beginning. The body builders
 * write fields at fixed byte offsets, which must agree with the sizes below.
 */
#include "standin/StandinUpdate.h"

#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandIn.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace standin {
namespace {

// 258 UTF-16 units of path (516 bytes) and a 16-byte SYSTEMTIME.
constexpr int kEntryBytes = 532;
// Two integers (8 bytes), 240 UTF-16 units of path up to 488, a 16-byte time up to 504, then four
// integers.
constexpr int kChunkHeadBytes = 520;

void PutTime(QByteArray& body, qsizetype at, const QDateTime& time)
{
    const SYSTEMTIME st = platform::ToSystemTime(time);
    std::memcpy(body.data() + at, &st, sizeof st);
}

}  // namespace

UpdateFile UpdateFile::FromDisk(const QString& serverPath, const QString& localPath)
{
    UpdateFile file;
    file.serverPath = serverPath;
    QFile f(localPath);
    // If the file cannot be opened, data stays empty and openFails stays false.
    if (f.open(QIODevice::ReadOnly))
        file.data = f.readAll();
    file.time = QFileInfo(localPath).lastModified();
    return file;
}

QByteArray UpdateListBody(const QList<UpdateFile>& files)
{
    QByteArray body(4 + files.size() * kEntryBytes, '\0');
    platform::PutInt32(body, 0, int32_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const qsizetype at = 4 + i * kEntryBytes;
        platform::WriteWide(body.data() + at, 258, files[i].serverPath);
        PutTime(body, at + 516, files[i].time);
    }
    return body;
}

QByteArray UpdateChunkBody(int32_t fileCount, int32_t fileIndex, const UpdateFile& file, int32_t received,
                           const QByteArray& data)
{
    QByteArray body(kChunkHeadBytes, '\0');
    platform::PutInt32(body, 0, fileCount);
    platform::PutInt32(body, 4, fileIndex);
    platform::WriteWide(body.data() + 8, 240, file.serverPath);
    PutTime(body, 488, file.time);
    platform::PutInt32(body, 504, int32_t(file.data.size()));
    platform::PutInt32(body, 508, received);
    platform::PutInt32(body, 512, int32_t(data.size()));
    platform::PutInt32(body, 516, file.openFails ? 0 : 1);
    return body + data;
}

void InstallUpdates(StandIn& server, std::shared_ptr<const UpdateServe> serve)
{
    server.SetHandler(CMD_CHECK_UPDATE, [serve](StandIn&, const Request&) {
        return QList<Reply>{Reply::Packet(CMD_CHECK_UPDATE, UpdateListBody(serve->files))};
    });
    server.SetHandler(CMD_DOWNLOAD_UPDATE, [serve](StandIn&, const Request& request) {
        // These pointers lead into serve->files, which the captured shared_ptr keeps alive. Paths
        // that match no file are skipped and do not count towards the file count in the chunk
        // heads.
        QList<const UpdateFile*> asked;
        int32_t n = 0;
        if (request.body.size() >= 12)
            std::memcpy(&n, request.body.constData() + 8, 4);
        // Stops at the first entry that is not wholly inside the body, whatever count the request
        // claims.
        for (int32_t i = 0; i < n && 12 + (i + 1) * kEntryBytes <= request.body.size(); ++i) {
            const QString path = platform::ReadWide(request.body.constData() + 12 + i * kEntryBytes, 258);
            for (const UpdateFile& f : serve->files)
                if (f.serverPath == path)
                    asked.append(&f);
        }
        QList<Reply> replies;
        const int32_t count = int32_t(asked.size());
        for (int32_t i = 0; i < count; ++i) {
            const UpdateFile& file = *asked[i];
            int chunkNo = 0;
            qsizetype sent = 0;
            // Tests at the end so that an empty file, or one that fails to open, still gets one
            // chunk with no data. At the default size, 45000 bytes go out as 20000, 20000 and
            // 5000, with received at 20000, 40000 and 45000. Sizes must be above 0, or sent would
            // not advance.
            do {
                const int size = file.openFails ? 0
                                                 : serve->chunkSizes.value(chunkNo, serve->chunkSizes.isEmpty()
                                                                                        ? 20000
                                                                                        : serve->chunkSizes.last());
                const QByteArray data = file.data.mid(sent, size);
                sent += data.size();
                ++chunkNo;
                QByteArray body = UpdateChunkBody(count, i + 1, file, int32_t(sent), data);
                if (serve->tamper)
                    serve->tamper(i + 1, chunkNo, body);
                // The limit counts chunks across all files of the request. Past it the loop runs
                // on and tamper is still called, but nothing more is queued.
                if (serve->maxChunks < 0 || replies.size() < serve->maxChunks)
                    replies.append(Reply::Packet(CMD_DOWNLOAD_UPDATE, body));
            } while (!file.openFails && sent < file.data.size());
        }
        return replies;
    });
}

}  // namespace standin
