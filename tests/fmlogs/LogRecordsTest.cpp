// The fax and MMS state questions and answers byte for byte, the state tables, and the texts a
// log row shows.
#include "faxmms/logs/LogRecords.h"
#include "support/BodyFields.h"

#include "platform/SystemTime.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace faxmms::logs;

namespace {

using testbody::Int;

// Feeds fixed records to the builders, reads single integers out of the bytes at fixed offsets,
// then hands the same bytes to the parsers, so that the layout and the way back are both checked.
// The loops run the same checks for fax and MMS, whose records differ in size and offsets. The
// last two tests call the text functions directly. No test leaves state for another.
TEST(LogRecords, QueriesCarryTheirEntriesAfterA44ByteHead)
{
    // 250 questions, 50 over the limit of one query. Entry 1 is {1001, 1, 10}: three different
    // values, none zero, so a swapped or missing field shows.
    std::vector<StatusAsk> asks;
    for (int i = 0; i < 250; ++i)
        asks.push_back({1000 + i, i, i % 2 ? 10 : 0});
    for (const auto& [kind, size] : {std::pair{LogKind::Fax, 48}, std::pair{LogKind::Mms, 44}}) {
        const QByteArray body = MakeStatusQuery(kind, 100000, asks);
        // Fax: 44 + 48 * 200 = 9644 bytes; MMS: 44 + 44 * 200 = 8844. A wrong size ends the test
        // here, before the reads at fixed offsets.
        ASSERT_EQ(body.size(), 44 + size * 200);   // at most 200 entries
        EXPECT_EQ(Int(body, 0), 100000);
        EXPECT_EQ(Int(body, 4), 0);
        EXPECT_EQ(Int(body, 8), 200);
        EXPECT_EQ(body.mid(12, 32), QByteArray(32, '\0'));
        // The second entry is read because its place also depends on the entry size: 92 for fax,
        // 88 for MMS.
        const qsizetype second = 44 + size;
        EXPECT_EQ(Int(body, second), 1001);
        EXPECT_EQ(Int(body, second + 4), 1);
        EXPECT_EQ(Int(body, second + 8), 10);
        // Behind its three integers an entry is zero to its end: 36 bytes for fax, 32 for MMS.
        EXPECT_EQ(body.mid(second + 12, size - 12), QByteArray(size - 12, '\0'));
        EXPECT_EQ(ParseStatusQuery(kind, body).size(), 200u);
    }
}

TEST(LogRecords, RepliesAreReadFrom36AndOnlyWholeRecordsCount)
{
    const SYSTEMTIME sent = platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, 1, 2)));
    const SYSTEMTIME got = platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, 5, 0)));
    // `a` fills every field; `b` has a negative status and neither text nor times.
    StatusNews a{7, 3, 12, 35, QStringLiteral("已送达"), sent, got};
    StatusNews b{8, 4, -1, 0, {}, {}, {}};
    // An MMS record has no field for the times (-1 here), so its text begins at 12, where a fax
    // record keeps them.
    for (const auto& [kind, size, msgAt, timesAt] :
         {std::tuple{LogKind::Fax, 336, 16, 12}, std::tuple{LogKind::Mms, 332, 12, -1}}) {
        const QByteArray body = MakeStatusReply(kind, {a, b});
        ASSERT_EQ(body.size(), 36 + 2 * size);
        EXPECT_EQ(Int(body, 0), 2);
        EXPECT_EQ(Int(body, 36), 7);
        EXPECT_EQ(Int(body, 36 + 8), 12);
        if (timesAt > 0) {
            EXPECT_EQ(Int(body, 36 + timesAt), 35);
        }
        EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData() + 36 + msgAt), 3),
                  QStringLiteral("已送达"));
        const auto read = ParseStatusReply(kind, body);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].row, 3);
        // The 35 given to the MMS builder is lost on the way, and the parser reports 0.
        EXPECT_EQ(read[0].times, kind == LogKind::Fax ? 35 : 0);
        EXPECT_EQ(read[0].statusMsg, QStringLiteral("已送达"));
        EXPECT_EQ(platform::FromSystemTime(read[0].recvTime), platform::FromSystemTime(got));
        EXPECT_EQ(read[1].status, -1);

        // a count beyond the body: the records present; a negative count or a short body: none
        EXPECT_EQ(ParseStatusReply(kind, MakeStatusReply(kind, {a}, 5)).size(), 1u);
        // One byte short of two records (707 of 708 for fax): the count still says 2, but only the
        // first is whole.
        EXPECT_EQ(ParseStatusReply(kind, body.left(36 + size + size - 1)).size(), 1u);
        QByteArray negative = MakeStatusReply(kind, {a});
        const int32_t minus = -3;
        // The count is the first four bytes of the body, so it can be overwritten in place.
        std::memcpy(negative.data(), &minus, 4);
        EXPECT_TRUE(ParseStatusReply(kind, negative).empty());
        EXPECT_TRUE(ParseStatusReply(kind, QByteArray(3, '\1')).empty());
    }
}

TEST(LogRecords, StateTablesDifferOnlyWhereTheyShould)
{
    struct Case {
        int code;
        const char16_t* fax;
        const char16_t* mmsLoad;
        const char16_t* mmsAnswer;
        int faxImage, loadImage, answerImage;
    };
    // The columns part at two codes: 1 is under review for a fax and a listed MMS but submitted in
    // an MMS answer, and 12 is received except in the MMS list, where it is sent. Code 8 gives the
    // unknown text with image 0.
    const Case cases[] = {
        {0, u"提交成功", u"提交成功", u"提交成功", 0, 0, 0},  {1, u"审核中", u"审核中", u"提交成功", 0, 0, 0},
        {4, u"提交失败", u"提交失败", u"提交失败", 3, 3, 3},  {6, u"目标有误", u"目标有误", u"目标有误", 3, 3, 3},
        {7, u"审核失败", u"审核失败", u"审核失败", 3, 3, 3},  {10, u"发送成功", u"发送成功", u"发送成功", 1, 1, 1},
        {11, u"发送失败", u"发送失败", u"发送失败", 3, 3, 3}, {12, u"接收成功", u"发送成功", u"接收成功", 2, 1, 2},
        {13, u"接收失败", u"接收失败", u"接收失败", 3, 3, 3}, {8, u"未知状态", u"未知状态", u"未知状态", 0, 0, 0},
    };
    for (const Case& c : cases) {
        QString text;
        EXPECT_EQ(FaxStatusText(c.code, &text), c.faxImage) << c.code;
        EXPECT_EQ(text, QString::fromUtf16(c.fax));
        EXPECT_EQ(MmsListStatusText(c.code, &text), c.loadImage) << c.code;
        EXPECT_EQ(text, QString::fromUtf16(c.mmsLoad));
        EXPECT_EQ(MmsStatusText(c.code, &text), c.answerImage) << c.code;
        EXPECT_EQ(text, QString::fromUtf16(c.mmsAnswer));
    }
}

TEST(LogRecords, SizesAndHiddenNumbers)
{
    // The number is in units of 1024 with one decimal, padded to six characters before the k: 1536
    // / 1024 = 1.5.
    EXPECT_EQ(SizeText(1536), QStringLiteral("   1.5k"));
    EXPECT_EQ(SizeText(0), QStringLiteral("   0.0k"));
    EXPECT_EQ(SizeText(1024 * 1024 * 2), QStringLiteral("2048.0k"));
    // Characters five to eight become stars and the rest stays: 1380, four stars, 000.
    EXPECT_EQ(ReceiverText(QStringLiteral("13800138000"), {}, true), QStringLiteral("1380****000"));
    EXPECT_EQ(ReceiverText(QStringLiteral("13800138000"), QStringLiteral("张三"), false), QStringLiteral("13800138000-张三"));
    EXPECT_EQ(ReceiverText(QStringLiteral("12345678"), QStringLiteral("李"), true), QStringLiteral("1234****-李"));
    // The length is kept: six digits leave two to star, four digits none.
    EXPECT_EQ(HiddenNumber(QStringLiteral("123456")), QStringLiteral("1234**"));
    EXPECT_EQ(HiddenNumber(QStringLiteral("1234")), QStringLiteral("1234"));
}

}  // namespace
