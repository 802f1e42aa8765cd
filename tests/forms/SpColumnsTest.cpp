// The subscription columns and the website-bridge numbers as the server and the client see
// them: a list row's texts from a column entry, the request bodies, and replies whose count
// runs past their body.
#include "platform/RecordBytes.h"
#include "support/BodyFields.h"
#include "services/forms/LmrMobile.h"
#include "services/forms/SpColumns.h"
#include "standin/StandinForms.h"

#include <cstring>

#include <gtest/gtest.h>

using namespace forms;

namespace {

using testbody::Int;

// Puts a count in front of the records without checking one against the other, so a test can claim
// more entries than the body holds.
QByteArray Counted(int32_t count, const QByteArray& records)
{
    QByteArray body(4, '\0');
    std::memcpy(body.data(), &count, 4);
    return body + records;
}

TEST(SpColumns, RowTextsShowTheDaysAColumnIsSentOn)
{
    // A flag's position is its weekday, with Sunday first: "1000000" gives 日, "0000001" gives 六,
    // and "0101010" has ones at 1, 3 and 5, so 一、三、五.
    const struct {
        int32_t notDaily;
        const char* flags;
        const char* daily;
        const char* days;
    } cases[] = {
        {1, "0101010", "  否", "一、三、五"},
        {1, "1000000", "  否", "日"},
        {1, "0000001", "  否", "六"},
        {0, "1111111", "  是", ""},   // a daily column lists no days, whatever its flags
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        auto column = standin::SpDesk::Column(7, QStringLiteral("健康生活"), c.notDaily, c.flags, QStringLiteral("JK"));
        column.Charged = 2;
        column.Sent = 13;
        // SYSTEMTIME puts the day of the week between month and day, so the third value stays 0
        // and the fourth, 1, is the day: 2025-10-01.
        column.Birthday = {2025, 10, 0, 1, 0, 0, 0, 0};
        // The row number passed in counts from 0 while the ordinal text counts from 1, so 4 shows
        // as "5".
        const QStringList texts = SpRowTexts(4, column);
        ASSERT_EQ(texts.size(), 10);
        EXPECT_EQ(texts[SP_ORDINAL], QStringLiteral("5"));
        EXPECT_EQ(texts[SP_NAME], QStringLiteral("健康生活"));
        EXPECT_EQ(texts[SP_SUBSCRIBED], QString());
        // A one-digit count gets a leading blank and a two-digit one does not: " 2" against "13".
        EXPECT_EQ(texts[SP_CHARGED], QStringLiteral(" 2"));
        EXPECT_EQ(texts[SP_SENT], QStringLiteral("13"));
        EXPECT_EQ(texts[SP_DAILY], QString::fromUtf8(c.daily));
        EXPECT_EQ(texts[SP_WEEKDAYS], QString::fromUtf8(c.days));
        EXPECT_EQ(texts[SP_COMMAND], QStringLiteral("JK"));
        EXPECT_EQ(texts[SP_BIRTHDAY], QStringLiteral("2025-10-01"));
    }
    EXPECT_EQ(SpRowTexts(0, standin::SpDesk::Column(1, {}, 0, "0000000", {}, true))[SP_SUBSCRIBED], QStringLiteral(" 是"));
}

TEST(SpColumns, RequestsCarryTheRowTheCountsTheMobileAndTheBirthday)
{
    // The counts go in as the texts a list row shows, leading blank included, and must leave as
    // plain integers: " 2" becomes 2.
    const QByteArray demo = MakeSpDemo(12, 3, 100000, 1001, QStringLiteral(" 2"), QStringLiteral("10"),
                                       QStringLiteral("13800000000"));
    // Six int32 take 24 bytes and the mobile's 32 UTF-16 units take 64, which makes 88.
    ASSERT_EQ(demo.size(), 88);
    EXPECT_EQ((std::vector<int32_t>{Int(demo, 0), Int(demo, 4), Int(demo, 8), Int(demo, 12), Int(demo, 16), Int(demo, 20)}),
              (std::vector<int32_t>{12, 3, 100000, 1001, 2, 10}));
    EXPECT_EQ(platform::ReadWide(demo.constData() + 24, 32), QStringLiteral("13800000000"));

    const QByteArray childcare = MakeSpChildcare(13, 2, 100000, 1001, QDate(2025, 10, 1));
    // 16 bytes of int32, a 16-byte SYSTEMTIME and a 256-byte tail that stays zero: 288.
    ASSERT_EQ(childcare.size(), 288);
    SYSTEMTIME birthday{};
    std::memcpy(&birthday, childcare.constData() + 16, sizeof birthday);
    EXPECT_EQ(QDate(birthday.wYear, birthday.wMonth, birthday.wDay), QDate(2025, 10, 1));
    EXPECT_EQ(childcare.mid(32), QByteArray(256, '\0'));
    // A date that is not valid goes as zeros.
    EXPECT_EQ(MakeSpChildcare(13, 2, 100000, 1001, QDate()).mid(16), QByteArray(272, '\0'));
}

TEST(SpColumns, ListRepliesNeverReadPastTheirBody)
{
    const QByteArray two = platform::RecordBytes(standin::SpDesk::Column(1, QStringLiteral("甲"), 0, "0000000", {})) +
                           platform::RecordBytes(standin::SpDesk::Column(2, QStringLiteral("乙"), 0, "0000000", {}));
    EXPECT_EQ(ReadSpColumns(Counted(2, two)).size(), 2u);
    EXPECT_EQ(ReadSpColumns(Counted(9, two)).size(), 2u);        // the count runs past the body
    // 900 bytes hold one whole entry but not two, so the reader has to drop the partial one
    // although the count says 2.
    EXPECT_EQ(ReadSpColumns(Counted(2, two.left(900))).size(), 1u);  // the second entry is cut
    EXPECT_TRUE(ReadSpColumns(Counted(-1, two)).empty());
    // Two bytes are too few even for the count itself.
    EXPECT_TRUE(ReadSpColumns(QByteArray(2, '\1')).empty());

    const QByteArray numbers = platform::RecordBytes(MakeLmrMobile(301, 0, QStringLiteral("张站长"), QStringLiteral("139"), 1));
    EXPECT_EQ(ReadLmrList(Counted(5, numbers)).size(), 1u);
    // The record takes 140 bytes, so this body, with 12 bytes ahead of the record, and the next,
    // with 4, each end one byte early.
    EXPECT_FALSE(ReadLmrChanged(QByteArray(12 + 139, '\1')).has_value());
    EXPECT_FALSE(ReadLmrAdded(QByteArray(4 + 139, '\1')).has_value());
}

TEST(SpColumns, ActionRepliesGiveNoRowWhenTheBodyIsShort)
{
    // The result is at +0, the row at +16 and the birthday at +20; its 16 bytes end the reply at
    // 36.
    QByteArray reply(36, '\0');
    const int32_t one = 1, row = 4;
    std::memcpy(reply.data(), &one, 4);
    std::memcpy(reply.data() + 16, &row, 4);
    const SYSTEMTIME birthday{2024, 2, 0, 29, 0, 0, 0, 0};
    std::memcpy(reply.data() + 20, &birthday, sizeof birthday);
    const SpActionReply full = ReadSpActionReply(reply);
    EXPECT_TRUE(full.done);
    EXPECT_EQ(full.row, 4);
    EXPECT_EQ(SpBirthdayText(full.birthday), QStringLiteral("2024-02-29"));
    // Eight bytes still hold the result but not the row at +16. The row must then be -1, since 0
    // would name the first row of the list.
    const SpActionReply shortOne = ReadSpActionReply(reply.left(8));
    EXPECT_TRUE(shortOne.done);
    EXPECT_EQ(shortOne.row, -1);
}

}  // namespace
