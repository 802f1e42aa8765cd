#pragma once
// The two editors of the e-mail-to-SMS page: a mailbox ("编辑邮件短信通知项目", 184), accepted
// only after a login to it succeeded, and a notification condition ("短信邮件通知条件", 186).
#include "services/mail/MailRecords.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

#include <thread>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class DLG_SmsEmail_Add : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 184,
        IDC_MOBILE = 1243,
        IDC_NAME = 1244,
        IDC_SERVER = 1245,
        IDC_ACCOUNT = 1246,
        IDC_PASSWORD = 1247,
        IDC_ENABLED = 1248,
        IDC_INTERVAL = 1357,
    };
    // The longest password whose enciphered hex fits the record's field.
    static constexpr int kMaxPasswordBytes = 24;

    explicit DLG_SmsEmail_Add(QWidget* parent = nullptr);
    ~DLG_SmsEmail_Add() override;

    // Before DoModal: the user's mobile number and the account (Interval in minutes). A stored
    // password is never put into the window: the box stays empty with a placeholder, and the
    // stored text is kept unless a new password is typed.
    void SetItem(const QString& mobile, const mail::EmailAccountRecord& record);
    int DoModal() { return platform::RunModal(*this); }

    // After IDOK.
    QString Name() const;
    QString Server() const;
    QString Account() const;
    int Interval() const;   // minutes
    bool Enabled() const;
    QString PasswordHex() const { return m_passwordHex; }

    // True while the mailbox test runs.
    bool IsTesting() const { return m_testing; }

public slots:
    void accept() override;
    void reject() override;

private:
    void OnTestDone(bool ok);
    bool Refuse(const QString& text, QWidget* focus);

    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_interval = nullptr;
    QCheckBox* m_enabled = nullptr;
    QPushButton* m_ok = nullptr;
    QString m_storedHex;       // the stored password's hex text
    QString m_storedAccount;   // the account it was enciphered under
    QString m_passwordHex;
    bool m_testing = false;
    std::thread m_test;
};

class DLG_SmsEmailFilt_Add : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 186, IDC_CONDITION = 1249, IDC_ENABLED = 1250 };

    explicit DLG_SmsEmailFilt_Add(QWidget* parent = nullptr);

    void SetCondition(const QString& text, bool enabled);
    int DoModal() { return platform::RunModal(*this); }
    QString Condition() const;
    bool Enabled() const;

public slots:
    void accept() override;

private:
    QComboBox* m_condition = nullptr;
    QCheckBox* m_enabled = nullptr;
};
