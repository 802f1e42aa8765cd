// The password change's checks in the order the user meets them.
#include "selfservice/Passwd.h"

#include <gtest/gtest.h>

using namespace selfservice;

// Runs the password change check against the current password demo123, through refusals and then
// one acceptance. Rows that break several rules at once show which is reported first: the old
// password, then the strength, then the repetition. The verdict carries both the message and the
// field that gets the focus.
TEST(PasswdChecks, RefusalsInOrder)
{
    const QString kMismatch = QStringLiteral("两次输入的密码不相同，请重输!");
    struct Case {
        const char* what;
        QString old, fresh, repeated;
        QString message;
        PasswdField focus;
    } cases[] = {
        {"wrong old password comes first", "demo12", "x", "y", QStringLiteral("原密码输入不正确，请检查!"), PasswdField::OldPassword},
        {"seven characters", "demo123", "Abcde12", "Abcde12", QStringLiteral("密码校验失败：密码要求8位或8位以上"), PasswdField::OldPassword},
        {"no upper case", "demo123", "abcdef12", "abcdef12",
         QStringLiteral("密码校验失败：密码必须包含大写字母、小写字母与数字"), PasswdField::OldPassword},
        {"weak and mismatched: strength first", "demo123", "abc", "xyz", QStringLiteral("密码校验失败：密码要求8位或8位以上"),
         PasswdField::OldPassword},
        {"strong but mismatched", "demo123", "Abcdef12", "Abcdef13", kMismatch, PasswdField::NewPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PasswdVerdict v = CheckPasswordChange(QStringLiteral("demo123"), c.old, c.fresh, c.repeated);
        EXPECT_FALSE(v.accepted);
        EXPECT_EQ(v.message, c.message);
        // A strength refusal puts the focus on the old password even though that was right; only
        // the mismatch puts it on the new one.
        EXPECT_EQ(v.focus, c.focus);
    }
    const PasswdVerdict ok = CheckPasswordChange(QStringLiteral("demo123"), QStringLiteral("demo123"),
                                                 QStringLiteral("Abcdef12"), QStringLiteral("Abcdef12"));
    EXPECT_TRUE(ok.accepted);
    EXPECT_TRUE(ok.message.isEmpty());
}
