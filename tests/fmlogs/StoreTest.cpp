// The logs' list query and state updates, and the fax and MMS boxes with their counts,
// searches and deletes, on a local database of the test.
#include "TestEnv.h"

#include "faxmms/logs/BoxStore.h"
#include "faxmms/logs/LogStore.h"
#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <gtest/gtest.h>

using namespace faxmms::logs;

namespace {

// Checks the store functions against a real database file: rows go in by plain SQL and come back
// through the functions, or a function changes them and plain SQL reads the result, so a mistake
// cannot cancel itself out. The fixture opens a new file with the six tables for each test, and
// its helpers share the one connection `db` with the functions under test. All dates are fixed, so
// no result depends on the day of the run.
class Store : public testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest makes a new fixture object for each test, so the counter has to be static to
        // give each its own file: fmstore1.dat, fmstore2.dat and so on.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("fmstore%1.dat").arg(++made));
        ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        // The tables come from the program's own schema, so the inserts below must use its column
        // names. The result of FindTable is dereferenced at once: each name listed here has to
        // exist there.
        for (const char* table : {"faxlog", "mmslog", "faxbox", "faxitem", "mmsbox", "mmsitem"})
            ASSERT_TRUE(Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
    }
    // Serves inserts as well as queries; `params` fill the question marks in their order.
    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    }
    // The first column of the first row. A failed query and an empty result both give an empty
    // string, which then shows as a mismatch in the caller's comparison.
    QString Text(const QString& sql)
    {
        CAdoRecordSet rs(&db);
        QString v;
        if (rs.OpenWith(sql, {}) && !rs.IsEOF())
            rs.GetValueString(0, v);
        return v;
    }
    // Adds one box with `items` recipients and returns its BoxID.
    int Box(LogKind kind, const char* type, const QString& title, const char* created, int items)
    {
        const bool fax = kind == LogKind::Fax;
        // Both statements take type, title and creation time in the same order, so one parameter
        // list serves them. The fixed values (a Windows path and a Linux path, 1536 bytes, a
        // timer) are what the tests expect back.
        EXPECT_TRUE(Run(fax ? QStringLiteral("insert into faxbox (BoxType, Title, CreateTime, FileName1, FileName2) values (?, ?, ?, "
                                             "'C:\\docs\\a.doc', '/home/u/b.pdf')")
                            : QStringLiteral("insert into mmsbox (BoxType, Title, CreateTime, mmSize, Timer) values (?, ?, ?, 1536, "
                                             "'2026-03-20 08:30:00')"),
                        {CAdoVariant(QLatin1String(type)), CAdoVariant(title), CAdoVariant(QLatin1String(created))}));
        // The highest BoxID is the new box because ids grow here and nothing else writes to this
        // database.
        const int id = Text(fax ? QStringLiteral("select max(BoxID) from faxbox") : QStringLiteral("select max(BoxID) from mmsbox")).toInt();
        for (int i = 0; i < items; ++i)
            EXPECT_TRUE(Run(fax ? QStringLiteral("insert into faxitem (BoxID, FaxNum) values (?, '010')")
                                : QStringLiteral("insert into mmsitem (BoxID, mmsNum) values (?, '139')"),
                            {CAdoVariant(int32_t(id))}));
        return id;
    }
    // Each box becomes "title:recipients" in the order delivered, so one comparison covers the
    // choice of boxes, their order and their counts.
    QStringList Titles(LogKind kind, const sms::boxes::BoxQuery& q)
    {
        QStringList out;
        EXPECT_TRUE(ReadMediaBoxes(db, kind, q, [&](const MediaBoxRow& r) {
            out << QStringLiteral("%1:%2").arg(r.title).arg(r.recipients);
        }));
        return out;
    }

    CAdoConnection db;
};

TEST_F(Store, TheListIsNewestFirstLimitedAndTodaysFromMidnight)
{
    // One row a minute before midnight, one exactly on it and one in the morning; only the second
    // has a receive time.
    ASSERT_TRUE(Run(QStringLiteral("insert into faxlog (SendID, RecvNum, Status, SubTime, RecvTime) values "
                                   "(1, 'a', 0, '2026-03-11 23:59:00', null), (2, 'b', 10, '2026-03-12 00:00:00', "
                                   "'2026-03-12 00:05:00'), (3, 'c', 0, '2026-03-12 08:00:00', null)")));
    // Each row becomes "serial:SendID:receive time present".
    const auto walk = [&](const Query& q) {
        QStringList out;
        EXPECT_GE(ForEachLogRow(db, LogKind::Fax, q, [&](const CAdoFaxLog& r, int serial) {
            out << QStringLiteral("%1:%2:%3").arg(serial).arg(r.m_SendID).arg(CAdoFaxLog::Present(r.m_RecvTime, r.m_stRecvTime));
        }), 0);
        return out;
    };
    // Serials count down to 1 from the number of rows delivered: 3, 2, 1 without a limit, but 2, 1
    // with a limit of 2.
    EXPECT_EQ(walk(ListQuery(LogKind::Fax, false, QDate(2026, 3, 12), 0)), (QStringList{"3:3:0", "2:2:1", "1:1:0"}));
    EXPECT_EQ(walk(ListQuery(LogKind::Fax, false, QDate(2026, 3, 12), 2)), (QStringList{"2:3:0", "1:2:1"}));
    // Midnight itself belongs to the day: row 2 at 00:00:00 is in, row 1 at 23:59:00 is out.
    EXPECT_EQ(walk(ListQuery(LogKind::Fax, true, QDate(2026, 3, 12), 0)), (QStringList{"2:3:0", "1:2:1"}));
}

TEST_F(Store, AnAnswerUpdatesEveryRowOfItsSendIdAndInvalidTimesStoreNull)
{
    ASSERT_TRUE(Run(QStringLiteral("insert into faxlog (SendID, Status, SubTime) values (5, 0, '2026-03-12 08:00:00'), "
                                   "(6, 0, '2026-03-12 08:00:00')")));
    ASSERT_TRUE(Run(QStringLiteral("insert into mmslog (SendID, Status, times, SubTime) values (5, 0, 2, '2026-03-12 08:00:00')")));
    // The quote in the message would end an SQL string early if it were pasted into the statement.
    // The receive time is left empty, to be stored as null.
    StatusNews news{5, 0, 12, 35, QStringLiteral("ok'"), platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, 0))), {}};
    ASSERT_TRUE(ApplyStatus(db, LogKind::Fax, news));
    ASSERT_TRUE(ApplyStatus(db, LogKind::Mms, news));
    // In SQL, joining a null with || makes the whole text null, hence the ifnull calls. Row 6
    // shows that other SendIDs stay untouched.
    EXPECT_EQ(Text(QStringLiteral("select group_concat(SendID||':'||Status||':'||times||':'||ifnull(StatusMsg,'')||':'||ifnull(SendTime,'-')"
                                  "||':'||ifnull(RecvTime,'-'), ',') from faxlog")),
              QStringLiteral("5:12:35:ok':2026-03-12 09:00:00:-,6:0:0::-:-"));
    // the MMS log keeps its times
    EXPECT_EQ(Text(QStringLiteral("select Status||':'||times||':'||StatusMsg from mmslog")), QStringLiteral("12:2:ok'"));
}

TEST_F(Store, BoxesCarryTheirCountsFileNamesAndSizes)
{
    Box(LogKind::Fax, "0", QStringLiteral("一"), "2026-03-10 08:00:00", 3);
    Box(LogKind::Fax, "1", QStringLiteral("已发"), "2026-03-10 08:00:00", 2);
    Box(LogKind::Fax, "0", QStringLiteral("二"), "2026-03-11 08:00:00", 0);
    sms::boxes::BoxQuery q;
    // A default query takes the boxes of type 0, here oldest first, and a box without recipients
    // is still listed, with 0.
    EXPECT_EQ(Titles(LogKind::Fax, q), (QStringList{"一:3", "二:0"}));
    std::vector<MediaBoxRow> rows;
    ReadMediaBoxes(db, LogKind::Fax, q, [&](const MediaBoxRow& r) { rows.push_back(r); });
    // Only the file name is kept, whether the path uses backslashes or slashes; the third name was
    // never set and stays empty.
    EXPECT_EQ(rows[0].files[0], QStringLiteral("a.doc"));
    EXPECT_EQ(rows[0].files[1], QStringLiteral("b.pdf"));
    EXPECT_EQ(rows[0].files[2], QString());

    Box(LogKind::Mms, "0", QStringLiteral("彩"), "2026-03-10 08:00:00", 4);
    rows.clear();
    ReadMediaBoxes(db, LogKind::Mms, q, [&](const MediaBoxRow& r) { rows.push_back(r); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].size, 1536);
    EXPECT_EQ(rows[0].recipients, 4);
    EXPECT_EQ(rows[0].timer.ListText(), QStringLiteral("2026.03.20 08:30"));
}

TEST_F(Store, SearchesBindTheirTitleAndDates)
{
    Box(LogKind::Mms, "1", QStringLiteral("O'Brien 报价"), "2026-03-10 08:00:00", 1);
    Box(LogKind::Mms, "1", QStringLiteral("100% 优惠"), "2026-03-11 23:59:59", 1);
    Box(LogKind::Mms, "1", QStringLiteral("1000 优惠"), "2026-03-12 00:00:00", 1);
    sms::boxes::BoxQuery q;
    q.boxType = 1;
    // The first member chooses the kind of search: false by title, true by the two dates.
    q.search = sms::boxes::BoxSearch{false, {}, {}, QStringLiteral("O'B")};
    EXPECT_EQ(Titles(LogKind::Mms, q), QStringList{"O'Brien 报价:1"});
    // As a LIKE wildcard the percent sign would also find "1000 优惠"; it has to match literally.
    q.search->text = QStringLiteral("100%");
    EXPECT_EQ(Titles(LogKind::Mms, q), QStringList{"100% 优惠:1"});
    // The last day counts in full: 23:59:59 on the 11th is found, 00:00:00 on the 12th is not.
    q.search = sms::boxes::BoxSearch{true, QDate(2026, 3, 11), QDate(2026, 3, 11), {}};
    EXPECT_EQ(Titles(LogKind::Mms, q), QStringList{"100% 优惠:1"});
    q.search.reset();
    // `since` works without a search and includes its own midnight.
    q.since = QDate(2026, 3, 12);
    EXPECT_EQ(Titles(LogKind::Mms, q), QStringList{"1000 优惠:1"});
}

TEST_F(Store, DeletingABoxTakesItsRecipientsAlong)
{
    const int a = Box(LogKind::Fax, "0", QStringLiteral("a"), "2026-03-10 08:00:00", 3);
    const int b = Box(LogKind::Fax, "0", QStringLiteral("b"), "2026-03-10 08:00:00", 2);
    ASSERT_TRUE(DeleteMediaBox(db, LogKind::Fax, a));
    EXPECT_EQ(Text(QStringLiteral("select group_concat(BoxID) from faxbox")), QString::number(b));
    // `a` has the lower id, so a recipient left over from it would show in min(BoxID) as well as
    // in the count.
    EXPECT_EQ(Text(QStringLiteral("select count(*)||':'||min(BoxID) from faxitem")), QStringLiteral("2:%1").arg(b));
}

}  // namespace
