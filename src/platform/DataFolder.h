#pragma once
// Where the client keeps its files. GetAppFolder() of the original program ("the program
// folder") is the data folder: PRAVLEN_HOME when set, else the per-user application-data
// folder. Read-only shipped files are found beside the executable.
#include <QString>
#include <optional>

namespace platform {

// The data folder, without a trailing separator; created when missing.
QString AppFolder();
// The folder of the running executable (shipped files such as the template database).
QString ExecutableFolder();

// True when `name` is a plain file or folder name that stays inside the folder it is joined
// to: not empty, not "." and without "/", "\", ".." or NUL.
bool IsSafeName(const QString& name);
// folder + "/" + name, or nothing when the name would leave the folder.
std::optional<QString> SafeJoin(const QString& folder, const QString& name);

}  // namespace platform
