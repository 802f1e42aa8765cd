#pragma once
// The SMS tasks on the server (page 63): listed by request 2063, each row with its state text
// and icon; the state commands a task's listed state allows (stop, approve, reject, restart)
// send request 2065, whose reply shows the new state or the server's reason.
#include "sms/boxes/ui/PageRequests.h"
#include "sms/boxes/ui/ServerTaskPage.h"
#include "sms/boxes/SmsTasks.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <vector>

namespace dispatch {
struct ReplyBlock;
}

class CFSmsTask : public CServerTaskPage {
    Q_OBJECT
public:
    enum : int { IDD = 329, IDC_LIST = 1707 };
    static inline const QString kColumns = QStringLiteral(
        "序号,50;状态,80;提交用户,90; 号码数,70;已发号码,70;提交时间,150;定时时间,130;短信内容,300;");

    static inline const QString kTaskGoneText =
        QStringLiteral("该任务已不在列表中（列表已重新载入），操作未发送！");
    explicit CFSmsTask(QWidget* parent = nullptr);
    ~CFSmsTask() override;

    bool ShowPage(bool reload) override;
    // Request 2063; does not wait.
    void RequestList() override;
    // Replies 2063 and 2065; other codes are ignored.
    void OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);

    void OnCommand(int id) override;

    using RequestSender = sms::PageRequestSender;
    void SetRequestSender(RequestSender sender) { m_send = std::move(sender); }
    // The enterprise and whether the account may approve tasks (the main frame's unless set).
    void SetAccount(int32_t corpId, bool mayApprove);

    bool HasReply() const { return m_gotReply; }
    // The listed copy behind a row (null for none).
    const sms::boxes::_ANS_PLTaskSms_SeeData* TaskAt(int row) const;
    size_t CopyCount() const { return m_tasks.size(); }

protected:
    std::optional<std::vector<int>> SelectedTaskCommands() const override;

private:
    void Send(uint32_t code, QByteArray body);
    void FillList(std::vector<sms::boxes::_ANS_PLTaskSms_SeeData> tasks);
    void OnStateReply(QByteArrayView body);
    bool MayApprove() const;

    // The copies of the current listing; row i carries index i. A new listing replaces them.
    std::vector<sms::boxes::_ANS_PLTaskSms_SeeData> m_tasks;
    bool m_gotReply = false;
    RequestSender m_send;
    bool m_ownAccount = false;
    int32_t m_corpId = 0;
    bool m_mayApprove = false;
};
