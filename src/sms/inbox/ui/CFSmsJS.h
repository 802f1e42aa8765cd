#pragma once
// The page of received SMS (pages 17 today, 9 and 18 all records) and the door every incoming
// message comes through: the inbox fetch (request 99) and the server's unasked new messages
// (53) are stored in smsrecv, put on top of the list and announced by a pop-up, a sound and
// the blinking tray icon; the automatic reply answers them when the settings ask for it. The
// user's commands on the list: view, reply, forward, delete, export, find, refresh, mark all
// read and the categories.
#include "foundation/ConnectionSettings.h"
#include "foundation/ui/HandedOver.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/session/ui/Page.h"
#include "sms/inbox/InboxRecords.h"
#include "sms/inbox/InboxStore.h"
#include "sms/inbox/IncomingWriter.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class CAdoConnection;
class CAdoRecordSet;
class CMainFrame;
class CReportCtrl;
class QMenu;
namespace platform {
class WindowTimers;
}

class CFSmsJS : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 126, IDC_LIST = 1022 };
    enum : unsigned { TIMER_BLINK = 3 };
    static constexpr int kBlinkMs = 500;
    // The sender column of a listed message the store has not taken yet, and the page's note
    // while the store keeps messages waiting (the count and the store's error).
    static inline const QString kWaitingMark = QStringLiteral("等待保存");
    static inline const QString kWaitingNote =
        QStringLiteral("有%1条收到的短信正在等待保存到本地数据库，保存后即列出。原因：%2");
    enum Command : unsigned {
        ID_VIEW = 1254, ID_REPLY = 1255, ID_FORWARD = 1256, ID_DELETE = 1257, ID_EXPORT = 1258, ID_REFRESH = 1259,
        ID_FIND = 1260, ID_MARK_ALL_READ = 1261, ID_CATEGORIES = 1264
    };
    static inline const QString kColumns =
        QStringLiteral("序号,50;  发送号码,120;发送人,100;接收号码,120;       短信内容,280;收信时间,130;手机归属地,120;");

    explicit CFSmsJS(QWidget* parent = nullptr);
    ~CFSmsJS() override;

    // Links the page to the main frame: its reply slot (53, 99), the login calls and the tray
    // click. Made by the page host's factory.
    void Attach(CMainFrame* frame);

    bool ShowPage(bool reload) override;
    bool HidePage() override;
    void SetTodayOnly(bool today) override;
    bool TodayOnly() const { return m_todayOnly; }
    bool Loaded() const { return m_listLoaded; }

    virtual int LoadList();
    void LoadSettings(const ConnectionSettings& settings);
    void OnLogin() {}
    // 1 for replies 53 and 99, 0 for any other code.
    int OnServerReply(const dispatch::Reply& reply);
    int OnServerReply(uint32_t code, QByteArrayView body);
    void RequestInbox();
    // Lists the message as waiting and hands it to the page's writer; once stored, its row
    // takes its RecvID and the message is announced (pop-up when `popup`, blink, sound,
    // automatic reply). Each message is announced once, by the commit that stores it: the
    // writer's, or that of the apply of the kept store (a close kept it), which takes it out of
    // the kept store in the same transaction; the apply's report reaches the page once the
    // login has loaded the session's settings.
    void StoreIncomingSms(const inbox::IncomingSms& entry, bool popup);
    // Messages listed that the store has not taken yet (those it refused not counted); the
    // writer that stores them.
    size_t WaitingMessages() const { return m_handed->Waiting(); }
    inbox::IncomingWriter& Writer() { return m_handed->GetWriter(); }
    foundation::WaitingNote* WaitingNote() const { return m_handed->Note(); }
    bool UpdateUnreadBlink(bool recount, bool start);
    int ShowNextUnread();
    void OnTimer(unsigned id);

    // ---- Commands.
    void OnCommand(unsigned id);
    // The context menu as it would open now (null: the page has none); the caller owns it.
    virtual QMenu* BuildContextMenu();
    void OnListKey(int key);

    // The database the page works on (the main frame's unless one was given).
    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* db);
    CReportCtrl* List() const { return m_list; }
    bool IsInitialised() const { return m_initialised; }
    int BlinkCounter() const { return m_blink; }
    platform::WindowTimers& Timers() { return *m_timers; }
    const ConnectionSettings& SettingsCopy() const { return *m_settings; }
    CAdoRecordSet* LookupSet() const { return m_lookup.get(); }

    // The export of received messages (DLG_SMSJS_Export) on the page's record set and list;
    // registered by the program.
    using Exporter = std::function<void(QWidget* parent, CAdoRecordSet* rs, CReportCtrl* list)>;
    static void SetExporter(Exporter exporter);
    // The template file pages made from now on check (empty: the shipped one).
    static void SetTemplateFile(const QString& path);

protected:
    // A page of received messages on its own list (the received-fax and received-MMS pages):
    // no reply slot or login calls of its own; the frame is the main frame.
    CFSmsJS(int listId, const QString& columns, const QList<QIcon>& images, QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The frame whose database, rights, tray and send list the page uses, without its reply
    // slot or login calls.
    void UseFrame(CMainFrame* frame);
    // Export and "全部标为已读" (the inbox's own commands).
    virtual bool HasInboxCommands() const { return true; }

private:
    bool Right(uint32_t mask) const;
    const ConnectionSettings* FrameSettings() const;
    int InsertTop(quintptr data, int image, const inbox::ListColumns& columns);
    using HandedOver = foundation::HandedOver<inbox::ReceivedSms, inbox::StoredSms>;
    void ListWaiting(HandedOver::Entry& entry);
    bool OnStored(const HandedOver::Entry& entry, const inbox::StoredSms& stored, int row);
    void Announce(const inbox::ReceivedSms& message, int32_t recvId);
    void PlaceList();
    void MarkRowRead(int row);
    int RowOfRecvId(int32_t recvId) const;
    void ShowPopup(const QString& line2, const QString& line3, const QString* caption);
    void AutoReply(const inbox::IncomingSms& sms, int32_t recvId);
    void RunViewer(inbox::SmsViewRecord& record, const QString& name, const QString& number, bool clearText);
    void OnView();
    void OnReply();
    void OnForward();
    void OnDelete();
    void OnExport();
    void OnFind();
    void OnMarkAllRead();
    void OnCategories();

    QPointer<CMainFrame> m_frame;
    CAdoConnection* m_database = nullptr;
    CReportCtrl* m_list = nullptr;
    platform::WindowTimers* m_timers = nullptr;
    std::unique_ptr<ConnectionSettings> m_settings;
    std::unique_ptr<CAdoRecordSet> m_lookup;
    inbox::InboxSearch m_search;
    bool m_todayOnly = true;
    bool m_listLoaded = false;
    bool m_initialised = false;
    bool m_firstEmptyReply = true;
    // Set by the login's load, which comes after the session's settings: from then on the page
    // takes what the applies of the kept store report (a message stored from it is announced).
    bool m_takesKept = false;
    int m_blink = 0;
    // Messages handed to the writer and not stored yet, and the writer.
    std::unique_ptr<HandedOver> m_handed;
};

namespace inbox {
// Registers the page with the page host (pages 17, 9 and 18) and, through the frame it is
// made for, its reply slot, login calls and tray click.
void RegisterInboxPage();
}  // namespace inbox
