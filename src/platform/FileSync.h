#pragma once
// Putting a file, or the entries of a folder, on the disk: the step that makes a write (or a
// file made, renamed or removed in a folder) survive a crash of the computer. Every such flush
// of the client goes through here.
#include <QString>

namespace platform {

// Flushes the file or folder at `path` to disk. False when it could not be opened or flushed;
// errno then tells why.
bool SyncToDisk(const QString& path);
// Flushes the entries of the folder that holds `file`: after `file` was made, renamed or
// removed there.
bool SyncFolderOf(const QString& file);

}  // namespace platform
