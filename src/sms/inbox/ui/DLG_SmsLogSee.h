#pragma once
// The viewer of one message, sent or received: state, sender, receiver, both times and the
// text, read-only, with "立即回复" when the caller asks for it (the dialog then ends with 300).
// What a reply does is the caller's.
#include "sms/inbox/InboxRecords.h"

#include <QDialog>

class DLG_SmsLogSee : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 166, IDC_STATUS = 1191, IDC_SENDER = 1195, IDC_RECEIVER = 1196, IDC_SEND_TIME = 1197,
        IDC_RECV_TIME = 1198, IDC_TEXT = 1199, IDC_REPLY = 1552, IDOK_BUTTON = 1
    };
    static constexpr int kReplyResult = 300;

    explicit DLG_SmsLogSee(QWidget* parent = nullptr);
    void SetRecord(const inbox::SmsViewRecord& record);
    // Inbox pages set it before showing; what the viewer shows does not depend on it.
    void SetInboxMode(int flag) { m_inboxMode = flag; }
    int DoModal();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnInitDialog();

    inbox::SmsViewRecord m_record{};
    int m_inboxMode = 0;
    bool m_initialised = false;
};
