#pragma once
// The box search of the SMS, fax and MMS box pages (dialog 267): a date range (date parts
// only) and a text. OK refuses an end date before the start date.
#include "platform/ui/ModalRun.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QDateEdit;
class QGroupBox;
class QLineEdit;

class DLG_Find_SmsBox : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 267, IDC_START = 1520, IDC_END = 1521, IDC_TEXT = 1008, IDC_TEXT_GROUP = 1658 };
    static constexpr int kTextChars = 32;

    explicit DLG_Find_SmsBox(QWidget* parent = nullptr);

    // 2: a fax list (the text box is labelled "传真标题").
    void SetListKind(int kind);
    // 0 disables both date pickers.
    void EnableDateRange(int enable);
    int DoModal() { return platform::RunModal(*this) == QDialog::Accepted ? 1 : 2; }

    QDate StartDate() const { return m_start; }
    QDate EndDate() const { return m_end; }
    QString Text() const { return m_text; }
    bool DateRangeEnabled() const { return m_dateRange; }

    void accept() override;

private:
    QDateEdit* m_startEdit = nullptr;
    QDateEdit* m_endEdit = nullptr;
    QLineEdit* m_textEdit = nullptr;
    QGroupBox* m_textGroup = nullptr;
    QDate m_start, m_end;
    QString m_text;
    bool m_dateRange = true;
    int m_kind = 0;
};
