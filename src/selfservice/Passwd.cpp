/*
 * Tests a requested password change and stops at the first failure, so the verdict carries exactly
 * one message and one field to focus; an accepted change comes back with an empty message and no
 * focus field.
 */
#include "selfservice/Passwd.h"

#include "foundation/TextHelpers.h"

namespace selfservice {

PasswdVerdict CheckPasswordChange(const QString& accountPassword, const QString& oldPassword,
                                  const QString& newPassword, const QString& repeated)
{
    if (oldPassword != accountPassword)
        return {false, QStringLiteral("原密码输入不正确，请检查!"), PasswdField::OldPassword};
    QString reason;
    if (!CheckPasswordStrength(newPassword, reason, kPasswordMinLength, 0))
        return {false, QStringLiteral("密码校验失败：%1").arg(reason), PasswdField::OldPassword};
    if (newPassword != repeated)
        return {false, QStringLiteral("两次输入的密码不相同，请重输!"), PasswdField::NewPassword};
    return {true, {}, PasswdField::None};
}

}  // namespace selfservice
