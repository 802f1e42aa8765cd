#pragma once
// The three send lists (SMS, fax, MMS) as the function tree and the rest of the client use
// them. The function tree owns one of each for the whole run and is the gateway through which
// every page, dialog and command shows and fills them. A send list's own window is built by
// its subsystem, which registers a factory here; until then a placeholder stands in.
#include <QString>

#include <cstddef>
#include <functional>

class QMimeData;
class QWidget;
struct RecipientRecord;

class ISendList {
public:
    // Which list: the `list` argument of the tree's operations.
    enum Kind : int { SMS = 0, FAX = 1, MMS = 2, KIND_COUNT = 3 };
    // The 任务模式 boxes of the SMS and MMS lists; the fax list has none.
    static constexpr int kSmsTaskModeBox = 1128;
    static constexpr int kMmsTaskModeBox = 1712;

    virtual ~ISendList() = default;

    // The list's modeless window (hidden until used).
    virtual QWidget* Window() = 0;
    // The gateway's four calls; each returns what the list's operation returns. The entries
    // stay the caller's: the list copies them.
    virtual int AddRecipients(int count, const RecipientRecord* entries) = 0;
    virtual int ResendList(int boxId) = 0;
    virtual int LoadList(int boxId) = 0;
    virtual int NewList() = 0;
    // Rows now in the list.
    virtual int RowCount() const = 0;
    // Its 任务模式 box is ticked (never for the fax list).
    virtual bool IsTaskMode() const = 0;
    // A submission is under way.
    virtual bool IsSending() const = 0;
    // Asked when the main window closes: whether to save a changed list; 0 when the user
    // cancels the close.
    virtual int QuerySaveList() = 0;
    // WM_USER_DROP: dropped address entries; true when the list took the drop.
    virtual bool OnUserDrop(const QMimeData* data) = 0;
    // Ends the list's worker threads.
    virtual void StopThreads() = 0;

    // The closing main window's steps, so that it never waits on a locked store with its
    // window frozen and never loses an accepted result in silence:
    // Results the server accepted that are not stored yet.
    virtual size_t UnstoredResults() const { return 0; }
    // Numbers handed to the platform whose answer is still awaited within the send's reply
    // time-out: the close waits for them, as a stop does not end their requests.
    virtual size_t AwaitedAnswers() const { return 0; }
    // Numbers handed to the platform that never got an answer, those past the time-out too:
    // what the list knows of them is lost with the window.
    virtual size_t UnansweredNumbers() const { return 0; }
    // While held for a close, a running send sends no further request (it goes on where it
    // was once released) and no new send starts.
    virtual void HoldSends(bool hold) {}
    // Asks the workers to end as soon as the write in progress is over; returns at once. A
    // send held for the close stays held (its late answers are still taken).
    virtual void EndThreadsSoon() { StopThreads(); }
    // The workers asked to end have done so.
    virtual bool ThreadsEnded() const { return true; }
    // Joins the ended workers and keeps what they could not store in the file beside the
    // database; the count of results that could be neither stored nor kept, and why.
    virtual size_t FinishThreads(QString* why) { return 0; }
    // The close was given up after FinishThreads: the workers run again with what is left.
    virtual void RestartThreads() {}
};

// Makes the window of one kind of send list as a child of `owner`.
using SendListFactory = std::function<ISendList*(QWidget* owner)>;

namespace sendlist {

// The send lists' subsystems register their windows; an empty factory removes one.
void RegisterSendList(int kind, SendListFactory factory);
void ClearSendListRegistrations();
// The registered window of that kind, or a placeholder.
ISendList* CreateSendList(int kind, QWidget* owner);
// The list's window caption.
QString SendListCaption(int kind);

}  // namespace sendlist
