#pragma once
// The query-log record viewer "查询短信资料查看" (dialog 254): five read-only texts the caller
// sets before the modal run; nothing goes back.
#include <QDialog>
#include <QString>

class DLG_SmsQueryLog_See : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 254, IDC_STATUS = 1491, IDC_SENDER = 1492, IDC_SEND_TIME = 1493, IDC_QUERY = 1494, IDC_REPLY = 1495 };

    explicit DLG_SmsQueryLog_See(QWidget* parent = nullptr);
    int DoModal();

    QString m_strStatus;
    QString m_strSender;
    QString m_strSendTime;
    QString m_strQuery;
    QString m_strReply;
};
