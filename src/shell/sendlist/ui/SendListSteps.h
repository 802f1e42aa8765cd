#pragma once
// Steps the SMS, fax and MMS send lists take alike: the send time of a scheduled list, the
// date and time pickers, the save question, the questions before loading or sending many
// rows, the send button's two faces, the box row written anew or again, the run's time-out
// and the pages that reload after a run. The texts that differ come from the caller.
#include "public/ado/AdoVariant.h"
#include "shell/sendlist/SavedIds.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class CAdoConnection;
class CMainFrame;
class COleDateTime;
class CReportCtrl;
class QCheckBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;
class QWidget;

namespace platform {
class WindowTimers;
}

namespace sendlistui {

// A message box titled "错误" with the warning icon.
void Warn(QWidget* parent, const QString& text);

// The send time of a scheduled list, to the minute (an invalid time when not scheduled), in
// `out`; false after a warning when that time has passed.
bool ReadSchedule(QWidget* parent, const QCheckBox* schedule, QDateEdit* date, const QTimeEdit* time, QDateTime& out);
void SetPickersToNow(QDateEdit* date, QTimeEdit* time);
// A stored timer checks the schedule box and fills the pickers; none clears it and shows now.
void ShowSchedule(QCheckBox* schedule, QDateEdit* date, QTimeEdit* time, bool hasTimer, const COleDateTime& timer);

// True, after telling the user, when results of `kind` kept at an earlier close for some of
// the rows `itemIds` were not stored yet (KeptResultsForItems): sending those rows again would
// send their numbers twice. Results stored by this look refuse the send once too, since the
// rows on show do not carry them: `reload` loads the list's rows again first.
bool RefuseWhileResultsKept(QWidget* parent, CAdoConnection* db, const QString& kind, const std::vector<int32_t>& itemIds,
                            const std::function<void()>& reload);

// "发送列表已更改，是否保存？": the answer (IDYES, IDNO or IDCANCEL).
int AskSaveChanges(QWidget* parent);
// Above `above` rows the user may switch the duplicate check off before a load, or the send
// log off before a run (a question, in every list).
void AskKeepDuplicateCheck(QWidget* parent, long rows, int above, QCheckBox* duplicates);
void AskKeepSendLog(QWidget* parent, int rows, int above, QCheckBox* log);

// The send button as "停止发送" while a run goes, else as "立即发送".
void ShowSendButton(QPushButton* send, bool sending);

// Runs `write`, statements of the window's own connection `db`, so that a lock another program
// holds does not hold the window's thread: each try waits a moment for the lock, and between
// tries the window's events are handled, until the busy time-out is over. From the first try the
// lock refused, `window` is greyed and the user's input dropped (platform::InputPause). Only a
// refusal for the lock is tried again; the connection's own busy time comes back on every way
// out. The outcome of the last try. A failed try must have written nothing (one statement, or
// statements that may run again).
// A write made inside a longer wait of its own (an import under its progress window) names it in
// `outer`: the controls of that wait take input through the pause, and the write gives up
// (false) once `stopped` says the user stopped that wait.
struct OuterWait {
    QList<QPointer<QWidget>> controls;
    std::function<bool()> stopped;
};
bool WriteWithWindowLive(QWidget* window, CAdoConnection* db, const std::function<bool()>& write,
                         const OuterWait& outer = {});

// Updates box `boxId` with `values` and the id, or (no box yet) inserts it with `values` and
// the time now and sets `boxId`. `replace` tells whether a stored box was written again.
bool WriteBox(CAdoConnection* db, const QString& updateSql, const QString& insertSql, const AdoParams& values,
              int& boxId, bool& replace);

// A reply time-out of a run already stopped: with resending on, `caption` and the new run
// after `resendMs`; else the warning `warning`.
void AfterTimeOut(QWidget* dialog, const CMainFrame* frame, platform::WindowTimers& timers, unsigned resendTimer,
                  int resendMs, const QString& caption, const QString& warning);

// The list's box or rows were not stored (a send does not start); the cause.
inline const QString kListNotSavedText = QStringLiteral("发送列表未能保存到本地数据库，请稍后再试。\r\n错误原因：%1");

// After a send: results the platform accepted but the store refused for a reason of their
// own (their rows stay unsent); the count and the cause.
inline const QString kGivenUpText =
    QStringLiteral("另有%1个号码已被平台接受，但其提交结果无法保存到本地数据库，这些号码未计入成功提交数。\r\n错误原因：%2");

// A run's wait for the store of its results. While the results' writer is behind (or, at the
// end of the list, has anything unwritten) or its store fails, the run sends nothing and looks
// again after `pollMs`; a wait longer than a moment shows in the title. A store that fails for
// the run's time-out stops the run with `stopText`; the results stay with the writer, which
// writes them once the database lets it.
class StoreWait {
public:
    enum class Step { Go, Wait, Stop };
    struct Decision {
        Step step = Step::Go;
        int pollMs = 0;          // Wait: when to look again
        QString titleTail;       // Wait: the title's text after the list's name (empty: unchanged)
        QString stopText;        // Stop: the message, with the count and the cause
    };
    template <class Writer>
    Decision Check(const Writer& writer, bool all, int timeoutMs, int submitted)
    {
        const size_t pending = writer.Pending();
        const QString failure = writer.IsRunning() || pending == 0 ? writer.Failure() : QStringLiteral("本地数据库未打开");
        return Check(failure, all ? pending > 0 : writer.IsBehind(), pending, timeoutMs, submitted, Writer::kCatchUpPollMs,
                     Writer::kRetryMs);
    }
    void Reset() { m_waitSince = m_failingSince = 0; }

private:
    Decision Check(const QString& failure, bool behind, size_t pending, int timeoutMs, int submitted, int catchUpMs,
                   int retryMs);
    uint32_t m_waitSince = 0;     // since when the run waits (0: it does not)
    uint32_t m_failingSince = 0;  // since when the store fails (0: it does not)
};

// The keys of the list's rows in their order now: taken with the copy of the rows a save
// writes, so that the ItemIDs it hands back find their rows.
std::vector<sendlist::RowKey> RowKeys(const CReportCtrl* list);

// Gives each row copied by the save `saved` the ItemID it was saved under (as its item data),
// found by its key wherever the list has put it since the copy. True when the list holds the
// rows saved and no others, each with its ItemID; false when the save failed, or when rows
// were added or removed since the copy (those that stayed have their ids): the list must then
// be saved again before it is sent.
bool SetRowIds(CReportCtrl* list, const sendlist::SavedIds& saved);

// The rows of a send list by the ItemIDs they were saved under, wherever the list has put them
// since (sorted, rows added or removed). The places are noted once and noted again only after
// the rows changed, so finding a row, or finding that none holds an ItemID, costs no walk
// through the list.
class RowsById {
public:
    // The row holding `itemId` now, or -1 (no such row, or an id below 1: a row never saved).
    int Find(const CReportCtrl* list, int32_t itemId);

private:
    QHash<int32_t, int> m_rows;
    const CReportCtrl* m_list = nullptr;
    uint64_t m_version = 0;
};

// The ItemIDs of the rows in their order now: the order of a send. Nothing when a row has no
// ItemID (its save failed) or two rows share one.
std::optional<std::vector<int32_t>> SendOrder(const CReportCtrl* list);

// The pages of these classes reload when next shown.
void MarkPagesStale(CMainFrame* frame, std::initializer_list<const char*> pages);

}  // namespace sendlistui
