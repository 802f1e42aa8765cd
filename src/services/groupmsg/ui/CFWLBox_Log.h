#pragma once
// The group-message log page (66 today's rows, 67 all rows): sent messages with the state of
// their send task and received messages with their read mark, from table WLLog. It asks the
// platform for the state of pending tasks (2111), downloads the numbers a task reached or
// missed into a text file (2112), fetches the messages members sent (2113), and makes the tray
// icon blink while a received message is unread.
#include "foundation/ui/HandedOver.h"
#include "platform/Clock.h"
#include "services/groupmsg/ReceivedWriter.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/session/ui/Page.h"

#include <QMenu>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class CAdoConnection;
class CFWLBox_Group;
class CMainFrame;
class CReportCtrl;
class DLG_GetUser;
namespace platform {
class WindowTimers;
}

class CFWLBox_Log : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 342, IDC_LIST = 1798 };
    enum Command : unsigned {
        ID_VIEW = 1244, ID_DELETE = 1246, ID_REFRESH = 1248, ID_REFRESH_STATUS = 1249, ID_DOWNLOAD_SENT = 1253,
        ID_DOWNLOAD_FAILED = 1254, ID_SHOW_ALL = 1424
    };
    enum : unsigned { TIMER_BLINK = 3 };
    static constexpr int kBlinkMs = 400;
    static constexpr int kRefreshWindow = 200;
    static constexpr int kPendingDays = 10;
    // The tray pictures: the program's own, and the one that alternates with it.
    static constexpr int kTrayIcon = 102;
    static constexpr int kBlinkIcon = 298;
    // The state column of a received message the store has not taken yet (it has no serial).
    static inline const QString kWaitingMark = QStringLiteral("等待保存");
    // The note under the list while the store keeps received messages waiting.
    static inline const QString kWaitingNote =
        QStringLiteral("有%1条收到的群消息正在等待保存到本地数据库。原因：%2");
    static inline const QString kColumns = QStringLiteral(
        "序号,50;  状态,70;发送人,120;收信人,120;发信时间,130;方向,60;信息类型,80;总号码,80;成功号码,80;    内容,250;");

    explicit CFWLBox_Log(QWidget* parent = nullptr);
    ~CFWLBox_Log() override;

    // Links the page to the main frame: its reply slot (2111 to 2113) and the tray click.
    void Attach(CMainFrame* frame);

    bool HidePage() override;
    // Lists the log; `fetch` also asks the platform for new messages (2113).
    void LoadLog(bool fetch = true);
    // Takes what the applies of the kept store reported (HandedOver::TakeKept); false when nothing.
    bool TakeKept();
    void RequestStatusRefresh(int restart);
    void DownloadNumbers(int kind);
    int OnServerReply(uint32_t code, QByteArrayView body);
    // The state a row stands for: 15 when it is more than 10 days old.
    int GetRowStatus(int row) const { return GetRowStatus(row, platform::Clock::Now()); }
    int GetRowStatus(int row, const QDateTime& now) const;

    // ---- Received messages and the unread notice.
    void RequestIncomingMessages();
    int SetUnreadNotice(int check, int on);
    int CheckUnread();
    void OpenConversation(int row, int32_t taskId);
    void OnViewMessage();
    void OnTimer(unsigned id);

    // ---- Commands.
    void OnCommand(unsigned id);
    QMenu* BuildContextMenu();
    void OnListKey(int key);

    // The database the page works on (the main frame's unless one was given), and the preview
    // rows (the frame's setting unless one was given).
    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* db) { m_database = db; }
    void SetPreviewRows(int rows) { m_previewRows = rows; }
    CReportCtrl* List() const { return m_list; }
    int BlinkCounter() const { return m_blink; }
    // The tray picture the last tick showed (kTrayIcon or kBlinkIcon; 0 before any).
    int TrayIconShown() const { return m_trayIcon; }
    QMenu* ShowAllMenu() const { return m_showAllMenu; }
    DLG_GetUser* WaitDialog() const { return m_wait; }
    platform::WindowTimers& Timers() { return *m_timers; }
    int RefreshWindow() const { return m_window; }
    // Received messages handed over and not stored yet (those the store refused not counted),
    // and the worker that stores them.
    size_t WaitingMessages() const { return m_handed->Waiting(); }
    groupmsg::ReceivedWriter& Writer() { return m_handed->GetWriter(); }
    foundation::WaitingNote* WaitingNote() const { return m_handed->Note(); }

protected:
    void LoadPage() override { LoadLog(); }
    void resizeEvent(QResizeEvent* e) override;

private:
    CFWLBox_Group* GroupsPage() const;
    bool NoStatusRefresh() const;
    void OnStatusReply(QByteArrayView body);
    void OnNumbersReply(QByteArrayView body);
    void OnMessagesReply(QByteArrayView body);
    void OnDeleteRecords();
    void PlaceList();
    void OnShowAllRecords();

    QPointer<CMainFrame> m_frame;
    CAdoConnection* m_database = nullptr;
    std::optional<int> m_previewRows;
    CReportCtrl* m_list = nullptr;
    platform::WindowTimers* m_timers = nullptr;
    DLG_GetUser* m_wait = nullptr;
    QPointer<QMenu> m_showAllMenu;
    bool m_showAll = false;
    bool m_takingKept = false;   // taking what the kept store's apply reported (no reload meanwhile)
    int m_window = 0;
    bool m_awaitingNumbers = false;
    QString m_numbersPath;
    int m_blink = 0;
    int m_trayIcon = 0;
    using HandedOver = foundation::HandedOver<groupmsg::ReceivedMessage, groupmsg::StoredMessage>;
    std::unique_ptr<HandedOver> m_handed;   // received messages not stored yet, and their writer
};
