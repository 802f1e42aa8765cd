// The inbox's records and table work without windows: the replies' counts against their
// bodies, the pushed entries' conversion, the search's literal matching, the sender's name by
// the end of a book number, the automatic reply's request bytes and the template check.
#include "InboxDb.h"
#include "support/BodyFields.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/RecordBytes.h"
#include "shell/net/CommandCodes.h"
#include "sms/inbox/InboxRecords.h"
#include "sms/inbox/InboxStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cstring>

using namespace inbox;

namespace {

using testbody::Int;

// The position counts bytes but the length counts 16-bit characters: 196 characters at byte 216
// end at byte 216 + 392 = 608.
QString Wide(const QByteArray& b, qsizetype at, int chars)
{
    return platform::ReadWide(b.constData() + at, size_t(chars));
}

// Everything but the sender, the text and the minute is fixed, so two messages can differ in time
// while both fall in the hour after 09:00.
IncomingSms Message(const QString& from, const QString& text, int minute = 0)
{
    IncomingSms m;
    m.msgId = 7;
    m.sendNum = from;
    m.recvNum = QStringLiteral("106570011");
    m.msg = text;
    m.province = QStringLiteral("广东");
    m.city = QStringLiteral("深圳");
    m.recvTime = platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, minute)));
    return m;
}

TEST(InboxReplies, CountsAreCutToTheWholeEntriesTheBodyHolds)
{
    const QByteArray two = MakeReplyBody(CMD_FETCH_INBOX, {Message(QStringLiteral("13800000001"), QStringLiteral("a")),
                                                           Message(QStringLiteral("13800000002"), QStringLiteral("b"))});
    // The body is a 4-byte count followed by entries of 628 bytes each, here 4 + 1256 = 1260
    // bytes. The cases below cut or stretch this body.
    ASSERT_EQ(two.size(), 4 + 2 * 628);
    struct Case {
        const char* name;
        int32_t count;
        qsizetype bytes;
        size_t expected;
    } cases[] = {
        {"promises five, holds two and a half", 5, 4 + 2 * 628 + 300, 2},
        {"promises one of two", 1, 4 + 2 * 628, 1},
        {"negative", -3, 4 + 2 * 628, 0},
        {"head only", 2, 4, 0},
        {"no head", 2, 2, 0},
    };
    for (const Case& c : cases) {
        QByteArray body = two;
        // The first case grows the body from 1260 to 1560 bytes. After the head, 1556 / 628 gives
        // two whole entries; the 300 bytes left over have no set content and must not turn into a
        // third message.
        body.resize(std::max<qsizetype>(c.bytes, 0));
        // The two-byte case has no room for a count, and copying one in would write past the end
        // of the body.
        if (body.size() >= 4)
            std::memcpy(body.data(), &c.count, 4);
        const auto messages = ParseReply(CMD_FETCH_INBOX, body);
        EXPECT_EQ(messages.size(), c.expected) << c.name;
        // A short count keeps the entries at the front, so the first sender is the same in each
        // case that returns anything.
        if (!messages.empty()) {
            EXPECT_EQ(messages[0].sendNum, QStringLiteral("13800000001")) << c.name;
        }
    }
}

TEST(InboxReplies, PushedEntriesAreReadAtTheirOffsetsAndLoseNoField)
{
    // A 53 built by hand at the offsets the server uses.
    QByteArray body(4 + 444, '\0');
    const int32_t one = 1, id = 42;
    // The count fills the first 4 bytes, so each field below sits at 4 plus its offset inside the
    // entry.
    std::memcpy(body.data(), &one, 4);
    std::memcpy(body.data() + 4, &id, 4);
    // The lengths are in characters: 16 of them fill bytes 4 to 36 of the entry, the next 16 reach
    // 68, and the 180 of the text reach 428. The 16 bytes of time then end the entry at 444.
    platform::WriteWide(body.data() + 4 + 4, 16, QStringLiteral("075512345678"));
    platform::WriteWide(body.data() + 4 + 36, 16, QStringLiteral("10657"));
    platform::WriteWide(body.data() + 4 + 68, 180, QStringLiteral("你好，明天见"));
    const SYSTEMTIME t = platform::ToSystemTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    std::memcpy(body.data() + 4 + 428, &t, 16);

    const auto messages = ParseReply(CMD_NEW_MESSAGES, body);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].msgId, 42);
    EXPECT_EQ(messages[0].sendNum, QStringLiteral("075512345678"));
    EXPECT_EQ(messages[0].recvNum, QStringLiteral("10657"));
    EXPECT_EQ(messages[0].msg, QStringLiteral("你好，明天见"));
    // The seconds, 5 here, are left out of the text.
    EXPECT_EQ(TimeText(messages[0].recvTime), QStringLiteral("2026.01.02 03:04"));
    // This kind of entry has no place fields, so both must come out empty and not hold bytes of a
    // neighbouring field.
    EXPECT_TRUE(messages[0].province.isEmpty());
    EXPECT_TRUE(messages[0].city.isEmpty());
    // With both parts empty the dash goes too; it only stands between two names.
    EXPECT_EQ(LocationText(messages[0].province, messages[0].city), QString());
    EXPECT_EQ(LocationText(QStringLiteral("广东"), QStringLiteral("深圳")), QStringLiteral("广东-深圳"));
}

TEST(InboxRecords, TimeTextPadsEachFieldAndKeepsWiderValues)
{
    struct Case {
        uint16_t year, month, day, hour, minute;
        const char* text;
    };
    // The widths are minimums: 999 becomes 0999, while 65535 and a minute of 1000 are written in
    // full. The values are not checked as a calendar date, so an all-zero time gives zeros.
    const Case cases[] = {
        {2026, 1, 2, 3, 4, "2026.01.02 03:04"},
        {0, 0, 0, 0, 0, "0000.00.00 00:00"},
        {999, 12, 31, 23, 59, "0999.12.31 23:59"},
        {65535, 100, 65535, 7, 1000, "65535.100.65535 07:1000"},
    };
    for (const Case& c : cases) {
        SYSTEMTIME t{};
        t.wYear = c.year;
        t.wMonth = c.month;
        t.wDay = c.day;
        t.wHour = c.hour;
        t.wMinute = c.minute;
        EXPECT_EQ(TimeText(t), QString::fromLatin1(c.text));
    }
}

TEST(InboxSearch, QuotesPercentAndUnderscoreMatchLiterally)
{
    inboxtest::InboxDb t;
    t.Received(QStringLiteral("13800000001"), QStringLiteral("打折50%优惠"), QStringLiteral("2026-03-10 08:00:00"));
    t.Received(QStringLiteral("13800000002"), QStringLiteral("打折500元"), QStringLiteral("2026-03-10 09:00:00"));
    t.Received(QStringLiteral("13800000003"), QStringLiteral("it's here"), QStringLiteral("2026-03-11 08:00:00"));
    t.Received(QStringLiteral("1380_000004"), QStringLiteral("its here"), QStringLiteral("2026-03-12 08:00:00"));

    // Runs the query with 11 March as the current day and returns the senders in the order the
    // rows arrive, so the comparisons check sorting as well as matching.
    const auto numbers = [&](const InboxSearch& s, bool today = false) {
        QStringList out;
        ForEachRow(t.db, ListQuery(today, QDate(2026, 3, 11), s), [&](const ReceivedRow& r) { out << r.sendNum; });
        return out;
    };
    InboxSearch s;
    // Read as a wildcard, the percent sign would also let in the second row, whose text has 50
    // followed by another 0.
    s.msg = QStringLiteral("50%");
    EXPECT_EQ(numbers(s), QStringList{QStringLiteral("13800000001")});
    // The quote must reach the query as plain text. The fourth row has the same words without it
    // and must stay out.
    s.msg = QStringLiteral("'s");
    EXPECT_EQ(numbers(s), QStringList{QStringLiteral("13800000003")});
    s = {};
    // As a wildcard the underscore would match each of the four numbers; only the last one really
    // contains it.
    s.sendNum = QStringLiteral("_");
    EXPECT_EQ(numbers(s), QStringList{QStringLiteral("1380_000004")});
    // Today's page ignores dates and takes the day's rows only, oldest first.
    s = {};
    // All four numbers contain these digits, so the date alone decides. The row of the 12th is
    // expected too, as the given day, the 11th, bounds the rows from below.
    s.sendNum = QStringLiteral("0000");
    EXPECT_EQ(numbers(s, true), (QStringList{QStringLiteral("13800000003"), QStringLiteral("1380_000004")}));
    // The date range on the all-records page ends at the end of its last day.
    s = {};
    s.dates = true;
    s.from = QDate(2026, 3, 10);
    s.to = QDate(2026, 3, 11);
    // Two rows are from the 10th and one is from 08:00 on the 11th. An end taken as midnight at
    // the start of the 11th would lose that one and give 2.
    EXPECT_EQ(numbers(s).size(), 3);
}

TEST(InboxSenderName, TheEndOfABookNumberMatchesThePersonalBookFirst)
{
    inboxtest::InboxDb t;
    t.Contact("gaddress", QStringLiteral("公用张三"), QStringLiteral("13800000001"));
    // The country prefix makes this number differ from the sender's, so only a comparison of its
    // end can find it.
    t.Contact("paddress", QStringLiteral("私人张三"), QStringLiteral("+8613800000001"));
    // These digits also end the sender's number, but the rule runs the other way: the book number
    // must end with the sender's, not the sender's with the book number.
    t.Contact("paddress", QStringLiteral("短号"), QStringLiteral("0001"));
    EXPECT_EQ(SenderName(t.db, QStringLiteral("13800000001"), true, true), QStringLiteral("私人张三"));
    // The two flags switch the personal and the public book on separately; with the first off, the
    // public entry shows through.
    EXPECT_EQ(SenderName(t.db, QStringLiteral("13800000001"), false, true), QStringLiteral("公用张三"));
    EXPECT_EQ(SenderName(t.db, QStringLiteral("13800000001"), false, false), QString());
    // A book number shorter than the sender's never matches; a quote is only a character.
    EXPECT_EQ(SenderName(t.db, QStringLiteral("99990001"), true, true), QString());
    EXPECT_EQ(SenderName(t.db, QStringLiteral("1' or '1'='1"), true, true), QString());
    // Each string ends with the empty one, so an empty sender would match a contact if it were not
    // turned away.
    EXPECT_EQ(SenderName(t.db, QString(), true, true), QString());
}

TEST(InboxStore, StoredRowsAreUnreadWithTheirIdsAndMarkReadCounts)
{
    inboxtest::InboxDb t;
    const auto a = StoreMessage(t.db, Message(QStringLiteral("13800000001"), QStringLiteral("一")), QStringLiteral("张三"));
    // Five minutes after the first, so the oldest unread row is the same by time and by order of
    // storing.
    const auto b = StoreMessage(t.db, Message(QStringLiteral("13800000002"), QStringLiteral("二"), 5), {});
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(CountUnread(t.db, false), 2);
    const auto row = ReadRow(t.db, *a);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->sender, QStringLiteral("张三"));
    EXPECT_EQ(row->province + row->city, QStringLiteral("广东深圳"));
    EXPECT_EQ(TimeText(row->recvTime), QStringLiteral("2026.03.12 09:00"));
    EXPECT_EQ(OldestUnread(t.db)->recvId, *a);
    EXPECT_TRUE(MarkRead(t.db, *a));
    // Marking the first row read moves the search for the oldest on to the second.
    EXPECT_EQ(OldestUnread(t.db)->recvId, *b);
    EXPECT_EQ(CountFromSender(t.db, QStringLiteral("13800000002")), 1);
    EXPECT_TRUE(MarkAllRead(t.db));
    EXPECT_EQ(CountUnread(t.db, true), 0);
    // With nothing unread the result is empty, so callers must test it before reading a row from
    // it.
    EXPECT_FALSE(OldestUnread(t.db));
}

TEST(InboxAutoReply, TriggerIsCaseBlindAndPrefixOnly)
{
    // An empty trigger, or one that starts with a star, answers any message; what follows the star
    // is not compared, as "*xyz" with "other" shows.
    struct Case {
        const char* trigger;
        const char* msg;
        bool answered;
    } cases[] = {
        {"abc", "ABCdef", true}, {"abc", "abc", true},  {"abc", "xabc", false}, {"abc", "ab", false},
        {"", "anything", true},  {"*", "anything", true}, {"*xyz", "other", true}, {"报名", "报名参加", true},
        {"报名", "我要报名", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TriggerMatches(QString::fromUtf8(c.trigger), QString::fromUtf8(c.msg)), c.answered)
            << c.trigger << " / " << c.msg;
}

TEST(InboxAutoReply, TheRequestCarriesEveryPartWithItsSignature)
{
    EXPECT_EQ(ReplyPartLength(QStringLiteral("13800000001"), 70), 70);
    EXPECT_EQ(ReplyPartLength(QStringLiteral("12345678901"), 70), 70);
    EXPECT_EQ(ReplyPartLength(QStringLiteral("075512345678"), 70), 58);
    // Eleven digits starting with 1 are not enough to keep the full length: the second digit
    // counts as well. Such a number is cut like a fixed-line one, 70 - 12 = 58.
    EXPECT_EQ(ReplyPartLength(QStringLiteral("11000000000"), 70), 58);

    // 456 characters at part length 30 to a fixed-line sender: parts of 18, 26 items.
    const QString text = QString(456, QLatin1Char('x'));
    const QString sender = QStringLiteral("075512345678");
    const QByteArray body = MakeAutoReply(100000, 1001, sender, text, ReplyPartLength(sender, 30), QStringLiteral("【签名】"), false);
    ASSERT_EQ(body.size(), 36 + 26 * 608);
    EXPECT_EQ(Int(body, 0), 26);
    EXPECT_EQ(body.mid(4, 32), QByteArray(32, '\0'));
    // Each item is 608 bytes after a 36-byte head and repeats the ids and the receiver, so an item
    // can be read without its neighbours.
    for (int i = 0; i < 26; ++i) {
        const qsizetype at = 36 + i * 608;
        EXPECT_EQ(Int(body, at + 0), 0);
        EXPECT_EQ(Int(body, at + 4), -100);
        EXPECT_EQ(Int(body, at + 16), 100000);
        EXPECT_EQ(Int(body, at + 20), 1001);
        EXPECT_EQ(Wide(body, at + 24, 32), QString());
        EXPECT_EQ(Wide(body, at + 88, 32), QString());
        EXPECT_EQ(Wide(body, at + 152, 32), sender);
        // 25 parts of 18 use up 450 characters, which leaves 6 for the last one.
        const QString part = i < 25 ? QString(18, QLatin1Char('x')) : QString(6, QLatin1Char('x'));
        // The signature is added after the split, so a full part here carries 18 + 4 = 22
        // characters.
        EXPECT_EQ(Wide(body, at + 216, 196), part + QStringLiteral("【签名】")) << i;
    }
    const QByteArray front = MakeAutoReply(1, 2, QStringLiteral("13800000001"), QStringLiteral("到了"), 70,
                                           QStringLiteral("【签名】"), true);
    ASSERT_EQ(front.size(), 36 + 608);
    // The last argument moves the signature from the end to the front of the part.
    EXPECT_EQ(Wide(front, 36 + 216, 196), QStringLiteral("【签名】到了"));
    // No text means no body at all, not a head with a count of zero.
    EXPECT_TRUE(MakeAutoReply(1, 2, QStringLiteral("13800000001"), QString(), 70, {}, false).isEmpty());
}

TEST(InboxCategories, DeletingAMainCategoryTakesItsSubCategories)
{
    inboxtest::InboxDb t;
    // A main category is level 1 with parent 0; a sub-category is level 2 and takes the id of its
    // main category as parent.
    const auto main = AddType(t.db, 1, 0, QStringLiteral("客户"));
    const auto other = AddType(t.db, 1, 0, QStringLiteral("供应商"));
    ASSERT_TRUE(main && other);
    ASSERT_TRUE(AddType(t.db, 2, *main, QStringLiteral("老客户")));
    ASSERT_TRUE(AddType(t.db, 2, *other, QStringLiteral("原料")));
    EXPECT_TRUE(RenameType(t.db, *main, QStringLiteral("客户's")));
    EXPECT_EQ(LoadTypes(t.db, 1)[0].name, QStringLiteral("客户's"));
    EXPECT_TRUE(DeleteType(t.db, *main, true));
    // The second main category and its child must survive, which shows that the deletion follows
    // the parent id and does not clear the whole level.
    EXPECT_EQ(t.Column(QStringLiteral("select Name from RecvType order by ID")),
              (QStringList{QStringLiteral("供应商"), QStringLiteral("原料")}));
}

TEST(InboxTemplate, TheTemplateIsCheckedWithoutBeingWritten)
{
    const QString path = testenv::Path(QStringLiteral("SMSData.dat"));
    EXPECT_FALSE(TemplateOpens(path));
    ASSERT_TRUE(foundation::CreateTemplateDatabase(path, foundation::LocalDatabasePassword()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The hash catches changed bytes, and the modification time below catches a write that puts
    // the same bytes back.
    const QByteArray before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();
    const QDateTime modified = QFileInfo(path).lastModified();
    EXPECT_TRUE(TemplateOpens(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    // A file that is no database under the password fails.
    QFile junk(testenv::Path(QStringLiteral("junk.dat")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    EXPECT_FALSE(TemplateOpens(junk.fileName()));
}

}  // namespace
