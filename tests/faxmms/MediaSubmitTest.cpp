// Fax and MMS submission records: batches made from the list rows, and what the list does
// with the result items of a submit reply.
#include "faxmms/MediaSubmit.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace faxmms;

namespace {

// A send list of rows (name, number, state text, ItemID).
struct Rows : ISubmitRows {
    struct Row {
        QString name, number, state;
        int32_t itemId;
    };
    std::vector<Row> rows;

    int RowCount() const override { return int(rows.size()); }
    RecipientRecord ReadRow(int row) const override
    {
        const Row& r = rows[size_t(row)];
        RecipientRecord out = MakeRecipient(r.name, {}, r.number, {}, {});
        shell::SetWide(out.Status, StateCode(r.state));
        out.ItemID = r.itemId;
        return out;
    }
    void SetStateText(int row, const QString& text) override { rows[size_t(row)].state = text; }
    QStringList States() const
    {
        QStringList s;
        for (const Row& r : rows)
            s << r.state;
        return s;
    }
};

Rows MakeRows(int n)
{
    Rows rows;
    for (int i = 0; i < n; ++i)
        rows.rows.push_back({QStringLiteral("n%1").arg(i), QStringLiteral("0755000000%1").arg(i), kStateUnsent, 100 + i});
    return rows;
}

MediaSubmitItem Result(int row, int code, int sendId = 0)
{
    auto item = platform::ZeroRecord<MediaSubmitItem>();
    item.SendID = sendId;
    item.Result = code;
    item.Row = row;
    item.ItemID = 100 + row;
    shell::SetWide(item.SendNum, u"95555");
    shell::SetWide(item.Name, QStringLiteral("n%1").arg(row));
    return item;
}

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
    const ReplyOutcome out = HandleSubmitReply(MediaKind::Fax, 0, 3, Body({Result(0, 0, 7), Result(1, 6), Result(2, 4)}),
                                               {}, rows, counters);
    EXPECT_EQ(rows.States(), (QStringList{kStateSubmitted, kStateFailed, kStateFailed}));
    ASSERT_EQ(out.statuses.size(), 2u);
    EXPECT_EQ(out.statuses[0].status, u'1');
    EXPECT_EQ(out.statuses[0].item.SendID, 7);
    EXPECT_EQ(shell::GetWide(out.statuses[0].item.SendNum), QStringLiteral("95555"));
    EXPECT_EQ(out.statuses[1].status, u'2');
    EXPECT_EQ(out.statuses[1].item.ItemID, 101);
    EXPECT_TRUE(out.stop);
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
    EXPECT_EQ(out.taken, 2);
    EXPECT_EQ(out.message,
              QStringLiteral("提交短信失败,共已发送1条短信!\r\n错误原因：你的可用余额不足，请与系统管理员联系!\r\n"));
}

TEST(MediaSubmitReply, ItemsAreReadOnlyAsFarAsTheBodyHoldsThem)
{
    Rows rows = MakeRows(3);
    RunCounters counters;
    QByteArray body = Body({Result(0, 0), Result(1, 0), Result(2, 0)});
    body.chop(1);   // the third item is cut
    const ReplyOutcome out = HandleSubmitReply(MediaKind::Fax, 0, 1000, body, {}, rows, counters);
    EXPECT_EQ(out.taken, 2);
    EXPECT_FALSE(out.stop);
    EXPECT_EQ(rows.States(), (QStringList{kStateSubmitted, kStateSubmitted, kStateUnsent}));

    // A row index outside the list changes no row.
    const ReplyOutcome stray = HandleSubmitReply(MediaKind::Fax, 0, 2, Body({Result(-1, 6), Result(3, 0)}), {}, rows, counters);
    EXPECT_EQ(stray.taken, 2);
    EXPECT_EQ(rows.States(), (QStringList{kStateSubmitted, kStateSubmitted, kStateUnsent}));
}

TEST(MediaSubmitReply, ReplyLevelErrorsAndUnknownCodes)
{
    Rows rows = MakeRows(1);
    RunCounters counters;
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
    for (const auto& c : cases) {
        const ReplyOutcome out = HandleSubmitReply(c.kind, c.error, c.count, Body({Result(0, c.code)}), c.server, rows, counters);
        EXPECT_TRUE(out.stop);
        EXPECT_EQ(out.message, c.text);
        EXPECT_TRUE(out.statuses.empty());
    }
}

TEST(MediaSubmitSummary, IdeographicLayout)
{
    EXPECT_EQ(RunSummary({5, 0, 0}), QString());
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
    int next = 0;
    const std::vector<MediaSubmitItem> first = BuildBatch(rows, &next, 1, blocked, counters);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(next, 4);
    EXPECT_EQ(first[0].Row, 3);
    EXPECT_EQ(first[0].ItemID, 103);
    EXPECT_EQ(shell::GetWide(first[0].Mobile), rows.rows[3].number);
    EXPECT_EQ(shell::GetWide(first[0].Name), QStringLiteral("n3"));
    EXPECT_EQ(first[0].SendID, 0);
    EXPECT_EQ(rows.rows[1].state, kStateFailed);
    EXPECT_EQ(counters.blacklisted, 1);

    EXPECT_EQ(BuildBatch(rows, &next, 10, blocked, counters).size(), 1u);
    EXPECT_TRUE(BuildBatch(rows, &next, 10, blocked, counters).empty());
    EXPECT_EQ(next, 5);
}

}  // namespace
