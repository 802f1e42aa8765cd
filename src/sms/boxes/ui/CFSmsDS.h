#pragma once
// The scheduled SMS on the server (page 21): listed by request 97 behind the page's own wait
// dialog, the rows arriving in packets; viewed, deleted on the server (98; rows go only when
// the reply names them) and searched on the server (2123, the reply laid out as 97's).
#include "sms/boxes/ui/PageRequests.h"
#include "sms/boxes/ui/ScheduledPage.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>

class DLG_GetUser;
namespace dispatch {
struct Reply;
struct ReplyBlock;
}

class CFSmsDS : public CScheduledPage {
    Q_OBJECT
public:
    enum : int { IDD = 223, IDC_LIST = 1404 };
    static inline const QString kColumns =
        QStringLiteral("序号,50;　收信号码,200;提交时间,150;定时时间,130;      短信内容,280;");

    explicit CFSmsDS(QWidget* parent = nullptr);
    ~CFSmsDS() override;

    bool ShowPage(bool reload) override;
    // Request 97 and the modal wait.
    void RequestList();
    // Replies 97 and 98.
    void OnServerReply(const dispatch::Reply& reply);
    // Reply 2123.
    void OnFindReply(const dispatch::ReplyBlock& block, QByteArrayView body);

    void OnView() override;
    void OnDelete() override;
    void OnRefresh() override { RequestList(); }
    bool OffersFind() const override { return true; }
    void OnFind() override;

    // How requests leave (the main frame's SendRequest unless set); the account's ids and
    // whether numbers are hidden come from the main frame unless set.
    using RequestSender = sms::PageRequestSender;
    void SetRequestSender(RequestSender sender) { m_send = std::move(sender); }
    void SetAccount(int32_t corpId, int32_t userId, bool hideNumbers);

    DLG_GetUser* WaitDialog() const { return m_wait; }
    bool IsWaiting() const { return m_waiting; }
    bool HasReply() const { return m_gotReply; }

private:
    void Send(uint32_t code, QByteArray body);
    void Wait();
    void AppendRows(QByteArrayView body);
    int32_t CorpId() const;
    int32_t UserId() const;
    bool HideNumbers() const;

    DLG_GetUser* m_wait = nullptr;
    bool m_gotReply = false;
    bool m_waiting = false;
    RequestSender m_send;
    bool m_ownAccount = false;
    int32_t m_corpId = 0, m_userId = 0;
    bool m_hideNumbers = false;
};
