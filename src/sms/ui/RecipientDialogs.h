#pragma once
// The recipient editor DLG_Send_User of the send lists (their duplicate warning and blacklist
// question are in shell/sendlist/ui/AnswerDialogs.h).
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/AnswerDialogs.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class DLG_Send_User : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 132,
        IDC_NAME = 1118,
        IDC_NICKNAME = 1119,
        IDC_MOBILE = 1121,
        IDC_MEMO = 1123,
        IDC_MOBILE_LABEL = 1670,
    };
    // The list kinds: 0 SMS (also any unknown kind), 2 fax, 3 MMS, 4 group-messaging members.
    enum : int { KIND_SMS = 0, KIND_FAX = 2, KIND_MMS = 3, KIND_MEMBERS = 4 };
    // What the record holds of a name or nickname; the edits take no more.
    static constexpr int kNameChars = 23;

    explicit DLG_Send_User(QWidget* parent = nullptr);
    void SetListKind(int kind);
    void SetRecipient(const RecipientRecord& record);
    void GetRecipient(RecipientRecord& record) const { record = m_record; }

    int exec() override;
    void accept() override;

private:
    void ApplyKind();
    bool CheckNumber(const QString& number) const;

    RecipientRecord m_record;
    int m_kind = KIND_SMS;
    QLineEdit* m_name;
    QLineEdit* m_nickName;
    QLineEdit* m_mobile;
    QPlainTextEdit* m_memo;
    QLabel* m_mobileLabel;
};
