#pragma once
// The search of the scheduled SMS on the server (dialog 346): a time type (none, submit time,
// scheduled time) with its period, a number and a text. The pickers are enabled only for a
// period type.
#include "sms/boxes/ScheduledSms.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

class DLG_Find_DSSms : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 346, IDC_TIME_TYPE = 1812, IDC_START_DATE = 1813, IDC_START_TIME = 1702, IDC_END_DATE = 1814,
        IDC_END_TIME = 1703, IDC_MOBILE = 1815, IDC_CONTENT = 1816
    };
    explicit DLG_Find_DSSms(QWidget* parent = nullptr);
    int DoModal() { return platform::RunModal(*this) == QDialog::Accepted ? 1 : 2; }
    // The values taken by OK.
    sms::boxes::ScheduledSearch Search() const { return m_search; }
    void accept() override;

private:
    void OnTimeType(int index);

    QComboBox* m_type = nullptr;
    QDateEdit* m_startDate = nullptr;
    QTimeEdit* m_startTime = nullptr;
    QDateEdit* m_endDate = nullptr;
    QTimeEdit* m_endTime = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_content = nullptr;
    sms::boxes::ScheduledSearch m_search;
};
