#pragma once
// The query authentication list "设置鉴权条件" (page 26): the numbers allowed or forbidden to
// use the enterprise's SMS query service, listed, added, changed, deleted and imported on the
// server. An import uploads one entry at a time, each after the reply to the one before,
// behind the progress dialog. Every action needs COMPANY_SMS_QUERY and is silent without it.
#include "services/reminders/AuthImport.h"
#include "services/reminders/ui/ServiceListPage.h"

#include <vector>

class DLG_GetUser;
namespace dispatch {
struct Reply;
}

class CFQueryFilt : public reminders::CServiceListPage {
    Q_OBJECT
public:
    enum : int { IDD = 258, IDC_LIST = 1496 };
    enum : int { ID_ADD = 1304, ID_MODIFY = 1305, ID_DELETE = 1306, ID_IMPORT = 1307, ID_REFRESH = 1308 };
    static inline const QString kColumns =
        QStringLiteral("序号,50; 状态,60; 类型,60; 姓 名,100;  手机号码,120;   备 注,200;");

    explicit CFQueryFilt(QWidget* parent = nullptr);
    ~CFQueryFilt() override;

    // Request 122 (with COMPANY_SMS_QUERY).
    void RequestList() override;
    // Replies 119-122; 0 for other codes.
    int OnServerReply(const dispatch::Reply& reply);

    void OnCommand(int id) override;
    void OnListKey(int key) override;
    QMenu* BuildContextMenu() override;

    bool IsUploading() const { return m_uploading; }
    // Add replies taken during the upload under way.
    size_t UploadIndex() const { return m_uploadIndex; }
    DLG_GetUser* ProgressDialog();

protected:
    bool Allowed() const override;

private:
    void FillRow(int row, int32_t status, int32_t type, const QString& name, const QString& mobile, const QString& remark);
    void AppendEntry(const reminders::_ANS_QueryFilt_Data& entry);
    bool Edit(reminders::_ANS_QueryFilt_Data& entry);
    void OnAdd();
    void OnModify();
    void OnImport();
    // Request 119 for the entry at the upload index, while one is left.
    void UploadNext();

    reminders::AuthEntryList m_upload;
    size_t m_uploadIndex = 0;
    int m_uploadAccepted = 0;
    bool m_uploading = false;
    DLG_GetUser* m_progress = nullptr;
};
