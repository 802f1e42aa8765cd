// The steps by which a copy of a database file (the first login's copy of the template, the
// log and book backups, compaction) reaches the disk. The definitions of fsync, fdatasync,
// rename, link and unlink below stand in front of the C library's for this test program and
// everything it loads; while a test records, each of these calls the test's thread makes on a
// file in the test's data folder is noted, in order, after it succeeded. A test may have the
// syncs of one file of the folder fail as a disk that refuses the write does (EIO).
#include "DbTestUtil.h"

#include "foundation/database/TemplateDatabase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>

// A namespace of its own: the folder's files are compiled together.
namespace copysteps {

std::atomic<bool> g_recording{false};
std::mutex g_stepsMutex;
std::thread::id g_recordedThread;
QString g_folder;   // canonical, with a trailing '/'
QStringList g_steps;
QString g_refusedSync;   // the file of the folder whose syncs fail while recording

// The name of `path` inside the recorded folder ("." for the folder itself); empty outside it.
QString Inside(const QString& canonical)
{
    if (canonical + QLatin1Char('/') == g_folder)
        return QStringLiteral(".");
    return canonical.startsWith(g_folder) ? canonical.mid(g_folder.size()) : QString();
}

// The canonical form of a path whose last part may not exist (any more).
QString Canonical(const char* path)
{
    const QFileInfo info(QFile::decodeName(path));
    return QFileInfo(info.absolutePath()).canonicalFilePath() + QLatin1Char('/') + info.fileName();
}

QString FileOf(int fd)
{
    char name[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
    return n > 0 ? QFile::decodeName(QByteArray(name, int(n))) : QString();
}

bool Recorded()
{
    return g_recording.load() && std::this_thread::get_id() == g_recordedThread;
}

// Keeps errno as the call being noted left it.
struct ErrnoKept {
    const int saved = errno;
    ~ErrnoKept() { errno = saved; }
};

// Notes a step on the file `a` (moved to `b`) when it lies in the recorded folder.
void Note(const QString& step, const QString& a, const QString& b = QString())
{
    std::lock_guard lock(g_stepsMutex);
    const QString first = Inside(a);
    if (!first.isEmpty())
        g_steps << step + QLatin1Char(' ') + first + (b.isEmpty() ? QString() : QStringLiteral(" > ") + Inside(b));
}

// A sync's result, noted when it succeeded.
int Synced(int rc, int fd)
{
    const ErrnoKept kept;
    if (rc == 0 && Recorded())
        Note(QStringLiteral("sync"), FileOf(fd));
    return rc;
}

// Whether the sync of `fd` is to fail: it names the file the test has the disk refuse.
bool SyncRefused(int fd)
{
    if (!Recorded())
        return false;
    std::lock_guard lock(g_stepsMutex);
    return !g_refusedSync.isEmpty() && Inside(FileOf(fd)) == g_refusedSync;
}

// A rename's or link's result, noted when it succeeded.
int Moved(const char* step, int rc, const char* from, const char* to)
{
    const ErrnoKept kept;
    if (rc == 0 && Recorded())
        Note(QLatin1String(step), Canonical(from), Canonical(to));
    return rc;
}

template <class Fn>
Fn Real(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace copysteps

extern "C" int fsync(int fd)
{
    static auto real = copysteps::Real<int (*)(int)>("fsync");
    if (copysteps::SyncRefused(fd)) {
        errno = EIO;
        return -1;
    }
    return copysteps::Synced(real(fd), fd);
}

extern "C" int fdatasync(int fd)
{
    static auto real = copysteps::Real<int (*)(int)>("fdatasync");
    if (copysteps::SyncRefused(fd)) {
        errno = EIO;
        return -1;
    }
    return copysteps::Synced(real(fd), fd);
}

// The C library declares rename, link and unlink as throwing nothing.
extern "C" int rename(const char* from, const char* to) noexcept
{
    static auto real = copysteps::Real<int (*)(const char*, const char*)>("rename");
    return copysteps::Moved("rename", real(from, to), from, to);
}

extern "C" int link(const char* from, const char* to) noexcept
{
    static auto real = copysteps::Real<int (*)(const char*, const char*)>("link");
    return copysteps::Moved("link", real(from, to), from, to);
}

extern "C" int unlink(const char* path) noexcept
{
    static auto real = copysteps::Real<int (*)(const char*)>("unlink");
    const QString canonical = copysteps::Recorded() ? copysteps::Canonical(path) : QString();
    const int rc = real(path);
    const copysteps::ErrnoKept kept;
    if (rc == 0 && !canonical.isEmpty())
        copysteps::Note(QStringLiteral("unlink"), canonical);
    return rc;
}

namespace copysteps {

using namespace dbtest;

// Records the steps of the calling thread in the test's data folder while it lives.
class Steps {
public:
    Steps()
    {
        std::lock_guard lock(g_stepsMutex);
        g_steps.clear();
        g_folder = QFileInfo(testenv::Home()).canonicalFilePath() + QLatin1Char('/');
        g_recordedThread = std::this_thread::get_id();
        g_recording = true;
    }
    ~Steps()
    {
        g_recording = false;
        std::lock_guard lock(g_stepsMutex);
        g_refusedSync.clear();
    }
    // The syncs of `file` (a name in the folder) fail from now on.
    void RefuseSyncOf(const QString& file)
    {
        std::lock_guard lock(g_stepsMutex);
        g_refusedSync = file;
    }
    Steps(const Steps&) = delete;
    Steps& operator=(const Steps&) = delete;

    QStringList All() const
    {
        std::lock_guard lock(g_stepsMutex);
        return g_steps;
    }
    // The syncs and the moves into place, in order.
    QStringList SyncsAndMoves() const
    {
        QStringList out;
        for (const QString& step : All())
            if (!step.startsWith(QLatin1String("unlink ")))
                out << step;
        return out;
    }
    // The commits made on a file: with a rollback journal, each ends with the journal removed.
    int Commits(const QString& file) const { return int(All().count(QStringLiteral("unlink ") + file + QStringLiteral("-journal"))); }
};

QString Source()
{
    const QString path = testenv::Path(QStringLiteral("template.dat"));
    if (!QFile::exists(path)) {
        EXPECT_TRUE(foundation::CreateTemplateDatabase(path, kPassword));
    }
    return path;
}

// The tables, indexes and triggers of the file; -1 when it does not open.
int CountObjects(const QString& path)
{
    CAdoConnection c;
    if (!c.ConnectAccess(path, kPassword))
        return -1;
    CAdoRecordSet rs(&c);
    const QStringList rows = Rows(rs, QStringLiteral("select count(*) from sqlite_master"));
    return rows.size() == 1 ? rows[0].toInt() : -1;
}

// What the file holds, as a digest (a failure prints it short); "missing" when it is not there.
QString Digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("missing");
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

QStringList FolderNames()
{
    return QDir(testenv::Home()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The ways a copy is made and put in place: a new file linked in under a name still free, one
// renamed over a file there, and a file rewritten over itself (compaction).
enum class Way { New, Replace, Rewrite };

struct CopyCase {
    Way way;
    const char* what;
    QString target;   // the file put in place
    QString temp;     // the copy in the making
    const char* place;   // the step that puts it in place
};

const CopyCase kCases[] = {
    {Way::New, "a new file", QStringLiteral("copy.dat"), QStringLiteral("copy.dat.new"), "link"},
    {Way::Replace, "over an existing file", QStringLiteral("copy.dat"), QStringLiteral("copy.dat.new"), "rename"},
    {Way::Rewrite, "a rewrite", QStringLiteral("template.dat"), QStringLiteral("template.datt"), "rename"},
};

// What a case starts from (the source, and the file the copy replaces); Run makes the copy
// and tells whether it was made. A copy made is removed at the end.
class CopyRun {
public:
    explicit CopyRun(const CopyCase& c) : m_case(c)
    {
        Source();
        if (c.way == Way::Replace) {
            EXPECT_TRUE(CAdoConnection::CopyDB(Source(), kPassword, Target(), kPassword, false));
        }
    }
    ~CopyRun()
    {
        if (m_case.way != Way::Rewrite)
            QFile::remove(Target());
    }
    CopyRun(const CopyRun&) = delete;
    CopyRun& operator=(const CopyRun&) = delete;

    QString Target() const { return testenv::Path(m_case.target); }
    bool Run() const
    {
        if (m_case.way == Way::Rewrite)
            return CAdoConnection::CompDB(Target(), kPassword);
        return CAdoConnection::CopyDB(Source(), kPassword, Target(), kPassword, m_case.way == Way::Replace);
    }

private:
    const CopyCase& m_case;
};

// Runs `check` for each way a copy is made, each from its own start.
template <class Check>
void ForEachWay(Check check)
{
    for (const CopyCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const CopyRun run(c);
        check(c, run);
    }
}

class DatabaseCopy : public testing::Test {
protected:
    void SetUp() override { platform::Clock::Freeze(kNow); }
    void TearDown() override { ado::SetBeforeCopyCheck({}); }
};

// The copy is on the disk before it takes the target's name, and the folder's entries after:
// a crash at any moment leaves the target as it was or the whole copy under its name.
TEST_F(DatabaseCopy, TheCopyIsOnDiskBeforeItIsPutInPlaceAndTheFolderAfter)
{
    ForEachWay([](const CopyCase& c, const CopyRun& run) {
        const Steps steps;
        ASSERT_TRUE(run.Run());
        const QStringList expected{QStringLiteral("sync ") + c.temp,
                                   QStringLiteral("%1 %2 > %3").arg(QLatin1String(c.place), c.temp, c.target),
                                   QStringLiteral("sync .")};
        EXPECT_EQ(steps.SyncsAndMoves(), expected) << steps.All().join(u'\n').toStdString();
        EXPECT_FALSE(QFile::exists(testenv::Path(c.temp)));
        EXPECT_GT(CountObjects(run.Target()), 100);
    });
}

// Every table, index and trigger of the template (over a hundred) is written with two commits
// at most (the new file's first page, then the whole copy), never one for each.
TEST_F(DatabaseCopy, ACopyCommitsTwiceAtMost)
{
    ForEachWay([](const CopyCase& c, const CopyRun& run) {
        const Steps steps;
        ASSERT_TRUE(run.Run());
        const int commits = steps.Commits(c.temp);
        EXPECT_GE(commits, 1) << "the commits are seen";
        EXPECT_LE(commits, 2) << steps.All().join(u'\n').toStdString();
    });
}

// A copy that is not whole once written is never put in place: the target stays what it was
// (missing, the earlier file, the file rewritten), and no part of the copy stays beside it.
TEST_F(DatabaseCopy, ACopyThatIsNotWholeLeavesNothingInPlace)
{
    ForEachWay([](const CopyCase&, const CopyRun& run) {
        const QString before = Digest(run.Target());
        const QStringList names = FolderNames();
        int damaged = 0;
        ado::SetBeforeCopyCheck([&damaged](const QString& copy) {
            // Bytes in the middle of the file: a page there no longer reads.
            QFile file(copy);
            if (!file.open(QIODevice::ReadWrite) || file.size() < 8192)
                return;
            file.seek(file.size() / 2);
            file.write(QByteArray(64, '\x5a'));
            ++damaged;
        });
        EXPECT_FALSE(run.Run());
        ado::SetBeforeCopyCheck({});
        EXPECT_EQ(damaged, 1);
        EXPECT_EQ(Digest(run.Target()), before);
        EXPECT_EQ(FolderNames(), names);
    });
}

// A copy the disk refuses to sync (an I/O error) is reported as not made and never put in place:
// the target stays what it was, and no part of the copy stays beside it.
TEST_F(DatabaseCopy, ACopyTheDiskRefusesToSyncIsNeverPutInPlace)
{
    ForEachWay([](const CopyCase& c, const CopyRun& run) {
        const QString before = Digest(run.Target());
        const QStringList names = FolderNames();
        Steps steps;
        steps.RefuseSyncOf(c.temp);
        EXPECT_FALSE(run.Run());
        const QStringList moves = steps.SyncsAndMoves().filter(QLatin1String(c.place));
        EXPECT_EQ(moves, QStringList{}) << "put in place";
        EXPECT_EQ(Digest(run.Target()), before);
        EXPECT_EQ(FolderNames(), names);
    });
}

}  // namespace copysteps
