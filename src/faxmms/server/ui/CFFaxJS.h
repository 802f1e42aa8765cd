#pragma once
// The received-fax page (pages 40, 43 today, 44 all records) over the received messages of
// smsrecv: the list newest on top with the highest number, the inbox fetch (request 99) on
// every load, the blinking tray icon while unread rows exist; view, reply, forward, delete
// without a question, find and the message categories. The received-MMS page (53, 56, 57)
// has the MMS column titles and an empty list.
#include "shell/session/ui/Page.h"
#include "sms/inbox/InboxStore.h"

#include <QPointer>
#include <QString>

#include <QIcon>
#include <QList>

#include <memory>
#include <optional>

class CAdoConnection;
class CAdoRecordSet;
class CFuncView;
class CMainFrame;
class CReportCtrl;
class QMenu;
namespace platform {
class WindowTimers;
}

class CFFaxJS : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 315, IDC_LIST = 1650 };
    enum : unsigned { TIMER_BLINK = 3 };
    static constexpr int kBlinkMs = 500;
    enum Command : unsigned {
        ID_VIEW = 1254, ID_REPLY = 1255, ID_FORWARD = 1256, ID_DELETE = 1257, ID_EXPORT = 1258, ID_REFRESH = 1259,
        ID_FIND = 1260, ID_CATEGORIES = 1264
    };
    static inline const QString kColumns =
        QStringLiteral("序号,50;  发送号码,120;发送人,100;接收号码,120;       短信内容,280;收信时间,130;手机归属地,120;");

    explicit CFFaxJS(QWidget* parent = nullptr);
    ~CFFaxJS() override;

    bool ShowPage(bool reload) override;
    bool HidePage() override;
    void SetTodayOnly(bool today) override;
    bool TodayOnly() const { return m_todayOnly; }
    bool Loaded() const { return m_listLoaded; }

    // Rebuilds the list, asks the platform for new messages and checks for unread rows.
    virtual int LoadList();
    int GetSelectedItem() const;
    void RequestInbox();
    // Starts the blink when unread rows exist, else lets a running blink end.
    void CheckUnread();
    void OnTimer(unsigned id);

    void OnCommand(unsigned id);
    // The context menu as it would open now (null on the MMS page); the caller owns it.
    virtual QMenu* BuildContextMenu();
    void OnListKey(int key);

    // The database the page works on (the main frame's unless one was given), and the frame
    // whose rights, tray and send list it uses.
    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* db);
    void SetFrame(CMainFrame* frame) { m_frame = frame; }
    CReportCtrl* List() const { return m_list; }
    bool IsInitialised() const { return m_initialised; }
    int BlinkCounter() const { return m_blink; }
    platform::WindowTimers& Timers() { return *m_timers; }

    // The template file pages made from now on check (empty: the shipped one).
    static void SetTemplateFile(const QString& path);

protected:
    CFFaxJS(int listId, const QString& columns, const QList<QIcon>& images, bool mmsPage, QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    CReportCtrl* m_list = nullptr;
    bool m_listLoaded = false;
    bool m_todayOnly = true;

private:
    void MarkRowRead(int row);
    std::optional<inbox::ReceivedRow> RowAt(int row) const;
    CFuncView* StartSmsList() const;
    void OnView();
    void OnReply();
    void OnForward();
    void OnDelete();
    void OnFind();
    void OnCategories();

    QPointer<CMainFrame> m_frame;
    CAdoConnection* m_database = nullptr;
    platform::WindowTimers* m_timers = nullptr;
    std::unique_ptr<CAdoRecordSet> m_categories;   // handed to the category dialog
    inbox::InboxSearch m_search;
    bool m_initialised = false;
    int m_blink = 0;
};

// The received-MMS page: the same page on an empty list with the MMS columns; only the
// search dialog shows anything, and the reload it ends with adds nothing.
class CFMmsJS : public CFFaxJS {
    Q_OBJECT
public:
    enum : int { IDD = 317, IDC_LIST = 1654 };
    static inline const QString kColumns = QStringLiteral(
        "序号,50;  发送号码,120;发送人,100;接收号码,120;收信时间,130;手机归属地,120;彩信大小,100;    彩信标题,200;");
    explicit CFMmsJS(QWidget* parent = nullptr);

    int LoadList() override { return 1; }
    QMenu* BuildContextMenu() override { return nullptr; }
};

namespace faxmms {
// Puts the scheduled fax and MMS pages, the MMS tasks page and the received fax and MMS pages
// in the page host's places (hosts made afterwards use them).
void RegisterServerPages();
}  // namespace faxmms
