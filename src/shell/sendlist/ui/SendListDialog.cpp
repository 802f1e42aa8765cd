/*
 * Carries what the send list windows do alike: making controls, passing on clicks, keys and
 * replies, screening numbers and settling saves. A derived list calls the Create functions before
 * the Connect functions, which look up the controls made by the former. A save started by the
 * derived class leaves one outcome, fetched either by the writer's posted call or by a wait; it
 * ends up in the row ids, m_changed and m_saveFailure. While m_sending or m_heldForClose is set,
 * the Refuse functions turn the user's actions away with a message.
 */
#include "shell/sendlist/ui/SendListDialog.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "platform/ui/MenuCommand.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/RunButton.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/sendlist/ui/AnswerDialogs.h"
#include "shell/sendlist/ui/SendListArt.h"
#include "shell/sendlist/ui/SendListSteps.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/ui/CMainFrame.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>

using platform::Prompts;

namespace {

const QColor kListColour(237, 238, 188);
// How often a wait for the row writer looks whether it has ended.
constexpr int kRowsSavePollMs = 10;

}  // namespace

SendListDialog::SendListDialog(QWidget* owner, int idd, const QString& caption, bool songFont) : QDialog(owner)
{
    setWindowTitle(caption);
    platform::SetControlId(this, idd);
    setModal(false);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    setWindowIcon(sendlistart::Icon(sendlistart::SmallIcon));
    if (songFont) {
        QFont f = font();
        // The window's own family stays last, so the text falls back to it where neither of the
        // other names is installed.
        f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), f.family()});
        setFont(f);
    }
    m_timers = std::make_unique<platform::WindowTimers>(this, [this](unsigned id) { OnTimer(id); });
}

// Defined here because the header only declares platform::WindowTimers, and the unique_ptr needs
// the whole type to delete it.
SendListDialog::~SendListDialog() = default;

bool SendListDialog::event(QEvent* e)
{
    // A message that was dispatched here does not reach QDialog.
    if (platform::DispatchMessageEvent(e, this))
        return true;
    if (e->type() == QEvent::Close) {
        // The close's save question and save are one step: nothing done meanwhile acts after.
        const platform::InputStep step(this);
        return QDialog::event(e);
    }
    return QDialog::event(e);
}

void SendListDialog::SetDatabase(CAdoConnection* db, const QString& password)
{
    m_db = db;
    m_dbPassword = password;
    // Null and empty differ: an empty but non-null password counts as given.
    m_hasPassword = !password.isNull();
}

CAdoConnection* SendListDialog::Database() const
{
    // A database set with SetDatabase wins over the frame's; the result is null when there is
    // neither, so callers check it.
    if (m_db)
        return m_db;
    const CMainFrame* frame = Frame();
    return frame ? frame->GetDatabase() : nullptr;
}

QString SendListDialog::GivenPassword() const
{
    return m_hasPassword ? m_dbPassword : QString();
}

void SendListDialog::CreateToolButtons(std::initializer_list<ToolButton> buttons, int iconSize)
{
    for (const ToolButton& b : buttons) {
        auto* button = new QPushButton(this);
        platform::SetControlId(button, b.id);
        if (!b.flat)
            button->setIcon(sendlistart::Icon(sendlistart::Art(b.art)));
        button->setIconSize(QSize(iconSize, iconSize));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an edit
        // could then press one of them.
        button->setAutoDefault(false);
        button->setFlat(b.flat);
        // The tip may be empty but not null, as its first character is read.
        if (b.tip[0])
            button->setToolTip(QString::fromUtf16(b.tip));
    }
}

void SendListDialog::CreateSchedule(int scheduleId, int dateId, int timeId, const QString& timeFormat, bool toNow)
{
    m_schedule = new QCheckBox(QStringLiteral("定时"), this);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_time = new QTimeEdit(this);
    m_time->setDisplayFormat(timeFormat);
    if (toNow) {
        // The clock is read once, so that date and time belong to the same moment even around
        // midnight. ConnectSchedule can only come later, so these values do not mark the schedule
        // as changed.
        const QDateTime now = platform::Clock::Now();
        m_date->setDate(now.date());
        m_time->setTime(now.time());
    }
    platform::SetControlId(m_schedule, scheduleId);
    platform::SetControlId(m_date, dateId);
    platform::SetControlId(m_time, timeId);
}

void SendListDialog::CreateNumbersBox(const QString& label, int editId, int buttonId)
{
    auto* numbersLabel = new QLabel(label, this);
    numbersLabel->setObjectName(QStringLiteral("numbersLabel"));
    m_numbersEdit = new QLineEdit(this);
    platform::SetControlId(m_numbersEdit, editId);
    m_addNumbers = new QPushButton(QStringLiteral("添加"), this);
    m_addNumbers->setAutoDefault(false);
    platform::SetControlId(m_addNumbers, buttonId);
}

void SendListDialog::CreateList(int listId, bool rowIcons)
{
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->SetFullRowSelect(true);
    m_list->SetGridLines(true);
    QPalette lp = m_list->View()->palette();
    // Both roles get the same colour, so alternating rows do not differ.
    lp.setColor(QPalette::Base, kListColour);
    lp.setColor(QPalette::AlternateBase, kListColour);
    m_list->View()->setPalette(lp);
    if (rowIcons)
        m_list->SetImageList({sendlistart::Icon(sendlistart::RowArt), sendlistart::Icon(sendlistart::RowSentArt)});
    // While a run goes, a click on a heading is refused as every other change of the rows is.
    m_list->SetSortGuard([this] { return !RefuseWhileSending(); });
}

void SendListDialog::ConnectCommand(int id, std::function<void()> command)
{
    // The button is looked up now, so it must already exist with this id.
    connect(platform::GetDlgItem<QPushButton>(this, id), &QPushButton::clicked, this,
            [this, command = std::move(command)] {
                const platform::InputStep step(this);
                command();
            });
}

void SendListDialog::ConnectSendButton(int id, std::function<void()> press)
{
    // The state is handed over as a function and not as a value, so that it is read at the time of
    // use and not when the button is connected.
    platform::ConnectRunButton(platform::GetDlgItem<QPushButton>(this, id), this, [this] { return m_sending; },
                               std::move(press));
}

void SendListDialog::ConnectList(std::function<void()> modify)
{
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [modify = std::move(modify)](int row, int) {
        if (row >= 0)
            modify();
    });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        // popup() returns at once, so the menu cannot be deleted here and deletes itself when it
        // closes. A null menu simply shows nothing.
        if (QMenu* menu = BuildContextMenu()) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
}

void SendListDialog::ConnectSchedule(bool* changed, std::function<void()> onScheduleClicked)
{
    connect(m_schedule, &QCheckBox::clicked, this, [onScheduleClicked = std::move(onScheduleClicked)] { onScheduleClicked(); });
    // The pointer is kept by the connections, so the flag must live as long as they do. Unlike
    // clicked, dateChanged and timeChanged also fire when code sets a new value: a list that fills
    // the pickers from a stored box raises the flag by doing so.
    connect(m_date, &QDateEdit::dateChanged, this, [changed] { *changed = true; });
    connect(m_time, &QTimeEdit::timeChanged, this, [changed] { *changed = true; });
}

QMenu* SendListDialog::BuildRowMenu(const RowCommands& ids, bool send, bool modifiable, bool exportable,
                                    const std::function<void(int)>& command)
{
    // The selection is read once as the menu is built; the enabled states do not follow later
    // changes. Deleting needs a selection but not `send`, and clearing needs neither.
    const bool selected = m_list->GetSelectedCount() > 0;
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) { platform::AddMenuCommand(menu, text, id, enabled, command); };
    add(QStringLiteral(" 添加用户 "), ids.add, send);
    if (ids.paste)
        add(QStringLiteral(" 粘贴用户 "), ids.paste, send);
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), ids.modify, send && selected && modifiable);
    add(QStringLiteral(" 删 除 "), ids.remove, selected);
    menu->addSeparator();
    add(QStringLiteral(" 清 空 "), ids.clear, true);
    menu->addSeparator();
    add(QStringLiteral(" 导入列表 "), ids.import, send);
    add(QStringLiteral(" 导出列表 "), ids.exportList, exportable);
    menu->addSeparator();
    add(QStringLiteral(" 刷新状态 "), ids.refresh, true);
    return menu;
}

void SendListDialog::DispatchListKey(int key, const RowCommands& ids, bool refreshKeys, bool pasteKey,
                                     const std::function<void(int)>& command)
{
    // The enabled states worked out in BuildRowMenu are not consulted here, so `command` receives
    // the id even where the menu item would be grey.
    switch (key) {
    case Qt::Key_Delete: command(ids.remove); break;
    case Qt::Key_Insert: command(ids.add); break;
    case Qt::Key_Space: command(ids.modify); break;
    case Qt::Key_C: command(ids.clear); break;
    case Qt::Key_I: command(ids.import); break;
    case Qt::Key_E: command(ids.exportList); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    case Qt::Key_V:
        if (pasteKey)
            command(ids.paste);
        break;
    case Qt::Key_S:
    case Qt::Key_R:
        if (refreshKeys)
            command(ids.refresh);
        break;
    default: break;
    }
}

int SendListDialog::RowCount() const
{
    return m_list->GetItemCount();
}

void SendListDialog::UpdateCountCaption()
{
    // m_listGroup is not made by the Create functions; the derived list sets it before the first
    // call.
    m_listGroup->setTitle(QStringLiteral("发送列表 共有%1条记录").arg(m_list->GetItemCount()));
}

void SendListDialog::SetBlacklistAnswers(bool askAgain, bool allow)
{
    m_backAskAgain = askAgain;
    m_backAllow = allow;
}

void SendListDialog::SetDuplicateAnswers(bool askAgain, bool allow)
{
    m_dupAskAgain = askAgain;
    m_dupAllow = allow;
}

void SendListDialog::CountNumber(const QString& number, int delta)
{
    // Keeps the rule that a number is in the hash only while at least one row has it. Two adds of
    // +1 give 2, a removal of -1 leaves 1, and the next one erases the entry. Removing an unknown
    // number does nothing.
    auto it = m_numbers.find(number);
    if (delta > 0) {
        if (it == m_numbers.end())
            m_numbers.insert(number, delta);
        else
            *it += delta;
    } else if (it != m_numbers.end()) {
        *it += delta;
        // AskAddChecks tests for the key and not for the count, so an entry left at 0 would still
        // be reported as a duplicate.
        if (*it <= 0)
            m_numbers.erase(it);
    }
}

void SendListDialog::ClearRows()
{
    // Rows and counts go together: counts left behind would make numbers of vanished rows look
    // like duplicates.
    m_list->DeleteAllItems();
    m_numbers.clear();
}

bool SendListDialog::RefuseWhileSending(unsigned icon)
{
    if (!m_sending)
        return false;
    Prompts::MessageBox(this, QStringLiteral("正在发送短信中，此操作无效!"), QStringLiteral("错误"), icon);
    return true;
}

bool SendListDialog::RefuseWhileHeld()
{
    if (!m_heldForClose)
        return false;
    Prompts::MessageBox(this, kHeldForCloseText, QStringLiteral("错误"), platform::MB_ICONWARNING);
    return true;
}

void SendListDialog::AskBeforeBulkAdd(int count)
{
    // Exactly 2000 records pass without a question, 2001 ask. With the check already off there is
    // nothing to decide.
    if (!m_duplicates->isChecked() || count <= kAskDuplicatesAbove)
        return;
    const int answer = Prompts::MessageBox(
        this,
        QStringLiteral("准备添加的记录数过大，是否需要判断重复号码？\r\n注:如果需要判断，则添加速度较慢，但可以排除重复号码。"),
        QStringLiteral("信息"), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    // No is the default button, and whatever is not Yes unticks the box. It stays unticked after
    // the add, as nothing here sets it again.
    if (answer != platform::IDYES)
        m_duplicates->setChecked(false);
}

void SendListDialog::AskBeforeImport()
{
    // Unlike AskBeforeBulkAdd this asks whatever the size, since no count is passed in.
    if (!m_duplicates->isChecked())
        return;
    const int answer = Prompts::MessageBox(
        this,
        QStringLiteral("将要导入发送记录，是否需要判断重复号码？\r\n注:如果需要判断，则导入速度较慢，但可以排除重复号码。"),
        QStringLiteral("信息"), platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    if (answer != platform::IDYES)
        m_duplicates->setChecked(false);
}

bool SendListDialog::IsBlacklisted(const QString& number)
{
    // While preloaded, the answer comes from the copy taken at that time; later changes of the
    // table are not seen until ReleaseBlacklist.
    if (m_blacklistPreloaded)
        return m_blacklist.contains(number);
    CAdoConnection* db = Database();
    // Without a database the number counts as not listed, and so it does when the query below
    // cannot be opened.
    if (!db)
        return false;
    CAdoRecordSet rs(db);
    // "+Status" keeps the planner on the Mobile index: through the Status index (nearly every
    // row enabled) each look-up would walk the whole blacklist.
    return rs.OpenWith(QStringLiteral("select BackID from Back where Mobile=? and +Status=1 limit 1"),
                       {CAdoVariant(number)})
           && !rs.IsEOF();
}

void SendListDialog::PreloadBlacklist()
{
    // Reads the enabled entries once, so that a long run of adds needs a hash look-up for each
    // number in place of a query. ReleaseBlacklist ends this and returns to single queries.
    m_blacklist.clear();
    if (CAdoConnection* db = Database()) {
        CAdoRecordSet rs(db);
        if (rs.Open(QStringLiteral("select Mobile from Back where Status=1"))) {
            QString number;
            for (; !rs.IsEOF(); rs.MoveNext()) {
                rs.GetValueString(0, number);
                m_blacklist.insert(number);
            }
        }
    }
    // Set even when nothing could be read: the empty set then answers for every number until the
    // release.
    m_blacklistPreloaded = true;
}

void SendListDialog::ReleaseBlacklist()
{
    m_blacklistPreloaded = false;
    m_blacklist.clear();
    m_blacklist.squeeze();
}

void SendListDialog::RouteReplies(CMainFrame* frame, dispatch::ReplyOwner owner)
{
    if (!frame)
        return;
    // The router's handler can outlive the window. The guarded pointer turns null when the window
    // is destroyed, and a late reply is then dropped.
    QPointer<SendListDialog> self(this);
    frame->Router().Register(owner, [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
        if (self)
            self->OnServerReply(block, body);
    });
}

void SendListDialog::ToEdges(QWidget* c, int right, int bottom)
{
    // Left and top stay where they are, so the control is resized and not moved. QRect::right() is
    // the last pixel inside, hence the extra 1: in a window 400 wide, `right` = 12 gives 387,
    // which leaves pixels 388 to 399 free.
    QRect r = c->geometry();
    if (right >= 0)
        r.setRight(width() - right - 1);
    if (bottom >= 0)
        r.setBottom(height() - bottom - 1);
    c->setGeometry(r);
}

void SendListDialog::AcceptDrops()
{
    m_dropTarget = new CUserDropTarget(this);
    m_dropTarget->Register(this);
}

void SendListDialog::EnablePickers()
{
    const bool on = m_schedule->isChecked();
    m_date->setEnabled(on);
    m_time->setEnabled(on);
}

bool SendListDialog::ApplySavedIds(const sendlist::SavedIds& saved)
{
    // Cleared first, so that the reason of an earlier save does not survive a good one. A result
    // without ids is a failure even when it brings no error text, and then gets a text of its own.
    m_saveFailure.reset();
    if (!saved.ids)
        m_saveFailure = saved.error.isEmpty() ? QStringLiteral("本地数据库未打开") : saved.error;
    return sendlistui::SetRowIds(m_list, saved);
}

bool SendListDialog::TakePendingIds()
{
    // False means that no outcome was waiting, not that the save failed.
    const std::optional<sendlist::SavedIds> saved = TakeRowsSaved();
    if (!saved)
        return false;
    // The flag is only raised here; a save that matches the rows does not clear it.
    if (!ApplySavedIds(*saved))
        m_changed = true;   // saved again before the list is left or sent
    AfterRowsSaved();
    return true;
}

bool SendListDialog::ApplyPendingIds()
{
    if (!TakePendingIds())
        return false;
    // Each outcome is taken once, by the writer's posted call or by a wait that came first:
    // its failure is told here and nowhere else.
    if (m_saveFailure)
        sendlistui::Warn(this, sendlistui::kListNotSavedText.arg(*m_saveFailure));
    return true;
}

void SendListDialog::WaitRowsSave()
{
    // Asked first, so that a save already over, or none at all, causes no loop and no greyed
    // window.
    if (!RowsSaveEnded()) {
        // The window is repainted, its timers and replies handled; it is greyed and a click or
        // a key made meanwhile is dropped, never run once the wait is over.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kRowsSavePollMs);
        // The loop is the connection's context as well as its target, and both objects live until
        // the loop has returned. Events run meanwhile, so the writer's posted call may arrive in
        // here and take the outcome before the waiting caller does.
        connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
            if (RowsSaveEnded())
                loop.quit();
        });
        poll.start();
        platform::RunLoopWithoutInput(loop, this);
    }
    JoinRowsSave();   // over: returns at once
}

void SendListDialog::OnRowsSaveEnded()
{
    ApplyPendingIds();
}

bool SendListDialog::TakeSaveFailure()
{
    // Reading the reason also clears it, so a second call gives false. Callers ask here and not
    // ApplyPendingIds, because the outcome may already have been taken by the posted call during
    // the wait.
    return std::exchange(m_saveFailure, std::nullopt).has_value();
}

int SendListDialog::SaveAndSettle(const std::function<int()>& save)
{
    // With 0 the box was not stored and no row save was started, so there is nothing to wait for.
    if (!save())
        return 0;
    FinishItemsSave();
    return TakeSaveFailure() ? 0 : 1;
}

int SendListDialog::AskSaveList(const std::function<int()>& save, const std::function<void()>& discard)
{
    // A save whose rows are still being written may yet fail: its outcome decides.
    FinishItemsSave();
    // Read only after the wait, because a failed save raises the flag just then.
    if (!m_changed)
        return 1;
    const int answer = sendlistui::AskSaveChanges(this);
    if (answer == platform::IDYES)
        return SaveAndSettle(save);
    // Only No runs `discard`. Cancel runs neither callback and leaves the rows and the flag as
    // they are.
    if (answer == platform::IDNO) {
        discard();
        return 1;
    }
    return 0;
}

int SendListDialog::CheckLoad(int boxId, int loadedBoxId, unsigned icon)
{
    // The order matters: a running send refuses even the box already shown, and that box returns
    // before the save question, so its unsaved changes stay untouched.
    if (RefuseWhileSending(icon))
        return 0;
    // Ids of 0 or below never match: with `boxId` and `loadedBoxId` both 0 the check goes on to
    // the save question.
    if (boxId > 0 && boxId == loadedBoxId)
        return 1;
    return QuerySaveList() ? -1 : 0;
}

CAdoConnection* SendListDialog::DatabaseForLoad()
{
    CAdoConnection* db = Database();
    // An earlier save must be through before the box is read. Any failure it reported is then
    // forgotten, since the rows it concerned are about to be replaced.
    if (db)
        SettleItemsSave();
    return db;
}

std::unique_ptr<CAdoRecordSet> SendListDialog::OpenBoxToLoad(int boxId, int loadedBoxId, unsigned icon,
                                                             const QString& sql, int& result)
{
    result = CheckLoad(boxId, loadedBoxId, icon);
    // 0 (refused) and 1 (already loaded) are final and go back to the caller as they are; only -1
    // goes on.
    if (result >= 0)
        return nullptr;
    // Replaces the -1, so that each null returned below reports 0. It is still 0 when the box is
    // found, so the caller sets its own success value.
    result = 0;
    CAdoConnection* db = DatabaseForLoad();
    if (!db)
        return nullptr;
    auto box = std::make_unique<CAdoRecordSet>(db);
    if (!box->OpenWith(sql, {CAdoVariant(int32_t(boxId))}) || box->IsEOF())
        return nullptr;
    return box;
}

bool SendListDialog::AskAddChecks(const QString& name, const QString& number)
{
    // Closed without its OK button a question answers: ask again, not allowed.
    if ((m_backAskAgain || !m_backAllow) && IsBlacklisted(number)) {
        // Called only when a dialog will really open; a silent refusal needs no commit.
        if (m_backAskAgain)
            BeforeAddQuestion();
        if (!AskAddNumber<DLG_AddBack>(this, name, number, m_backAskAgain, m_backAllow))
            return false;
    }
    // Reached only when the blacklist did not refuse, so a number may raise both questions in
    // turn. It must run before CountNumber adds the new row, or the number would be found as its
    // own duplicate.
    if (m_duplicates->isChecked() && (m_dupAskAgain || !m_dupAllow) && m_numbers.contains(number)) {
        if (m_dupAskAgain)
            BeforeAddQuestion();
        return AskAddNumber<DLG_AddWarning>(this, name, number, m_dupAskAgain, m_dupAllow);
    }
    return true;
}
