/*
 * Free functions and two small classes that carry a send list from its stored box and rows to a
 * run. WriteBox stores the box and can run under WriteWithWindowLive, which repeats a locked write
 * while events go on. RowKeys is taken with the copy a save writes, SetRowIds later puts the saved
 * ids on the rows, and SendOrder and RowsById then read those ids from the item data. During a run
 * StoreWait decides between going on, waiting and stopping. The others ask the user, warn, or set
 * controls.
 */
#include "shell/sendlist/ui/SendListSteps.h"

#include "foundation/database/KeptResults.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/ModalRun.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/Page.h"
#include "shell/ui/CMainFrame.h"
#include "shell/sendlist/ui/SendListArt.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <type_traits>

using platform::Prompts;

namespace sendlistui {

void Warn(QWidget* parent, const QString& text)
{
    Prompts::MessageBox(parent, text, QStringLiteral("错误"), platform::MB_ICONWARNING);
}

bool RefuseWhileResultsKept(QWidget* parent, CAdoConnection* db, const QString& kind, const std::vector<int32_t>& itemIds,
                            const std::function<void()>& reload)
{
    if (!db)
        return false;
    // The worst outcome is told first: a look that failed, then results still not stored, then
    // results stored just now. Only when none of these holds may the send go on.
    const foundation::KeptForItems kept = foundation::KeptResultsForItems(*db, kind, itemIds);
    if (kept.unknown)
        Warn(parent, foundation::kKeptResultsUnreadSendText.arg(kept.error));
    else if (kept.left > 0)
        Warn(parent, foundation::kKeptResultsHoldSendText.arg(kept.left).arg(kept.error));
    else if (kept.found > 0) {
        // The rows on show predate the results just stored: sent now, they would go again.
        if (reload)
            reload();
        Warn(parent, foundation::kKeptResultsJustStoredText.arg(kept.found));
    }
    else
        return false;
    return true;
}

bool ReadSchedule(QWidget* parent, const QCheckBox* schedule, QDateEdit* date, const QTimeEdit* time, QDateTime& out)
{
    out = QDateTime();
    if (!schedule->isChecked())
        return true;
    const QTime t = time->time();
    // Seconds are cut off, so the current minute is normally already past: at 10:30:20 a pick of
    // 10:30 becomes 10:30:00 and is refused, while 10:31 passes. On refusal `out` still holds the
    // past time, so callers must go by the return value.
    out = QDateTime(date->date(), QTime(t.hour(), t.minute(), 0));
    if (out < platform::Clock::Now()) {
        Warn(parent, QStringLiteral("定时时间不能小于当前时间，请调整!"));
        date->setFocus();
        return false;
    }
    return true;
}

void SetPickersToNow(QDateEdit* date, QTimeEdit* time)
{
    // Read once for both pickers: two readings around midnight could pair the old date with the
    // new time.
    const QDateTime now = platform::Clock::Now();
    date->setDate(now.date());
    time->setTime(now.time());
}

void ShowSchedule(QCheckBox* schedule, QDateEdit* date, QTimeEdit* time, bool hasTimer, const COleDateTime& timer)
{
    if (hasTimer) {
        schedule->setChecked(true);
        date->setDate(timer.ToQDateTime().date());
        time->setTime(timer.ToQDateTime().time());
    } else {
        schedule->setChecked(false);
        SetPickersToNow(date, time);
    }
}

int AskSaveChanges(QWidget* parent)
{
    return Prompts::MessageBox(parent, QStringLiteral("发送列表已更改，是否保存？"), QStringLiteral("保存"),
                               platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
}

void AskKeepDuplicateCheck(QWidget* parent, long rows, int above, QCheckBox* duplicates)
{
    // Exactly `above` rows do not ask yet; with a limit of 1000 the question starts at 1001. Only
    // IDYES keeps the check.
    if (rows <= above || !duplicates->isChecked())
        return;
    const int answer = Prompts::MessageBox(
        parent, QStringLiteral("准备读取的记录数过大，是否需要判断重复号码？\r\n注:如果需要判断，则读取速度较慢，但可以排除重复号码。"),
        QStringLiteral("信息"), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    if (answer != platform::IDYES)
        duplicates->setChecked(false);
}

void AskKeepSendLog(QWidget* parent, int rows, int above, QCheckBox* log)
{
    if (!log->isChecked() || rows <= above)
        return;
    const int answer = Prompts::MessageBox(
        parent, QStringLiteral("准备发送的记录数过大，是否记录发送日志？\r\n注:记录发送日志的速度稍慢，但可以根据日志查询状态。"),
        QStringLiteral("信息"), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    if (answer != platform::IDYES)
        log->setChecked(false);
}

void ShowSendButton(QPushButton* send, bool sending)
{
    send->setToolTip(sending ? QStringLiteral("停止发送") : QStringLiteral("立即发送"));
    send->setIcon(sendlistart::Icon(sending ? sendlistart::StopArt : sendlistart::SendArt));
}

bool WriteWithWindowLive(QWidget* window, CAdoConnection* db, const std::function<bool()>& write,
                         const OuterWait& outer)
{
    // How long one try waits for the lock, and the window's turn between two tries.
    constexpr int kTryMs = 100;
    constexpr int kTurnMs = 20;
    // The connections whose write runs now, further out: a write inside one (asked from its
    // turn) keeps the outer one's short tries and leaves the busy time to it.
    static QSet<const CAdoConnection*> writing;
    // Without an open connection there is no lock to wait for, so the write runs once and its own
    // result stands.
    if (!db || !db->IsOpen())
        return write();
    // The set is shared by all calls and has no lock of its own, so calls must come from one
    // thread.
    const bool outermost = !writing.contains(db);
    const int busy = ado::BusyTimeoutMs();
    if (outermost) {
        writing.insert(db);
        // A busy time of 5000 ms becomes tries of 100 ms; one of 50 ms stays at 50.
        db->SetBusyTimeout(std::min(busy, kTryMs));
    }
    // An inner call must leave the set and the time-out alone: restoring the full busy time there
    // would make the outer write's next tries block the thread for that long.
    const auto restore = qScopeGuard([db, outermost] {
        if (!outermost)
            return;
        writing.remove(db);
        db->SetBusyTimeout(-1);
    });
    // From the first try the lock refused until the last, the window takes no input.
    std::optional<platform::InputPause> pause;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (write())
            return true;
        // Tested after a try, so the write runs at least once, and a failure other than the lock
        // ends the loop at once. Tries and turns both count towards the busy time, and a try begun
        // just before its end still runs to its finish.
        if (!db->LastFailureIsLock() || waited.elapsed() >= busy || (outer.stopped && outer.stopped()))
            return false;
        if (!pause)
            pause.emplace(window, outer.controls);
        // Timers and other handlers run inside this loop, so what `write` reads may have changed
        // by the next try.
        QEventLoop turn;
        QTimer::singleShot(kTurnMs, &turn, &QEventLoop::quit);
        platform::RunLoopWithoutInput(turn, nullptr);
    }
}

bool WriteBox(CAdoConnection* db, const QString& updateSql, const QString& insertSql, const AdoParams& values,
              int& boxId, bool& replace)
{
    // Both statements take `values` first and one more parameter last: the box id for the update,
    // the time now for the insert. The order of the placeholders in the SQL must match.
    AdoParams p = values;
    if (boxId > 0) {
        p << CAdoVariant(int32_t(boxId));
        if (!db->Execute(updateSql, p))
            return false;
        replace = true;
        return true;
    }
    p << CAdoVariant(COleDateTime::FromQDateTime(platform::Clock::Now()));
    if (!db->Execute(insertSql, p))
        return false;
    // Read straight after the insert, before another insert on this connection can change it. When
    // a statement fails, `boxId` and `replace` keep what the caller had.
    boxId = int(db->GetLastInsertId());
    replace = false;
    return true;
}

void AfterTimeOut(QWidget* dialog, const CMainFrame* frame, platform::WindowTimers& timers, unsigned resendTimer,
                  int resendMs, const QString& caption, const QString& warning)
{
    // Without a frame the settings cannot be read, and the user gets the warning instead of a new
    // run.
    if (frame && frame->Settings().ResendOnTimeout) {
        dialog->setWindowTitle(caption);
        timers.SetTimer(resendTimer, resendMs);
    } else {
        Warn(dialog, warning);
    }
}

// RowKeys and SetRowIds pass keys between the control and the saved copy without conversion, which
// needs both names to be one type.
static_assert(std::is_same_v<sendlist::RowKey, CReportCtrl::RowKey>);

std::vector<sendlist::RowKey> RowKeys(const CReportCtrl* list)
{
    const int n = list->GetItemCount();
    std::vector<sendlist::RowKey> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        keys[size_t(r)] = list->GetRowKey(r);
    return keys;
}

bool SetRowIds(CReportCtrl* list, const sendlist::SavedIds& saved)
{
    // ids[k] belongs to keys[k]; lists of different length could not be paired.
    if (!saved.ids || saved.ids->size() != saved.keys.size())
        return false;
    const std::vector<sendlist::RowKey>& keys = saved.keys;
    const std::vector<int32_t>& ids = *saved.ids;
    // Rows still where the copy found them take their ids straight; from the first row that
    // moved, came or went on, each row's id is looked up by its key.
    QHash<sendlist::RowKey, int32_t> byKey;
    bool hashed = false;
    const int n = list->GetItemCount();
    size_t found = 0;
    bool others = false;   // rows the copy did not hold
    for (int r = 0; r < n; ++r) {
        const sendlist::RowKey key = list->GetRowKey(r);
        int32_t id = 0;
        // Saved keys A, B, C with ids 1, 2, 3 and a list now showing A, C: A takes 1 by position,
        // C differs from B and finds 3 by key. Two rows found against three saved gives false.
        if (!hashed && size_t(r) < keys.size() && keys[size_t(r)] == key) {
            id = ids[size_t(r)];
        } else {
            if (!hashed) {
                hashed = true;
                byKey.reserve(qsizetype(keys.size()));
                for (size_t k = 0; k < keys.size(); ++k)
                    byKey.insert(keys[k], ids[k]);
            }
            const auto at = byKey.constFind(key);
            // A row added since the copy keeps its item data and makes the result false, but the
            // rows after it still get their ids.
            if (at == byKey.constEnd()) {
                others = true;
                continue;
            }
            id = *at;
        }
        ++found;
        const auto value = CReportCtrl::ItemValue(uint32_t(id));
        if (list->GetItemData(r) != value)
            list->SetItemData(r, value);
    }
    return !others && found == keys.size();
}

int RowsById::Find(const CReportCtrl* list, int32_t itemId)
{
    if (itemId <= 0 || !list)
        return -1;
    // The index holds as long as the same list reports the same RowsVersion; otherwise it is
    // rebuilt whole from the item data.
    if (list != m_list || list->RowsVersion() != m_version) {
        m_rows.clear();
        m_list = list;
        m_version = list->RowsVersion();
        const int n = list->GetItemCount();
        m_rows.reserve(n);
        // Inserting an id again replaces its row, hence the walk from the end: id 5 in rows 6 and
        // 2 is noted as 6, then as 2.
        for (int r = n - 1; r >= 0; --r) {   // the first row of an id wins
            const int32_t id = int32_t(uint32_t(list->GetItemData(r)));
            if (id > 0)
                m_rows.insert(id, r);
        }
    }
    return m_rows.value(itemId, -1);
}

std::optional<std::vector<int32_t>> SendOrder(const CReportCtrl* list)
{
    const int n = list->GetItemCount();
    std::vector<int32_t> order;
    order.reserve(size_t(n));
    QSet<int32_t> seen;
    seen.reserve(n);
    for (int r = 0; r < n; ++r) {
        const int32_t id = int32_t(uint32_t(list->GetItemData(r)));
        // Ids 4, 9, 4 give nothing at the third row. An empty list gives an empty order, which is
        // not the same as nothing.
        if (id <= 0 || seen.contains(id))
            return std::nullopt;
        seen.insert(id);
        order.push_back(id);
    }
    return order;
}

void MarkPagesStale(CMainFrame* frame, std::initializer_list<const char*> pages)
{
    CBaseView* host = frame ? frame->GetBaseView() : nullptr;
    if (!host)
        return;
    for (const char* name : pages) {
        CPage* page = host->PageOfClass(name);
        // A class without a page and a page that is only a placeholder are both passed over.
        if (page && !qobject_cast<CPlaceholderPage*>(page))
            page->ReloadWhenShown();
    }
}

StoreWait::Decision StoreWait::Check(const QString& failure, bool behind, size_t pending, int timeoutMs, int submitted,
                                     int catchUpMs, int retryMs)
{
    Decision d;
    // Neither failing nor behind: the decision stays at Go, and both clocks are cleared so that
    // the next wait is timed from its own start.
    if (failure.isEmpty() && !behind) {
        Reset();
        return d;
    }
    const uint32_t now = platform::Clock::GetTickCount();
    // 0 means "not waiting", so a tick count that happens to be 0 is kept as 1.
    if (m_waitSince == 0)
        m_waitSince = now ? now : 1;
    // One look without a failure restarts the failing time, while the wait as a whole goes on
    // counting. Only failures seen at every look for `timeoutMs` stop the run.
    if (failure.isEmpty()) {
        m_failingSince = 0;
    } else if (m_failingSince == 0) {
        // The first failing look only starts the clock. The unsigned difference stays right when
        // the tick count wraps: from 4294967290 to 4 is 10 ms.
        m_failingSince = now ? now : 1;
    } else if (now - m_failingSince >= uint32_t(timeoutMs)) {
        d.step = Step::Stop;
        // The cause goes in last, so a "%1" inside its text is not taken for a place to fill.
        d.stopText = QStringLiteral("发送已停止：提交结果无法保存到本地数据库。\r\n"
                                    "共已提交%1个号码，其中%2个号码的结果尚未保存，数据库可写后将自动保存。\r\n错误原因：%3")
                         .arg(submitted)
                         .arg(pending)
                         .arg(failure);
        // Clears the clocks, so a later run with this object does not begin with the time-out
        // already over.
        Reset();
        return d;
    }
    d.step = Step::Wait;
    // A failing store is shown in the title at once; one merely behind is shown from 500 ms on, so
    // after 400 ms the title tail is still empty.
    d.pollMs = failure.isEmpty() ? catchUpMs : retryMs;
    // A wait of a few milliseconds is the normal pace; a longer one is shown.
    if (!failure.isEmpty())
        d.titleTail = QStringLiteral("数据库暂时无法写入，等待保存%1个提交结果...").arg(pending);
    else if (now - m_waitSince >= 500)
        d.titleTail = QStringLiteral("正在保存%1个提交结果...").arg(pending);
    return d;
}

}  // namespace sendlistui
