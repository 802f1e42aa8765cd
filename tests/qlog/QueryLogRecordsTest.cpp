// The query log and channel-binding records on the wire and the query log's table: replies
// whose counts promise more than their bodies hold, request layouts, the querier's name by the
// end of a book number, taken literally.
#include "TestEnv.h"
#include "support/BodyFields.h"
#include "foundation/database/Schema.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "services/channels/ChannelBindings.h"
#include "services/querylog/QueryLogRecords.h"
#include "services/querylog/QueryLogStore.h"
#include "services/querylog/RecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testbody::Int;

// Copies the four bytes in the machine's own order. The tests write counts as "\x03\0\0\0", so
// both agree on a little-endian machine.
QByteArray IntBytes(int32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

// A new database file holding just the query log and the two contact books, with the books'
// indexes. Tests declare one locally, so rows written by one test don't reach another.
struct LogDb {
    CAdoConnection db;
    LogDb()
    {
        // The counter is shared by all LogDb objects of the process: the first gets qlog1.dat, the
        // next qlog2.dat, so a second fixture doesn't open the first one's file.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("qlog%1.dat").arg(++made));
        EXPECT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        EXPECT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        for (const char* table : {"QueryLog", "paddress", "gaddress"})
            EXPECT_TRUE(Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        // The books' indexes as a user's database has them: numbers are read in index order.
        for (const dbschema::Index& index : dbschema::Indexes())
            if (std::strcmp(index.table, "paddress") == 0 || std::strcmp(index.table, "gaddress") == 0) {
                EXPECT_TRUE(Run(dbschema::CreateIndexSql(index)));
            }
    }
    // Runs one statement and reports whether it opened. The record set ends with the call, so a
    // test that needs the rows opens its own CAdoRecordSet on db.
    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    }
    // The table name goes into the SQL text because a parameter can't name a table. Name and
    // mobile are bound, so a number such as "100%" is stored exactly as given.
    void Contact(const char* table, const QString& name, const QString& mobile)
    {
        EXPECT_TRUE(Run(QStringLiteral("insert into %1 (UserType, GroupID, Name, Mobile) values ('1', '(', ?, ?)")
                            .arg(QLatin1String(table)),
                        {CAdoVariant(name), CAdoVariant(mobile)}));
    }
};

// ReadNewRecords is all or nothing: a count the body can't back gives no value, while a count of
// zero gives an empty list. Callers can tell a broken reply from one without news.
TEST(QueryLogReply, ACountBeyondTheBodyDropsTheWholeReply)
{
    const QDateTime t(QDate(2026, 12, 14), QTime(9, 30));
    const QByteArray two = querylog::MakeNewRecordsReply(
        {querylog::MakeRecord(11, QStringLiteral("13800138001"), QStringLiteral("余额"), QStringLiteral("100元"), t),
         querylog::MakeRecord(12, QStringLiteral("13800138002"), QStringLiteral("天气"), QStringLiteral("晴"), t)});
    // A four-byte count, then 972 bytes for each record: 4 + 1944 = 1948.
    ASSERT_EQ(two.size(), 4 + 2 * 972);
    const auto read = querylog::ReadNewRecords(two);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[1].SendID, 12);
    EXPECT_EQ(PRAVLEN_WIDE((*read)[0], querylog::QueryLogRecord, RetMsg), QStringLiteral("100元"));
    EXPECT_EQ((*read)[0].SendTime.wHour, 9);

    QByteArray promisesThree = two;
    // Raises the count from 2 to 3 and leaves the body at 1948 bytes. Three records would need 4 +
    // 3 * 972 = 2920, so the two whole records are refused as well.
    std::memcpy(promisesThree.data(), "\x03\0\0\0", 4);
    EXPECT_FALSE(querylog::ReadNewRecords(promisesThree));
    // A negative count is refused although there are no records to overrun.
    EXPECT_FALSE(querylog::ReadNewRecords(IntBytes(-1)));
    // Three bytes can't hold the count itself.
    EXPECT_FALSE(querylog::ReadNewRecords(QByteArray(3, '\0')));
    EXPECT_TRUE(querylog::ReadNewRecords(IntBytes(0)).value().empty());
}

TEST(QueryLogStatus, RowsWithoutTimeOrTooOldOrFinalAreNotAsked)
{
    // A fixed clock keeps the ages in the table constant. Against it the row of 5 December is nine
    // days and three hours old and the row of 4 December ten days and three hours.
    const QDateTime now(QDate(2026, 12, 14), QTime(12, 0));
    const struct {
        // Expected code for a row's state text and time text. The nine-day-old row still gets its
        // own code 1, while the ten-day-old row, the one with an empty time and the one with an
        // unknown state get 15. A recent 接收成功 gets 12.
        const char16_t* state;
        const char16_t* time;
        int code;
    } cases[] = {
        {u"提交成功", u"2026.12.14 09:00", 0},  {u"审核中", u"2026.12.05 09:00", 1},
        {u"发送成功", u"2026.12.04 09:00", 15}, {u"发送失败", u"", 15},
        {u"接收成功", u"2026.12.14 09:00", 12}, {u"别的", u"2026.12.14 09:00", 15},
    };
    // The state and time are printed on failure, because the code alone wouldn't tell which row of
    // the table went wrong: three of them expect 15.
    for (const auto& c : cases)
        EXPECT_EQ(querylog::RowStatusCode(QStringView(c.state), QStringView(c.time), now), c.code)
            << QString::fromUtf16(c.state).toStdString() << " " << QString::fromUtf16(c.time).toStdString();
}

// Load takes the numbers to look up and two switches, personal book then public book. A name is
// found when the book's number ends with the number asked, with "%" and "_" as plain characters.
TEST(QuerierName, PersonalBookFirstByTheEndOfTheNumberTakenLiterally)
{
    LogDb d;
    // The same number stands in both books under different names, and the public row is written
    // first, so the personal name can't win merely by having been inserted earlier.
    d.Contact("gaddress", QStringLiteral("公用张伟"), QStringLiteral("13800138001"));
    d.Contact("paddress", QStringLiteral("李四"), QStringLiteral("8613900139002"));
    d.Contact("paddress", QStringLiteral("张伟"), QStringLiteral("13800138001"));
    // A book number that really ends in a percent sign. Were "%" a wildcard, it would match 李四,
    // the first personal row, instead of this one.
    d.Contact("paddress", QStringLiteral("百分"), QStringLiteral("100%"));
    d.Contact("gaddress", QStringLiteral("王五"), QStringLiteral("13700137003"));
    // "_1" and "%1" would both match 13800138001 as patterns, but no book number ends in those
    // characters. The empty string is an ending of every number and must still give no name.
    const QStringList asked{"13800138001", "13900139002", "37003", "%", "_1", "%1", "", "8613800138001"};
    querylog::BookNames both;
    both.Load(d.db, asked, true, true);
    EXPECT_EQ(both.Find(QStringLiteral("13800138001")), QStringLiteral("张伟"));
    EXPECT_EQ(both.Find(QStringLiteral("13900139002")), QStringLiteral("李四"));   // ends with it
    // No personal number ends in 37003, so the look-up goes on to the public book.
    EXPECT_EQ(both.Find(QStringLiteral("37003")), QStringLiteral("王五"));
    EXPECT_EQ(both.Find(QStringLiteral("%")), QStringLiteral("百分"));   // only the number ending in "%"
    EXPECT_EQ(both.Find(QStringLiteral("_1")), QString());
    EXPECT_EQ(both.Find(QStringLiteral("%1")), QString());
    EXPECT_EQ(both.Find(QString()), QString());
    EXPECT_EQ(both.Find(QStringLiteral("8613800138001")), QString());   // longer than the book's

    querylog::BookNames publicOnly;
    // With the personal book switched off, the number that gave 张伟 above now gives the public
    // name.
    publicOnly.Load(d.db, asked, false, true);
    EXPECT_EQ(publicOnly.Find(QStringLiteral("13800138001")), QStringLiteral("公用张伟"));
}

TEST(QuerierName, TheFirstRowOfTheBookWinsAmongSeveralEndings)
{
    LogDb d;
    // By number, 13800138001 sorts ahead of 9913800138001, so a look-up that took its rows in
    // index order would answer 先. The row written first has to win.
    d.Contact("paddress", QStringLiteral("后"), QStringLiteral("9913800138001"));
    d.Contact("paddress", QStringLiteral("先"), QStringLiteral("13800138001"));
    querylog::BookNames books;
    books.Load(d.db, {QStringLiteral("138001")}, true, false);
    // Both end with the number; the first row of the table is taken, whatever its number sorts as.
    EXPECT_EQ(books.Find(QStringLiteral("138001")), QStringLiteral("后"));
}

TEST(QuerierName, EveryNumberOfALargeReplyGetsItsOwnFirstRowsName)
{
    // More numbers than one look-up statement takes; the rows are written so that the book's
    // Mobile index orders them differently from the table.
    LogDb d;
    QStringList asked;
    // The 2400 inserts share one transaction, which is committed before Load reads the books.
    ASSERT_GE(d.db.BeginTrans(), 0);
    // Runs from 1199 down to 0, so numbers enter the table in falling order while the index holds
    // them in rising order.
    for (int i = 1200; i-- > 0;) {
        // Pads to eight digits so that no number is the ending of another: 7 becomes 13900000007.
        const QString number = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
        // Both rows end with the number asked. The 先 row is written first, but its 86 prefix sorts
        // after 139, so taking the index's first match would give the 后 name.
        d.Contact("gaddress", QStringLiteral("先%1").arg(i), QStringLiteral("86") + number);
        d.Contact("gaddress", QStringLiteral("后%1").arg(i), number);
        asked << number;
    }
    ASSERT_TRUE(d.db.CommitTrans());
    querylog::BookNames books;
    books.Load(d.db, asked, true, true);
    // Counted rather than expected one by one, so a failure gives a single message instead of up
    // to 1200.
    int wrong = 0;
    // The list was filled backwards: asked[0] belongs to 1199 and asked[1199] to 0, hence the
    // index 1199 - i.
    for (int i = 0; i < 1200; ++i)
        wrong += books.Find(asked[1199 - i]) == QStringLiteral("先%1").arg(i) ? 0 : 1;
    EXPECT_EQ(wrong, 0);
}

// Ordinals count down from the number of rows shown, so the newest row has the highest and the
// oldest has 1.
TEST(QueryLogTable, RowsComeNewestFirstWithOrdinalsAndStateChangesTheFirstRowOnly)
{
    LogDb d;
    const QDate day(2026, 12, 14);
    ASSERT_TRUE(querylog::Insert(d.db, querylog::MakeRecord(1, QStringLiteral("1"), {}, {}, QDateTime(day.addDays(-1), QTime(8, 0))), {}));
    ASSERT_TRUE(querylog::Insert(d.db, querylog::MakeRecord(2, QStringLiteral("2"), {}, {}, QDateTime(day, QTime(9, 5))), QStringLiteral("乙")));
    ASSERT_TRUE(querylog::Insert(d.db, querylog::MakeRecord(3, QStringLiteral("3"), {}, {}, QDateTime(day, QTime(10, 0))), {}));
    // Shares SendID 3 with the row before it and has no time. It is the last one inserted, so its
    // place at the end of the list comes from the time and not from the insert order.
    ASSERT_TRUE(querylog::Insert(d.db, querylog::MakeRecord(3, QStringLiteral("3b"), {}, {}, QDateTime()), {}));
    QStringList seen;
    // Without a day the whole table is walked, and the return value is the number of rows visited.
    EXPECT_EQ(querylog::ForEachRow(d.db, std::nullopt, [&](const querylog::LogRow& r, int ordinal) {
                  seen << QStringLiteral("%1:%2:%3").arg(ordinal).arg(r.sendNum, r.timeText);
              }),
              4);
    // A row without a time sorts as the oldest.
    EXPECT_EQ(seen, QStringList({QStringLiteral("4:3:2026.12.14 10:00"), QStringLiteral("3:2:2026.12.14 09:05"),
                                 QStringLiteral("2:1:2026.12.13 08:00"), QStringLiteral("1:3b:")}));
    seen.clear();
    // With a day given, the ordinals are counted within that day: 2 and 1, not 4 and 3.
    // Yesterday's row and the one without a time are left out.
    querylog::ForEachRow(d.db, day, [&](const querylog::LogRow& r, int ordinal) {
        seen << QStringLiteral("%1:%2").arg(ordinal).arg(r.sendNum);
    });
    EXPECT_EQ(seen, QStringList({QStringLiteral("2:3"), QStringLiteral("1:2")}));

    // Two rows carry SendID 3. The count below shows that just one of them took status 10.
    EXPECT_TRUE(querylog::UpdateStatus(d.db, 3, 10));
    // An unknown SendID is reported as false, not as an update of zero rows that went well.
    EXPECT_FALSE(querylog::UpdateStatus(d.db, 99, 10));
    CAdoRecordSet rs(&d.db);
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("select count(*) from QueryLog where Status=10"), {}));
    int32_t changed = 0;
    rs.GetCollect(0, changed);
    EXPECT_EQ(changed, 1);
    const auto two = querylog::ReadBySendId(d.db, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->sender, QStringLiteral("乙"));
}

// A hand-over of more records than one look-up statement names, every one of them stored
// already: none is stored twice, each keeps the name stored with it.
TEST(QueryLogTable, RecordsHandedOverAgainAreStoredOnceHoweverMany)
{
    LogDb d;
    d.Contact("paddress", QStringLiteral("张伟"), QStringLiteral("13800138001"));
    std::vector<querylog::ReceivedRecord> records;
    // All 700 share one number, text and time, so only the two IDs tell them apart: SendID 1 to
    // 700 and QueryLogID 9001 to 9700.
    for (int i = 1; i <= 700; ++i) {
        querylog::ReceivedRecord r;
        r.record = querylog::MakeRecord(i, QStringLiteral("13800138001"), QStringLiteral("余额"), QStringLiteral("100元"),
                                        QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
        r.record.QueryLogID = 9000 + i;
        r.personalBook = true;
        records.push_back(r);
    }
    const auto first = querylog::StoreRecords(d.db, records);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), records.size());
    // held is false for a record stored by this very call and true for one that was in the table
    // already.
    EXPECT_FALSE(first->front().held);
    EXPECT_EQ(first->back().sender, QStringLiteral("张伟"));

    // The querier's contact is gone: a record stored again would be stored without the name.
    ASSERT_TRUE(d.Run(QStringLiteral("delete from paddress")));
    // The same records again. The contact is deleted by now, so a name in this result can only be
    // the one stored the first time.
    const auto again = querylog::StoreRecords(d.db, records);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), records.size());
    int held = 0;
    int named = 0;
    for (const querylog::StoredRecord& s : *again) {
        held += s.held ? 1 : 0;
        named += s.sender == QStringLiteral("张伟") ? 1 : 0;
    }
    EXPECT_EQ(held, 700);
    EXPECT_EQ(named, 700);
    CAdoRecordSet rs(&d.db);
    // The two counts together rule out both faults: more than 700 rows would mean duplicates,
    // fewer than 700 distinct IDs a lost record.
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("select count(*), count(distinct QueryLogID) from QueryLog"), {}));
    int32_t rows = 0;
    int32_t ids = 0;
    rs.GetCollect(0, rows);
    rs.GetCollect(1, ids);
    EXPECT_EQ(rows, 700);
    EXPECT_EQ(ids, 700);
}

// ---- Channel bindings

TEST(ChannelCatalog, ListsAreBoundedByTheBodyAndTelecomCountIsReadUnaligned)
{
    groupmsg::ChannelInfo info;
    // One count per carrier. The entries follow the header as a single run without separators, so
    // these counts alone decide which carrier an entry belongs to.
    info.counts = {1, 0, 0, 2};
    QByteArray body = IntBytes(0) + info.ToBytes();
    // A four-byte result and the 294 bytes of ChannelInfo.
    ASSERT_EQ(body.size(), 298);
    // 38 is not a multiple of four, so this count can't be read through an aligned int pointer.
    EXPECT_EQ(Int(body, 38), 2);   // telecom count at +38
    body += groupmsg::MakeChannelEntry('1', QStringLiteral("移动一"));
    body += groupmsg::MakeChannelEntry('3', QStringLiteral("电信三"));
    body += groupmsg::MakeChannelEntry('1', QStringLiteral("电信一"));
    const auto catalog = channels::ChannelCatalog::Read(body);
    ASSERT_TRUE(catalog);
    // A tag has a meaning only together with its carrier: '1' is 移动一 for carrier 0 and 电信一 for
    // carrier 3. A tag its carrier doesn't list, such as '3' for carrier 0, gives 默认.
    EXPECT_EQ(catalog->GetChannelName(u'1', 0), QStringLiteral("移动一"));
    EXPECT_EQ(catalog->GetChannelName(u'1', 3), QStringLiteral("电信一"));
    EXPECT_EQ(catalog->GetChannelName(u'3', 3), QStringLiteral("电信三"));
    EXPECT_EQ(catalog->GetChannelName(u'3', 0), QStringLiteral("默认"));
    EXPECT_EQ(catalog->GetChannelName(u'0', 1), QStringLiteral("默认"));

    // A count far beyond the body reads what is there, and a short body is refused.
    info.counts = {1000000, 0, 0, 0};
    const QByteArray liar = IntBytes(0) + info.ToBytes() + groupmsg::MakeChannelEntry('7', QStringLiteral("唯一"));
    const auto bounded = channels::ChannelCatalog::Read(liar);
    ASSERT_TRUE(bounded);
    EXPECT_EQ(bounded->Runs()[0].size(), 1u);
    EXPECT_EQ(bounded->GetChannelName(u'7', 0), QStringLiteral("唯一"));
    // 200 bytes don't reach the end of the 298-byte header, so there are no counts to read and the
    // whole reply is refused.
    EXPECT_FALSE(channels::ChannelCatalog::Read(QByteArray(200, '\x05')));
}

// Pins the byte offsets of the three requests. Add and modify share a 1000-byte front with the
// binding at +4 and a count at +744; delete has its own layout with the count at +8.
TEST(ChannelRequests, LayoutsAndSizes)
{
    auto b = channels::NewBinding(4321);
    EXPECT_EQ(PRAVLEN_WIDE(b, channels::_ANS_TDSet_Data, Tag), QStringLiteral("0000"));
    // With an empty number list nothing follows the front, so the request is exactly 1000 bytes.
    const QByteArray add = channels::MakeAddRequest(b, 1, {});
    ASSERT_EQ(add.size(), 1000);
    EXPECT_EQ(Int(add, 0), 0);
    EXPECT_EQ(Int(add, 4 + 8), 4321);
    EXPECT_EQ(Int(add, 4 + 16), 1);
    EXPECT_EQ(Int(add, 744), 1);

    const QByteArray modify = channels::MakeModifyRequest(b, {{71, 1}, {72, 4}});
    // 1000 bytes and two entries of 24. The second entry starts at 1024 with the binding's ID, and
    // its row key follows at 1028.
    ASSERT_EQ(modify.size(), 1048);
    EXPECT_EQ(Int(modify, 744), 2);
    EXPECT_EQ(Int(modify, 1024), 72);
    EXPECT_EQ(Int(modify, 1028), 4);

    const QByteArray del = channels::MakeDeleteRequest(4321, {{71, 1}, {74, 4}});
    // 268 bytes and two entries of 264. The second entry starts at 268 + 264 = 532.
    ASSERT_EQ(del.size(), 796);
    EXPECT_EQ(Int(del, 0), 4321);
    EXPECT_EQ(Int(del, 8), 2);
    EXPECT_EQ(Int(del, 268 + 264), 74);
    EXPECT_EQ(Int(del, 268 + 264 + 4), 4);
}

// Unlike ReadNewRecords, ReadList and ReadDeleteEntries don't refuse a count that is too high;
// they return the entries the body really holds.
TEST(ChannelReplies, CountsAreCheckedAgainstTheBody)
{
    const auto one = channels::NewBinding(1);
    QByteArray list = channels::MakeListReply({one, one});
    // The count at +8 now says nine, but two bindings are there and two are read.
    std::memcpy(list.data() + 8, "\x09\0\0\0", 4);
    EXPECT_EQ(channels::ReadList(list).size(), 2u);
    // All bits set is -1 as a signed count and gives an empty list.
    std::memcpy(list.data() + 8, "\xff\xff\xff\xff", 4);
    EXPECT_TRUE(channels::ReadList(list).empty());

    QByteArray del = channels::MakeDeleteRequest(0, {{5, 1}});
    std::memcpy(del.data() + 8, "\x03\0\0\0", 4);
    EXPECT_EQ(channels::ReadDeleteEntries(del).size(), 1u);

    // 1007 bytes are too few for a change reply, so no value comes back.
    EXPECT_FALSE(channels::ReadChange(QByteArray(1007, '\x01')));
    const auto change = channels::ReadChange(channels::MakeChangeReply(1, one, 2));
    ASSERT_TRUE(change);
    EXPECT_EQ(change->count, 2);
    EXPECT_EQ(change->record.CorpID, 1);
}

}  // namespace
