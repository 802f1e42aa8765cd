#pragma once
// The updater program: it waits for the client to end, installs the files the client
// downloaded into "Update" of the data folder over its own folder, starts the client again
// and empties "Update". It has no window and reports to nobody; what it could not install
// stays in "Update" with a line in the log "AppError".
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace updater {

// The program started when the command line names none.
inline constexpr char16_t kDefaultProgram[] = u"Pravlen";
// Bytes of the command line that name the program.
inline constexpr int kProgramNameBytes = 62;

struct Options {
    QString folder;              // its own folder: where the files go and the program starts
    QString updateFolder;        // "Update" of the data folder
    QByteArray commandLine;      // the arguments as one text, as they came
    int waitMs = 10000;          // the pause before anything is done
    int clientWaitMs = 60000;    // how long to wait at most for the client to end
    int64_t clientPid = 0;       // the client's process id (0: unknown)
};

// The program the command line names: above 4 bytes, its first 62 bytes from the ANSI code
// page (quotes and blanks kept); shorter ones, and a name that is not a plain file name of
// the folder, give "Pravlen".
QString ProgramName(const QByteArray& commandLine);

// Waits until the process has ended or `maxMs` have passed; true when it has ended.
bool WaitForProcessEnd(int64_t pid, int maxMs);

struct InstallResult {
    QStringList installed;
    QStringList failed;
};
// Copies every plain file of `updateFolder` (no sub-folders) over `folder`: each through a
// temporary name and a rename, so a reader never sees half a file; each keeps the times of
// its downloaded copy; a replaced file keeps its mode, a new one gets rw-r--r--. Failures are
// logged to "AppError".
InstallResult InstallFiles(const QString& updateFolder, const QString& folder);
// Deletes everything in `updateFolder` (sub-folders too) but the names in `keep`; the folder
// itself stays.
void EmptyFolder(const QString& updateFolder, const QStringList& keep);

// The whole run; the exit code (always 0).
int Run(const Options& options);

}  // namespace updater
