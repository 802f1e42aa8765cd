#pragma once
// The accounts page (page 1, "帐号管理"): the login accounts of one account group from users,
// or of a find over the whole table. Every change goes to the platform as a request (31 to
// 34, 135); the replies change the list and users. A row whose request is pending is locked
// (image 3) until its reply comes back.
#include "accounts/AccountList.h"
#include "accounts/AccountRules.h"
#include "books/ui/BookPage.h"
#include "platform/WindowMessages.h"

#include <QByteArray>
#include <QList>

namespace dispatch {
struct Reply;
}
class DLG_GetUser;
class QMenu;

class CFGAddress : public CBookPage {
    Q_OBJECT
public:
    enum : int { IDD = 113, IDC_LIST = 1011 };
    enum : int {
        ID_ADD_USER = 1224, ID_CAN_MANAGE = 1225, ID_ADD_GROUP = 1226, ID_MODIFY = 1227, ID_DELETE = 1228,
        ID_FIND = 1229, ID_SEND_SMS = 1231, ID_SEND_FAX = 1232, ID_SEND_MMS = 1233, ID_EXPORT = 1235,
        ID_REFRESH = 1236, ID_MESSAGE_LOG = 1237, ID_QUOTA = 1238, ID_CUT = 1350, ID_PASTE = 1351
    };
    static inline const QString kCaption = QStringLiteral("帐号管理");
    static inline const QString kColumns = QStringLiteral(
        "序号,50;登录名,80;特服号,80;可用短信,80;可用彩信,80;帐号类型,90;登录次数,80;  姓名,80;  昵称,80;手机,100;"
        "电话,80;  生日,90;职务,80;Email,80;");
    static inline const QString kAccountGoneText =
        QStringLiteral("该帐号已不在列表中（已被删除或列表已重新载入），修改未发送！");
    static inline const QString kGroupsFullText = QStringLiteral("对不起，组的数量已满，此目录下已不能新建用户组!");
    // Rights of a new account: those of role 1.
    static constexpr int32_t kNewAccountRights = 0x3C583;

    explicit CFGAddress(QWidget* parent = nullptr);
    ~CFGAddress() override;

    // The reply handler and the tree's account commands (1224, 1225, 1226).
    void AttachServer();

    // Lists the accounts of the group whose row has this UserID (-1: the top level). False
    // when the group row cannot be read (the list stays empty).
    bool ShowGroup(int userId) override;

    // 1 (and the message when asked) when users holds as many rows as the tier allows.
    int CheckAccountCapacity(bool showMessage);
    // 1224, 1226 and 1225, also run by the tree.
    void OnAddUser();
    void OnAddGroup();
    bool CanManageUsers();
    // The account editor's add: request 32 unless the capacity is reached. 1 when sent.
    int SendAddUser(const UserRecord& user);
    // Replies 31 to 34: 1; any other code 0.
    int OnServerReply(const dispatch::Reply& reply);

    void OnCommand(int id);
    QMenu* BuildContextMenu();
    void OnListKey(int key);
    void OnModify();
    void OnDelete();
    void OnFind();
    void OnSendToList(int kind);
    void OnMessageLog();
    void OnCut();
    void OnPaste();
    void OnBeginDrag() override;
    // The page's own 1238: the right, the selection and the lock; nothing is sent.
    void OnQuotaCheck();

    // A locked row: a request about it is pending. With `showMessage` the lock message.
    bool IsRowLocked(int row, bool showMessage);
    // The account of a UserID (a zeroed record when the row is missing).
    UserRecord GetUserRecord(int32_t userId);

    // The batch upload of pending accounts: each one sent as request 32 with the default
    // password once the previous reply came.
    void SetPendingAccounts(const QList<UserRecord>& accounts);
    void SendNextPendingAccount();
    bool BatchActive() const { return m_batchActive; }

    const accounts::AccountList& Rows() const { return m_rows; }
    int CutCount() const { return int(m_cutBuffer.size()); }
    const accounts::FindFields& FindChoices() const { return m_find; }

private:
    bool HasRight(uint32_t right, bool show) const;
    bool Send(uint32_t code, QByteArray body);
    void FillRows(const QList<UserRecord>& users);
    void AppendAccount(const UserRecord& user);
    // Brings the list in line with the rows after a reply changed them.
    void SyncList();
    void WriteRow(int row, const accounts::AccountRow& source);
    int InsertAccountRow(const accounts::AccountRow& source);
    // The UserID a row carries (0 for none), and that of the row whose key a reply echoes.
    int32_t AccountOfRow(int row) const;
    int32_t AccountOfEchoedRow(int32_t key) const;
    int SelectedRow() const;

    accounts::AccountList m_rows;
    accounts::FindFields m_find;
    int m_cutGroup = 0;
    QString m_cutGroupCode;
    QList<UserRecord> m_cutBuffer;
    bool m_cut = false;
    QList<UserRecord> m_pending;
    int m_pendingNext = 0;
    bool m_batchActive = false;
    DLG_GetUser* m_progress = nullptr;
};

namespace accounts {
// Registers the accounts page with the page host (page 1).
void RegisterAccountsPage();
}  // namespace accounts
