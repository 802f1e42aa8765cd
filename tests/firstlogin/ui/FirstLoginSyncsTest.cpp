// How often the first login of an account makes the disk sync on the user-interface thread:
// each sync is a wait on the disk (tens of milliseconds on a plain hard disk or a network
// folder), so the window must not depend on their number. Every fsync and fdatasync of this
// program is counted, per thread, by the definitions below, which stand in front of the C
// library's for this test program and everything it loads.
#include "postlogin/ui/SessionFixture.h"

#include "TestEnv.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <dlfcn.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<std::thread::id> g_countedThread{};
std::atomic<int> g_syncs{0};

void Count()
{
    if (std::this_thread::get_id() == g_countedThread.load())
        ++g_syncs;
}

// Syncs of the calling thread from now on.
class SyncCount {
public:
    SyncCount()
    {
        g_syncs = 0;
        g_countedThread = std::this_thread::get_id();
    }
    ~SyncCount() { g_countedThread = std::thread::id(); }
    int Syncs() const { return g_syncs.load(); }
};

}  // namespace

extern "C" int fsync(int fd)
{
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    Count();
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    Count();
    return real(fd);
}

namespace {

// The first login of an account on a new data folder: its database is made from the template,
// and the user-interface thread syncs a few times only.
TEST(FirstLoginSyncs, TheWindowsThreadSyncsAFewTimesOnly)
{
    sessiontest::Client client;
    SyncCount count;
    ASSERT_TRUE(client.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    ASSERT_TRUE(client.LoginRepliesTaken());
    EXPECT_LE(count.Syncs(), 25);
}

// The objects of the database at `path` opened with `password`: their names, sorted; nothing
// when it does not open.
QStringList Objects(const QString& path, const QString& password)
{
    CAdoConnection db;
    if (!db.ConnectAccess(path, password))
        return {};
    QStringList names;
    CAdoRecordSet rs(&db);
    if (rs.Open(QStringLiteral("select type || ' ' || name from sqlite_master order by type, name"))) {
        QString name;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            rs.GetValueString(0, name);
            names << name;
        }
    }
    return names;
}

// A copy of the template (every table and index of an account's database) syncs a few times
// only, whatever their number, and is whole and opens with its key.
TEST(FirstLoginSyncs, ACopyOfTheTemplateSyncsAFewTimes)
{
    const QString password = foundation::LocalDatabasePassword();
    testenv::EnsureShippedTemplate();
    const QString source = foundation::TemplateDatabasePath();
    const QStringList objects = Objects(source, password);
    ASSERT_GT(objects.size(), 100);
    const QString target = testenv::Path(QStringLiteral("copy.dat"));
    int syncs = 0;
    {
        SyncCount count;
        ASSERT_TRUE(CAdoConnection::CopyDB(source, password, target, password, false));
        syncs = count.Syncs();
    }
    EXPECT_LE(syncs, 4);
    EXPECT_EQ(Objects(target, password), objects);
    EXPECT_EQ(Objects(target, QStringLiteral("another key")), QStringList());
}

}  // namespace
