#pragma once
// Where the client keeps its files. The data folder (what the program calls its program
// folder, GetAppFolder) is PRAVLEN_HOME when set, else the per-user application-data folder;
// it and every folder the client makes in it are the user's alone (0700), and every file the
// client writes there is readable by the user alone (0600). Read-only shipped files are found
// beside the executable.
#include <QString>
#include <optional>

namespace platform {

// The data folder, without a trailing separator; created when missing and made private.
QString AppFolder();
// Creates the folder (and missing parents) and makes it the user's alone (0700). False when
// it cannot be made.
bool MakePrivateFolder(const QString& path);
// Makes an existing file readable and writable by the user alone (0600).
bool MakePrivateFile(const QString& path);
// The folder of the running executable (shipped files such as the template database).
QString ExecutableFolder();

// True when `name` is a plain file or folder name that stays inside the folder it is joined
// to: not empty, not "." and without "/", "\", ".." or NUL.
bool IsSafeName(const QString& name);
// folder + "/" + name, or nothing when the name would leave the folder.
std::optional<QString> SafeJoin(const QString& folder, const QString& name);

}  // namespace platform
