#pragma once
// The questions a send list asks before it adds a number: the duplicate warning
// DLG_AddWarning and the blacklist question DLG_AddBack.
#include "platform/ui/ModalRun.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;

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
        platform::RunModal(question);
        askAgain = question.AskAgain();
        allow = question.Allow();
    }
    return allow;
}
