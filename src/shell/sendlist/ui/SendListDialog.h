#pragma once
// The window under the SMS, fax and MMS send lists. Each list keeps its record, its requests,
// its columns and its texts; what they do alike lives here: the modeless window and its
// timers, the report list of rows with its keys and row menu, the schedule pickers, the typed
// numbers box, the count of each number in the rows, the blacklist and duplicate answers,
// the questions before bulk adds and imports, and the registration with the function tree.
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowMessages.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/SavedIds.h"
#include "shell/sendlist/ui/SendList.h"

#include <QByteArrayView>
#include <QDialog>
#include <QHash>
#include <QSet>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class CAdoConnection;
class CAdoRecordSet;
class CMainFrame;
class CReportCtrl;
class CUserDropTarget;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimeEdit;
namespace dispatch {
enum class ReplyOwner;
struct ReplyBlock;
}
namespace platform {
class WindowTimers;
}

extern CMainFrame* g_pMainFrame;

class SendListDialog : public QDialog, public ISendList, public platform::MessageReceiver {
    Q_OBJECT
public:
    static constexpr int kAskDuplicatesAbove = 2000;
    // The command ids of a list's row menu and keys.
    struct RowCommands {
        int add, paste, modify, remove, clear, import, exportList, refresh;   // paste 0: none
    };

    ~SendListDialog() override;

    // ---- ISendList (the rest is each list's own).
    QWidget* Window() override { return this; }
    int RowCount() const override;
    bool IsSending() const override { return m_sending; }
    void StopThreads() override { StopStatusThread(); }
    void HoldSends(bool hold) override { m_heldForClose = hold; }
    bool IsHeldForClose() const { return m_heldForClose; }
    // What a new send answers while the main window's close holds the lists.
    static inline const QString kHeldForCloseText = QStringLiteral("程序正在退出，不能开始新的发送。");

    // Position below 0 adds the entry; a row index changes that row.
    virtual void AddRecipient(RecipientRecord record, int row) = 0;
    // Ends the workers: the rows being saved are written, queued results stored.
    virtual void StopStatusThread() = 0;
    virtual void OnTimer(unsigned id) = 0;
    // The row menu as it would open now (the caller owns it); null when it is not shown.
    virtual QMenu* BuildContextMenu() = 0;
    virtual void OnListKey(int key) = 0;
    // A server reply routed to the list: 1 when it was the list's.
    virtual int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body) = 0;

    // A database of its own in place of the frame's (its workers open the same file with
    // `password`; a null password: the local database's own).
    void SetDatabase(CAdoConnection* db, const QString& password = QString());
    // The answers of the blacklist question and the duplicate warning.
    void SetBlacklistAnswers(bool askAgain, bool allow);
    void SetDuplicateAnswers(bool askAgain, bool allow);
    void UpdateCountCaption();
    // Waits for the rows being saved (with the window live, WaitRowsSave) and gives them the
    // ItemIDs they were saved under.
    void FinishItemsSave()
    {
        WaitRowsSave();
        ApplyPendingIds();
    }
    CReportCtrl* List() const { return m_list; }
    platform::WindowTimers& Timers() { return *m_timers; }

    // Puts windows of type List in the place of that kind's placeholder.
    template <class List>
    static void Register(int kind)
    {
        sendlist::RegisterSendList(kind, [](QWidget* owner) -> ISendList* {
            auto* list = new List(owner);
            list->SetMainFrame(g_pMainFrame);
            return list;
        });
    }

protected:
    // `songFont`: the dialog's font is 宋体 where there is one.
    SendListDialog(QWidget* owner, int idd, const QString& caption, bool songFont);

    bool event(QEvent* e) override;

    // The frame whose rights, settings and database the list uses.
    virtual CMainFrame* Frame() const { return m_frame; }
    CAdoConnection* Database() const;
    // The password given with SetDatabase; null when none was.
    QString GivenPassword() const;

    // The row writer's part of a save, each list's own: whether no save of the rows is running
    // (or the running one is over), waits for the running save of the rows, and hands over its
    // outcome once (nothing when none waits).
    virtual bool RowsSaveEnded() const = 0;
    virtual void JoinRowsSave() = 0;
    // Waits for the running save of the rows without holding the window's thread: until the row
    // writer has ended, a loop of its own handles every event while the window is greyed and
    // the user's input dropped (platform::RunLoopWithoutInput). Then the writer is joined.
    void WaitRowsSave();
    virtual std::optional<sendlist::SavedIds> TakeRowsSaved() = 0;
    // After a save's outcome reached the rows.
    virtual void AfterRowsSaved() {}
    // Gives the rows the ItemIDs of a finished save, if one waits: a save that failed, or that
    // no longer matches the rows, leaves the list changed. Whether an outcome was waiting. A
    // failure is told with its cause, here only: each outcome is taken once, by whichever of the
    // writer's posted call and a wait comes first.
    bool ApplyPendingIds();
    // The same without a word, for a window that goes.
    bool TakePendingIds();
    // The row writer's outcome, posted to the window as the save ends (ApplyPendingIds). The
    // list stays changed, so that leaving or sending it still asks to save.
    void OnRowsSaveEnded();
    // Gives the rows the ItemIDs a finished save of them handed back, each row found by the key
    // it was copied with (sendlistui::SetRowIds). False when the list must be saved again before
    // it is sent: the save failed (its reason is kept for TakeSaveFailure), or rows were added
    // or removed since the copy.
    bool ApplySavedIds(const sendlist::SavedIds& saved);
    // Whether the last save of the rows failed (told as its outcome was taken), once.
    bool TakeSaveFailure();

    // Before the rows are replaced whole (a load, a new list, once the user chose so): an earlier
    // save is waited for and its ids taken, and its failure no longer concerns the list.
    void SettleItemsSave()
    {
        FinishItemsSave();
        m_saveFailure.reset();
    }
    // Runs `save` (1 when the box was stored and the rows' save started) and waits for the rows:
    // 1 when every row is stored; 0 when the store refused them, told to the user with its cause.
    int SaveAndSettle(const std::function<int()>& save);

    // The frame's replies of `owner` go to OnServerReply while the window lives.
    void RouteReplies(CMainFrame* frame, dispatch::ReplyOwner owner);

    // ---- Building the controls.
    struct ToolButton {
        int id;
        int art;               // a sendlistart::Art
        const char16_t* tip;   // no tool tip when empty
        bool flat = false;     // a flat filler without an icon
    };
    // `w` with control id `n`.
    template <class W>
    static W* WithId(W* w, int n)
    {
        platform::SetControlId(w, n);
        return w;
    }
    void CreateToolButtons(std::initializer_list<ToolButton> buttons, int iconSize);
    // The 定时 box with its date and time pickers; `toNow` sets the pickers to the clock's now.
    void CreateSchedule(int scheduleId, int dateId, int timeId, const QString& timeFormat, bool toNow);
    // The label (object name "numbersLabel"), the numbers edit and its 添加 button.
    void CreateNumbersBox(const QString& label, int editId, int buttonId);
    // The report list of rows; `rowIcons`: the unsent and sent row icons.
    void CreateList(int listId, bool rowIcons);
    // Address-book entries may be dropped on the window.
    void AcceptDrops();
    // The clicks of button `id` run `command`, each a step of the user's (platform::InputStep).
    void ConnectCommand(int id, std::function<void()> command);
    // The same for the send button, which starts a run and stops it: the second click of a
    // double click is no stop (platform::ConnectRunButton).
    void ConnectSendButton(int id, std::function<void()> press);
    // The list's keys, double click (`modify`) and right click (the row menu).
    void ConnectList(std::function<void()> modify);
    // The schedule box's clicks, and every change of date or time, set `*changed`.
    void ConnectSchedule(bool* changed, std::function<void()> onScheduleClicked);

    // Moves the right and bottom edges of `c` to `right` and `bottom` pixels inside the window's
    // (below 0: that edge stays).
    void ToEdges(QWidget* c, int right, int bottom);
    // The pickers follow the schedule box.
    void EnablePickers();

    // ---- Boxes.
    // Before the list is left (a new list, another list loaded, a close): a save still writing
    // the rows is waited for and its outcome read. Then, while the list differs from what the
    // store holds, the save question: Yes saves and waits for the rows (SaveAndSettle), No runs
    // `discard` and gives 1, Cancel gives 0; 1 when nothing changed.
    int AskSaveList(const std::function<int()>& save, const std::function<void()>& discard);
    // Before box `boxId` is loaded: 0 when refused (while sending, with `icon`, or the save
    // question cancelled), 1 when it is `loadedBoxId` already, -1 to go on.
    int CheckLoad(int boxId, int loadedBoxId, unsigned icon);
    // The database once an earlier save's rows are written; null when there is none.
    CAdoConnection* DatabaseForLoad();
    // CheckLoad, then box `boxId` read with `sql` (its id bound): null with `result` to return
    // when it is not to be loaded or is not there.
    std::unique_ptr<CAdoRecordSet> OpenBoxToLoad(int boxId, int loadedBoxId, unsigned icon, const QString& sql,
                                                 int& result);

    // ---- Rows.
    // The row menu: 添加用户, 粘贴用户 (when there is one), 修 改, 删 除, 清 空, 导入列表, 导出列表, 刷新状态.
    QMenu* BuildRowMenu(const RowCommands& ids, bool send, bool modifiable, bool exportable,
                        const std::function<void(int)>& command);
    // Insert, Space, Delete, C, I, E: their commands; A selects all; S and R refresh when
    // `refreshKeys`; V pastes when `pasteKey`.
    void DispatchListKey(int key, const RowCommands& ids, bool refreshKeys, bool pasteKey,
                         const std::function<void(int)>& command);
    void CountNumber(const QString& number, int delta);
    // Emptied rows and counts.
    void ClearRows();
    // "正在发送短信中，此操作无效!" while a run is in progress: true when it was shown.
    // `icon`: the message box's icon flag.
    bool RefuseWhileSending(unsigned icon = platform::MB_ICONWARNING);
    // kHeldForCloseText while the close holds the list: true when it was shown.
    bool RefuseWhileHeld();
    // Above kAskDuplicatesAbove rows about to be added, the user may switch the duplicate
    // check off (a question, in every list).
    void AskBeforeBulkAdd(int count);
    // Before an import, the user may switch the duplicate check off.
    void AskBeforeImport();
    // The number is in the local blacklist (enabled entries); read from the list preloaded by
    // PreloadBlacklist while there is one.
    bool IsBlacklisted(const QString& number);
    // The blacklist question and, with the duplicate check on, the duplicate warning about a
    // number to be added (each while its answers say to ask): whether to add it.
    bool AskAddChecks(const QString& name, const QString& number);
    // Called before one of those questions runs: a list that keeps a transaction open while it
    // adds rows commits what it has, so that none stays open while the question is asked.
    virtual void BeforeAddQuestion() {}
    void PreloadBlacklist();
    void ReleaseBlacklist();

    CMainFrame* m_frame = nullptr;
    CAdoConnection* m_db = nullptr;
    QString m_dbPassword;
    bool m_hasPassword = false;
    std::unique_ptr<platform::WindowTimers> m_timers;
    QHash<QString, int> m_numbers;   // each number of the list with its count of rows
    bool m_blacklistPreloaded = false;
    QSet<QString> m_blacklist;

    CReportCtrl* m_list = nullptr;
    QGroupBox* m_listGroup = nullptr;
    QCheckBox* m_schedule = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QCheckBox* m_duplicates = nullptr;
    QCheckBox* m_log = nullptr;
    QLineEdit* m_numbersEdit = nullptr;
    QPushButton* m_addNumbers = nullptr;
    CUserDropTarget* m_dropTarget = nullptr;

    bool m_sending = false;
    bool m_changed = false;   // the list differs from what the store holds: saved before it is left or sent
    std::optional<QString> m_saveFailure;   // why the last save of the rows failed (told already)
    bool m_heldForClose = false;   // the main window's close holds the sends (HoldSends)
    bool m_backAskAgain = true, m_backAllow = false;
    bool m_dupAskAgain = true, m_dupAllow = false;
};
