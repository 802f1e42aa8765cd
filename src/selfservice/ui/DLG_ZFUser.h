#pragma once
// Dialog 150 "转发用户设置": one forwarding target, its name and mobile (15 characters each).
// OK needs a mobile the SMS number rule accepts.
#include "selfservice/ForwardUserRecord.h"

#include <QDialog>

class QLineEdit;

class DLG_ZFUser : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 150, IDC_NAME = 1138, IDC_MOBILE = 1139 };

    explicit DLG_ZFUser(QWidget* parent = nullptr);

    void SetUser(const selfservice::ForwardUserRecord& user) { m_user = user; }
    selfservice::ForwardUserRecord GetUser() const { return m_user; }
    // Shows the record's texts, runs the dialog; IDOK or IDCANCEL.
    int DoModal();
    void OnOK();
    void accept() override { OnOK(); }

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* MobileEdit() const { return m_mobile; }

private:
    selfservice::ForwardUserRecord m_user;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_mobile = nullptr;
};
