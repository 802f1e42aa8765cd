#pragma once
// The query commands page "设置查询指令" (page 23): the keywords the platform's SMS query
// service answers, listed, added, changed and deleted on the server. Every action needs the
// enterprise's COMPANY_SMS_QUERY and is silent without it.
#include "services/reminders/QueryRecords.h"
#include "services/reminders/ui/ServiceListPage.h"

namespace dispatch {
struct Reply;
}

class CFQuery : public reminders::CServiceListPage {
    Q_OBJECT
public:
    enum : int { IDD = 250, IDC_LIST = 1486 };
    enum : int { ID_ADD = 1304, ID_MODIFY = 1305, ID_DELETE = 1306, ID_REFRESH = 1307 };
    // Rows beyond which an add is refused.
    static constexpr int kMaxRows = 100;
    static inline const QString kColumns =
        QStringLiteral("序号,50; 状态,60;   指令,120;查询次数,70;   返回内容,200;   备 注,200;");

    explicit CFQuery(QWidget* parent = nullptr);

    // Request 114 (with COMPANY_SMS_QUERY).
    void RequestList() override;
    // Replies 114-117; 0 for other codes.
    int OnServerReply(const dispatch::Reply& reply);

    void OnCommand(int id) override;
    void OnListKey(int key) override;
    QMenu* BuildContextMenu() override;

protected:
    bool Allowed() const override;

private:
    void FillRow(int row, int32_t status, const QString& keyword, const QString& reply, const QString& remark);
    bool Edit(reminders::QueryCommandEntry& command);
    void OnAdd();
    void OnModify();
};
