#pragma once
// Putting a file, or the entries of a folder, on the disk: the step that makes a write (or a
// file made, renamed or removed in a folder) survive a crash of the computer. Every such flush
// of the client goes through here, and so does every file the client writes over a user's
// file: written whole as a draft beside it, checked, flushed and only then renamed over it.
#include <QString>

class QFileDevice;
class QSaveFile;

namespace platform {

// Flushes the file or folder at `path` to disk. False when it could not be opened or flushed;
// errno then tells why.
bool SyncToDisk(const QString& path);
// Flushes the entries of the folder that holds `file`: after `file` was made, renamed or
// removed there.
bool SyncFolderOf(const QString& file);

// The cause of a failed step on a file, as the user reads it: the system error `error`
// (an errno value) in Chinese words, "磁盘已满" for a full disk.
QString FileErrorCause(int error);
// The cause of a failed step on `file` whose call left `error` in errno (0: none known): a full
// disk where the device tells one, else FileErrorCause(error).
QString FileErrorCause(const QFileDevice& file, int error);

// Whether the folder's entry of the renamed file is flushed too: a backup or the settings must
// still be there after a power cut soon after the user was told it was saved; an export is
// looked at again by the user (one wait on the disk less for the windows that save).
enum class FolderEntry { Unsynced, Synced };

// Puts the file written through `file` in place of the old one only when every byte of it is
// on the disk: `written` says whether each of the caller's writes took all its bytes; then the
// buffered rest is written, the file flushed to disk and only then renamed over the old one.
// On any failure the draft is closed and removed at once and the old file stays as it was,
// byte for byte; `why` then gets the cause (FileErrorCause). A crash after the rename leaves
// the old file or the new one, each whole.
// Every QSaveFile of the client is committed here, never by its own commit().
bool CommitWhole(QSaveFile& file, bool written, QString* why = nullptr,
                 FolderEntry entry = FolderEntry::Unsynced);
// Writes `bytes` as the whole file at `path` (readable by the owner only) through CommitWhole:
// the file is the new bytes or, on any failure (`why` then tells the cause), the old file as
// it was.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* why = nullptr,
                FolderEntry entry = FolderEntry::Unsynced);
// Gives up what was written through `file`: the draft is closed and removed now (not when the
// file object goes, holding the disk it filled till then); the old file stays as it was.
void CancelWhole(QSaveFile& file);
// The same for a draft a library wrote and closed at `draft` (beside `path`), which the caller
// has read back whole: flushed to disk and renamed over `path`. On any failure the draft is
// removed and the old file stays as it was; `why` gets the cause.
bool CommitWhole(const QString& draft, const QString& path, QString* why = nullptr,
                 FolderEntry entry = FolderEntry::Unsynced);

}  // namespace platform
