/*
 * Checks the byte layout of the mail records in both directions: reply bodies are put together by
 * hand and given to the readers, while requests come from the builders and have their fields read
 * back at fixed offsets. Ints makes such bodies from 32-bit values and IntAt picks one value out
 * again. The last test takes a password through its cipher and into the account record's wide
 * field.
 */
#include "platform/RecordBytes.h"
#include "services/mail/MailRecords.h"
#include "shell/WideField.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mail;

namespace {

// Each value goes in as four bytes in the machine's own byte order, as a plain int32_t field lies
// in memory.
QByteArray Ints(std::initializer_list<int32_t> values)
{
    QByteArray out;
    for (int32_t v : values)
        out.append(reinterpret_cast<const char*>(&v), 4);
    return out;
}

int32_t IntAt(const QByteArray& b, int at)
{
    int32_t v;
    // Copied rather than read through a cast pointer, as the offset need not be aligned for an
    // int32_t.
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}

}  // namespace

TEST(MailRecords, CountsAreCheckedAgainstTheBody)
{
    auto account = platform::ZeroRecord<EmailAccountRecord>();
    account.EmailID = 7;
    shell::SetWide(account.Name, QStringLiteral("工作邮箱"));
    const QByteArray one = platform::RecordBytes(account);
    // The first integer is the count and the header takes eight bytes: a count of 2 with one
    // record behind it fails, and so does a body of four bytes, while 0 gives an empty list.
    EXPECT_EQ(ReadAccountList(Ints({1, 0}) + one)->value(0).EmailID, 7);
    EXPECT_FALSE(ReadAccountList(Ints({2, 0}) + one));
    EXPECT_FALSE(ReadAccountList(Ints({-1, 0})));
    EXPECT_FALSE(ReadAccountList(Ints({0})));
    EXPECT_EQ(ReadAccountList(Ints({0, 0}))->size(), 0);

    // Here the count is the second integer and pairs follow. A count of 3 needs 24 bytes where
    // only 16 are left; 0x7FFFFFFF pairs of eight bytes would overflow a 32-bit size.
    const QByteArray entries = Ints({0, 2, 1, 11, 3, 13});
    ASSERT_TRUE(ReadDeleted(entries));
    EXPECT_EQ(ReadDeleted(entries)->value(1).id, 13);
    EXPECT_FALSE(ReadDeleted(Ints({0, 3, 1, 11, 3, 13})));
    EXPECT_FALSE(ReadDeleted(Ints({0, 0x7FFFFFFF})));
    EXPECT_FALSE(ReadConditionList(Ints({1}) + QByteArray(147, '\0')));
    EXPECT_FALSE(ReadAccountAdded(Ints({1}) + one.left(523)));
    EXPECT_FALSE(ReadConditionModified(QByteArray(155, '\0')));
}

TEST(MailRecords, RequestsCarryTheirFieldsAtTheirOffsets)
{
    auto account = platform::ZeroRecord<EmailAccountRecord>();
    account.EmailID = 5;
    account.Status = 1;
    const QByteArray modify = ModifyAccountRequest(1, 3, account);
    ASSERT_EQ(modify.size(), 532);
    EXPECT_EQ(IntAt(modify, 0), 1);
    EXPECT_EQ(IntAt(modify, 4), 3);
    EXPECT_EQ(IntAt(modify, 8), 5);
    EXPECT_EQ(IntAt(modify, 8 + 520), 1);

    // The text starts at 12 and takes 64 UTF-16 units, 128 bytes, so the last integer lies at 140
    // and the request ends at 144.
    const QByteArray rule = AddConditionRequest(5, 100, 200, QStringLiteral("所有"), 1);
    ASSERT_EQ(rule.size(), 144);
    EXPECT_EQ(platform::ReadWide(rule.constData() + 12, 64), QStringLiteral("所有"));
    EXPECT_EQ(IntAt(rule, 140), 1);
    const QByteArray change = ModifyConditionRequest(0, 2, 9, 100, 200, QStringLiteral("boss"), 0);
    ASSERT_EQ(change.size(), 152);
    EXPECT_EQ(IntAt(change, 8), 9);
    EXPECT_EQ(platform::ReadWide(change.constData() + 20, 64), QStringLiteral("boss"));
    EXPECT_EQ(DeleteRequest({}).size(), 12);
    EXPECT_EQ(DeleteRequest({{1, 11}, {3, 13}}), Ints({0, 0, 2, 1, 11, 3, 13}));

    // The mobile number holds at most 31 characters and its terminator.
    const QByteArray welcome = WelcomeRequest(100, 200, QString(40, u'1'), WelcomeText(QStringLiteral("工作")));
    // Two integers, 32 units for the number and 512 for the text: 8 + 64 = 72, and 72 + 1024 =
    // 1096.
    ASSERT_EQ(welcome.size(), 1096);
    EXPECT_EQ(platform::ReadWide(welcome.constData() + 8, 32), QString(31, u'1'));
    EXPECT_EQ(platform::ReadWide(welcome.constData() + 72, 512),
              QStringLiteral("欢迎使用短信邮差服务，您已成功设置名称为“工作”的短信邮件提醒功能，需要帮助请咨询：400-880-6618！"));
}

TEST(MailRecords, PasswordsOfUpTo24BytesFitTheirField)
{
    const QString password = QStringLiteral("密码abcdefghijklmnopqrst");   // 24 GBK bytes
    // Two Chinese characters and 20 letters make 24 bytes, each written as two hex digits.
    const QString hex = EncipherPassword(password, QStringLiteral("alice@example.com"));
    EXPECT_EQ(hex.size(), 48);
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(DecipherPassword(hex, QStringLiteral("alice@ex")), password);   // only 8 key bytes count
    EXPECT_NE(DecipherPassword(hex, QStringLiteral("bob")), password);
    auto record = platform::ZeroRecord<EmailAccountRecord>();
    shell::SetWide(record.Passwd, hex);
    EXPECT_EQ(shell::GetWide(record.Passwd), hex);
}
