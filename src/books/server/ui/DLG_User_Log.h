#pragma once
// "用户发送与接收记录": for one telephone number, the messages sent to it (smslog) and those
// received from it (smsRecv), newest first, each in its own list. A double-click opens a
// message in the record viewer; opening a received one marks it read.
#include <QDialog>
#include <QString>

class CAdoRecordSet;
class CReportCtrl;

class DLG_User_Log : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 229, IDC_SENT = 1417, IDC_RECEIVED = 1419 };

    explicit DLG_User_Log(QWidget* parent = nullptr);
    ~DLG_User_Log() override;

    // Before the dialog is shown: the caller's record set (every query and update runs on
    // it) and the number.
    void SetContact(CAdoRecordSet* rs, const QString& number);
    // Characters 5 to 8 of the sent list's receiving numbers shown as "*".
    void SetMaskNumbers(int mask) { m_mask = mask; }
    int DoModal();

    // Fill both lists (done when the dialog opens).
    void FillLists();
    void OnSentDoubleClick();
    void OnReceivedDoubleClick();
    CReportCtrl* SentList() const { return m_sent; }
    CReportCtrl* ReceivedList() const { return m_received; }


private:
    void FillSent();
    void FillReceived();

    CAdoRecordSet* m_rs = nullptr;
    QString m_number;
    int m_mask = 0;
    CReportCtrl* m_sent = nullptr;
    CReportCtrl* m_received = nullptr;
};
