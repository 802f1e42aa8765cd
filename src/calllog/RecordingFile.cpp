/*
 * Joins the pieces of a recording into a file on disk and tells when it is whole. All progress is
 * kept in the length of the ".part" file, so a new RecordingFile object can carry on where another
 * stopped.
 */
#include "calllog/RecordingFile.h"

#include "platform/Config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace calllog {

qint64 MaxRecordingBytes()
{
    return platform::Config::Value(QStringLiteral("MaxRecordingBytes"), qint64(64) * 1024 * 1024).toLongLong();
}

RecordingFile::RecordingFile(QString folder, qint64 maxBytes) : m_folder(std::move(folder)), m_maxBytes(maxBytes) {}

QString RecordingFile::PathOf(int32_t recordId) const
{
    return QDir(m_folder).filePath(QStringLiteral("%1.mp3").arg(recordId));
}

qint64 RecordingFile::LocalSize(int32_t recordId) const
{
    // A download in progress has the ".part" name and therefore counts as 0 here.
    const QFileInfo info(PathOf(recordId));
    return info.isFile() ? info.size() : 0;
}

// With pieces of 1000, 1000 and 500 bytes of a 2500-byte file, sentSoFar runs 1000, 2000, 2500.
// The second is accepted only when 1000 bytes are held, and the third completes the file.
RecordingFile::Outcome RecordingFile::Accept(const RecordingPiece& piece)
{
    const qint64 length = piece.data.size();
    if (piece.result != 1 || piece.recordId <= 0 || piece.fileSize <= 0 || piece.fileSize > m_maxBytes || length == 0
        || piece.sentSoFar < length || piece.sentSoFar > piece.fileSize)
        return Outcome::Dropped;
    const QString part = PathOf(piece.recordId) + QStringLiteral(".part");
    // Only the first piece has sentSoFar equal to its own length. It truncates an old part, so a
    // repeated request starts afresh.
    const bool first = piece.sentSoFar == length;
    QFile file(part);
    if (first) {
        QDir().mkpath(m_folder);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Outcome::Dropped;
    } else {
        // A later piece continues only the bytes already written. A piece again is dropped
        // alone; one that leaves a gap can never be filled, so the download goes with it.
        const qint64 held = file.exists() ? file.size() : -1;
        if (held < 0 || held > piece.sentSoFar - length)
            return Outcome::Dropped;
        if (held < piece.sentSoFar - length || !file.open(QIODevice::Append)) {
            file.remove();
            return Outcome::Dropped;
        }
    }
    // After a short write the part's length no longer matches a piece boundary, so the part is
    // removed and a new first piece is needed.
    if (file.write(piece.data) != length) {
        file.close();
        file.remove();
        return Outcome::Dropped;
    }
    file.close();
    if (piece.sentSoFar < piece.fileSize)
        return Outcome::Stored;
    const QString whole = PathOf(piece.recordId);
    // QFile::rename does not overwrite an existing file, so an older recording has to go first.
    QFile::remove(whole);
    return QFile::rename(part, whole) ? Outcome::Complete : Outcome::Dropped;
}

}  // namespace calllog
