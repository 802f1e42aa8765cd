// Reading reply 37 and 102 within the bytes present, the texts the information dialog shows,
// and the request bodies 38 and 103 as the platform receives them.
#include "support/BodyFields.h"
#include "platform/RecordBytes.h"
#include "selfservice/PersonalSettings.h"
#include "selfservice/UserInfo.h"

#include <gtest/gtest.h>


using namespace selfservice;

namespace {

// A reply 37 announcing `e` and `p` entries, holding `present` of them and `tailBytes` behind.
QByteArray Reply37(int32_t e, int32_t p, int present, int tailBytes)
{
    // The announced counts go into the head unchecked, so a case can announce more entries than it
    // appends.
    UserInfoHead h = platform::ZeroRecord<UserInfoHead>();
    h.CorpEntryCount = e;
    h.PersonalEntryCount = p;
    QByteArray body = platform::RecordBytes(h);
    for (int i = 0; i < present; ++i)
        body += platform::RecordBytes(MakeForwardUser(QStringLiteral("人%1").arg(i), QStringLiteral("1380000000%1").arg(i)));
    // Cutting the tail from the right gives the cases their three forms: 144 bytes is whole, 100
    // is cut short, 0 is absent.
    UserInfoTail t = platform::ZeroRecord<UserInfoTail>();
    // SYSTEMTIME is ordered year, month, day of week, day, so this is 30 June 2027.
    t.Expiry = SYSTEMTIME{2027, 6, 0, 30, 0, 0, 0, 0};
    return body + platform::RecordBytes(t).left(tailBytes);
}

}  // namespace

// Enterprise entries are taken first and personal ones get what remains of the body. With 5 and 4
// announced but 3 present the result is 3 and 0; with 1 and 9 it is 1 and 2.
TEST(UserInfoReply, EntriesAndTailAreReadOnlyFromTheBytesPresent)
{
    struct Case {
        const char* what;
        int32_t e, p;
        int present, tailBytes;
        size_t corp, personal;
        bool tail;
    } cases[] = {
        {"whole with tail", 2, 1, 3, 144, 2, 1, true},
        {"whole without tail", 2, 1, 3, 0, 2, 1, false},
        {"a tail cut short is left out", 2, 1, 3, 100, 2, 1, false},
        {"counts beyond the body", 5, 4, 3, 0, 3, 0, false},
        {"personal count beyond the body", 1, 9, 3, 0, 1, 2, false},
        {"negative counts read as none", -1, -3, 0, 144, 0, 0, true},
        {"no entries", 0, 0, 0, 144, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = ReadUserInfoReply(Reply37(c.e, c.p, c.present, c.tailBytes));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->corpEntries.size(), c.corp);
        EXPECT_EQ(reply->personalEntries.size(), c.personal);
        EXPECT_EQ(reply->tail.has_value(), c.tail);
    }
    const auto whole = ReadUserInfoReply(Reply37(2, 1, 3, 144));
    // The helper numbers the entries through both lists: 人0 and 人1 belong to the enterprise, so
    // the first personal entry is 人2.
    EXPECT_EQ(ForwardName(whole->personalEntries[0]), QStringLiteral("人2"));
    EXPECT_EQ(whole->tail->Expiry.wYear, 2027);
    // 331 bytes do not hold the head, and then there is no reply at all, whereas missing entries
    // or a cut tail still give one.
    EXPECT_FALSE(ReadUserInfoReply(Reply37(0, 0, 0, 0).left(331)));
}

TEST(UserInfoReply, ShownTexts)
{
    EXPECT_EQ(ExpiryText(SYSTEMTIME{2027, 6, 0, 3, 0, 0, 0, 0}), QStringLiteral("2027.06.03"));
    // An all-zero date, month 13, 29 February in a year that is not a leap year, and day 0: none
    // forms a date, so each is shown as having no expiry.
    for (const SYSTEMTIME& bad : {SYSTEMTIME{}, SYSTEMTIME{2027, 13, 0, 1, 0, 0, 0, 0},
                                  SYSTEMTIME{2027, 2, 0, 29, 0, 0, 0, 0}, SYSTEMTIME{2027, 4, 0, 0, 0, 0, 0, 0}})
        EXPECT_EQ(ExpiryText(bad), QStringLiteral("无期限"));

    // -100 reads as unlimited only when the second argument is true; otherwise it is printed as a
    // plain number. An ordinary balance such as 250 is printed even with the flag set.
    EXPECT_EQ(BalanceText(-100, true), QStringLiteral("无限制"));
    EXPECT_EQ(BalanceText(-100, false), QStringLiteral("-100条"));
    EXPECT_EQ(BalanceText(250, true), QStringLiteral("250条"));

    UserInfoHead h = platform::ZeroRecord<UserInfoHead>();
    PRAVLEN_SET_WIDE(h, UserInfoHead, LoginName, QStringLiteral("staff"));
    // While UserName is empty the login name stands alone, without a slash.
    EXPECT_EQ(LoginNameText(h), QStringLiteral("staff"));
    PRAVLEN_SET_WIDE(h, UserInfoHead, UserName, QStringLiteral("演示员工"));
    EXPECT_EQ(LoginNameText(h), QStringLiteral("staff/演示员工"));

    PRAVLEN_SET_WIDE(h, UserInfoHead, CorpServiceNumber, QStringLiteral("1065"));
    PRAVLEN_SET_WIDE(h, UserInfoHead, UserServiceNumber, QStringLiteral("1066"));
    EXPECT_FALSE(CanForwardToPersonalList(h));   // as long is not enough
    PRAVLEN_SET_WIDE(h, UserInfoHead, UserServiceNumber, QStringLiteral("10651"));
    // 1066 is only as long as 1065 and was refused; 10651 begins with 1065, has one digit more,
    // and is accepted.
    EXPECT_TRUE(CanForwardToPersonalList(h));
}

TEST(UserInfoRequest, EnterpriseRowsComeFirstAndTheCountsFollowTheLists)
{
    UserInfoSettings s = platform::ZeroRecord<UserInfoSettings>();
    s.CorpID = 100000;
    s.UserID = 1002;
    s.CorpEntryCount = 99;   // replaced by the lists' sizes
    const QByteArray body = MakeSetUserInfoRequest(
        s, {MakeForwardUser(QStringLiteral("甲"), QStringLiteral("13800000001"))},
        {MakeForwardUser(QStringLiteral("乙"), QStringLiteral("13800000002")),
         MakeForwardUser(QStringLiteral("一二三四五六七八九十一二三四五六"), QStringLiteral("1234567890123456789"))});
    // A fixed part of 88 bytes is followed by 64 bytes per entry, 280 in all here. The two counts
    // are the last eight bytes of the fixed part, at 80 and 84.
    ASSERT_EQ(body.size(), 88 + 64 * 3);
    EXPECT_EQ(testbody::Int(body, 0), 100000);
    EXPECT_EQ(testbody::Int(body, 4), 1002);
    EXPECT_EQ(testbody::Int(body, 80), 1);
    EXPECT_EQ(testbody::Int(body, 84), 2);
    EXPECT_EQ(platform::ReadWide(body.constData() + 88, 16), QStringLiteral("甲"));
    EXPECT_EQ(platform::ReadWide(body.constData() + 88 + 64, 16), QStringLiteral("乙"));
    // Texts are cut to 15 characters and stay terminated.
    const char* last = body.constData() + 88 + 128;
    // An entry is two fields of 32 bytes, name then number, each with room for 16 characters
    // including the terminator. The 16-character name loses one character and the 19-digit number
    // four.
    EXPECT_EQ(platform::ReadWide(last, 16), QStringLiteral("一二三四五六七八九十一二三四五"));
    EXPECT_EQ(platform::ReadWide(last + 32, 16), QStringLiteral("123456789012345"));
    // Offsets 30 and 62 are the sixteenth character of each field, which must be zero even when
    // the text was too long.
    EXPECT_EQ(body.mid(88 + 128 + 30, 2), QByteArray(2, '\0'));
    EXPECT_EQ(body.mid(88 + 128 + 62, 2), QByteArray(2, '\0'));
}

TEST(PersonalSettingsRecords, ReplyCountIsBoundedAndRequestCarriesTheRows)
{
    PersonalSettingsHead h = platform::ZeroRecord<PersonalSettingsHead>();
    h.CorpID = 7;
    h.UserID = 8;
    // Four entries are announced but only one follows, so one is read.
    h.EntryCount = 4;
    const QByteArray reply = platform::RecordBytes(h) + platform::RecordBytes(MakeForwardUser("a", "13800000001"));
    const auto read = ReadPersonalSettingsReply(reply);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->entries.size(), 1u);
    EXPECT_FALSE(ReadPersonalSettingsReply(reply.left(315)));

    PersonalSettingsRequest r = platform::ZeroRecord<PersonalSettingsRequest>();
    r.CorpID = 7;
    // Without rows the request is just its fixed part; each row adds 64 bytes, and the count at
    // offset 268 follows the list.
    EXPECT_EQ(MakePersonalSettingsRequest(r, {}).size(), 272);
    const QByteArray body = MakePersonalSettingsRequest(r, read->entries);
    ASSERT_EQ(body.size(), 272 + 64);
    EXPECT_EQ(testbody::Int(body, 268), 1);
    EXPECT_EQ(platform::ReadWide(body.constData() + 272 + 32, 16), QStringLiteral("13800000001"));
}
