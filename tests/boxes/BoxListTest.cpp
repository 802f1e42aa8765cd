// The box list behind the box pages: counts, order, the today and search conditions, and the
// deletion of a box with its recipients.
#include "BoxDb.h"

#include "sms/boxes/BoxList.h"

using namespace sms::boxes;

namespace {

struct Listed {
    int32_t id;
    QString created, timer, msg;
    int recipients;
};

// Runs ReadBoxes and keeps the rows in the order the callback receives them, so a test can check
// the order by index. A read that reports failure fails the test but still returns the rows
// collected so far.
std::vector<Listed> List(CAdoConnection& db, const BoxQuery& q)
{
    std::vector<Listed> out;
    EXPECT_TRUE(ReadBoxes(db, q, [&](const BoxRow& r) {
        out.push_back({r.boxId, r.created.ListText(), r.timer.ListText(), r.msg, r.recipients});
    }));
    return out;
}

QStringList Texts(const std::vector<Listed>& rows)
{
    QStringList texts;
    for (const Listed& r : rows)
        texts << r.msg;
    return texts;
}

TEST(BoxList, BoxesComeOldestFirstWithTheirRecipientCounts)
{
    boxtest::BoxDb d;
    const int a = d.Box("0", QStringLiteral("甲"), "2026-03-10 08:00:00", 3, "2026-03-20 10:30:00");
    // A box of the other type, which the query for type 0 has to leave out.
    d.Box("1", QStringLiteral("已发"), "2026-03-10 08:00:00", 2);
    const int b = d.Box("0", QStringLiteral("乙"), "2026-03-11 09:15:42", 0);
    // Written at the same time as b: read after it.
    const int c = d.Box("0", QStringLiteral("丙"), "2026-03-11 09:15:42", 100);
    const std::vector<Listed> rows = List(d.db, {0, std::nullopt, std::nullopt});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, a);
    EXPECT_EQ(rows[1].id, b);
    EXPECT_EQ(rows[2].id, c);
    EXPECT_EQ(rows[0].recipients, 3);
    EXPECT_EQ(rows[1].recipients, 0);
    EXPECT_EQ(rows[2].recipients, 100);
    // The list text drops the seconds: 08:00:00 is shown as 08:00, and 09:15:42 would be shown as
    // 09:15.
    EXPECT_EQ(rows[0].created, QStringLiteral("2026.03.10 08:00"));
    EXPECT_EQ(rows[0].timer, QStringLiteral("2026.03.20 10:30"));
    // Box stored a null Timer for this row, which reads back as an empty text and not as some
    // default date.
    EXPECT_EQ(rows[1].timer, QString());
}

TEST(BoxList, ConditionsSelectBoxes)
{
    boxtest::BoxDb d;
    // The first three times sit on the edges of 10 March: one second before it, its first second
    // and its last. An off-by-one in either bound of a day changes the expected lists below.
    d.Box("1", QStringLiteral("old"), "2026-03-09 23:59:59", 1);
    d.Box("1", QStringLiteral("it's spring"), "2026-03-10 00:00:00", 1);
    d.Box("1", QStringLiteral("100% off"), "2026-03-10 23:59:59", 1);
    d.Box("1", QStringLiteral("100 off_x"), "2026-03-11 12:00:00", 1);
    // The texts are chosen so that a wildcard would show. With % as a wildcard, "0%" would also
    // find "100 off_x"; with _ as one, "f_" would also find "100% off", whose "ff" fits. The last
    // case finds "off" by "OFF", so letter case does not matter, and its dates leave out the box
    // of 11 March.
    struct Case {
        const char* name;
        std::optional<QDate> since;
        bool dates;
        QDate from, to;
        QString text;
        QStringList expected;
    } cases[] = {
        {"today only", QDate(2026, 3, 10), false, {}, {}, {}, {"it's spring", "100% off", "100 off_x"}},
        {"one whole day", std::nullopt, true, QDate(2026, 3, 10), QDate(2026, 3, 10), {}, {"it's spring", "100% off"}},
        {"apostrophe", std::nullopt, false, {}, {}, QStringLiteral("'"), {"it's spring"}},
        {"percent is literal", std::nullopt, false, {}, {}, QStringLiteral("0%"), {"100% off"}},
        {"underscore is literal", std::nullopt, false, {}, {}, QStringLiteral("f_"), {"100 off_x"}},
        {"text and dates", std::nullopt, true, QDate(2026, 3, 9), QDate(2026, 3, 10), QStringLiteral("OFF"), {"100% off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxQuery q;
        q.boxType = 1;
        q.since = c.since;
        // The search is set only when the case has dates or a text, so "today only" runs with
        // since alone.
        if (c.dates || !c.text.isEmpty())
            q.search = BoxSearch{c.dates, c.from, c.to, c.text};
        EXPECT_EQ(Texts(List(d.db, q)), c.expected);
    }
}

TEST(BoxList, DeletingABoxTakesItsRecipientsAndNothingElse)
{
    boxtest::BoxDb d;
    const int a = d.Box("0", QStringLiteral("a"), "2026-03-10 08:00:00", 3);
    // Both boxes have the same type and time, so only the id can tell them apart when a is
    // deleted.
    const int b = d.Box("0", QStringLiteral("b"), "2026-03-10 08:00:00", 2);
    ASSERT_TRUE(DeleteBox(d.db, a));
    EXPECT_EQ(d.Int(QStringLiteral("select count(*) from smsbox where BoxID=?"), {CAdoVariant(int32_t(a))}), 0);
    EXPECT_EQ(d.Int(QStringLiteral("select count(*) from smsitem where BoxID=?"), {CAdoVariant(int32_t(a))}), 0);
    EXPECT_EQ(d.Int(QStringLiteral("select count(*) from smsitem where BoxID=?"), {CAdoVariant(int32_t(b))}), 2);
}

TEST(BoxList, AFailedDeleteLeavesBoxAndRecipients)
{
    boxtest::BoxDb d;
    const int a = d.Box("0", QStringLiteral("a"), "2026-03-10 08:00:00", 3);
    // The box table cannot be written: the recipients' delete is undone with it.
    ASSERT_TRUE(d.Run(QStringLiteral("create trigger keep before delete on smsbox begin select raise(abort, 'kept'); end")));
    // The trigger aborts any delete on smsbox, so DeleteBox has to report false. All 3 recipients
    // must still be there, whichever of the two tables it handles first.
    EXPECT_FALSE(DeleteBox(d.db, a));
    EXPECT_EQ(d.Int(QStringLiteral("select count(*) from smsitem where BoxID=?"), {CAdoVariant(int32_t(a))}), 3);
    EXPECT_EQ(d.Int(QStringLiteral("select count(*) from smsbox")), 1);
}

}  // namespace
