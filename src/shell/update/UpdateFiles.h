#pragma once
// The update list the server sends (replies 123 and 127), the download request (124) and
// the download itself: chunks of reply 124 appended to files in the folder "Update" of the
// data folder, which the updater program then installs.
//
// The protocol carries no hash or signature of the files: the user's Yes to the update
// question is the only check. What the download does check is that every name stays inside
// "Update", that each chunk's bytes are really in the body and that each finished file has
// exactly the size the server announced.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace update {

// One file of the update list: its path on the server (only the part after the last '\' is
// used) and its time.
struct UpdateFileEntry {
    char16_t Path[258];
    SYSTEMTIME Time;
};
static_assert(sizeof(UpdateFileEntry) == 532);
static_assert(offsetof(UpdateFileEntry, Time) == 516);

// The head of one chunk of reply 124; ChunkLength data bytes follow it.
struct UpdateChunkHead {
    int32_t FileCount;    // files in this download
    int32_t FileIndex;    // 1-based file this chunk belongs to
    char16_t Path[240];
    SYSTEMTIME FileTime;
    int32_t FileSize;
    int32_t Received;     // bytes of the file up to and including this chunk
    int32_t ChunkLength;
    int32_t Opened;       // 0: the server could not open the file
};
static_assert(sizeof(UpdateChunkHead) == 520);
static_assert(offsetof(UpdateChunkHead, FileTime) == 488);
static_assert(offsetof(UpdateChunkHead, FileSize) == 504);
static_assert(offsetof(UpdateChunkHead, Opened) == 516);

// The updater program, beside the client in the installation folder.
inline constexpr char16_t kUpdaterName[] = u"Nuvreth";
// The environment variable through which the updater learns the client's process id.
inline constexpr char kClientPidVariable[] = "PRAVLEN_CLIENT_PID";
// The data folder's folder of downloaded files.
inline constexpr char16_t kUpdateFolderName[] = u"Update";

// Where the program's files are installed: the setting "InstallFolder" when set, else the
// folder of the running executable. No trailing separator.
QString InstallFolder();
// "Update" in the data folder.
QString UpdateFolder();

// Reply 123 / 127: +0 count, then the whole entries the body holds.
std::vector<UpdateFileEntry> ParseUpdateList(QByteArrayView body);
// The part of a server path after its last '\' (the whole path when there is none).
QString FileNameOf(const QString& serverPath);
QString FileNameOf(const UpdateFileEntry& entry);
// The entry's time; nothing valid (and so time 0) for a year before 1900.
QDateTime EntryTime(const SYSTEMTIME& time);
// The entries to download, in order: those whose file in `installFolder` is missing or whose
// last-write time (to the second) is earlier than the entry's. Entries whose name is not a
// plain file name are left out.
std::vector<UpdateFileEntry> EntriesToFetch(const std::vector<UpdateFileEntry>& list, const QString& installFolder);
// Request 124: enterprise ID, user ID, n, the n entries unchanged.
QByteArray MakeDownloadRequest(int32_t corpId, int32_t userId, const std::vector<UpdateFileEntry>& entries);

// One download into the "Update" folder.
class Download {
public:
    // Makes the folder (an existing one is fine) and deletes the files of the names to fetch
    // from it. False when the folder cannot be made.
    bool Begin(const QString& updateFolder, const std::vector<UpdateFileEntry>& entries);

    struct Step {
        // Dropped: a chunk for a file index outside the files asked for, ignored.
        enum Kind { Progress, Finished, Failed, Dropped } kind = Progress;
        int total = 0;        // progress for the wait dialog
        int done = 0;
        QString waitText;     // "正在下载:%s,%.2f%%" (Progress and Finished)
        QString message;      // the failure's message (Failed)
    };
    // Handles one chunk. A failure deletes the files of this download.
    Step OnChunk(QByteArrayView body);
    // Deletes the files of this download (a download started over or given up).
    void Discard();
    const QStringList& Names() const { return m_names; }

private:
    Step Fail(int total, const QString& message);

    QString m_folder;
    QStringList m_names;                 // the plain names requested
    int m_requested = 0;                 // the files asked for (file indexes 1 to this)
    QHash<QString, qint64> m_sizes;      // announced size of each file a chunk came for
};

}  // namespace update
