#pragma once
// The search for failed messages on the server (dialog 292, "搜索失败的短信"): a time window,
// "同时查询没状态报告的" and an optional mobile number. Without a number both ends of the window
// must lie within the last 48 hours.
#include "platform/ui/ModalRun.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

class DLG_Find_Fail : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 292, IDC_START = 1561, IDC_START_TIME = 1562, IDC_END = 1563, IDC_END_TIME = 1092,
        IDC_NO_REPORT = 1752, IDC_NUMBER = 1772, IDC_FIND = 1, IDC_CANCEL = 2
    };
    static constexpr int kNumberChars = 11;
    static constexpr int kMaxHours = 48;

    explicit DLG_Find_Fail(QWidget* parent = nullptr);
    int DoModal() { return platform::RunModal(*this); }

    QDateTime Start() const { return m_start; }
    QDateTime End() const { return m_end; }
    bool NoReport() const { return m_noReport; }
    QString Number() const { return m_number; }

    void OnOK();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QDateEdit* m_startDate;
    QTimeEdit* m_startTime;
    QDateEdit* m_endDate;
    QTimeEdit* m_endTime;
    QCheckBox* m_noReportBox;
    QLineEdit* m_numberEdit;
    bool m_opened = false;
    QDateTime m_start, m_end;
    bool m_noReport = false;
    QString m_number;
};
