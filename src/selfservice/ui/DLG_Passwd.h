#pragma once
// Dialog 123 "修改密码": the user's own password change. It checks the old password against
// the remembered account, the new one's strength and its repetition, and hands the account
// back with the new password; it sends nothing itself.
#include "foundation/ConnectionSettings.h"

#include <QDialog>

class QLineEdit;

class DLG_Passwd : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 123, IDC_USER_NAME = 1080, IDC_OLD = 1081, IDC_NEW = 1004, IDC_REPEAT = 1007, IDC_NOTE = 1819 };

    explicit DLG_Passwd(QWidget* parent = nullptr);

    void SetAccount(const _SM_User& account) { m_account = account; }
    // After IDOK: the account with the new password in its password field.
    _SM_User GetAccount() const { return m_account; }
    int DoModal();
    void OnOK();
    void accept() override { OnOK(); }

private:
    _SM_User m_account;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_repeat = nullptr;
};
