#pragma once
// The one top-level window of the client and the owner of everything that lives for the whole
// session: the settings record and the remembered accounts, the login results, the toolbar
// with its banner, the status bar, the tray icon and the two panes (function tree left, page
// host right). Pages, dialogs and send lists reach it through g_pMainFrame.
//
// It is created hidden at start-up; login shows it. It receives window messages
// (platform::MessageReceiver) and has per-window timers (Timers(), OnTimer).
#include "platform/WindowMessages.h"
#include "shell/ConnectionSettings.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/KeywordEntry.h"
#include "shell/LoginExtension.h"
#include "shell/postlogin/SessionServices.h"
#include "shell/session/CloseCount.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CAdoConnection;
class CAdoRecordSet;
class CBaseView;
class CFuncView;
class CProcessSocket;
class CReportCtrl;
class DLG_GetUser;
class DLG_Login;
class CTrayIcon;
class QDialog;
class CPictureEx;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTimer;
namespace platform {
class WindowTimers;
}
namespace localdata {
struct AccountFiles;
class AutoBackupWorker;
}
namespace addin {
class RecordingUploads;
}
namespace update {
class Download;
}
namespace phonebox {
class UBoxLibrary;
}

class CMainFrame : public QMainWindow, public platform::MessageReceiver {
    Q_OBJECT
public:
    // Status-bar panes.
    enum { PANE_MESSAGE = 0, PANE_NOTICE = 1, PANE_CAPS = 2, PANE_NUM = 3, PANE_SCROLL = 4, PANE_COUNT = 5 };
    // System command of a minimise.
    static constexpr unsigned SC_MINIMIZE = 0xF020;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Window creation: the panes, toolbar, banner, status bar, menu pruning, the settings,
    // the tray icon and timer 1. Returns 0, or -1 when the frame cannot be made.
    int Create();

    // ---- Accessors other parts of the client call.
    // The product name, or the custom title when one is set.
    QString GetAppTitle() const;
    // Characters of one SMS: the login extension's MaxSmsChars when in 30..70, else 70.
    int GetMaxSmsLength() const;
    // The signature into `signature`; returns 1 when it goes in front of the text, else 0.
    int GetSignature(QString& signature) const;
    // Characters of one part of a long SMS: GetMaxSmsLength() plus the signature's length
    // minus 3; the signature's length in characters goes into `signatureLength`.
    int GetLongSmsPartLength(int& signatureLength) const;
    // FALSE when the carrier code's third digit is '2' (no PHS count).
    bool HasPhsChannel() const;
    // Capacity of the public book (500 when the server gave a negative value).
    int GetPublicBookCapacity() const;
    // The program folder (the data folder) with its trailing '/'.
    static QString GetAppFolder();
    // Shows the window from the tray (after login) and, with `withUnread`, the oldest unread
    // message; before login it only brings the window forward.
    void ShowMainWindow(bool withUnread);

    // ---- Settings (PravlenW.dat in the program folder).
    void SetDefaultSettings();
    void LoadSettings();
    // Writes the file; false when it could not be written (nothing is shown; `cause` tells why).
    bool SaveSettings(QString* cause = nullptr);
    // What the user is told when the settings confirmed in the settings dialog could not be
    // saved: they hold until the client ends, the file keeps the earlier ones.
    static inline const QString kSettingsNotSavedText = QStringLiteral(
        "系统设置未能保存，本次运行仍按新的设置工作，下次启动时将恢复原来的设置。\r\n错误原因：%1");
    QString SettingsPath() const;
    ConnectionSettings& Settings() { return m_settings; }
    const ConnectionSettings& Settings() const { return m_settings; }
    AccountList& Accounts() { return m_accounts; }
    const AccountList& Accounts() const { return m_accounts; }

    // ---- Status bar.
    void SetStatusText(const QString& text);              // pane 0
    void SetPaneText(int pane, const QString& text);
    QString PaneText(int pane) const;
    // The width a pane asks for; it gives way when the window is narrower.
    void SetPaneWidth(int pane, int width);
    QLabel* StatusPane(int pane) const;
    // Status pane 1 takes the status bar's width less 360, or 200 when that is negative or
    // the bar is not on screen. Applied again whenever the shown bar changes width.
    void SizeNoticePane();

    // ---- Window parts.
    CFuncView* GetFuncView() const { return m_pFuncView; }
    CBaseView* GetBaseView() const { return m_pBaseView; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    QStatusBar* StatusBarWnd() const { return m_wndStatusBar; }
    QSplitter* Splitter() const { return m_wndSplitter; }
    CPictureEx* Banner() const { return m_banner; }
    CTrayIcon* Tray() const { return m_tray; }
    const QList<QIcon>& ToolbarImages() const { return m_toolbarImages; }
    int SpareIconIndex() const { return m_nSpareIcon; }
    // Width of the function tree's column (0 until login gives it 200).
    void SetLeftPaneWidth(int width);

    // ---- Timers and messages.
    platform::WindowTimers& Timers() { return *m_timers; }
    void SetTimer(unsigned id, int milliseconds);
    bool KillTimer(unsigned id);
    void OnTimer(unsigned id);
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;

    // ---- Server link, requests and replies.
    // Every request goes out here: keep-alive timer 2 restarted (100 s), reply watchdog timer 3
    // started (90 s), "正在向服务器发出请求..." in the status bar, and the packet handed to the
    // link (codes below 256 through its 8-bit path, others through the 32-bit one). The body
    // belongs to the link from the call on. Returns the link's result.
    bool SendRequest(uint32_t code, QByteArray body);
    // Sends a request whose reply comes in several pieces and waits for it with the wait
    // dialog (title: "正在取服务器资料..." when empty) while the synchronous-wait flag
    // m_bSyncWait is set. The reply handler reports each piece with
    // WaitDialog()->SetProgress(total, done); the dialog ends itself once done reaches total.
    // The reply watchdog runs meanwhile, restarted by every packet: when it reconnects, the
    // request is sent again and its pieces start over (`restart` first undoes what the pieces
    // so far wrote). When the link cannot be had again (the reconnect fails, or the request
    // gets no answer on it within the watchdog's time) the wait ends as failed and the user is
    // told. Returns IDOK when the reply completed, IDCANCEL when the user gave up, IDABORT
    // when the link failed; the flag is clear again when it returns.
    int SendSynchronousRequest(uint32_t code, QByteArray body, const QString& title = {},
                               std::function<void()> restart = {});
    DLG_GetUser* WaitDialog();
    // WM_SOCKET_PACKET: stops the watchdog, shows "成功接收到服务器返回!", hands the packet to
    // the owner of its code through Router(); the packet is freed after the handler returns.
    platform::LRESULT OnPacket(platform::WPARAM wParam);
    // WM_SOCKET_ERROR: ignored (a dead link is found by the watchdog), except after the
    // watchdog reconnected for a synchronous request: that wait then ends as failed.
    platform::LRESULT OnSocketError(platform::WPARAM wParam, platform::LPARAM lParam);
    // Timer 2: the keep-alive request 100 (the tick count), sent after 100 s without requests.
    void OnKeepAliveTimer();
    // Timer 3, 90 s after a request without any reply since: "网络超时，正在重连...",
    // reconnect to the server the login used and send a keep-alive (which arms it again);
    // during a synchronous request, also that request again.
    void OnReplyWatchdog();
    // Where the owners of reply codes register their handlers.
    dispatch::ReplyRouter& Router() { return m_router; }
    CProcessSocket* GetSocket() const { return m_pSocket; }
    // The page the page host shows (-1: none); the page-dependent replies are routed by it.
    int CurrentPage() const;

    // The main frame's own replies (session, account and update codes); 1 when handled.
    int OnServerReply(const dispatch::Reply& reply);
    // Reply 2 accepted the new password: the remembered account takes it.
    void TakeChangedPassword();
    // The side services' replies (referrals, gifts, signed pages, call centre, white list);
    // 0 for a code it does not take.
    int OnServiceReply(const dispatch::ReplyBlock& block, QByteArrayView body);
    // Opens an address the server sent when it is an http or https address.
    bool OpenWebPage(const QString& address);

    // ---- Settings and feedback.
    // Command 32790: the system settings dialog on copies of the settings and the login
    // extension; OK stores, saves and, after 立即优化, cleans up and closes the program.
    void OnSystemSetup();
    // The feedback form with a preset type and request 83; refused within 300000 ms of the
    // last submission.
    void SubmitFeedback(const QString& type);
    // The update list (replies 123 and 127): compared with the installation, the user asked,
    // the newer files downloaded behind the wait dialog. `manual`: the answer to the user's
    // own check, which also tells when nothing is newer.
    void OnUpdateList(QByteArrayView body, bool manual);
    // One chunk of the download (reply 124, only while the download is awaited).
    void OnUpdateChunk(QByteArrayView body);
    // Starts the updater of the installation folder with the client's own file name.
    bool StartUpdater();
    // How the frame opens web addresses and documents (the desktop's opener by default;
    // tests put their own).
    void SetUrlOpener(std::function<bool(const QUrl& url)> opener) { m_openUrl = std::move(opener); }
    // Opens a page or a file the way the desktop opens it (through the opener when one is set,
    // else platform::OpenUrl); when nothing can open it the user is told, without the address:
    // at once (the result is false), or once the desktop's opener has found no program for it.
    bool OpenUrl(const QUrl& url);

    // ---- Local database: the account's file "<corp>_<user>.dat" in the program folder.
    // Opens it (made from the template when missing; an unreadable one is kept aside and a
    // fresh one made), compacts it when CompactPending asks, upgrades it, runs the clean-up and
    // the SMS-log size check and, with RIGHT_ACCOUNTS, downloads the account list (request 30)
    // behind the wait dialog. FALSE when the file cannot be had or the download was cancelled.
    // While another program holds the database it writes nothing (kDatabaseHeldText): the kept
    // store and the clean-up wait for timer 13, the local copies of the account list and the
    // public book stay as they are until the next login.
    bool OpenLocalDatabase(bool refreshTree);
    // The temporary send tables always; old boxes, received messages and log rows when a run is
    // due (CleanupIntervalDays) or `forced`.
    void CleanupLocalData(bool forced);
    // Moves all but the newest 7500 send-log rows into a backup file when the log is too large.
    void CheckSmsLogSize();
    static bool UpgradeDatabase(CAdoConnection* connection, CAdoRecordSet* recordSet);
    // Reply 30 during the account-list download: the piece's rows into table users.
    void OnUserListReply(const dispatch::Reply& reply);
    // Timer 13, while what the login left kept waits for the store: once no other program holds
    // the database, the kept store is applied again (its records stored, the pages told) and the
    // clean-up the login left is run; the timer stops once nothing is left but what the database
    // refuses for its own reason.
    void OnKeptRetryTimer();
    // The kept retry waits while a close runs (its questions and waits), and goes on when the
    // close is given up.
    void PauseKeptRetry();
    void ResumeKeptRetry();
    // What the login tells the user, once, when another program holds the database: it stores
    // nothing then (each write would wait the busy time on the window's thread).
    // What the user is told, once, of a local copy a download could not store whole: the copy
    // (帐号列表, 公用通讯录) and why.
    static inline const QString kCopyIncompleteText = QStringLiteral(
        "%1的本地副本未能完整保存到本地数据库，显示的内容可能不全，下次登录时将重新下载。\r\n错误原因：%2");
    // A write of a login's copy failed: the first reason is kept, to be told by TellCopyFailure.
    void NoteCopyFailure(QString why = {});
    // The copy in `table` could not be emptied for a new download: it stays as it was, and is
    // told as incomplete only when it holds nothing (a first login's).
    void CopyNotEmptied(const QString& table);
    // Tells the user of a failure NoteCopyFailure kept, once, naming the copy `what`.
    void TellCopyFailure(const QString& what);
    static inline const QString kDatabaseHeldText = QStringLiteral(
        "本地数据库正被其他程序使用，上次退出时保留的记录将在该程序释放数据库后自动保存；"
        "本次登录暂不更新帐号列表和公用通讯录的本地副本。");
    // Starts the automatic book copies (once per login) on their own thread; they stop when
    // m_bSessionRunning drops. False when they were started already.
    bool StartAutoBackup();
    // The account's files: folder, template, enterprise and user name.
    localdata::AccountFiles LocalFiles() const;
    CAdoConnection* GetDatabase() const { return m_pDatabase.get(); }
    CAdoRecordSet* RecordSetA() const { return m_pRecordSetA.get(); }   // the frame's own queries
    CAdoRecordSet* RecordSetB() const { return m_pRecordSetB.get(); }   // the add-in's contacts

    // ---- Rights.
    // m_nRights AND mask (any bit of the mask passes); a refusal with `show` set tells the
    // user "对不起，你没有进行此项操作的权限，请与管理员联系!" (caption "权限不足").
    int CheckRight(uint32_t mask, bool show);
    // True when the account sees phone numbers masked.
    bool IsNumberHidden() const;

    // ---- Login (timer 1). Runs the login dialog modally on a copy of the settings; on OK
    // shows the frame and takes over the dialog's results, on Cancel closes the frame.
    // Returns true when logged in.
    bool RunLogin();
    // Takes the results of a login dialog that ended with OK.
    void TakeLoginResults(const DLG_Login& dialog);

    // ---- After login (timer 1 runs RunStartup once).
    // Start-up: notice pane, the add-in's command line, the login dialog and, after a login,
    // FinishLogin. The program closes when the login is cancelled.
    void RunStartup();
    // What follows a successful login: title, remembered accounts, settings file, function
    // tree, local database, public book, the first requests, the session timers. False when
    // a step failed and the program was closed.
    bool FinishLogin();
    // Timer 4, once: the phone box and the birthday check.
    void OnAfterLoginTimer();
    // Timer 10: one step of the notice in status pane 1.
    void ScrollNotice();
    // Starts the notice scroller on a new notice (as the notice reply does).
    void StartNotice(const QString& notice);
    // Timer 12: the recording-upload pump.
    void PumpUpload();
    // Queues a call recording for upload (upload ID: the platform's call record); returns 0.
    int AddUpload(int uploadId, const QString& path);
    // Sends `text` to `number` at once as request 101 (at most 10 parts, with the signature);
    // 1 when sent, 0 when the number or the text is refused.
    int SendQuickSms(const QString& number, const QString& text);
    // Request 127; `manual` is kept for the reply. Sent when manual or AutoUpdateCheck is on.
    void CheckForUpdate(int manual);
    void RequestBlockedNumbers();   // request 239
    void RequestNotice();           // request 65
    void RequestServerTime();       // request 146, a query
    // Contacts of the public (gaddress) and personal (paddress) books whose birthday's month
    // and day lie in the range (which may run over the year's end). With a list, each match is
    // appended as a row (name, nickname, number, "MM.DD", remark; image 0) after its rows.
    int FindBirthdays(int fromMonth, int fromDay, int toMonth, int toDay, bool publicBook, bool personalBook,
                      CReportCtrl* list = nullptr);
    // The phone box, when the enterprise has it and the setting is on; starts timer 12 once
    // the box's library was found.
    void LoadPhoneBox();
    // Sends `message` to the spreadsheet add-in when one started the client and waits for it;
    // false when there is none.
    bool NotifyAddin(unsigned message, int64_t lParam);
    // CompanyFlags of the login reply.
    uint32_t CompanyFlagsWord() const;
    // Where the parts beside the shell register the calls the session makes into them.
    postlogin::SessionServices& Services() { return m_services; }

    // ---- Public book.
    // Empties gaddress and downloads the public book (request 2095) behind the wait dialog;
    // at login (refreshOnly false) it then builds the function tree and shows the credit
    // notices. False when the download was cancelled, a migration is needed or the account's
    // group is gone.
    bool SyncPublicBook(bool refreshOnly);
    // Reply 2095 while the download is awaited: the piece's rows into gaddress.
    void OnPublicBookReply(const dispatch::Reply& reply);
    _SM_User m_loginAccount{};    // the account as the login dialog used it
    std::optional<QString> m_pendingPassword;   // sent in request 2, taken on its success
    int m_bMigrationNeeded = 0;   // a download answered that the book must move first
    int m_bGroupDeleted = 0;      // a download answered that the account's group is gone

    // ---- Commands (menu bar, toolbar, accelerators, tray menu).
    void OnCommand(unsigned id);
    // Greys the commands whose condition does not hold (rights, enterprise, login extension).
    void UpdateCommandUI();
    bool IsCommandEnabled(unsigned id);
    QAction* FindCommand(unsigned id) const;   // the menu or toolbar action of a command
    // The tray's pop-up menu as it stands (session running or not); the caller owns it.
    QMenu* BuildTrayMenu();
    QMenu* TrayMenu() const;
    platform::LRESULT OnTrayNotify(platform::WPARAM wParam, platform::LPARAM lParam);
    // `lParam` non-zero: the minimise was chosen with the mouse, which hides the window.
    void OnSysCommand(unsigned command, platform::LPARAM lParam);

    // The close routine: asks the send lists to save (a Cancel keeps the window), stops them,
    // closes the dial pad and call pop-ups, ends the session, removes the tray icon and closes
    // the window. Returns false when a save question was cancelled, and when the close waits
    // until no nested loop of ours (message box, modal dialog, synchronous wait) runs.
    bool OnClose();
    // A close asked for while a nested loop of ours ran, waiting for the last one to return.
    bool IsCloseDeferred() const { return m_closeDeferred; }
    // A close that waits for the send lists' results to be stored (the window stays live and
    // shows how many are left); it goes on by itself once none is left.
    bool IsWaitingForResults() const { return m_resultsWait.timer != nullptr; }
    // A close that waits for the platform's answers to requests the send lists handed it (the
    // window stays live and shows how many numbers are left); it goes on by itself once every
    // answer came or the sends' time-out passed.
    bool IsWaitingForAnswers() const { return m_answersWait.timer != nullptr; }

    // The close's question while accepted results wait for the store, the one when some can be
    // neither stored nor kept for the next login, and its title while it waits. Each has a form
    // for received records (incoming SMS, group messages, query records: lost, not sent twice,
    // when they cannot be kept) and one for both (results %1, received records %2).
    static inline const QString kUnstoredResultsQuestion = QStringLiteral(
        "还有%1个提交结果尚未保存到本地数据库，是否等待保存完成后再退出？\r\n"
        "注:选择\"否\"将立即退出，未保存的结果将在下次登录时保存；选择\"取消\"则不退出。");
    static inline const QString kUnstoredReceivedQuestion = QStringLiteral(
        "还有%1条收到的短信、群消息或查询记录尚未保存到本地数据库，是否等待保存完成后再退出？\r\n"
        "注:选择\"否\"将立即退出，未保存的记录将在下次登录时保存；选择\"取消\"则不退出。");
    static inline const QString kUnstoredResultsAndReceivedQuestion = QStringLiteral(
        "还有%1个提交结果和%2条收到的短信、群消息或查询记录尚未保存到本地数据库，是否等待保存完成后再退出？\r\n"
        "注:选择\"否\"将立即退出，未保存的结果和记录将在下次登录时保存；选择\"取消\"则不退出。");
    // The writers tried twice to keep them before it is asked, and try once more as the window
    // goes: only what that try cannot keep is lost.
    static inline const QString kUnkeptResultsQuestion = QStringLiteral(
        "有%1个提交结果既无法保存到本地数据库，也无法保留到文件（已重试）。退出时将再试一次，"
        "仍无法保留的号码再次发送时会被重复提交。\r\n"
        "错误原因：%2\r\n是否仍然退出？");
    static inline const QString kUnkeptReceivedQuestion = QStringLiteral(
        "有%1条收到的短信、群消息或查询记录既无法保存到本地数据库，也无法保留到文件（已重试）。退出时将再试一次，"
        "仍无法保留的记录将会丢失。\r\n"
        "错误原因：%2\r\n是否仍然退出？");
    static inline const QString kUnkeptResultsAndReceivedQuestion = QStringLiteral(
        "有%1个提交结果和%2条收到的短信、群消息或查询记录既无法保存到本地数据库，也无法保留到文件（已重试）。"
        "退出时将再试一次，仍无法保留的号码再次发送时会被重复提交，仍无法保留的记录将会丢失。\r\n"
        "错误原因：%3\r\n是否仍然退出？");
    static inline const QString kWaitingForResultsTitle = QStringLiteral("   正在保存%1个提交结果，保存完成后退出...");
    static inline const QString kWaitingForReceivedTitle = QStringLiteral("   正在保存%1条收到的记录，保存完成后退出...");
    static inline const QString kWaitingForResultsAndReceivedTitle =
        QStringLiteral("   正在保存%1个提交结果和%2条收到的记录，保存完成后退出...");
    // The close's question while numbers handed to the platform await its answer, what it
    // tells when the window goes with numbers that never got one, and its title while it waits.
    static inline const QString kAwaitedAnswersQuestion = QStringLiteral(
        "有%1个号码已交给平台，正在等待平台的回复，是否等待回复后再退出？\r\n"
        "注:选择\"否\"将立即退出，这些号码是否已提交将无法得知，再次发送该列表会重复发送它们；选择\"取消\"则不退出。");
    static inline const QString kUnansweredNumbersText = QStringLiteral(
        "有%1个号码已交给平台，但没有收到平台的回复，无法得知它们是否已提交。\r\n"
        "再次发送这些号码所在的列表，它们会被重复发送。");
    static inline const QString kWaitingForAnswersTitle = QStringLiteral("   正在等待平台回复%1个号码的提交结果，收到后退出...");

    // ---- Session state (the login sequence and the reply handlers fill it).
    int m_nCorpID = 0;                     // enterprise ID
    int m_nUserID = 0;
    int m_nRole = 0;                       // 0 = system administrator
    int m_nRights = 0;                     // UserRights
    QString m_strConnectedServer;          // the server the successful login used
    _SM_User* m_pCurrentAccount = nullptr; // entry of m_accounts logged in
    std::array<uint8_t, LOGIN_REPLY_KEPT_BYTES> m_loginReply{};
    LoginExtension m_loginExt{};
    QString m_strNotice;                   // scrolling notice of pane 1
    int m_nNoticePos = 0;
    QPointer<QWidget> m_pRechargeDlg;      // open recharge dialog
    int m_bChangingChannel = 0;
    std::vector<KeywordEntry> m_keywords;
    QStringList m_unsupportedChars;        // characters some phones or regions do not support
    QStringList m_blockedNumbers;          // the server's blacklist
    QSet<QString> m_blockedNumberSet;      // the same numbers, for the send lists' look-ups
    QString m_strOwnMobile;
    QString m_strAllowedGroupCode;
    int m_nAllowedGroupID = -1;
    QString m_strAllowedGroupName;
    std::optional<uint32_t> m_dwLastFeedback;   // tick count of the last feedback (none yet)
    qint64 m_hAddinWnd = 0;                // spreadsheet add-in window
    int m_bAddinWaiting = 0;
    int m_bLoginCompleted = 0;
    QPointer<QWidget> m_pReferralDlg;
    QPointer<QWidget> m_pRegionDlg;
    QString m_strCustomTitle;              // empty in this client
    int m_bManualUpdate = 0;
    QString m_strWebPlatform;              // web work-platform address
    QString m_strLoginPasswordHex;         // enciphered password the login request carried
    std::mutex m_updateLock;
    QPointer<QWidget> m_pDialPad;          // the phone box's dial pad
    std::recursive_mutex m_callPopupLock;  // guards m_callPopups
    QList<QPointer<QWidget>> m_callPopups;  // open call pop-ups in creation order
    QPointer<QWidget> m_pCurrentCallPopup;  // the one created last and not yet removed (UI thread)

    // ---- Phone box. The library's callback may run on a thread of the library: it writes
    // only the atomics below (and the state through SetPhoneBoxState) and posts PhoneBoxEvent.
    // The loaded library with its entry points; null until loaded (phonebox::UBoxLibrary).
    std::shared_ptr<phonebox::UBoxLibrary> m_pPhoneBox;
    std::atomic<int> m_nPhoneBoxState{0};          // 0 not loaded, 1 unavailable or faulty, 2 idle, 3 ringing, 4 lifted
    std::atomic<intptr_t> m_hPhoneBoxDevice{0};    // device handle of the latest event
    std::atomic<int> m_bPhoneOffHook{0};
    std::atomic<int> m_bPhoneRinging{0};
    // PhoneBoxEnabled of the settings.
    bool IsPhoneBoxEnabled() const;
    // Stores the box state and shows it on the toolbar button 32817 (image state + 6). Safe on
    // any thread: the toolbar itself changes on the user-interface thread. Returns true.
    bool SetPhoneBoxState(int state);
    // Under the pop-up lock: forgets `popup` (and the current pop-up when it is that one);
    // nothing when it is not in the list.
    void RemoveCallPopup(QWidget* popup);
    std::atomic<int> m_bSessionRunning{0};
    QPointer<QWidget> m_pWhiteListDlg;
    DLG_GetUser* m_pWaitDlg = nullptr;     // made on first use
    int m_bSyncWait = 0;
    // Set by the login when another program held the database, or a local copy could not be
    // emptied: the downloads of the login (account list, public book) leave the copies as they are.
    bool m_bLoginStoreHeld = false;
    // The login told the user that another program held the database when it opened it.
    bool m_bLoginHeldTold = false;
    // A piece of the account list could not be written for a reason of its own (not another
    // program's lock): the rest of the list is not written; the public book still is.
    bool m_bUsersCopyStopped = false;
    // Why the account list's or the public book's copy the login downloads was left incomplete
    // (a write that failed); empty while nothing failed.
    QString m_copyFailure;
    bool m_bCleanupLeft = false;           // the login left the clean-up for the kept retry
    bool m_bKeptApplied = false;           // an apply of the kept store ran in this session
    bool m_bKeptWaitTold = false;          // the user was told the kept records are stored in this session
    int m_nKeptStoredLater = 0;            // records the kept retry stored since the login
    bool m_bKeptRetryPaused = false;       // the kept retry waits for the close under way
    int m_bClockSetAsked = 0;              // the user agreed to adopt the server's time

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool OnCreateClient();
    bool CreateToolBar();
    bool CreateBanner(int width, int height);
    bool CreateStatusBar();
    void CreateMenuBar();
    void PruneMenus();
    bool DeleteMenuCommand(const QString& menuTitle, unsigned id);
    QAction* AddCommand(QMenu* menu, const QString& text, unsigned id);
    void OnAppAbout();
    void ToggleBar(QWidget* bar);
    // Reply handlers and commands of their own.
    void OnServerTimeReply(QByteArrayView body);
    void OnNoticeReply(QByteArrayView body);
    void OnChannelReply(QByteArrayView body);
    void OnChangePassword();
    void OnDataMaintenance();
    void OnMasSetup();
    void OnBirthdaySearch();
    void OnWebPlatform();
    void OnHelpDocument();
    void ShowSendList(int kind, bool startNew);
    void LogMissingHook(const char* what) const;
    // Runs a dialog a hook made, modally, kept in `open` while it runs; deletes it after.
    int RunServiceDialog(QDialog* dialog, QPointer<QWidget>& open);

    CFuncView* m_pFuncView = nullptr;
    CBaseView* m_pBaseView = nullptr;
    QList<QIcon> m_toolbarImages;
    ConnectionSettings m_settings{};
    AccountList m_accounts;
    CPictureEx* m_banner = nullptr;
    int m_nSpareIcon = -1;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QSplitter* m_wndSplitter = nullptr;
    std::array<QLabel*, PANE_COUNT> m_panes{};
    CTrayIcon* m_tray = nullptr;
    QPointer<QMenu> m_trayMenu;
    platform::WindowTimers* m_timers = nullptr;
    bool m_closing = false;
    bool m_closeDeferred = false;   // a close waits for our nested loops to return
    unsigned m_closesGivenUp = 0;   // a deferred close runs only if none was given up since
    bool m_endingWorkers = false;   // the close waits with the window live (workers, results)
    // A close that waits with the window live for what `left` counts (the send lists' work),
    // its title counting down, and closes again when nothing is left.
    // A text of the close in its forms for what the close counts (session::CloseCount): the
    // send lists' part only (%1), received records only (%1), or both (%1, %2).
    struct CloseText {
        QString sent, received, both;
        QString Of(const session::CloseCount& count) const;
    };
    struct CloseWait {
        std::function<session::CloseCount(const CFuncView&)> left;
        CloseText question;
        CloseText title;   // after the window's own title
        QTimer* timer = nullptr;
        QString titleBefore;
    };
    CloseWait m_resultsWait;   // the results to be stored
    CloseWait m_answersWait;   // the platform's answers
    // How a step of the close ends: the close goes on, waits with the window live (it runs
    // again by itself), or is given up (the window stays; OnClose gives it up, GiveUpClose).
    enum class CloseStep { Go, Wait, GiveUp };
    // The send lists' part of the close: the save questions, the holds, the waits and the end
    // of their workers.
    CloseStep CloseSendLists();
    // The close's step over what `wait` counts: after a short catch-up, asks whether to wait
    // for it.
    CloseStep AskAndWait(CloseWait& wait);
    void StopWaiting(CloseWait& wait);
    // A close given up (the send lists may have been held by it): their sends go on, a wait
    // under way ends with its title, and a close deferred behind our nested loops is dropped.
    void GiveUpClose();
    // Ends the send lists' workers with the window live; false when the user keeps the
    // window because results could be neither stored nor kept (their workers started again).
    bool EndSendListWorkers();
    // Runs the event loop until `done` holds, at most `maxMs` (below 0: no limit); a close
    // asked for meanwhile is ignored (this one is under way).
    void RunLoopUntil(const std::function<bool()>& done, int maxMs);
    // How long the close lets results that have just arrived be stored before it asks.
    static constexpr int kCatchUpBeforeAskingMs = 500;
    CProcessSocket* m_pSocket = nullptr;
    dispatch::ReplyRouter m_router;
    std::unique_ptr<CAdoConnection> m_pDatabase;
    std::unique_ptr<CAdoRecordSet> m_pRecordSetA;
    std::unique_ptr<CAdoRecordSet> m_pRecordSetB;
    std::unique_ptr<localdata::AutoBackupWorker> m_pAutoBackup;
    std::unique_ptr<addin::RecordingUploads> m_uploads;
    postlogin::SessionServices m_services;
    std::shared_ptr<update::Download> m_pDownload;   // the update download under way
    std::function<bool(const QUrl& url)> m_openUrl;

    // The synchronous request under way (SendSynchronousRequest), kept to be sent again.
    struct PendingSync {
        uint32_t code = 0;
        QByteArray body;
        std::function<void()> restart;
        bool relinked = false;   // sent again on a new link; no piece of it came back since
    };
    std::optional<PendingSync> m_sync;
    bool SyncWaitExpectsPieces() const;
    void FailSyncWait();
};

// The process-wide main frame, set by its constructor.
extern CMainFrame* g_pMainFrame;
