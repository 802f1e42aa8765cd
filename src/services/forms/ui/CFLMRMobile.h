#pragma once
// The website-bridge numbers page (page 28): the mobile numbers of the website administrators
// that take part in the bridge, kept on the platform (requests and replies 131-134). No
// command of the client shows the page; its replies are still taken. The entry dialog is
// plugged in with SetEntryDialog; without one, add, modify and "获取代码" do nothing.
#include "services/forms/LmrMobile.h"
#include "services/reminders/ui/ServiceListPage.h"

#include <functional>

class QLabel;
namespace dispatch {
struct Reply;
}

class CFLMRMobile : public reminders::CServiceListPage {
    Q_OBJECT
public:
    enum : int { IDD = 279, IDC_NOTE = 1541, IDC_LIST = 1542 };
    enum : int { ID_ADD = 1254, ID_MODIFY = 1255, ID_DELETE = 1256, ID_GET_CODE = 1257, ID_REFRESH = 1258 };
    static inline const QString kColumns = QStringLiteral("序号,50; 状态,60;   姓 名,120;   手机号码,120;");

    // The entry dialog: edits `record` (or only shows it and its link codes when `viewOnly`);
    // true on OK.
    using EntryDialog = std::function<bool(QWidget* parent, forms::LmrMobileRecord& record, bool viewOnly)>;
    static void SetEntryDialog(EntryDialog dialog);

    explicit CFLMRMobile(QWidget* parent = nullptr);

    // Request 131.
    void RequestList() override;
    // Replies 131-134; 0 for other codes.
    int OnServerReply(const dispatch::Reply& reply);
    // The record a row shows: its id, name, number and whether it reads " 启用"; user id 0.
    forms::LmrMobileRecord RecordFromRow(int row) const;

    void OnCommand(int id) override;
    void OnListKey(int key) override;
    QMenu* BuildContextMenu() override;

protected:
    bool Allowed() const override { return true; }
    void resizeEvent(QResizeEvent* e) override;

private:
    void FillRow(int row, const forms::LmrMobileRecord& record);
    void OnAdd();
    void OnModify();
    void OnGetCode();
    void Layout();

    QLabel* m_note = nullptr;
};
