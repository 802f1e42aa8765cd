#pragma once
// The small modal dialogs of the send lists: the recipient editor DLG_Send_User, the
// duplicate warning DLG_AddWarning and the blacklist question DLG_AddBack.
#include "shell/sendlist/RecipientRecord.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QCheckBox;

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
    bool m_loading = false;
    QLineEdit* m_name;
    QLineEdit* m_nickName;
    QLineEdit* m_mobile;
    QPlainTextEdit* m_memo;
    QLabel* m_mobileLabel;
};

// The question a send list asks about a number: the two radio buttons 1271/1273 under
// "处理方式", "下次不再询问" (1274) and OK only. Closed without OK it keeps the answers it
// was given.
class CAnswerDialog : public QDialog {
    Q_OBJECT
public:
    enum : int { IDC_REFUSE = 1271, IDC_ALLOW = 1273, IDC_DONT_ASK = 1274 };

    // Answers before the question (the list's current ones); kept when closed without OK.
    void SetAnswers(bool askAgain, bool allow)
    {
        m_askAgain = askAgain;
        m_allow = allow;
    }
    bool AskAgain() const { return m_askAgain; }
    bool Allow() const { return m_allow; }
    void accept() override;

protected:
    CAnswerDialog(const QString& caption, const QString& text, const QString& refuse, const QString& allow,
                  QWidget* parent);

private:
    QRadioButton* m_refuse;
    QRadioButton* m_allowButton;
    QCheckBox* m_dontAsk;
    bool m_askAgain = true;
    bool m_allow = false;
};

class DLG_AddWarning : public CAnswerDialog {
    Q_OBJECT
public:
    enum : int { IDD = 188 };
    // `text`: the duplicate as "name,number".
    explicit DLG_AddWarning(const QString& text, QWidget* parent = nullptr);
};

class DLG_AddBack : public CAnswerDialog {
    Q_OBJECT
public:
    enum : int { IDD = 308 };
    // `text`: the blacklisted recipient as "name,number".
    explicit DLG_AddBack(const QString& text, QWidget* parent = nullptr);
};

// Asks `Question` (DLG_AddWarning or DLG_AddBack) about "name,number" while `askAgain` and
// keeps its answers in `askAgain` and `allow`; `preset`: closed without OK it keeps the answers
// given last rather than ask again, not allowed. Whether to add the number.
template <class Question>
bool AskAddNumber(QWidget* parent, const QString& name, const QString& number, bool& askAgain, bool& allow,
                  bool preset = false)
{
    if (askAgain) {
        Question question(name + QLatin1Char(',') + number, parent);
        if (preset)
            question.SetAnswers(askAgain, allow);
        question.exec();
        askAgain = question.AskAgain();
        allow = question.Allow();
    }
    return allow;
}
