#pragma once
// The groups page (page 65): the account's message groups held on the platform. From it the
// user adds, changes and deletes groups, restarts or cancels a failed operation, adds or
// removes numbers, sends a text or picture to a group and opens a group's conversation. It
// does all sending for the chat windows and keeps the registry of the open ones.
#include "services/groupmsg/GroupMsgRecords.h"
#include "services/groupmsg/ui/GroupDialogs.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/session/ui/Page.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class CAdoConnection;
class CMainFrame;
class CReportCtrl;
class DLG_GetUser;
class QFile;
class QMenu;
namespace platform {
class WindowTimers;
}

class CFWLBox_Group : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 338, IDC_LIST = 1777 };
    enum Command : unsigned {
        ID_ADD = 1274, ID_MODIFY = 1275, ID_DELETE = 1276, ID_SEND = 1277, ID_REFRESH = 1278, ID_ADD_NUMBERS = 1284,
        ID_REMOVE_NUMBERS = 1285, ID_CANCEL_OPERATION = 1286, ID_RESTART_OPERATION = 1287, ID_CONVERSATION = 1288
    };
    enum : unsigned { TIMER_SEND_GUARD = 1 };
    static constexpr int kSendGuardMs = 30000;
    static constexpr int kConversationRows = 50;
    // Pictures under this size are logged as their Base64 text, larger ones by their path.
    static constexpr qint64 kLoggedPictureBytes = 204800;
    static inline const QString kColumns = QStringLiteral(
        "序号,50; 状态,90;类型,70; 群组名称,160;号码数,70;备注,200;最后操作信息,200;创建用户,90;创建时间,120;");
    static inline const QString kImageText = QStringLiteral("[Image]");

    explicit CFWLBox_Group(QWidget* parent = nullptr);
    ~CFWLBox_Group() override;

    // Links the page to the main frame: its reply slot (2102 to 2108).
    void Attach(CMainFrame* frame);

    bool ShowPage(bool refresh) override;
    bool HidePage() override;
    int RequestGroupList();
    int OnServerReply(uint32_t code, QByteArrayView body);
    // Called by the settings dialog after its own checks: -1 when the picture cannot be opened.
    int SubmitGroup(groupmsg::IGroupSettingsDialog* dialog, int mode, const _ANS_WLBox_Group_SeeData& record);
    // Writes one row (-1 appends); -1 when the row lies beyond the list.
    int ShowGroupRow(int row, const _ANS_WLBox_Group_SeeData& record);
    // The logged-in user's name (empty while the page is not attached).
    QString LoginName() const;
    // Hands a request to the main frame (nothing while the page is not attached).
    void SendToPlatform(uint32_t code, QByteArray body);

    // ---- Sending and conversations.
    // 1 when request 2107 went out, 0 when it was refused here (the user was told why).
    int SendGroupMessage(WLMessageRecord record, const QString& text, const QString& picturePath, int quiet);
    // 1 when a chunk went out, 0 when the upload is finished or failed.
    int SendNextImageChunk(int32_t taskId);
    void OpenChatWindow(const _ANS_WLBox_Group_SeeData& groupRecord);
    int DeliverToChatWindows(const WLMessageRecord& record, const QString& text);
    void OnChatWindowClosed(groupmsg::IGroupChatWindow* window);
    void OnTimer(unsigned id);

    // ---- Commands.
    void OnCommand(unsigned id);
    // The context menu as it would open now; the caller owns it.
    QMenu* BuildContextMenu();
    void OnListKey(int key);

    // The database the page works on (the main frame's unless one was given).
    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* db) { m_database = db; }
    CReportCtrl* List() const { return m_list; }
    bool IsLoaded() const { return m_groupsLoaded; }
    bool IsBusy() const { return m_busy; }
    // The stored record a row names; null for none.
    const _ANS_WLBox_Group_SeeData* RecordOfRow(int row) const;
    size_t StoredRecords() const { return m_store.size(); }
    int OpenChatCount() const;
    groupmsg::IGroupSettingsDialog* SettingsDialog() const { return m_settings; }
    DLG_GetUser* WaitDialog() const { return m_wait; }
    platform::WindowTimers& Timers() { return *m_timers; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Upload;
    const _ANS_WLBox_Group_SeeData* SelectedGroup() const;
    int SelectedRow() const;
    bool Right(uint32_t mask) const;
    QString Signature() const;
    void OnAddGroup();
    void OnModifyGroup();
    void OnDeleteGroups();
    void OnModifyOperation(groupmsg::ModifyOperation operation);
    void OnEditNumbers(int mode);
    void OnSendMessage();
    void OnShowConversation();
    void OnListReply(QByteArrayView body);
    void OnSendReply(QByteArrayView body);
    void OnChunkReply(QByteArrayView body);
    void EndUpload();
    void ClearBusy();
    void Warn(const QString& text);
    void CloseChatWindows();

    QPointer<CMainFrame> m_frame;
    CAdoConnection* m_database = nullptr;
    CReportCtrl* m_list = nullptr;
    platform::WindowTimers* m_timers = nullptr;
    DLG_GetUser* m_wait = nullptr;
    groupmsg::IGroupSettingsDialog* m_settings = nullptr;
    // Stored group records by the key a row's item data holds.
    std::map<uint32_t, std::unique_ptr<_ANS_WLBox_Group_SeeData>> m_store;
    uint32_t m_nextKey = 1;
    bool m_groupsLoaded = false;
    bool m_initialised = false;

    // Sending.
    std::unique_ptr<Upload> m_upload;   // the picture being uploaded, with its own file
    QString m_lastText;
    bool m_busy = false;
    bool m_quiet = false;
    bool m_progress = false;
    mutable std::recursive_mutex m_chatLock;
    std::vector<groupmsg::IGroupChatWindow*> m_chats;
};

namespace groupmsg {
// Registers the groups page (65) and the log page (66, 67) with the page host, and through the
// frame they are made for, their reply slots and the tray click.
void RegisterGroupPages();
}  // namespace groupmsg
