// How a call shows in the lists, the phone-box settings helpers and SplitString.
#include "devices/phonebox/CallRecords.h"
#include "devices/phonebox/PhoneBoxState.h"
#include "shell/ConnectionSettings.h"
#include "shell/SettingsFile.h"
#include "shell/WideField.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace phonebox;

namespace {

// Checks how a call record becomes an image number and a row of texts, how zeroed phone-box
// settings come back as defaults, and how a text is split at a separator. Call() builds the record
// for the call tests: direction, answered flag and duration vary, while the time and the texts
// stay fixed, so one expected row can be spelled out in full. The tests pass that record to the
// text and image helpers, or turn it into bytes and read it back. The settings test goes through
// an encoded settings file instead. No state passes from one test to the next.
_ANS_UBox_CallLog Call(int direction, int answered, int duration)
{
    // Starting from zeros gives whatever is not set below a known value, which matters when a test
    // looks at the raw bytes.
    auto r = platform::ZeroRecord<_ANS_UBox_CallLog>();
    r.Direction = direction;
    r.Answered = answered;
    r.Duration = duration;
    // SYSTEMTIME holds the day of the week third and the day fourth, so this is 9 March 2026,
    // 08:07:06, and the row must read 2026.03.09 08:07.
    r.CallTime = SYSTEMTIME{2026, 3, 2, 9, 8, 7, 6, 0};
    // Each text goes in at its field's byte offset with that field's own size: 72 for Company, 512
    // for Notes, 32 for the others.
    platform::WriteWide(reinterpret_cast<char*>(&r) + offsetof(_ANS_UBox_CallLog, LoginName), 32, QStringLiteral("张三"));
    platform::WriteWide(reinterpret_cast<char*>(&r) + offsetof(_ANS_UBox_CallLog, Number), 32, QStringLiteral("13800138000"));
    platform::WriteWide(reinterpret_cast<char*>(&r) + offsetof(_ANS_UBox_CallLog, Region), 32, QStringLiteral("上海"));
    platform::WriteWide(reinterpret_cast<char*>(&r) + offsetof(_ANS_UBox_CallLog, ContactName), 32, QStringLiteral("李四"));
    platform::WriteWide(reinterpret_cast<char*>(&r) + offsetof(_ANS_UBox_CallLog, Company), 72, QStringLiteral("星辰贸易"));
    platform::WriteWide(reinterpret_cast<char*>(&r) + offsetof(_ANS_UBox_CallLog, CallType), 32, QStringLiteral("咨询"));
    platform::WriteWide(reinterpret_cast<char*>(&r) + offsetof(_ANS_UBox_CallLog, Notes), 512, QStringLiteral("回电"));
    return r;
}

}  // namespace

TEST(CallRecords, ImageDirectionAndStateOfEachKindOfCall)
{
    struct Case {
        int direction, answered, image;
        const char16_t* directionText;
        const char16_t* stateText;
    };
    // The image is twice the direction, plus one if unanswered: an unanswered call with direction
    // 1 gives 2 + 1 = 3.
    const Case cases[] = {
        {0, 1, 0, u"呼入", u"已接"},
        {0, 0, 1, u"呼入", u"未接"},
        {1, 1, 2, u"呼出", u"已接"},
        {1, 0, 3, u"呼出", u"未接"},
        {1, 5, 2, u"呼出", u"已接"},   // any non-zero counts as answered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << "/" << c.answered);
        const _ANS_UBox_CallLog r = Call(c.direction, c.answered, 0);
        EXPECT_EQ(CallImage(r), c.image);
        const QStringList texts = CallRowTexts(r);
        EXPECT_EQ(texts.value(1), QString::fromUtf16(c.directionText));
        EXPECT_EQ(texts.value(2), QString::fromUtf16(c.stateText));
    }
}

TEST(CallRecords, DurationAndTimeTexts)
{
    // 3903 is 1 x 3600 + 5 x 60 + 3. Whole days are dropped, so 90000 leaves 3600 and shows one
    // hour, and a negative duration shows as zero.
    const std::pair<int, const char*> durations[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {3903, "01:05:03"}, {86399, "23:59:59"},
        {86400, "00:00:00"}, {90000, "01:00:00"}, {-5, "00:00:00"},
    };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ(CallDurationText(seconds), QString::fromLatin1(text)) << seconds;

    const QStringList texts = CallRowTexts(Call(0, 1, 3903));
    EXPECT_EQ(texts, (QStringList{QStringLiteral("张三"), QStringLiteral("呼入"), QStringLiteral("已接"),
                                  QStringLiteral("13800138000"), QStringLiteral("上海"),
                                  QStringLiteral("2026.03.09 08:07"), QStringLiteral("01:05:03"),
                                  QStringLiteral("李四"), QStringLiteral("星辰贸易"), QStringLiteral("咨询"),
                                  QStringLiteral("回电")}));
}

TEST(CallRecords, ReadsOnlyWholeRecords)
{
    const _ANS_UBox_CallLog r = Call(1, 0, 61);
    const QByteArray bytes = platform::RecordBytes(r);
    ASSERT_EQ(bytes.size(), 1664);
    // One byte short of 1664 gives no record at all, while the ten extra bytes below are ignored.
    EXPECT_FALSE(ReadCallLog(QByteArrayView(bytes).first(1663)).has_value());
    const auto read = ReadCallLog(bytes + QByteArray(10, 'x'));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(CallRowTexts(*read), CallRowTexts(r));
    // Fields at the offsets the platform uses.
    EXPECT_EQ(bytes.mid(80, 4), QByteArray::fromHex("01000000"));
    // The duration 61 is 0x3d, stored low byte first. The number's first two characters, 1 and 3,
    // follow the same byte order as 16-bit units.
    EXPECT_EQ(bytes.mid(292, 4), QByteArray::fromHex("3d000000"));
    EXPECT_EQ(bytes.mid(164, 4), QByteArray::fromHex("31003300"));
}

TEST(PhoneBoxSettings, AnAllZeroBlockLoadsTheDefaultsAndTheDelayActsWithinItsRange)
{
    ConnectionSettings s{};
    shell::SetDefaultSettings(s);
    // The block is blanked after the defaults were set, so the values expected below must come
    // from the trip through the file.
    std::memset(reinterpret_cast<char*>(&s) + 1376, 0, 80);
    s.PhoneBoxReserved = 0;
    ConnectionSettings written = s;
    const QByteArray file = shell::EncodeSettingsFile(written, {});
    ConnectionSettings read{};
    AccountList accounts;
    ASSERT_TRUE(shell::DecodeSettingsFile(file, read, accounts));
    EXPECT_EQ((std::vector<int>{read.PhoneBoxReserved, read.PhoneBoxEnabled, read.PopupOnOffHook, read.HideOnHangUp,
                                read.PopupOnIncoming, read.PopupOnOutgoing, read.AutoRecord, read.MinRecordSeconds,
                                read.OutgoingDetectDelay}),
              (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 8, 7}));
    EXPECT_EQ(shell::GetWide(read.LocalAreaCode), QString());
    EXPECT_EQ(EffectiveOutgoingDelay(read), 7);

    // A stored delay acts as it is from 7 to 20. Anything else acts as 7, so 6 and 21 both give 7
    // while 8 stays 8.
    const std::pair<int, int> delays[] = {{-1, 7}, {0, 7}, {4, 7}, {6, 7}, {7, 7}, {8, 8}, {20, 20}, {21, 7}, {1000, 7}};
    for (const auto& [stored, acting] : delays) {
        read.OutgoingDetectDelay = stored;
        EXPECT_EQ(EffectiveOutgoingDelay(read), acting) << stored;
    }
}

TEST(PhoneBoxState, SplitStringKeepsOnlyTheNonEmptyPieces)
{
    struct Case {
        const char* text;
        const char* separator;
        QStringList pieces;
    };
    // The separator counts as a whole: with "::" the single colon in "b:c" does not split.
    const Case cases[] = {
        {"9,,0", ",", {"9", "0"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"17951", ",", {"17951"}},
        {",0,17951,", ",", {"0", "17951"}},
        {"a::b:c", "::", {"a", "b:c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The list starts with an old entry, so the comparison fails if SplitString appends
        // instead of replacing.
        QStringList pieces{QStringLiteral("left over")};
        EXPECT_EQ(SplitString(QString::fromUtf8(c.text), QString::fromUtf8(c.separator), pieces), c.pieces.size());
        EXPECT_EQ(pieces, c.pieces);
    }
}
