#pragma once
// The page "短信邮差" (page 4): the user's mail accounts of the platform's e-mail-to-SMS
// service (list 1236) and the notification conditions of the selected account (list 1238).
// Every change goes to the platform as a request; each reply updates the lists and the local
// mirror tables `email` and `emailfilt`. Every action needs the right RIGHT_MAIL_SMS and does
// nothing, silently, without it.
#include "services/mail/MailRecords.h"
#include "shell/session/ui/Page.h"

class CAdoConnection;
class CMainFrame;
class CReportCtrl;
class QGroupBox;
class QLabel;
class QMenu;

namespace dispatch {
struct Reply;
}

class CFSmsEmail : public CPage {
    Q_OBJECT
public:
    enum : int {
        IDD = 180,
        IDC_ACCOUNTS = 1236,
        IDC_CONDITIONS = 1238,
        IDC_ACCOUNTS_GROUP = 1240,
        IDC_CONDITIONS_GROUP = 1242,
        IDC_CHARGE_NOTICE = 1266,
        IDC_MOBILE_NOTICE = 1270,
    };
    enum : int {
        ID_ADD_ACCOUNT = 1244, ID_MODIFY_ACCOUNT = 1245, ID_DELETE_ACCOUNTS = 1246, ID_REFRESH_ACCOUNTS = 1247,
        ID_ADD_CONDITION = 1254, ID_MODIFY_CONDITION = 1255, ID_DELETE_CONDITIONS = 1256, ID_REFRESH_CONDITIONS = 1257,
    };

    static inline const QString kRecordGoneText =
        QStringLiteral("所选的记录已不在列表中（已被删除或列表已重新载入），修改未发送！");

    explicit CFSmsEmail(QWidget* parent = nullptr);

    // Binds the page to the frame: its database, its requests, replies 54-60 and 77.
    void Attach(CMainFrame* frame);

    bool ShowPage(bool reload) override;
    bool HidePage() override;
    bool RequestList();
    bool OnServerReply(const dispatch::Reply& reply);
    void OnCommand(int id);
    // The context menu of a list as it opens now (the caller owns it).
    QMenu* BuildContextMenu(bool accounts);

    CReportCtrl* Accounts() const { return m_accounts; }
    CReportCtrl* Conditions() const { return m_conditions; }
    QString Mobile() const { return m_mobile; }
    bool IsBusy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool Right() const;
    CAdoConnection* Database() const;
    void Send(uint32_t code, const QByteArray& body);
    void OnAddAccount();
    void OnModifyAccount();
    void OnDeleteRows(bool accounts);
    void OnAddCondition();
    void OnModifyCondition();
    void OnListKey(bool accounts, int key);
    void OnCheckToggled(bool accounts, int row, bool checked);
    void OnAccountSelection();
    // Sets a row's check box; a change made outside a rebuild is told like a user's toggle.
    void SetRowCheck(bool accounts, int row, bool checked);
    void InsertAccountRow(int row, const mail::EmailAccountRecord& record);
    void SetAccountTexts(int row, const mail::EmailAccountRecord& record);
    void InsertConditionRow(int row, const QString& name, int32_t status, int32_t filtId);
    mail::EmailAccountRecord ReadAccountRow(int row);
    // The row holding `id` now; -1, and the user told why, when a reply removed it.
    int RowStillShowing(const CReportCtrl* list, int32_t id);
    void DoLayout();

    void OnAccountsReply(QByteArrayView body);
    void OnAccountAdded(QByteArrayView body);
    void OnAccountModified(QByteArrayView body);
    void OnDeleted(bool accounts, QByteArrayView body);
    void OnConditionAdded(QByteArrayView body);
    void OnConditionModified(QByteArrayView body);
    void OnConditionsReply(QByteArrayView body);

    CMainFrame* m_frame = nullptr;
    CReportCtrl* m_accounts = nullptr;
    CReportCtrl* m_conditions = nullptr;
    QGroupBox* m_accountsGroup = nullptr;
    QGroupBox* m_conditionsGroup = nullptr;
    QLabel* m_chargeNotice = nullptr;
    QLabel* m_mobileNotice = nullptr;
    QString m_mobile;
    int32_t m_selectedAccount = 0;   // the EmailID of the single selected account last told, 0 none
    bool m_listLoaded = false;
    bool m_busy = false;
    bool m_initialised = false;
};

namespace mail {
// Puts CFSmsEmail in the page host's place for page 4.
void RegisterMailPage();
}
