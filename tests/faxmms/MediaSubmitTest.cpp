// Fax and MMS submission records: batches made from the list rows, and what the list does
// with the result items of a submit reply.
#include "faxmms/MediaSubmit.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace faxmms;

namespace {

// A send list of rows (name, number, state text, ItemID).
struct Rows : ISubmitRows {
    // The state is kept as display text, so ReadRow has to turn it into a code, and a text written
    // through SetStateText is what the next batch sees.
    struct Row {
        QString name, number, state;
        int32_t itemId;
    };
    std::vector<Row> rows;

    int RowCount() const override { return int(rows.size()); }
    // Builds a fresh record from the row on each call; changing the returned record does not
    // change the list.
    RecipientRecord ReadRow(int row) const override
    {
        const Row& r = rows[size_t(row)];
        RecipientRecord out = MakeRecipient(r.name, {}, r.number, {}, {});
        shell::SetWide(out.Status, StateCode(r.state));
        out.ItemID = r.itemId;
        return out;
    }
    void SetStateText(int row, const QString& text) override { rows[size_t(row)].state = text; }
    // Searches by ItemID from the top and returns the first match, or -1 when no row holds it.
    // Rows may move between request and reply, so a row number cannot serve as the key.
    int RowOf(int32_t itemId) override
    {
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].itemId == itemId)
                return int(r);
        }
        return -1;
    }
    // A snapshot of the ItemIDs in their present order. It does not follow later moves or
    // removals, which the batch tests rely on.
    std::vector<int32_t> Order() const
    {
        std::vector<int32_t> ids;
        for (const Row& r : rows)
            ids.push_back(r.itemId);
        return ids;
    }
    QStringList States() const
    {
        QStringList s;
        for (const Row& r : rows)
            s << r.state;
        return s;
    }
};

// Row i gets ItemID 100 + i, so MakeRows(3) holds items 100, 101 and 102, all unsent. Result uses
// the same offset, which ties its items to these rows.
Rows MakeRows(int n)
{
    Rows rows;
    for (int i = 0; i < n; ++i)
        rows.rows.push_back({QStringLiteral("n%1").arg(i), QStringLiteral("0755000000%1").arg(i), kStateUnsent, 100 + i});
    return rows;
}

// The ItemID follows from the row argument, not from a list: Result(1, 6) is item 101, wherever
// that item stands. Row -1 gives item 99, which no row from MakeRows holds.
MediaSubmitItem Result(int row, int code, int sendId = 0)
{
    // Starts from zeros because Body copies the whole record as raw bytes, including the fields
    // not set here.
    auto item = platform::ZeroRecord<MediaSubmitItem>();
    item.SendID = sendId;
    item.Result = code;
    item.Row = row;
    item.ItemID = 100 + row;
    shell::SetWide(item.SendNum, u"95555");
    shell::SetWide(item.Name, QStringLiteral("n%1").arg(row));
    return item;
}

// Lays the records end to end without a header or a count; the number of items is passed to
// HandleSubmitReply separately.
QByteArray Body(std::initializer_list<MediaSubmitItem> items)
{
    QByteArray body;
    for (const MediaSubmitItem& i : items)
        body.append(reinterpret_cast<const char*>(&i), sizeof i);
    return body;
}

TEST(MediaSubmitReply, SuccessFailureAndAStopCode)
{
    Rows rows = MakeRows(3);
    RunCounters counters;
    // Three outcomes in one reply: code 0 marks its row submitted, code 6 fails its row and lets
    // the run go on, and code 4 fails its row and stops the run with a message.
    const ReplyOutcome out = HandleSubmitReply(MediaKind::Fax, 0, 3, Body({Result(0, 0, 7), Result(1, 6), Result(2, 4)}),
                                               {}, rows, counters);
    EXPECT_EQ(rows.States(), (QStringList{kStateSubmitted, kStateFailed, kStateFailed}));
    // The item that stops the run changes its row but yields no status, so three items give two
    // entries.
    ASSERT_EQ(out.statuses.size(), 2u);
    EXPECT_EQ(out.statuses[0].status, u'1');
    EXPECT_EQ(out.statuses[0].item.SendID, 7);
    EXPECT_EQ(shell::GetWide(out.statuses[0].item.SendNum), QStringLiteral("95555"));
    EXPECT_EQ(out.statuses[1].status, u'2');
    EXPECT_EQ(out.statuses[1].item.ItemID, 101);
    EXPECT_TRUE(out.stop);
    // The 1 after 共已发送 is the submitted count, and the summary at the end adds the code 6 item as
    // unsupported. The code 4 item is in neither figure.
    EXPECT_EQ(out.message, QStringLiteral("提交短信失败,共已发送1条短信!\r\n错误原因：企业的传真余额不足，请与系统管理员联系!"
                                          "\r\n\r\n其中：不支持数量：1\r\n"));
    EXPECT_EQ(counters.submitted, 1);
    EXPECT_EQ(counters.failed, 1);
}

TEST(MediaSubmitReply, AStopLeavesTheItemsBehindItAndCodeOneCountsAsSuccess)
{
    Rows rows = MakeRows(5);
    RunCounters counters;
    const ReplyOutcome out = HandleSubmitReply(
        MediaKind::Mms, 0, 5, Body({Result(0, 1), Result(1, 3), Result(2, 0), Result(3, 0), Result(4, 0)}), {}, rows,
        counters);
    EXPECT_EQ(rows.States(), (QStringList{kStateSubmitted, kStateFailed, kStateUnsent, kStateUnsent, kStateUnsent}));
    EXPECT_EQ(out.statuses.size(), 1u);
    // The stopping item counts as taken: items 0 and 1 are used up, while items 2 to 4 keep their
    // rows unsent although their codes are 0.
    EXPECT_EQ(out.taken, 2);
    EXPECT_EQ(out.message,
              QStringLiteral("提交短信失败,共已发送1条短信!\r\n错误原因：你的可用余额不足，请与系统管理员联系!\r\n"));
}

TEST(MediaSubmitReply, ItemsAreReadOnlyAsFarAsTheBodyHoldsThem)
{
    Rows rows = MakeRows(3);
    RunCounters counters;
    // The count passed below is 1000, but the body holds one byte less than three records, so only
    // two whole items can be read.
    QByteArray body = Body({Result(0, 0), Result(1, 0), Result(2, 0)});
    body.chop(1);   // the third item is cut
    const ReplyOutcome out = HandleSubmitReply(MediaKind::Fax, 0, 1000, body, {}, rows, counters);
    EXPECT_EQ(out.taken, 2);
    EXPECT_FALSE(out.stop);
    EXPECT_EQ(rows.States(), (QStringList{kStateSubmitted, kStateSubmitted, kStateUnsent}));

    // An ItemID no row holds changes no row, whatever row number the item carries.
    MediaSubmitItem gone = Result(2, 0);
    gone.ItemID = 999;
    // These two items carry ItemIDs 99 and 999. Both are taken, yet neither changes a state, not
    // even that of row 2, whose number the second one carries.
    const ReplyOutcome stray = HandleSubmitReply(MediaKind::Fax, 0, 2, Body({Result(-1, 6), gone}), {}, rows, counters);
    EXPECT_EQ(stray.taken, 2);
    EXPECT_EQ(rows.States(), (QStringList{kStateSubmitted, kStateSubmitted, kStateUnsent}));
}

// The list re-ordered since the request: each result marks the row of its ItemID, not the
// row number the request carried and the server echoed.
TEST(MediaSubmitReply, EachResultMarksTheRowOfItsItemWhereverItNowStands)
{
    Rows rows = MakeRows(4);
    std::swap(rows.rows[0], rows.rows[3]);   // items 103, 101, 102, 100
    RunCounters counters;
    // Result(0, 0) is item 100, now in row 3, and Result(1, 6) is item 101, still in row 1. Going
    // by the echoed row number would mark item 103 as submitted.
    const ReplyOutcome out = HandleSubmitReply(MediaKind::Mms, 0, 2, Body({Result(0, 0), Result(1, 6)}), {}, rows, counters);
    EXPECT_EQ(out.statuses.size(), 2u);
    EXPECT_EQ(rows.States(), (QStringList{kStateUnsent, kStateFailed, kStateUnsent, kStateSubmitted}));
}

TEST(MediaSubmitReply, ReplyLevelErrorsAndUnknownCodes)
{
    Rows rows = MakeRows(1);
    RunCounters counters;
    // A non-zero error wins over the item, then a count of zero or less gives the unknown reason,
    // and only then does the item's code matter. The server text 忙%1 must come out unchanged, so
    // it may not be treated as a pattern for a further argument.
    const struct {
        MediaKind kind;
        int32_t error, count, code;
        QString server, text;
    } cases[] = {
        {MediaKind::Fax, 12, 1, 0, {}, QStringLiteral("传真提交出错,错误代码12。")},
        {MediaKind::Mms, 12, 1, 0, QStringLiteral("忙%1"), QStringLiteral("短信提交出错,错误代码:12。\r\n忙%1")},
        {MediaKind::Fax, 0, 0, 0, {}, QStringLiteral("传真提交出错,未知原因!")},
        {MediaKind::Mms, 0, -3, 0, {}, QStringLiteral("彩信提交出错,未知原因!")},
        {MediaKind::Fax, 0, 1, 77, {}, QStringLiteral("提交短信失败,共已发送0条短信!\r\n错误原因：原因未明，请与系统管理员联系!")},
        {MediaKind::Mms, 0, 1, 77, QStringLiteral("号码有误"),
         QStringLiteral("提交短信失败,共已发送0条短信!\r\n错误原因：号码有误!\r\n")},
    };
    // The same counters serve all cases. None of them submits anything, so the count in the last
    // two messages stays 0.
    for (const auto& c : cases) {
        const ReplyOutcome out = HandleSubmitReply(c.kind, c.error, c.count, Body({Result(0, c.code)}), c.server, rows, counters);
        EXPECT_TRUE(out.stop);
        EXPECT_EQ(out.message, c.text);
        EXPECT_TRUE(out.statuses.empty());
    }
}

TEST(MediaSubmitSummary, IdeographicLayout)
{
    // The first counter adds nothing to the summary, so five submitted items with no other result
    // give an empty text.
    EXPECT_EQ(RunSummary({5, 0, 0}), QString());
    // The second counter is the unsupported count and the third the blacklisted one, printed in
    // the opposite order. Three ideographic spaces set the second line under the first, past the
    // three characters of 其中：.
    EXPECT_EQ(RunSummary({0, 1, 2}), QStringLiteral("\r\n\r\n其中：黑名单数量：2\r\n\u3000\u3000\u3000不支持数量：1\r\n"));
    EXPECT_EQ(RunSummary({0, 0, 3}), QStringLiteral("\r\n\r\n其中：黑名单数量：3\r\n"));
}

TEST(MediaSubmitBatch, SkipsSubmittedRowsAndMarksBlockedNumbers)
{
    Rows rows = MakeRows(5);
    rows.rows[0].state = kStateSubmitted;
    rows.rows[2].state = kStateSent;
    rows.rows[3].state = kStateFailed;   // sent again
    const QSet<QString> blocked{rows.rows[1].number};
    RunCounters counters;
    const std::vector<int32_t> order = rows.Order();
    size_t next = 0;
    // The limit counts items taken, not rows passed. With a limit of 1 the call skips row 0, marks
    // blocked row 1 as failed, skips row 2 and takes row 3, leaving next at 4.
    const std::vector<MediaSubmitItem> first = BuildBatch(rows, order, &next, 1, blocked, counters);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(next, 4u);
    EXPECT_EQ(first[0].Row, 3);
    EXPECT_EQ(first[0].ItemID, 103);
    EXPECT_EQ(shell::GetWide(first[0].Mobile), rows.rows[3].number);
    EXPECT_EQ(shell::GetWide(first[0].Name), QStringLiteral("n3"));
    EXPECT_EQ(first[0].SendID, 0);
    EXPECT_EQ(rows.rows[1].state, kStateFailed);
    EXPECT_EQ(counters.blacklisted, 1);

    // Only row 4 is left. Row 3 is not taken twice, because next already stands behind it.
    EXPECT_EQ(BuildBatch(rows, order, &next, 10, blocked, counters).size(), 1u);
    EXPECT_TRUE(BuildBatch(rows, order, &next, 10, blocked, counters).empty());
    EXPECT_EQ(next, 5u);
}

// The rows are taken in the order of their ItemIDs when the run started, wherever they stand
// now; an ItemID no row holds any more is passed over.
TEST(MediaSubmitBatch, TakesTheRowsOfTheRunsOrderWhereverTheyNowStand)
{
    Rows rows = MakeRows(4);
    // The order has to be taken before the rows are reversed, as it stands for the start of the
    // run.
    const std::vector<int32_t> order = rows.Order();
    std::reverse(rows.rows.begin(), rows.rows.end());
    rows.rows.erase(rows.rows.begin() + 1);   // item 102 removed: 103, 101, 100
    RunCounters counters;
    size_t next = 0;
    const std::vector<MediaSubmitItem> items = BuildBatch(rows, order, &next, 10, {}, counters);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ((std::array{items[0].ItemID, items[1].ItemID, items[2].ItemID}), (std::array{100, 101, 103}));
    // Row holds the position at the time the batch is built, so item 100, first in the order,
    // carries row 2.
    EXPECT_EQ((std::array{items[0].Row, items[1].Row, items[2].Row}), (std::array{2, 1, 0}));
}

}  // namespace
