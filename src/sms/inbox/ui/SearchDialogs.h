#pragma once
// The search dialogs of the inbox pages (DLG_Find_RecvSms) and of the send log
// (DLG_Find_SmsLog, and DLG_SmsLog_MO for the time window of reply matching). They check
// their input and hand it back; the calling page builds its condition.
#include "platform/ui/ModalRun.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class QDateEdit;
class QTimeEdit;
class QLineEdit;
class QComboBox;
class QLabel;

// The caption and texts the three share.
namespace inbox {
inline const QString kSearchOrderText = QStringLiteral("查询起始时间不能小于结束时间，请检查！");
}

class DLG_Find_RecvSms : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 269, IDC_START = 1522, IDC_END = 1523, IDC_SEND_NUM = 1524, IDC_RECV_NUM = 1010, IDC_MSG = 1012,
        IDC_FIND = 1, IDC_CANCEL = 2
    };
    explicit DLG_Find_RecvSms(QWidget* parent = nullptr);
    // With false the two date pickers are disabled.
    void EnableDateRange(bool on);
    int DoModal() { return platform::RunModal(*this); }

    QDateTime Start() const { return m_start; }
    QDateTime End() const { return m_end; }
    QString SendNum() const { return m_sendNum; }
    QString RecvNum() const { return m_recvNum; }
    QString Msg() const { return m_msg; }

    void OnOK();

private:
    QDateEdit* m_startEdit;
    QDateEdit* m_endEdit;
    QLineEdit* m_sendEdit;
    QLineEdit* m_recvEdit;
    QLineEdit* m_msgEdit;
    QTime m_now;
    QDateTime m_start, m_end;
    QString m_sendNum, m_recvNum, m_msg;
};

class DLG_Find_SmsLog : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 271, IDC_STATE = 1525, IDC_START = 1526, IDC_END = 1527, IDC_SEND_NUM = 1528, IDC_RECV_NUM = 1529,
        IDC_MSG = 1530, IDC_START_TIME = 1531, IDC_END_TIME = 1532, IDC_STATE_LABEL = 1580, IDC_FIND = 1,
        IDC_CANCEL = 2
    };
    explicit DLG_Find_SmsLog(QWidget* parent = nullptr);
    // Without the date range the date pickers are disabled (the time pickers stay); without
    // the state, the state list and its label are hidden.
    void SetOptions(bool dateRange, bool stateShown);
    int DoModal() { return platform::RunModal(*this); }

    QDateTime Start() const { return m_start; }
    QDateTime End() const { return m_end; }
    int State() const { return m_state; }   // -1 for "所有"
    QString SendNum() const { return m_sendNum; }
    QString RecvNum() const { return m_recvNum; }
    QString Msg() const { return m_msg; }

    // The state code of a position of the state list.
    static int StateCode(int position);
    void OnOK();

private:
    QDateEdit* m_startDate;
    QTimeEdit* m_startTime;
    QDateEdit* m_endDate;
    QTimeEdit* m_endTime;
    QComboBox* m_stateList;
    QLabel* m_stateLabel;
    QLineEdit* m_sendEdit;
    QLineEdit* m_recvEdit;
    QLineEdit* m_msgEdit;
    QDateTime m_start, m_end;
    int m_state = -1;
    QString m_sendNum, m_recvNum, m_msg;
};

class DLG_SmsLog_MO : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 344, IDC_START_TIME = 1803, IDC_START = 1804, IDC_END = 1805, IDC_END_TIME = 1806, IDC_NOTE = 1555,
        IDC_MATCH = 1, IDC_CANCEL = 2
    };
    explicit DLG_SmsLog_MO(QWidget* parent = nullptr);
    // Each picker shows its end's value.
    void SetRange(const QDateTime& start, const QDateTime& end);
    int DoModal() { return platform::RunModal(*this); }

    QDateTime Start() const { return m_start; }
    QDateTime End() const { return m_end; }
    void OnOK();

private:
    QDateEdit* m_startDate;
    QTimeEdit* m_startTime;
    QDateEdit* m_endDate;
    QTimeEdit* m_endTime;
    QDateTime m_start, m_end;
};
