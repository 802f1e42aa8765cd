/*
 * Checks when the clean-up of an account database is due, which cut-off it uses and which rows it
 * removes. The fixture opens a fresh database under a frozen clock; a test fills it, sets the
 * switches, runs the clean-up and compares a one-line summary of the tables. Settings are shared
 * by the fixture and the clean-up, which writes the time of the run back into them.
 */
#include "LocalDataTestUtil.h"

#include "foundation/localdata/LocalCleanup.h"
#include "platform/Clock.h"
#include "platform/SystemTime.h"
#include "shell/ConnectionSettings.h"

using namespace localdata;
using namespace localtest;

namespace {

// A time in the middle of the day keeps the moment of the run apart from the midnight cut-off.
const QDateTime kNow(QDate(2024, 3, 20), QTime(10, 30));

class CleanupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the clock frozen, the time recorded by a run can be compared with kNow exactly.
        platform::Clock::Freeze(kNow);
        shell::SetDefaultSettings(settings);
        ASSERT_TRUE(OpenAccountDatabase(Files(), connection, rsA, rsB, settings, {}).Ok());
    }

    // The callback stands for saving the settings: it reports success and counts its calls, so a
    // test can tell whether a run stored anything.
    bool Run(bool forced)
    {
        return CleanupLocalData(rsA, rsB, settings, forced, [this] {
            ++saves;
            return true;
        });
    }

    // Rows of every kind the clean-up looks at, each once just before the cut-off of
    // AutoDeleteDays 15 (2024-03-06, midnight) and once at the cut-off itself.
    void Fill()
    {
        const QString oldTime = QStringLiteral("2024-03-05 23:59:59");
        const QString keptTime = QStringLiteral("2024-03-06 00:00:00");
        for (const QString& t : {QStringLiteral("sendtemp2"), QStringLiteral("faxsendtemp"), QStringLiteral("mmssendtemp")})
            ASSERT_TRUE(Exec(connection, QStringLiteral("insert into %1 (Mobile) values ('139')").arg(t)));
        int box = 0;
        // Boxes 1 and 2 are of type 0 (unsent), 3 and 4 of type 1 (sent). Within each pair the odd
        // number is old and the even one lies at the cut-off; each box has one item.
        for (const QString& type : {QStringLiteral("0"), QStringLiteral("1")}) {
            for (const QString& time : {oldTime, keptTime}) {
                ++box;
                ASSERT_TRUE(Exec(connection, QStringLiteral("insert into smsbox (BoxID, BoxType, CreateTime) values (?,?,?)"),
                                 {int32_t(box), type, time}));
                ASSERT_TRUE(Exec(connection, QStringLiteral("insert into smsitem (BoxID, Mobile) values (?, '1')"), {int32_t(box)}));
            }
        }
        // An old box whose items are gone already.
        ASSERT_TRUE(Exec(connection, QStringLiteral("insert into smsbox (BoxID, BoxType, CreateTime) values (9, '1', ?)"), {oldTime}));
        for (const QString& time : {oldTime, keptTime}) {
            ASSERT_TRUE(Exec(connection, QStringLiteral("insert into smsrecv (Msg, RecvTime) values ('m', ?)"), {time}));
            ASSERT_TRUE(Exec(connection, QStringLiteral("insert into smslog (SendID, Msg, SubTime) values (1, 'm', ?)"), {time}));
        }
    }

    // The parts are box numbers, box numbers of the items, received messages, log rows and the sum
    // of the three send tables. Straight after Fill this reads "1,2,3,4,9 / 1,2,3,4 / 2 / 2 / 3".
    QString State()
    {
        return QStringList{Query(connection, QStringLiteral("select BoxID from smsbox order by BoxID")).join(QLatin1Char(',')),
                           Query(connection, QStringLiteral("select BoxID from smsitem order by BoxID")).join(QLatin1Char(',')),
                           QString::number(Count(connection, QStringLiteral("smsrecv"))),
                           QString::number(Count(connection, QStringLiteral("smslog"))),
                           QString::number(Count(connection, QStringLiteral("sendtemp2")) + Count(connection, QStringLiteral("faxsendtemp"))
                                           + Count(connection, QStringLiteral("mmssendtemp")))}
            .join(QStringLiteral(" / "));
    }

    ConnectionSettings settings{};
    CAdoConnection connection;
    // The record sets are declared after the connection, so they are destroyed before it.
    CAdoRecordSet rsA;
    CAdoRecordSet rsB;
    int saves = 0;
};

}  // namespace

TEST(CleanupSchedule, DueAfterTheIntervalOnly)
{
    ConnectionSettings s{};
    shell::SetDefaultSettings(s);
    struct Case {
        int interval;
        QDateTime last;
        bool due;
    };
    // The interval is inclusive: exactly seven days is due, one minute less is not. An interval of
    // zero or below switches the schedule off, however old the last run is.
    const Case cases[] = {
        {7, kNow.addDays(-7).addSecs(60), false},   // 6 days 23 hours 59 minutes
        {7, kNow.addDays(-7), true},
        {7, kNow.addDays(-30), true},
        {0, kNow.addDays(-30), false},
        {-1, kNow.addDays(-30), false},
        {7, QDateTime(), false},                     // never stored
    };
    for (const Case& c : cases) {
        s.CleanupIntervalDays = c.interval;
        s.LastCleanup = platform::ToSystemTime(c.last);
        EXPECT_EQ(IsCleanupDue(s, kNow), c.due) << c.interval << " " << c.last.toString().toStdString();
    }
}

TEST(CleanupSchedule, CutOffIsMidnightOfTheLastKeptDay)
{
    const QDate today(2024, 3, 20);
    // Today counts as one of the kept days, so the cut-off is today + 1 - days: 20 + 1 - 15 gives
    // the 6th. By the same sum, 1 gives today and 0 gives tomorrow.
    EXPECT_EQ(CleanupCutOff(15, today), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
    EXPECT_EQ(CleanupCutOff(1, today), QDateTime(today, QTime(0, 0)));
    EXPECT_EQ(CleanupCutOff(0, today), QDateTime(QDate(2024, 3, 21), QTime(0, 0)));
}

TEST_F(CleanupTest, NotDueEmptiesOnlyTheSendTables)
{
    Fill();
    settings.CleanupIntervalDays = 7;
    settings.LastCleanup = platform::ToSystemTime(kNow.addDays(-6));
    EXPECT_FALSE(Run(false));
    // Six days are short of the interval of seven. The last part falls from 3 to 0, so the send
    // tables are emptied even when no run is due, and nothing else changes.
    EXPECT_EQ(State(), QStringLiteral("1,2,3,4,9 / 1,2,3,4 / 2 / 2 / 0"));
    EXPECT_EQ(settings.CompactPending, 0);
    EXPECT_EQ(saves, 0);
}

TEST_F(CleanupTest, DueRunDeletesBySwitchesAndRecordsTheRun)
{
    Fill();
    settings.CleanupIntervalDays = 7;
    settings.LastCleanup = platform::ToSystemTime(kNow.addDays(-7));
    // Defaults: sent boxes and the send log, not unsent boxes nor received messages.
    ASSERT_EQ(settings.AutoDeleteDays, 15);
    EXPECT_TRUE(Run(false));
    // The old sent boxes 3 and 9 go, with the item of box 3, and so does the old log row. Box 1 is
    // just as old but unsent, so it stays.
    EXPECT_EQ(State(), QStringLiteral("1,2,4 / 1,2,4 / 2 / 1 / 0"));
    EXPECT_EQ(settings.CompactPending, 1);
    EXPECT_EQ(platform::FromSystemTime(settings.LastCleanup), kNow);
    EXPECT_EQ(saves, 1);
}

TEST_F(CleanupTest, ForcedRunWithEverySwitch)
{
    Fill();
    // An interval of 0 is never due, so only the forced flag can bring about this run.
    settings.CleanupIntervalDays = 0;
    settings.CleanUnsent = settings.CleanSent = settings.CleanReceived = settings.CleanSendLog = 1;
    EXPECT_TRUE(Run(true));
    // Every row before the cut-off is gone, while rows dated exactly at midnight stay: the
    // comparison is strict.
    EXPECT_EQ(State(), QStringLiteral("2,4 / 2,4 / 1 / 1 / 0"));
    EXPECT_EQ(platform::FromSystemTime(settings.LastCleanup), kNow);

    // AutoDeleteDays 0: everything created before tomorrow.
    settings.AutoDeleteDays = 0;
    EXPECT_TRUE(Run(true));
    // Two empty lists join to " /  / ", which is why the text starts with a blank.
    EXPECT_EQ(State(), QStringLiteral(" /  / 0 / 0 / 0"));
}
