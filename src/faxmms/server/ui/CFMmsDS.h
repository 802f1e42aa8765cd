#pragma once
// The scheduled MMS on the server (page 51): listed by request 2092 behind the page's own wait
// dialog, the rows arriving in packets; viewed and deleted on the server (2093; rows go only
// when the reply names them). The scheduled-fax page (38) has the same list, menu and commands
// over a list that nothing fills.
#include "sms/boxes/ui/PageRequests.h"
#include "sms/boxes/ui/ScheduledPage.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

class DLG_GetUser;
namespace dispatch {
struct ReplyBlock;
}

class CFMmsDS : public CScheduledPage {
    Q_OBJECT
public:
    enum : int { IDD = 316, IDC_LIST = 1653 };
    static inline const QString kColumns =
        QStringLiteral("序号,50;　收信号码,200;提交时间,150;定时时间,130;    彩信标题,200;");

    explicit CFMmsDS(QWidget* parent = nullptr);
    ~CFMmsDS() override;

    bool ShowPage(bool reload) override;
    // Request 2092 and the modal wait: true when the wait ended with the last packet, false
    // when it was cancelled (later packets still fill the list).
    bool RequestList();
    // Replies 2092 and 2093: 1 for these codes, 0 for any other.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);

    void OnView() override;
    void OnDelete() override;
    void OnRefresh() override { RequestList(); }

    using RequestSender = sms::PageRequestSender;
    void SetRequestSender(RequestSender sender) { m_send = std::move(sender); }

    DLG_GetUser* WaitDialog() const { return m_wait; }
    bool IsWaiting() const { return m_waiting; }
    bool IsLoadedFromServer() const { return m_gotReply; }

private:
    void Send(uint32_t code, QByteArray body);
    void AppendRows(QByteArrayView body);
    void OnDeleteReply(QByteArrayView body);

    DLG_GetUser* m_wait = nullptr;
    bool m_gotReply = false;
    bool m_waiting = false;
    RequestSender m_send;
};

class CFFaxDS : public CScheduledPage {
    Q_OBJECT
public:
    enum : int { IDD = 314, IDC_LIST = 1649 };
    static inline const QString kColumns =
        QStringLiteral("序号,50;　目标号码,130;提交时间,150;定时时间,130;      传真标题,280;");

    explicit CFFaxDS(QWidget* parent = nullptr);

    // Every showing empties the list again.
    bool ShowPage(bool reload) override;
    void OnView() override {}
    // The question only: nothing follows either answer.
    void OnDelete() override { AskDelete(); }
    void OnRefresh() override { EmptyList(); }
};
