#include "services/groupmsg/ui/CFWLBox_Log.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/FileSync.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "platform/ui/MenuCommand.h"
#include "services/groupmsg/GroupMsgRecords.h"
#include "services/groupmsg/WLLogStore.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "services/groupmsg/ui/GroupArt.h"
#include "services/groupmsg/ui/GroupPageList.h"
#include "foundation/database/DatabasePassword.h"
#include "platform/PostCall.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "shell/session/ui/FuncView.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/ShellIcons.h"
#include "shell/ui/TrayIcon.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QResizeEvent>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

constexpr int kImageUnread = 4;
constexpr int kImageRead = 5;
// Characters the list shows of a row's values (the row binding's buffers less their NUL).
constexpr int kSenderChars = 31;
constexpr int kGroupNameChars = 63;
constexpr int kMobileChars = 31;
constexpr int kMsgDataChars = 1023;
constexpr int kOpenAttempts = 20;
constexpr int kOpenPauseMs = 50;

}  // namespace

CFWLBox_Log::CFWLBox_Log(QWidget* parent) : CPage(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFWLBox_Log"));
    SetTodayOnly(true);
    m_list = groupmsg::MakePageList(this, IDC_LIST, kColumns, groupmsg::LogRowImages(), ID_VIEW);
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    m_wait = new DLG_GetUser(this);
    // The log lists the messages the store has not taken yet (LoadLog); once some are stored
    // it reloads, and a message refused is marked on its row.
    HandedOver::Hooks hooks;
    hooks.stored = [](const HandedOver::Entry&, const groupmsg::StoredMessage&, int) { return true; };
    hooks.refused = [this](const HandedOver::Entry& e, int row) {
        if (row >= 0)
            m_list->SetItemText(row, 1, e.Mark(kWaitingMark));
    };
    hooks.reported = [this](size_t stored) {
        if (stored > 0 && !m_takingKept)
            LoadLog(false);
    };
    // What an apply of the kept store reported: messages refused again are listed as not stored,
    // those stored are listed from the table (a hidden log shows them at its next load).
    hooks.keptApplied = [this] {
        if (TakeKept() && isVisible())
            LoadLog(false);
    };
    m_handed = std::make_unique<HandedOver>(this, m_list, groupmsg::kKeptKind, groupmsg::StoreReceived, kWaitingNote,
                                            std::move(hooks), [this] { PlaceList(); });
}

CFWLBox_Log::~CFWLBox_Log() = default;

void CFWLBox_Log::Attach(CMainFrame* frame)
{
    m_frame = frame;
    if (!frame)
        return;
    QPointer<CFWLBox_Log> self(this);
    frame->Router().Register(dispatch::ReplyOwner::ChatLog, [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
        if (self)
            self->OnServerReply(uint32_t(block.Code), body);
    });
    // A click on the tray icon offers the unread SMS first and, when none was opened, the oldest
    // unread group message. The received-SMS page (page 17) registers its call before this page.
    postlogin::SessionServices& services = frame->Services();
    services.showNextUnreadSms = [self, sms = services.showNextUnreadSms] {
        const int opened = sms ? sms() : 0;
        return opened || !self ? opened : self->CheckUnread();
    };
    // The close counts the messages waiting for the store with the send lists' results, ends
    // the writer with theirs and keeps what it could not store.
    if (CFuncView* tree = frame->GetFuncView()) {
        tree->AddClosingWriter(this, &Writer(), m_handed->EndingFlag(), [this] { m_handed->Open(Database()); });
    }
}

CAdoConnection* CFWLBox_Log::Database() const
{
    if (m_database)
        return m_database;
    return m_frame ? m_frame->GetDatabase() : nullptr;
}

CFWLBox_Group* CFWLBox_Log::GroupsPage() const
{
    if (!m_frame || !m_frame->GetBaseView())
        return nullptr;
    return m_frame->GetBaseView()->PageAs<CFWLBox_Group>(65);
}

bool CFWLBox_Log::NoStatusRefresh() const
{
    return m_frame && (m_frame->CompanyFlagsWord() & CompanyFlags::COMPANY_NO_STATUS_REFRESH) != 0;
}

bool CFWLBox_Log::HidePage()
{
    hide();
    return true;
}

void CFWLBox_Log::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    PlaceList();
}

void CFWLBox_Log::PlaceList()
{
    if (m_handed)
        m_list->setGeometry(m_handed->Note()->Place(rect()));
}

// ---- The list.

namespace {

// "yyyy.MM.dd HH:mm" of a stored time, empty when there is none; digits written directly, as this
// runs once for every row of a list that can hold a million.
QString ListTime(const COleDateTime& time)
{
    if (time.GetStatus() != COleDateTime::valid)
        return {};
    const int year = time.GetYear();
    if (year < 0 || year > 9999)
        return time.Format("%Y.%m.%d %H:%M");
    QString out(16, Qt::Uninitialized);
    QChar* p = out.data();
    const auto put = [&p](int value, int digits) {
        for (int d = digits - 1; d >= 0; --d, value /= 10)
            p[d] = QChar(u'0' + value % 10);
        p += digits;
    };
    put(year, 4);
    *p++ = u'.';
    put(time.GetMonth(), 2);
    *p++ = u'.';
    put(time.GetDay(), 2);
    *p++ = u' ';
    put(time.GetHour(), 2);
    *p++ = u':';
    put(time.GetMinute(), 2);
    return out;
}

}  // namespace

bool CFWLBox_Log::TakeKept()
{
    m_takingKept = true;
    const bool taken = m_handed->TakeKept(Database(), {});
    m_takingKept = false;
    return taken;
}

void CFWLBox_Log::LoadLog(bool fetch)
{
    TakeKept();
    // A reload replaces the offer to show every row that the last capped load left open.
    if (m_showAllMenu)
        m_showAllMenu->close();
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    const int preview = m_previewRows ? *m_previewRows : m_frame ? m_frame->Settings().PreviewRows : 0;
    const int cap = !m_showAll && preview > 0 ? preview : 0;
    m_showAll = false;
    bool capped = false;
    CAdoConnection* db = Database();
    const QDate today = platform::Clock::Now().date();
    QString texts[10];
    std::vector<QStringView> others(9);
    const auto add = [&](int i, int n, const groupmsg::LogRow& r, const QString* mark = nullptr) {
        const bool received = r.msgType == groupmsg::kReceived;
        int image;
        if (received) {
            texts[1] = r.reader == 0 ? QStringLiteral(" 未读") : QStringLiteral(" 已读");
            image = r.reader == 0 ? kImageUnread : kImageRead;
        } else {
            texts[1] = groupmsg::TaskStateText(r.status);
            image = groupmsg::TaskIconAtLoad(r.status);
        }
        const QString sender = r.sender.left(kSenderChars), mobile = r.mobile.left(kMobileChars);
        texts[2] = received && !mobile.isEmpty() ? QStringLiteral("%1(%2)").arg(sender, mobile) : sender;
        texts[3] = !received && !mobile.isEmpty() ? mobile : r.groupName.left(kGroupNameChars);
        texts[4] = ListTime(r.subTime);
        texts[5] = received ? QStringLiteral("接收") : QStringLiteral("发送");
        texts[6] = r.msgDataType == 1 ? QStringLiteral("图片") : QStringLiteral("文本");
        texts[7] = QString::number(r.mobileAll);
        texts[8] = QString::number(r.mobileSent);
        texts[9] = r.msgData.left(kMsgDataChars);
        for (int c = 1; c < 10; ++c)
            others[size_t(c - 1)] = texts[c];
        const int row =
            m_list->InsertItemEx(i, mark ? *mark : QString::number(n - i), std::span<const QStringView>(others));
        m_list->SetItemImage(row, image);
        m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(r.taskId)));
    };
    if (db && cap > 0) {
        // At most cap rows (and one more to tell whether the cap was reached), numbered down
        // from the cap as they come; a log of fewer rows is numbered again from its own count.
        int n = 0;
        groupmsg::ForEachLogRow(*db, IsTodayOnly(), today, cap, [&](groupmsg::LogRow&& r) { add(n, cap, r); ++n; },
                                &capped);
        for (int i = 0; n < cap && i < n; ++i)
            m_list->SetItemText(i, 0, QString::number(n - i));
    } else if (db) {
        const int n = groupmsg::CountLogRows(*db, IsTodayOnly(), today);
        int i = 0;
        groupmsg::ForEachLogRow(*db, IsTodayOnly(), today, 0, [&](const groupmsg::LogRow& r) {
            if (i < n)
                add(i, n, r);
            ++i;
        });
    }
    // Messages the store has not taken yet stay listed on top, marked as waiting or as not
    // stored (no task: the commands that read a row by its task pass over them).
    bool unreadWaiting = false;
    for (const auto& [ticket, entry] : m_handed->Entries()) {
        const groupmsg::ReceivedMessage& m = entry.record;
        unreadWaiting = unreadWaiting || (m.reader == 0 && !entry.refused);
        groupmsg::LogRow r;
        r.sender = PRAVLEN_WIDE(m.record, WLMessageRecord, Sender);
        r.mobile = PRAVLEN_WIDE(m.record, WLMessageRecord, Mobile);
        r.groupName = PRAVLEN_WIDE(m.record, WLMessageRecord, GroupName);
        r.msgType = groupmsg::kReceived;
        r.msgDataType = m.record.MsgDataType;
        r.mobileAll = m.record.MobileAll;
        r.mobileSent = m.record.MobileSent;
        r.subTime = COleDateTime(m.record.SubTime);
        r.msgData = m.text;
        r.reader = m.reader;
        const QString noSerial;
        add(0, 0, r, &noSerial);
        m_list->SetItemText(0, 1, entry.Mark(kWaitingMark));
        m_list->SetItemData(0, foundation::HandedOverItem(ticket));
    }
    RequestStatusRefresh(1);
    m_list->setVisible(true);
    if (capped) {
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        platform::AddMenuCommand(menu, QStringLiteral(" 显示所有记录 "), ID_SHOW_ALL, true,
                                 [this](int id) { OnCommand(unsigned(id)); });
        menu->addSeparator();
        m_showAllMenu = menu;
        menu->popup(mapToGlobal(QPoint(width() / 2, height() / 3)));
    }
    if (fetch)
        RequestIncomingMessages();
    // An unread message waiting for the store blinks as a stored one does.
    SetUnreadNotice(unreadWaiting ? 0 : 1, unreadWaiting ? 1 : 0);
}

int CFWLBox_Log::GetRowStatus(int row, const QDateTime& now) const
{
    const QString date = m_list->GetItemText(row, 4);
    const QDate day(date.mid(0, 4).toInt(), date.mid(5, 2).toInt(), date.mid(8, 2).toInt());
    if (day.isValid() && platform::Clock::MidnightAfterDaysPassed(day, kPendingDays, now))
        return groupmsg::kFinalState;
    return groupmsg::TaskStateOfText(m_list->ItemTextView(row, 1));
}

void CFWLBox_Log::RequestStatusRefresh(int restart)
{
    if (NoStatusRefresh() || !m_frame)
        return;
    m_window = restart ? 0 : m_window + 1;
    std::vector<groupmsg::TaskQuery> taken;
    const QDateTime now = platform::Clock::Now();
    for (int row = m_window * kRefreshWindow, n = m_list->GetItemCount();
         row < n && int(taken.size()) < groupmsg::kQueryMaxEntries; ++row) {
        const int state = GetRowStatus(row, now);
        if (groupmsg::IsPendingState(state))
            // The row field carries the row's key, which the reply brings back.
            taken.push_back({int32_t(uint32_t(m_list->GetItemData(row))), int32_t(m_list->GetRowKey(row)), state});
    }
    if (taken.empty())
        return;
    m_frame->SendRequest(CMD_QUERY_CHAT_TASKS, groupmsg::MakeQueryRequest(m_frame->m_nCorpID, taken));
}

// ---- Replies.

int CFWLBox_Log::OnServerReply(uint32_t code, QByteArrayView body)
{
    switch (code) {
    case CMD_QUERY_CHAT_TASKS: OnStatusReply(body); break;
    case CMD_GET_CHAT_TASK_NUMBERS: OnNumbersReply(body); break;
    case CMD_REPLY_2113: OnMessagesReply(body); break;
    default: return 0;
    }
    return 1;
}

void CFWLBox_Log::OnStatusReply(QByteArrayView body)
{
    const auto entries = groupmsg::ReadQueryReply(body);
    if (!entries)
        return;
    // The window's states are stored with one commit, not one for each task; a state not stored
    // is asked again when the log is next shown.
    if (CAdoConnection* db = Database())
        (void)groupmsg::UpdateTaskStatuses(*db, *entries);
    for (const groupmsg::TaskStatus& e : *entries) {
        if (e.state == -1)
            continue;
        const int row = m_list->FindRowKey(CReportCtrl::RowKey(e.row));
        if (row >= 0 && int32_t(uint32_t(m_list->GetItemData(row))) == e.taskId) {
            m_list->SetItemText(row, 1, groupmsg::TaskStateText(e.state));
            m_list->SetItemImage(row, groupmsg::TaskIconAfterRefresh(e.state));
            m_list->SetItemText(row, 7, QString::number(e.mobileAll));
            m_list->SetItemText(row, 8, QString::number(e.mobileSent));
        }
    }
    RequestStatusRefresh(0);
}

void CFWLBox_Log::DownloadNumbers(int kind)
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0 || !m_frame)
        return;
    // The task chosen, taken before the file chooser: the list may reload while it is open.
    const auto taskId = int32_t(uint32_t(m_list->GetItemData(row)));
    QString path = platform::Prompts::GetSaveFileName(
        this, QStringLiteral("选择保存的文件名"), kind == 0 ? QStringLiteral("Success.txt") : QStringLiteral("Fail.txt"),
        QStringLiteral("txt文本文件 (*.txt);;Excel csv 文件 (*.csv);;所有文件 (*.*)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    m_numbersPath = path;
    CAdoConnection* db = Database();
    const auto task = db ? groupmsg::TaskRow(*db, taskId) : std::nullopt;
    if (!task || task->groupId <= 0)
        return;
    m_frame->SendRequest(CMD_GET_CHAT_TASK_NUMBERS, groupmsg::MakeNumbersRequest(m_frame->m_nCorpID, m_frame->m_nUserID,
                                                                                task->groupId, task->taskId, kind));
    m_awaitingNumbers = true;
    m_wait->SetTitle(QStringLiteral("正在取号码..."));
    if (m_wait->DoModal() == platform::IDOK)
        m_awaitingNumbers = false;
}

void CFWLBox_Log::OnNumbersReply(QByteArrayView body)
{
    if (!m_awaitingNumbers)
        return;
    const auto part = groupmsg::ReadNumbersReply(body);
    if (!part)
        return;
    if (part->part == 1)
        QFile::remove(m_numbersPath);
    QFile file(m_numbersPath);
    bool opened = false;
    for (int attempt = 0; attempt < kOpenAttempts && !opened; ++attempt) {
        if (attempt > 0)
            QThread::msleep(kOpenPauseMs);
        opened = file.open(QIODevice::ReadWrite);
    }
    if (!opened) {
        m_wait->SetProgress(100, 100);
        platform::Prompts::MessageBox(this, QStringLiteral("打开文件%1失败,请检查!").arg(m_numbersPath),
                                      QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Name and number for a .csv file, the number alone otherwise.
    const bool csv = QFileInfo(m_numbersPath).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0;
    QString lines;
    for (const auto& [name, number] : part->entries)
        lines += csv ? name + QLatin1Char(',') + number + QStringLiteral("\r\n") : number + QStringLiteral("\r\n");
    // Every part's bytes are on the file before the next comes; a part the disk refuses ends
    // the download, told with its cause, and the parts after it are not written.
    const QByteArray bytes = platform::ToAnsi(lines);
    errno = 0;
    const bool written = file.seek(file.size()) && file.write(bytes) == bytes.size() && file.flush();
    const QString why = written ? QString() : platform::FileErrorCause(file, errno);
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        m_awaitingNumbers = false;
        m_wait->SetProgress(100, 100);
        platform::Prompts::MessageBox(
            this,
            QStringLiteral("写入文件%1失败,请检查!\r\n错误原因：%2")
                .arg(m_numbersPath, why.isEmpty() ? platform::FileErrorCause(file, 0) : why),
            QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    m_wait->SetProgress(part->parts, part->part);
}

void CFWLBox_Log::OnMessagesReply(QByteArrayView body)
{
    const auto messages = groupmsg::ReadFetchReply(body);
    if (!messages || messages->empty())
        return;
    // The platform hands each message over once: the page never writes them on its own
    // connection, where another connection's lock would lose them; the writer stores them,
    // retrying while the store is busy, and what it cannot store by the close is kept.
    CFWLBox_Group* groups = GroupsPage();
    std::vector<groupmsg::ReceivedMessage> handed;
    for (const groupmsg::IncomingMessage& m : *messages) {
        groupmsg::ReceivedMessage r;
        r.record = m.record;
        r.text = m.text;
        r.reader = groups ? groups->DeliverToChatWindows(m.record, m.text) : 0;
        handed.push_back(std::move(r));
    }
    // The page lists them as it loads.
    m_handed->Hand(std::move(handed), Database(), {});
    LoadLog();
}

// ---- Received messages and the unread notice.

void CFWLBox_Log::RequestIncomingMessages()
{
    if (m_frame)
        m_frame->SendRequest(CMD_REPLY_2113, groupmsg::MakeFetchRequest(m_frame->m_nCorpID, m_frame->m_nUserID));
}

int CFWLBox_Log::SetUnreadNotice(int check, int on)
{
    if (check) {
        CAdoConnection* db = Database();
        on = db && groupmsg::HasUnread(*db) ? 1 : 0;
    }
    if (on) {
        m_blink = 1;
        m_timers->SetTimer(TIMER_BLINK, kBlinkMs);
    } else {
        m_blink = -1;
    }
    return on;
}

void CFWLBox_Log::OnTimer(unsigned id)
{
    if (id != TIMER_BLINK)
        return;
    m_timers->KillTimer(TIMER_BLINK);
    const QString title = m_frame ? m_frame->GetAppTitle() : QString();
    int icon = kTrayIcon;
    QString tip = title;
    if (m_blink >= 1) {
        if (++m_blink >= (1 << 30))
            m_blink = 2;
        icon = m_blink % 2 ? kBlinkIcon : kTrayIcon;
        tip = title + QStringLiteral("-收到新Tavrik");
    }
    m_trayIcon = icon;
    if (m_frame && m_frame->Tray() && m_frame->Tray()->IsAdded())
        m_frame->Tray()->Add(icon == kBlinkIcon ? groupmsg::GroupBlinkTrayIcon() : shell::TrayIcon(), tip);
    if (m_blink > 0)
        m_timers->SetTimer(TIMER_BLINK, kBlinkMs);
}

int CFWLBox_Log::CheckUnread()
{
    CAdoConnection* db = Database();
    const auto row = db ? groupmsg::OldestUnread(*db) : std::nullopt;
    if (!row) {
        SetUnreadNotice(0, 0);
        return 0;
    }
    OpenConversation(-1, row->taskId);
    return 1;
}

void CFWLBox_Log::OpenConversation(int row, int32_t taskId)
{
    CAdoConnection* db = Database();
    const auto task = db ? groupmsg::TaskRow(*db, taskId) : std::nullopt;
    if (!task || !m_frame)
        return;
    _ANS_WLBox_Group_SeeData group = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();
    group.Rtx_GroupID = task->groupId;
    group.CorpID = m_frame->m_nCorpID;
    group.UserID = m_frame->m_nUserID;
    shell::SetWide(group.GroupID, task->groupCode);
    shell::SetWide(group.Creator, m_frame->m_pCurrentAccount ? shell::GetWide(m_frame->m_pCurrentAccount->UserName)
                                                             : shell::GetWide(m_frame->m_loginAccount.UserName));
    if (task->groupCode.isEmpty()) {
        shell::SetWide(group.Mobile, task->mobile);
        if (!shell::GetWide(group.Mobile).isEmpty())
            shell::SetWide(group.Creator, task->sender);
    }
    shell::SetWide(group.GroupName, task->groupName);
    if (task->msgType == groupmsg::kReceived && task->reader == 0) {
        groupmsg::MarkRead(*db, {task->logId});
        if (row >= 0)
            m_list->SetItemImage(row, kImageRead);
    }
    if (CFWLBox_Group* groups = GroupsPage())
        groups->OpenChatWindow(group);
}

void CFWLBox_Log::OnViewMessage()
{
    const int row = m_list->FindNextSelected(-1);
    if (row < 0)
        return;
    OpenConversation(row, int32_t(uint32_t(m_list->GetItemData(row))));
    SetUnreadNotice(1, 0);
}

// ---- Commands.

void CFWLBox_Log::OnCommand(unsigned id)
{
    switch (id) {
    case ID_VIEW: OnViewMessage(); break;
    case ID_DELETE: OnDeleteRecords(); break;
    case ID_REFRESH: LoadLog(); break;
    case ID_REFRESH_STATUS: RequestStatusRefresh(1); break;
    case ID_DOWNLOAD_SENT: DownloadNumbers(0); break;
    case ID_DOWNLOAD_FAILED: DownloadNumbers(1); break;
    case ID_SHOW_ALL: OnShowAllRecords(); break;
    default: break;
    }
}

void CFWLBox_Log::OnShowAllRecords()
{
    m_showAll = true;
    LoadLog();
}

void CFWLBox_Log::OnDeleteRecords()
{
    CAdoConnection* db = Database();
    if (!db)
        return;
    const QList<int> rows = m_list->GetSelectedRows();
    m_list->setVisible(false);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (groupmsg::DeleteTask(*db, int32_t(uint32_t(m_list->GetItemData(*it)))))
            m_list->DeleteItem(*it);
    }
    m_list->setVisible(true);
}

QMenu* CFWLBox_Log::BuildContextMenu()
{
    const bool selected = m_list->GetSelectedCount() > 0;
    auto* menu = new QMenu(this);
    const auto command = [this](int id) { OnCommand(unsigned(id)); };
    const auto add = [&](const QString& text, unsigned id, bool enabled) {
        platform::AddMenuCommand(menu, text, int(id), enabled, command);
    };
    add(QStringLiteral(" 查 看 "), ID_VIEW, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    if (selected) {
        menu->addSeparator();
        add(QStringLiteral(" 下载成功号码"), ID_DOWNLOAD_SENT, true);
        add(QStringLiteral(" 下载失败号码"), ID_DOWNLOAD_FAILED, true);
    }
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    if (!NoStatusRefresh())
        add(QStringLiteral(" 刷新状态 "), ID_REFRESH_STATUS, true);
    return menu;
}

void CFWLBox_Log::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Space: OnCommand(ID_VIEW); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_T: OnCommand(ID_REFRESH_STATUS); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}
