// A statement of the window's own connection run with the window live, on each of its ways
// out: written once another program lets the lock go, refused for a reason of its own, or the
// lock held past the busy time. Only a refusal for the lock is tried again, and the connection
// keeps its own busy time after: a later write of the window waits for another program's lock
// as long as that busy time says, not the moment one try waits.
#include "TestEnv.h"
#include "lib/ThreadLock.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/Config.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "shell/sendlist/ui/SendListSteps.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>

// A namespace of its own: the folder's files are compiled together.
namespace windowlivewritetest {

enum class WayOut { WrittenOnceTheLockGoes, RefusedForItsOwnReason, LockOutlastsTheBusyTime };

std::ostream& operator<<(std::ostream& out, WayOut w)
{
    static const char* names[] = {"WrittenOnceTheLockGoes", "RefusedForItsOwnReason", "LockOutlastsTheBusyTime"};
    return out << names[int(w)];
}

class WindowLiveWrite : public testing::TestWithParam<WayOut> {
protected:
    static constexpr int kBusyMs = 2000;
    void SetUp() override
    {
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), kBusyMs);
        path = testenv::Path(QStringLiteral("live.dat"));
        ASSERT_TRUE(foundation::CreateTemplateDatabase(path, foundation::LocalDatabasePassword()));
        ASSERT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
    }
    void TearDown() override { platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50); }
    std::unique_ptr<testenv::ThreadLock> Lock() const
    {
        auto lock = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
        EXPECT_TRUE(lock->Holding());
        return lock;
    }
    bool Insert(const char* number)
    {
        return db.Execute(QStringLiteral("insert into faxsendtemp (Mobile) values ('%1')").arg(QLatin1String(number)))
               != nullptr;
    }

    QString path;
    CAdoConnection db;
};

TEST_P(WindowLiveWrite, OnlyTheLockIsWaitedForAndTheBusyTimeComesBack)
{
    const WayOut way = GetParam();
    std::unique_ptr<testenv::ThreadLock> lock;
    if (way == WayOut::RefusedForItsOwnReason) {
        ASSERT_TRUE(db.Execute(QStringLiteral("create trigger refuse before insert on faxsendtemp begin "
                                              "select raise(abort, 'refused'); end")));
    } else {
        lock = Lock();
    }
    if (way == WayOut::WrittenOnceTheLockGoes)
        QTimer::singleShot(0, [&] { lock->Release(); });   // at the window's first turn
    QWidget window;
    int tries = 0;
    const bool written = sendlistui::WriteWithWindowLive(&window, &db, [&] {
        ++tries;
        return Insert("01088880001");
    });
    EXPECT_EQ(written, way == WayOut::WrittenOnceTheLockGoes);
    if (way == WayOut::RefusedForItsOwnReason) {
        EXPECT_EQ(tries, 1);
    } else {
        EXPECT_GE(tries, 2);
    }
    EXPECT_TRUE(window.isEnabled());
    lock.reset();
    if (way == WayOut::RefusedForItsOwnReason) {
        ASSERT_TRUE(db.Execute(QStringLiteral("drop trigger refuse")));
    }

    // A later write of the window behind another program's lock, let go well within the busy
    // time but long after one try's wait: it waits for it and is written.
    lock = Lock();
    testenv::LetGoUnlessDone letGo([&] { lock->Release(); }, std::chrono::milliseconds(kBusyMs / 4));
    const bool later = Insert("01088880002");
    letGo.Done();
    EXPECT_TRUE(letGo.LetGo());
    EXPECT_TRUE(later) << "the connection was left with a shorter busy time";
}

INSTANTIATE_TEST_SUITE_P(WayOut, WindowLiveWrite,
                         testing::Values(WayOut::WrittenOnceTheLockGoes, WayOut::RefusedForItsOwnReason,
                                         WayOut::LockOutlastsTheBusyTime),
                         [](const testing::TestParamInfo<WayOut>& info) {
                             std::ostringstream name;
                             name << info.param;
                             return name.str();
                         });

// A write asked from a turn of another on the same connection (a step run meanwhile) leaves the
// outer one its short tries: behind a lock held again after it (the busy time an hour, the lock
// let go at the turn after the outer write's next try), the outer write is written with the
// window live.
TEST(WindowLiveWriteInsideAnother, LeavesTheOuterOneItsShortTries)
{
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 3600000);
    const QString path = testenv::Path(QStringLiteral("nested.dat"));
    ASSERT_TRUE(foundation::CreateTemplateDatabase(path, foundation::LocalDatabasePassword()));
    CAdoConnection db;
    ASSERT_TRUE(db.ConnectAccess(path, foundation::LocalDatabasePassword()));
    auto insert = [&db](const char* number) {
        return db.Execute(QStringLiteral("insert into faxsendtemp (Mobile) values ('%1')").arg(QLatin1String(number)))
               != nullptr;
    };
    auto lock = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
    ASSERT_TRUE(lock->Holding());
    std::mutex locks;
    std::unique_ptr<testenv::ThreadLock> again;
    testenv::LetGoUnlessDone guard(
        [&] {
            std::lock_guard held(locks);
            if (again)
                again->Release();
        },
        std::chrono::seconds(10));
    QWidget window;
    bool inner = false;
    QTimer::singleShot(0, [&] {   // the outer write's first turn
        lock->Release();
        inner = sendlistui::WriteWithWindowLive(&window, &db, [&] { return insert("01088880003"); });
        std::lock_guard held(locks);
        again = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
    });
    int outerTries = 0;
    const bool outer = sendlistui::WriteWithWindowLive(&window, &db, [&] {
        const bool written = insert("01088880004");
        // The try after the inner write was refused within its moment: the lock goes at the
        // next turn.
        if (!written && ++outerTries == 2)
            QTimer::singleShot(0, [&] {
                std::lock_guard held(locks);
                again->Release();
            });
        return written;
    });
    guard.Done();
    EXPECT_FALSE(guard.LetGo()) << "the outer write waited the whole busy time on the window's thread";
    EXPECT_TRUE(inner);
    EXPECT_TRUE(outer);
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
}

}  // namespace windowlivewritetest
