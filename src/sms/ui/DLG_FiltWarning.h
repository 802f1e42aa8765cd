#pragma once
// The warning that a message holds filtered sensitive words, with the three ways on:
// 1 submit and wait for review, 2 submit and stop asking, 0 cancel and edit (also Esc).
#include <QDialog>

class QPlainTextEdit;
class QLineEdit;

class DLG_FiltWarning : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 160,
        IDC_TEXT = 1152,
        IDC_SECOND = 1153,
        IDC_REVIEW = 1154,
        IDC_DONT_ASK = 1179,
        IDC_EDIT = 1156,
    };
    explicit DLG_FiltWarning(QWidget* parent = nullptr);
    void SetTexts(const QString& message, const QString& second);
    int GetChoice() const { return m_choice; }

private:
    QPlainTextEdit* m_text;
    QLineEdit* m_second;
    int m_choice = 0;
};
