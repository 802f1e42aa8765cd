#pragma once
// The checks of a password change, in the order the user meets them: the old password, the
// strength of the new one (at least 8 characters with upper case, lower case and a digit),
// then its repetition.
#include <QString>

namespace selfservice {

enum class PasswdField { None, OldPassword, NewPassword };

struct PasswdVerdict {
    bool accepted = false;
    QString message;                        // the refusal shown to the user
    PasswdField focus = PasswdField::None;  // where the focus goes after a refusal
};

inline constexpr int kPasswordMinLength = 8;
// The login dialog's limit.
inline constexpr int kPasswordMaxLength = 15;

PasswdVerdict CheckPasswordChange(const QString& accountPassword, const QString& oldPassword,
                                  const QString& newPassword, const QString& repeated);

}  // namespace selfservice
