#pragma once
// The MMS tasks on the server (page 64): listed by request 2067, each row with its state text
// and icon; the state commands a task's listed state allows (stop, restart, pass, fail) send
// request 2069, whose reply shows the new state or the platform's reason.
#include "faxmms/server/ServerMms.h"
#include "sms/boxes/ui/PageRequests.h"
#include "sms/boxes/ui/ServerTaskPage.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

namespace dispatch {
struct ReplyBlock;
}

class CFMmsTask : public CServerTaskPage {
    Q_OBJECT
public:
    enum : int { IDD = 330, IDC_LIST = 1706 };
    enum : int { ID_VIEW = 1274, ID_STOP = 1275, ID_RESTART = 1276, ID_PASS = 1277, ID_FAIL = 1278, ID_REFRESH = 1279 };
    static inline const QString kColumns = QStringLiteral(
        "序号,50;状态,80;提交用户,90; 号码数,70;已发号码,70;提交时间,150;定时时间,130;   彩信标题,150;彩信大小,80;");

    explicit CFMmsTask(QWidget* parent = nullptr);
    ~CFMmsTask() override;

    bool ShowPage(bool reload) override;
    // Request 2067; does not wait.
    void RequestList() override;
    // Replies 2067 and 2069: 1; 0 for 2068 and any other code.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);

    void OnCommand(int id) override;
    void OnStop() { ChangeState(ID_STOP); }
    void OnRestart() { ChangeState(ID_RESTART); }
    void OnPass() { ChangeState(ID_PASS); }
    void OnFail() { ChangeState(ID_FAIL); }

    using RequestSender = sms::PageRequestSender;
    void SetRequestSender(RequestSender sender) { m_send = std::move(sender); }

    bool IsLoadedFromServer() const { return m_gotReply; }
    // The stored record behind a row (null for none).
    const faxmms::server::_ANS_PLTaskMms_SeeData* TaskAt(int row) const;
    // Records the page holds now (those of the current listing).
    size_t RecordCount() const { return m_tasks.size(); }

protected:
    std::optional<std::vector<int>> SelectedTaskCommands() const override;

private:
    void Send(uint32_t code, QByteArray body);
    void FillList(std::vector<faxmms::server::_ANS_PLTaskMms_SeeData> tasks);
    void OnStateReply(QByteArrayView body);
    void ChangeState(int command);
    bool MayApprove() const;

    // The records of the current listing, each on its own; row i carries i + 1 (0 is no
    // record). A new listing replaces and frees them together with the rows that used them.
    std::vector<std::unique_ptr<faxmms::server::_ANS_PLTaskMms_SeeData>> m_tasks;
    bool m_gotReply = false;
    RequestSender m_send;
};
