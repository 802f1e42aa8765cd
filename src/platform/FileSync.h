#pragma once
// Putting a file, or the entries of a folder, on the disk: the step that makes a write (or a
// file made, renamed or removed in a folder) survive a crash of the computer. Every such flush
// of the client goes through here, and so does every file the client writes through a
// QSaveFile (written under a temporary name and renamed over the old one).
#include <QString>

class QSaveFile;

namespace platform {

// Flushes the file or folder at `path` to disk. False when it could not be opened or flushed;
// errno then tells why.
bool SyncToDisk(const QString& path);
// Flushes the entries of the folder that holds `file`: after `file` was made, renamed or
// removed there.
bool SyncFolderOf(const QString& file);

// Puts the file written through `file` in place of the old one only when every byte of it is
// on the disk: `written` says whether each of the caller's writes took all its bytes; then the
// buffered rest is written, the file flushed to disk and only then renamed over the old one.
// On any failure the temporary file goes and the old file stays as it was, byte for byte; `why`
// then gets the cause (the system's text of the error). A crash after the rename leaves the
// old file or the new one, each whole (the folder's entry is not flushed: one wait on the disk
// less for the windows that save).
// Every QSaveFile of the client is committed here, never by its own commit().
bool CommitWhole(QSaveFile& file, bool written, QString* why = nullptr);

}  // namespace platform
