/*
 * Decides which files of the server's list are needed, builds the request for them and writes the
 * replies to disk. ParseUpdateList and EntriesToFetch produce the entries, which go both to
 * MakeDownloadRequest and to Download::Begin. Begin must come before the first OnChunk, because it
 * sets the folder, the accepted names and the highest file index. OnChunk appends one chunk per
 * call and reports a Step; a failure goes through Fail, which deletes the files of the whole
 * download.
 */
#include "shell/update/UpdateFiles.h"

#include "platform/Config.h"
#include "platform/DataFolder.h"
#include "platform/RecordBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace update {
namespace {

Q_LOGGING_CATEGORY(lcUpdate, "pravlen.update")

constexpr int kOpenTries = 20;
constexpr int kOpenPauseMs = 50;

QString CreateFailedText(const QString& path)
{
    return QStringLiteral("创建文件:%1错误,升级失败!\r\n请以管理员员身份重新运行。").arg(path);
}

QString WriteFailedText(const QString& path)
{
    return QStringLiteral("写入文件:%1错误,升级失败!").arg(path);
}

}  // namespace

QString InstallFolder()
{
    QString folder = platform::Config::Value(QStringLiteral("InstallFolder")).toString();
    if (folder.isEmpty())
        folder = platform::ExecutableFolder();
    // The size test keeps a bare "/" from becoming an empty path.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString UpdateFolder()
{
    return platform::AppFolder() + QLatin1Char('/') + QString::fromUtf16(kUpdateFolderName);
}

std::vector<UpdateFileEntry> ParseUpdateList(QByteArrayView body)
{
    int32_t count = 0;
    if (body.size() >= 4)
        std::memcpy(&count, body.data(), 4);
    const qsizetype present = body.size() > 4 ? (body.size() - 4) / qsizetype(sizeof(UpdateFileEntry)) : 0;
    // The smaller of the announced count and the whole entries present wins: a count of 5 in a
    // body of 1068 bytes gives (1068 - 4) / 532 = 2 entries. A negative count gives none.
    const qsizetype n = count > 0 ? std::min<qsizetype>(count, present) : 0;
    std::vector<UpdateFileEntry> list(static_cast<size_t>(n));
    if (n)
        std::memcpy(list.data(), body.data() + 4, size_t(n) * sizeof(UpdateFileEntry));
    return list;
}

QString FileNameOf(const QString& serverPath)
{
    const qsizetype cut = serverPath.lastIndexOf(QLatin1Char('\\'));
    return cut < 0 ? serverPath : serverPath.mid(cut + 1);
}

QString FileNameOf(const UpdateFileEntry& entry)
{
    return FileNameOf(PRAVLEN_WIDE(entry, UpdateFileEntry, Path));
}

QDateTime EntryTime(const SYSTEMTIME& time)
{
    if (time.wYear < 1900)
        return {};
    return platform::FromSystemTime(time);
}

std::vector<UpdateFileEntry> EntriesToFetch(const std::vector<UpdateFileEntry>& list, const QString& installFolder)
{
    std::vector<UpdateFileEntry> fetch;
    for (const UpdateFileEntry& entry : list) {
        const QString name = FileNameOf(entry);
        const auto local = platform::SafeJoin(installFolder, name);
        if (!local)
            continue;
        const QFileInfo info(*local);
        const QDateTime serverTime = EntryTime(entry.Time);
        // An entry without a valid time counts as 0, the start of 1970, so a file already
        // installed is normally not fetched again for it.
        const qint64 server = serverTime.isValid() ? serverTime.toSecsSinceEpoch() : 0;
        if (!info.exists() || info.lastModified().toSecsSinceEpoch() < server)
            fetch.push_back(entry);
    }
    return fetch;
}

QByteArray MakeDownloadRequest(int32_t corpId, int32_t userId, const std::vector<UpdateFileEntry>& entries)
{
    const int32_t n = int32_t(entries.size());
    // Offsets: 0 corpId, 4 userId, 8 the count, 12 the entries. Two entries make 12 + 2 * 532 =
    // 1076 bytes.
    QByteArray body(12 + qsizetype(n) * qsizetype(sizeof(UpdateFileEntry)), '\0');
    std::memcpy(body.data(), &corpId, 4);
    std::memcpy(body.data() + 4, &userId, 4);
    std::memcpy(body.data() + 8, &n, 4);
    if (n)
        std::memcpy(body.data() + 12, entries.data(), entries.size() * sizeof(UpdateFileEntry));
    return body;
}

bool Download::Begin(const QString& updateFolder, const std::vector<UpdateFileEntry>& entries)
{
    m_folder = updateFolder;
    m_names.clear();
    m_sizes.clear();
    // Counts the skipped entries too, since file indexes refer to positions in the request, which
    // carries the full list.
    m_requested = int(std::min<size_t>(entries.size(), INT32_MAX));
    if (!platform::MakePrivateFolder(updateFolder))
        return false;
    for (const UpdateFileEntry& entry : entries) {
        const QString name = FileNameOf(entry);
        const auto path = platform::SafeJoin(updateFolder, name);
        if (!path)
            continue;
        m_names.append(name);
        // OnChunk appends to whatever exists, so a leftover from an earlier download would spoil
        // the sizes.
        QFile::remove(*path);
    }
    return true;
}

void Download::Discard()
{
    // m_names stays filled, so calling this again is harmless; files that were never created are
    // simply not removed.
    for (const QString& name : std::as_const(m_names))
        QFile::remove(m_folder + QLatin1Char('/') + name);
    m_sizes.clear();
}

Download::Step Download::Fail(int total, const QString& message)
{
    Discard();
    Step step;
    step.kind = Step::Failed;
    step.total = step.done = std::max(total, 1);
    step.message = message;
    return step;
}

Download::Step Download::OnChunk(QByteArrayView body)
{
    const auto head = platform::ReadRecord<UpdateChunkHead>(body);
    if (!head)
        return Fail(1, WriteFailedText(m_folder));
    const QString serverPath = PRAVLEN_WIDE(*head, UpdateChunkHead, Path);
    // Dropped rather than failed, so a stray index leaves the files and the running download
    // untouched.
    if (head->FileIndex < 1 || head->FileIndex > m_requested) {
        qCWarning(lcUpdate, "update chunk for file %d of %d asked for dropped", int(head->FileIndex), m_requested);
        Step step;
        step.kind = Step::Dropped;
        return step;
    }
    const int fileCount = std::max(head->FileCount, 1);
    // Capped so that total * 3 below still fits an int: 7158278 * 100 * 3 = 2147483400, just under
    // INT32_MAX.
    const int total = fileCount > INT32_MAX / 300 ? INT32_MAX / 300 * 100 : fileCount * 100;

    if (head->Opened == 0)
        return Fail(total * 3, QStringLiteral("服务器打开文件:%1错误,升级失败!").arg(serverPath));

    // Only a file this download asked for, by a name that stays in the folder.
    const QString name = FileNameOf(serverPath);
    const QString path = m_folder + QLatin1Char('/') + name;
    if (!platform::IsSafeName(name) || !m_names.contains(name))
        return Fail(total, CreateFailedText(path));
    // Must precede sliced() below, which requires the range to lie inside the body.
    if (head->ChunkLength < 0 || head->ChunkLength > body.size() - qsizetype(sizeof(UpdateChunkHead))
        || head->FileSize < 0)
        return Fail(total, WriteFailedText(path));

    QFile file(path);
    bool opened = false;
    // Retries while the file cannot be opened; 20 tries with no pause after the last block the
    // calling thread for up to 19 * 50 = 950 ms.
    for (int i = 0; i < kOpenTries && !opened; ++i) {
        opened = file.open(QIODevice::ReadWrite);
        if (!opened && i + 1 < kOpenTries)
            QThread::msleep(kOpenPauseMs);
    }
    if (!opened)
        return Fail(total, CreateFailedText(path));
    platform::MakePrivateFile(path);

    const QByteArrayView data = body.sliced(sizeof(UpdateChunkHead), head->ChunkLength);
    // Chunks carry no offset, so they must arrive in order. With 4096 bytes on disk, a chunk of
    // 1024 must announce Received 5120; a repeated or lost one fails the size check below.
    bool written = file.seek(file.size());
    if (written && !data.isEmpty())
        written = file.write(data.data(), data.size()) == data.size();
    written = written && file.flush();
    // The file must hold exactly what the server says it has sent so far.
    if (!written || file.size() != head->Received) {
        file.close();
        return Fail(total, WriteFailedText(path));
    }
    m_sizes.insert(name, head->FileSize);
    if (head->Received >= head->FileSize) {
        // Set after the flush and before the close: setFileTime needs an open file, and a later
        // write would change the modification time again.
        const QDateTime when = EntryTime(head->FileTime);
        if (when.isValid()) {
            file.setFileTime(when, QFileDevice::FileAccessTime);
            file.setFileTime(when, QFileDevice::FileModificationTime);
        }
    }
    file.close();

    // An empty file counts as complete, which also avoids dividing by zero.
    const double percent = head->FileSize > 0 ? double(head->Received) / double(head->FileSize) * 100.0 : 100.0;
    Step step;
    step.waitText = QStringLiteral("正在下载:%1,").arg(serverPath) + QString::asprintf("%.2f%%", percent);
    if (head->FileIndex < head->FileCount || head->Received < head->FileSize) {
        step.kind = Step::Progress;
        step.total = total;
        // Each file is worth 100 steps: file 2 of 3, half received, gives 2 * 100 + 50 - 100 = 150
        // of 300.
        step.done = std::clamp(int(std::min<qint64>(head->FileIndex, fileCount)) * 100 + int(percent) - 100, 0, total);
        return step;
    }
    // The last chunk of the last file: every file must have its announced size.
    for (auto it = m_sizes.cbegin(); it != m_sizes.cend(); ++it) {
        // Fail empties m_sizes through Discard, so the loop has to be left at once.
        if (QFileInfo(m_folder + QLatin1Char('/') + it.key()).size() != it.value())
            return Fail(total, WriteFailedText(m_folder + QLatin1Char('/') + it.key()));
    }
    step.kind = Step::Finished;
    step.total = step.done = total;
    return step;
}

}  // namespace update
