/*
 * Lists received messages, stores the ones that arrive and runs the user's commands on them. A
 * server reply is parsed into messages; each is listed as a waiting row on top and handed to the
 * writer, whose report turns that row into a stored one and sets off pop-up, blink, sound and
 * automatic reply. Rows are told apart by item data: a positive low 32-bit value is a RecvID, and
 * a waiting row holds zero or less there, so commands test the id before they touch the table. The
 * database comes from the page or its frame and may be null, so it is fetched and tested at each
 * use. A row index holds only until rows are inserted or deleted.
 */
#include "sms/inbox/ui/CFSmsJS.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/PostCall.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/ShellIcons.h"
#include "shell/ui/TrayIcon.h"
#include "sms/inbox/ui/DLG_RecvSms.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"
#include "sms/inbox/ui/DLG_TypeSetup.h"
#include "sms/inbox/ui/InboxArt.h"
#include "sms/inbox/ui/InboxSound.h"
#include "sms/inbox/ui/SearchDialogs.h"
#include "sms/ui/DLG_Send.h"

#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include <cstring>

using inbox::IncomingSms;
using inbox::ReceivedRow;
using inbox::SmsViewRecord;

namespace {

// The static inside the function is built at the first call, so an exporter registered during
// start-up finds it ready whatever the order of initialisation between source files.
CFSmsJS::Exporter& ExporterSlot()
{
    static CFSmsJS::Exporter exporter;
    return exporter;
}

constexpr int kImageUnread = 0;
constexpr int kImageRead = 1;

// The item data of a row waiting for the store: its ticket, and the ticket negated where a
// stored row holds its RecvID (every command that reads a row by its RecvID passes over it).
CReportCtrl::ItemValue WaitingData(quint64 ticket)
{
    // Ticket 5 gives 0xFFFFFFFB, which int32_t reads as -5. The mask keeps 31 bits, so the negated
    // value can never read as a positive id; a ticket whose low 31 bits are zero gives 0, which
    // the commands' "id > 0" test refuses as well.
    return foundation::HandedOverItem(ticket, uint32_t(0u - uint32_t(ticket & 0x7fffffffu)));
}

QString& TemplateFile()
{
    static QString path;
    return path;
}

}  // namespace

void CFSmsJS::SetTemplateFile(const QString& path)
{
    TemplateFile() = path;
}

void CFSmsJS::SetExporter(Exporter exporter)
{
    ExporterSlot() = std::move(exporter);
}

CFSmsJS::CFSmsJS(QWidget* parent) : CFSmsJS(IDC_LIST, kColumns, inbox::RowImages(), parent)
{
    setObjectName(QStringLiteral("CFSmsJS"));
}

// Shared by the inbox and the pages built on it. The list must exist before m_handed, which is
// given it, and the hooks capture this page, so they may run only while it lives.
CFSmsJS::CFSmsJS(int listId, const QString& columns, const QList<QIcon>& images, QWidget* parent)
    : CPage(parent), m_settings(std::make_unique<ConnectionSettings>())
{
    // Until LoadSettings copies the session's settings in, the AutoReply flag reads as zero and no
    // automatic reply goes out.
    std::memset(m_settings.get(), 0, sizeof(ConnectionSettings));
    m_lookup = std::make_unique<CAdoRecordSet>();
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->setGeometry(rect());
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    HandedOver::Hooks hooks;
    hooks.stored = [this](const HandedOver::Entry& e, const inbox::StoredSms& s, int row) { return OnStored(e, s, row); };
    // A negative row means the message has no row in the list at present, so there is nothing to
    // mark.
    hooks.refused = [this](const HandedOver::Entry& e, int row) {
        if (row >= 0)
            m_list->SetItemText(row, 2, e.Mark(kWaitingMark));
    };
    // Unlike LoadList, which passes no listing function because it lists all entries itself
    // afterwards, this call adds rows for refused messages at once. Before the login's load has
    // set m_takesKept nothing is taken, as the automatic reply would still lack its settings.
    hooks.keptApplied = [this] {
        if (m_takesKept)
            m_handed->TakeKept(Database(), [this](HandedOver::Entry& entry) { ListWaiting(entry); });
    };
    m_handed = std::make_unique<HandedOver>(this, m_list, inbox::kKeptKind, inbox::StoreMessages, kWaitingNote,
                                            std::move(hooks), [this] { PlaceList(); });

    // The installed template must be there; without it the list stays without columns.
    if (!inbox::TemplateOpens(TemplateFile().isEmpty() ? foundation::TemplateDatabasePath() : TemplateFile())) {
        platform::Prompts::MessageBox(this, QStringLiteral("系统文件丢失6，请重新安装!"), QStringLiteral("致命错误"),
                                      platform::MB_ICONWARNING);
    } else {
        m_list->SetColumns(columns);
        m_list->SetGridLines(true);
        m_list->SetImageList(images);
        // Stays false when the template does not open; PlaceList then leaves the list alone.
        m_initialised = true;
    }

    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        if (QMenu* menu = BuildContextMenu()) {
            // popup returns at once, so the menu cannot be deleted here; it deletes itself when it
            // closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_VIEW); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

// Defined here because the header only declares the record set's class, and unique_ptr needs the
// full type to delete it. m_handed is the last member, so it is destroyed first, while the
// settings and the record set still exist.
CFSmsJS::~CFSmsJS() = default;

// m_frame is set before Database() is asked, since the connection comes from the frame unless the
// page was given its own.
void CFSmsJS::UseFrame(CMainFrame* frame)
{
    m_frame = frame;
    if (frame)
        m_lookup->SetAdoConnection(Database());
}

void CFSmsJS::Attach(CMainFrame* frame)
{
    UseFrame(frame);
    if (!frame)
        return;
    // The frame's callbacks can outlive the page. The QPointer turns null when the page is
    // destroyed, and each callback tests it first.
    QPointer<CFSmsJS> self(this);
    frame->Router().Register(dispatch::ReplyOwner::Inbox, [self](const dispatch::Reply& reply) {
        if (self)
            self->OnServerReply(reply);
    });
    postlogin::SessionServices& services = frame->Services();
    services.receivedSmsLoadSettings = [self](const ConnectionSettings& settings) {
        if (self)
            self->LoadSettings(settings);
    };
    services.receivedSmsLoadList = [self] {
        if (!self)
            return;
        // Set before the load, so that this same load already takes and announces what was stored
        // from the kept file.
        self->m_takesKept = true;
        self->LoadList();
    };
    services.showNextUnreadSms = [self] { return self ? self->ShowNextUnread() : 0; };
    // The close counts the messages waiting for the store with the send lists' results, ends
    // the writer with theirs and keeps what it could not store.
    if (CFuncView* tree = frame->GetFuncView()) {
        tree->AddClosingWriter(this, &Writer(), m_handed->EndingFlag(), [this] { m_handed->Open(Database()); });
    }
}

// A connection set with SetDatabase wins over the frame's. The result is null when there is
// neither.
CAdoConnection* CFSmsJS::Database() const
{
    if (m_database)
        return m_database;
    return m_frame ? m_frame->GetDatabase() : nullptr;
}

void CFSmsJS::SetDatabase(CAdoConnection* db)
{
    m_database = db;
    m_lookup->SetAdoConnection(db);
}

// Without a frame no right is granted, so a page on its own neither fetches the inbox nor asks for
// names from the books.
bool CFSmsJS::Right(uint32_t mask) const
{
    return m_frame && m_frame->CheckRight(mask, false) != 0;
}

const ConnectionSettings* CFSmsJS::FrameSettings() const
{
    return m_frame ? &m_frame->Settings() : nullptr;
}

// Loads when asked to, on the first showing, and after SetTodayOnly has cleared m_listLoaded;
// otherwise the rows already there are shown again.
bool CFSmsJS::ShowPage(bool reload)
{
    show();
    if (reload || !m_listLoaded)
        LoadList();
    return true;
}

bool CFSmsJS::HidePage()
{
    hide();
    return true;
}

// Only marks the list as out of date when the range really changes; the next ShowPage does the
// loading.
void CFSmsJS::SetTodayOnly(bool today)
{
    CPage::SetTodayOnly(today);
    if (today != m_todayOnly) {
        m_todayOnly = today;
        m_listLoaded = false;
    }
}

// This copy serves the automatic reply alone. Pop-up and sound read the frame's settings through
// FrameSettings at the moment a message is announced.
void CFSmsJS::LoadSettings(const ConnectionSettings& settings)
{
    std::memcpy(m_settings.get(), &settings, sizeof settings);
}

int CFSmsJS::LoadList()
{
    // Messages the kept store's apply stored are announced (their rows come from the table);
    // those it refused are listed with the waiting ones.
    if (m_takesKept)
        m_handed->TakeKept(Database(), {});
    // Hidden while it is emptied and filled, so that it is not repainted for each row.
    m_list->hide();
    m_listLoaded = true;
    m_list->DeleteAllItems();
    if (CAdoConnection* db = Database()) {
        // Newest first, each row appended under its serial number: the list as rows inserted
        // on top one by one would leave it, in one pass.
        inbox::ForEachListRow(*db, m_todayOnly, platform::Clock::Now().date(), m_search,
                              [this](const ReceivedRow& r, int serial) {
                                  // The views passed below point into this object, so it has to
                                  // live until InsertItemEx returns.
                                  const inbox::ListColumns c = inbox::ColumnsOf(r);
                                  const int at = m_list->GetItemCount();
                                  m_list->InsertItemEx(at, QString::number(serial),
                                                       {QStringView(c.texts[0]), QStringView(c.texts[1]),
                                                        QStringView(c.texts[2]), QStringView(c.texts[3]),
                                                        QStringView(c.texts[4]), QStringView(c.texts[5])});
                                  m_list->SetItemImage(at, r.reader == 1 ? kImageRead : kImageUnread);
                                  m_list->SetItemData(at, CReportCtrl::ItemValue(uint32_t(r.recvId)));
                              });
    }
    // Messages the store has not taken yet stay listed on top, marked as waiting, kept or not
    // stored.
    m_handed->ForEachEntry([this](HandedOver::Entry& entry) { ListWaiting(entry); });
    m_list->show();
    // Each load, a refresh or a search included, also asks the server for new messages; the reply
    // comes back through OnServerReply.
    RequestInbox();
    UpdateUnreadBlink(true, false);
    return 1;
}

void CFSmsJS::RequestInbox()
{
    if (!m_frame || !Right(UserRights::RIGHT_RECEIVE | UserRights::RIGHT_RECEIVE_FORWARD))
        return;
    m_frame->SendRequest(CMD_FETCH_INBOX, inbox::MakeFetchRequest(m_frame->m_nCorpID, m_frame->m_nUserID));
}

int CFSmsJS::OnServerReply(const dispatch::Reply& reply)
{
    return OnServerReply(reply.code, reply.body);
}

// Takes both the fetch reply and the server's unasked messages. The return value says whether the
// code was one of the two, not whether messages were found.
int CFSmsJS::OnServerReply(uint32_t code, QByteArrayView body)
{
    if (code != CMD_NEW_MESSAGES && code != CMD_FETCH_INBOX)
        return 0;
    int32_t count = 0;
    const std::vector<IncomingSms> messages = inbox::ParseReply(code, body, &count);
    if (!messages.empty()) {
        m_list->hide();
        // Only the first three messages of a reply may open a pop-up: of five, numbers 0 to 2 do.
        // The others are stored, blink, sound and are answered just the same.
        for (size_t i = 0; i < messages.size(); ++i)
            StoreIncomingSms(messages[i], i < 3);
        m_list->show();
    }
    const ConnectionSettings* settings = FrameSettings();
    // The reminder of unread messages comes at most once per page, with the first reply that
    // brings nothing. While NoPopup is set the flag is not used up, so the reminder can still come
    // after the setting is turned off. A missing database counts as -1 and shows nothing.
    if (m_firstEmptyReply && count <= 0 && !(settings && settings->NoPopup)) {
        m_firstEmptyReply = false;
        CAdoConnection* db = Database();
        const int unread = db ? inbox::CountUnread(*db, true) : -1;
        if (unread > 0) {
            const QString caption = QStringLiteral("未读短信提醒");
            ShowPopup(QStringLiteral("你有%1条未读短信!").arg(unread), {}, &caption);
        }
    }
    return 1;
}

// The new row gets the highest number: above seven rows it is number 8 at index 0. Every older row
// moves down by one, so indexes taken before the call are stale. The number fills column 0, and
// texts[i] goes to column i + 1.
int CFSmsJS::InsertTop(quintptr data, int image, const inbox::ListColumns& c)
{
    const int serial = m_list->GetItemCount() + 1;
    m_list->InsertItemEx(0, QString::number(serial),
                         {QStringView(c.texts[0]), QStringView(c.texts[1]), QStringView(c.texts[2]),
                          QStringView(c.texts[3]), QStringView(c.texts[4]), QStringView(c.texts[5])});
    m_list->SetItemImage(0, image);
    m_list->SetItemData(0, CReportCtrl::ItemValue(data));
    return 0;
}

void CFSmsJS::ShowPopup(const QString& line2, const QString& line3, const QString* caption)
{
    // Starts zeroed, so every field of the record other than the two lines reaches the dialog as
    // zero.
    auto record = platform::ZeroRecord<inbox::PopupMessageRecord>();
    PRAVLEN_SET_WIDE(record, inbox::PopupMessageRecord, Line2, line2);
    PRAVLEN_SET_WIDE(record, inbox::PopupMessageRecord, Line3, line3);
    DLG_RecvSms::Open(this, record, caption);
}

// Builds the row from the message itself, as there is no table row to read yet. It runs when a
// message is handed over and again for each entry after a reload has emptied the list.
void CFSmsJS::ListWaiting(HandedOver::Entry& entry)
{
    const inbox::ReceivedSms& message = entry.record;
    ReceivedRow row;
    row.sendNum = message.sms.sendNum;
    row.recvNum = message.sms.recvNum;
    row.msg = message.sms.msg;
    row.province = message.sms.province;
    row.city = message.sms.city;
    row.recvTime = message.sms.recvTime;
    // An invalid time would be shown as a meaningless date, so its text, shown in column 5, is
    // cleared below.
    inbox::ListColumns columns = inbox::ColumnsOf(row);
    if (!inbox::IsValidTime(message.sms.recvTime))
        columns.texts[4].clear();
    // Must be computed before InsertTop, which derives the same number from the count: with seven
    // rows both give 8, while after the insertion this would give 9. OnStored writes it back into
    // the row.
    entry.serial = m_list->GetItemCount() + 1;
    InsertTop(WaitingData(message.ticket), kImageUnread, columns);
    // The sender's name is looked up as the message is stored: until then its column says why.
    m_list->SetItemText(0, 2, entry.Mark(kWaitingMark));
}

void CFSmsJS::StoreIncomingSms(const IncomingSms& sms, bool popup)
{
    inbox::ReceivedSms message;
    message.sms = sms;
    message.popup = popup;
    // The rights are read here, where the frame is at hand, and travel with the message, because
    // the worker has only its own connection.
    message.personalBook = Right(UserRights::RIGHT_PERSONAL_BOOK);
    message.publicBook = Right(UserRights::RIGHT_PUBLIC_BOOK);
    m_handed->Hand({std::move(message)}, Database(), [this](HandedOver::Entry& entry) { ListWaiting(entry); });
}

// Runs after the commit. With RecvID 42 already in the list it leaves the waiting row untouched
// and returns false; otherwise the waiting row becomes the row of 42 and the result is true. The
// search for 42 must come before SetItemData, or it would find the waiting row itself. The message
// is announced in either case, even when it has no row.
bool CFSmsJS::OnStored(const HandedOver::Entry& entry, const inbox::StoredSms& s, int row)
{
    // A load since the commit listed the stored row itself: the waiting one goes.
    const bool listed = row >= 0 && RowOfRecvId(s.recvId) >= 0;
    if (row >= 0 && !listed) {
        m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(s.recvId)));
        m_list->SetItemText(row, 0, QString::number(entry.serial));
        m_list->SetItemText(row, 2, s.sender);
    }
    Announce(entry.record, s.recvId);
    return !listed;
}

// The steps run in order inside one try, so an exception skips the remaining steps for this
// message but does not reach the writer's report or the messages after it.
void CFSmsJS::Announce(const inbox::ReceivedSms& message, int32_t recvId)
{
    try {
        const IncomingSms& sms = message.sms;
        const ConnectionSettings* settings = FrameSettings();
        if (message.popup && !(settings && settings->NoPopup)) {
            ShowPopup(inbox::IsValidTime(sms.recvTime) ? inbox::TimeText(sms.recvTime) : QString(), sms.msg, nullptr);
            // Takes the keyboard focus back to the page after the pop-up has opened.
            setFocus();
        }
        // No count is needed: the message just stored is unread.
        UpdateUnreadBlink(false, true);
        if (settings && settings->BeepOnReceive)
            inbox::PlaySoundFile(CMainFrame::GetAppFolder() + QStringLiteral("Nokia.wav"));
        AutoReply(sms, recvId);
    } catch (...) {
        // One message's failure ends its handling only.
    }
}

// The note is given the whole page and returns the rectangle that is left for the list. A resize
// can arrive before m_handed is made, hence the test.
void CFSmsJS::PlaceList()
{
    if (!m_initialised || !m_handed)
        return;
    m_list->setGeometry(m_handed->Note()->Place(rect()));
}

// The tests run in sequence: switch and text, trigger, duplicates, then registration, then the
// reply. Without a database the duplicate test and the registration are passed over, and the reply
// is still sent.
void CFSmsJS::AutoReply(const IncomingSms& sms, int32_t recvId)
{
    const ConnectionSettings& s = *m_settings;
    const QString text = PRAVLEN_WIDE(s, ConnectionSettings, AutoReplyText);
    if (!s.AutoReply || text.isEmpty())
        return;
    if (!inbox::TriggerMatches(PRAVLEN_WIDE(s, ConnectionSettings, AutoReplyTrigger), sms.msg))
        return;
    CAdoConnection* db = Database();
    // A count above 1 ends the handling here, so a repeated sender is neither registered nor
    // answered; a count of 1 goes on.
    if (s.RegisterSkipDuplicates && db && inbox::CountFromSender(*db, sms.sendNum, recvId) > 1)
        return;
    // Registration needs only the database, so it is done before the frame is tested.
    const QString group = PRAVLEN_WIDE(s, ConnectionSettings, RegisterGroup);
    if (s.RegisterIntoGroup && !group.isEmpty() && db)
        inbox::RecordSender(*db, group, sms.sendNum, sms.msg);
    if (!m_frame)
        return;
    QString signature;
    const bool front = m_frame->GetSignature(signature) != 0;
    const QByteArray body =
        inbox::MakeAutoReply(m_frame->m_nCorpID, m_frame->m_nUserID, sms.sendNum, text,
                             inbox::ReplyPartLength(sms.sendNum, m_frame->GetMaxSmsLength()), signature, front);
    // An empty body means no request could be built, and nothing is sent.
    if (!body.isEmpty())
        m_frame->SendRequest(CMD_SUBMIT_SMS, body);
}

// With recount the database decides and start is ignored; without it start is taken as it is.
// Stopping only sets the counter to -1 and leaves a pending timer running, because that last tick
// puts the plain icon back.
bool CFSmsJS::UpdateUnreadBlink(bool recount, bool start)
{
    bool result = start;
    if (recount) {
        CAdoConnection* db = Database();
        result = db && inbox::CountUnread(*db, false) > 0;
    }
    if (result) {
        m_blink = 1;
        m_timers->SetTimer(TIMER_BLINK, kBlinkMs);
    } else {
        m_blink = -1;
    }
    return result;
}

void CFSmsJS::OnTimer(unsigned id)
{
    if (id != TIMER_BLINK)
        return;
    // The timer is used as a single shot: it is stopped here and set again at the end only while
    // the blinking goes on.
    m_timers->KillTimer(TIMER_BLINK);
    const QString title = m_frame ? m_frame->GetAppTitle() : QString();
    QIcon icon = shell::TrayIcon();
    QString tip = title;
    if (m_blink > 0) {
        // Starting from 1, the first tick makes 2 and shows the plain icon, the second makes 3 and
        // shows the blink icon, one change every 500 ms. Going back to 1 at 2^30 keeps the counter
        // from overflowing into negative values, which mean stopped.
        if (++m_blink >= (1 << 30))
            m_blink = 1;
        if (m_blink % 2)
            icon = inbox::BlinkTrayIcon();
        tip = title + QStringLiteral("-收到新消息");
    }
    if (m_frame && m_frame->Tray() && m_frame->Tray()->IsAdded())
        m_frame->Tray()->Add(icon, tip);
    if (m_blink > 0)
        m_timers->SetTimer(TIMER_BLINK, kBlinkMs);
}

// Searches from the top and returns -1 when the message is not listed, for example because the
// page shows today only. Waiting rows read as zero or less, so they cannot match a real RecvID.
int CFSmsJS::RowOfRecvId(int32_t recvId) const
{
    for (int r = 0, n = m_list->GetItemCount(); r < n; ++r) {
        if (int32_t(m_list->GetItemData(r)) == recvId)
            return r;
    }
    return -1;
}

// Returns 1 when a message was shown and 0 when none is unread or there is no database. In that
// second case the blinking is stopped too.
int CFSmsJS::ShowNextUnread()
{
    CAdoConnection* db = Database();
    const std::optional<ReceivedRow> row = db ? inbox::OldestUnread(*db) : std::nullopt;
    if (!row) {
        UpdateUnreadBlink(false, false);
        return 0;
    }
    SmsViewRecord record = inbox::ViewRecordOf(*row);
    record.ShowReply = 1;
    if (!row->sender.isEmpty())
        PRAVLEN_SET_WIDE(record, SmsViewRecord, Sender, row->sendNum + QLatin1Char('-') + row->sender);
    // A row was found, so db cannot be null here. The message is marked before the viewer opens,
    // so a further call while the viewer is up does not bring the same message again.
    if (inbox::MarkRead(*db, row->recvId)) {
        const int at = RowOfRecvId(row->recvId);
        if (at >= 0)
            m_list->SetItemImage(at, kImageRead);
    }
    RunViewer(record, row->sender, row->sendNum, false);
    // Counted again after the viewer has closed, so the icon goes on blinking only if unread
    // messages remain.
    UpdateUnreadBlink(true, false);
    return 1;
}

// Blocks until the viewer closes and goes on only when the user chose to reply. It then opens the
// SMS send list and adds the sender as its one recipient; clearText first empties a text left
// there by an earlier message.
void CFSmsJS::RunViewer(SmsViewRecord& record, const QString& name, const QString& number, bool clearText)
{
    DLG_SmsLogSee viewer(this);
    viewer.SetRecord(record);
    viewer.SetInboxMode(1);
    if (viewer.DoModal() != DLG_SmsLogSee::kReplyResult || !m_frame || !m_frame->GetFuncView())
        return;
    CFuncView* tree = m_frame->GetFuncView();
    if (!tree->NewSmsList())
        return;
    if (clearText) {
        if (auto* list = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)))
            list->SetMessageText(QString());
    }
    const RecipientRecord recipient = MakeRecipient(name, {}, number, {}, {});
    tree->AddToSmsList(1, &recipient);
}

// ---- Commands

QMenu* CFSmsJS::BuildContextMenu()
{
    const bool selected = m_list->GetSelectedCount() > 0;
    auto* menu = new QMenu(this);
    // The lambda given to connect copies id, because it runs after this function has returned; the
    // outer one may capture by reference, as it is used only here.
    const auto add = [&](const QString& text, unsigned id, bool enabled) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add(QStringLiteral(" 查 看 "), ID_VIEW, selected);
    add(QStringLiteral(" 回 复 "), ID_REPLY, selected);
    add(QStringLiteral(" 转 发 "), ID_FORWARD, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    menu->addSeparator();
    add(QStringLiteral(" 导出... "), ID_EXPORT, true);
    add(QStringLiteral(" 查找... "), ID_FIND, true);
    menu->addSeparator();
    if (HasInboxCommands()) {
        add(QStringLiteral(" 全部标为已读 "), ID_MARK_ALL_READ, true);
        menu->addSeparator();
    }
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

// Gives the keyboard the same commands as the menu. The modifiers are dropped where the signal is
// connected, so A and Ctrl+A both select all.
void CFSmsJS::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Delete:
        OnCommand(ID_DELETE);
        break;
    case Qt::Key_Space:
        OnCommand(ID_VIEW);
        break;
    case Qt::Key_S:
        OnCommand(ID_REPLY);
        break;
    case Qt::Key_Z:
        OnCommand(ID_FORWARD);
        break;
    case Qt::Key_R:
        OnCommand(ID_REFRESH);
        break;
    case Qt::Key_F:
        OnCommand(ID_FIND);
        break;
    case Qt::Key_A:
        m_list->SelectAll();
        break;
    default:
        break;
    }
}

// The one entry for menu, keys and double click. Unknown ids are ignored.
void CFSmsJS::OnCommand(unsigned id)
{
    switch (id) {
    case ID_VIEW:
        OnView();
        break;
    case ID_REPLY:
        OnReply();
        break;
    case ID_FORWARD:
        OnForward();
        break;
    case ID_DELETE:
        OnDelete();
        break;
    case ID_EXPORT:
        if (HasInboxCommands())
            OnExport();
        break;
    case ID_REFRESH:
        // Outside OnFind the search is empty, so a refresh also ends a search and lists everything
        // in the page's range again.
        LoadList();
        break;
    case ID_FIND:
        OnFind();
        break;
    case ID_MARK_ALL_READ:
        // Tested here as well as in the menu, since OnCommand can be called with this id directly.
        if (HasInboxCommands())
            OnMarkAllRead();
        break;
    case ID_CATEGORIES:
        OnCategories();
        break;
    default:
        break;
    }
}

// The picture changes only once the database has taken the mark, so list and table agree. A
// waiting row has no positive id and is left as it is.
void CFSmsJS::MarkRowRead(int row)
{
    const int32_t id = int32_t(m_list->GetItemData(row));
    CAdoConnection* db = Database();
    if (id > 0 && db && inbox::MarkRead(*db, id))
        m_list->SetItemImage(row, kImageRead);
}

void CFSmsJS::OnView()
{
    const int row = m_list->FindNextSelected(-1);
    CAdoConnection* db = Database();
    if (row < 0 || !db)
        return;
    const int32_t id = int32_t(m_list->GetItemData(row));
    // The message is read from the table by its id, not taken from the texts in the list.
    const std::optional<ReceivedRow> r = id > 0 ? inbox::ReadRow(*db, id) : std::nullopt;
    ReceivedRow data = r.value_or(ReceivedRow{});
    SmsViewRecord record = inbox::ViewRecordOf(data);
    if (!data.sender.isEmpty())
        PRAVLEN_SET_WIDE(record, SmsViewRecord, Sender, data.sendNum + QLatin1Char('-') + data.sender);
    // Done before the modal viewer opens: messages arriving while it is up are inserted on top and
    // would make row point at another message.
    MarkRowRead(row);
    record.ShowReply = 1;
    RunViewer(record, data.sender, data.sendNum, true);
}

// Every selected row becomes a recipient, added in one call, while only the first is marked as
// read. That mark stays even if the send list cannot be opened.
void CFSmsJS::OnReply()
{
    const int first = m_list->FindNextSelected(-1);
    CAdoConnection* db = Database();
    if (first < 0 || !db)
        return;
    MarkRowRead(first);
    CFuncView* tree = m_frame ? m_frame->GetFuncView() : nullptr;
    if (!tree || !tree->NewSmsList())
        return;
    std::vector<RecipientRecord> recipients;
    for (int row : m_list->GetSelectedRows()) {
        const int32_t id = int32_t(m_list->GetItemData(row));
        QString name, number;
        if (id > 0) {
            if (const auto r = inbox::ReadRow(*db, id)) {
                name = r->sender;
                number = r->sendNum;
            }
        }
        recipients.push_back(MakeRecipient(name, {}, number, {}, {}));
    }
    tree->AddToSmsList(int(recipients.size()), recipients.data());
}

// Forwards the first selected message only. Its text replaces the one in the send list, and the
// user chooses the recipients.
void CFSmsJS::OnForward()
{
    const int row = m_list->FindNextSelected(-1);
    CAdoConnection* db = Database();
    if (row < 0 || !db)
        return;
    MarkRowRead(row);
    const int32_t id = int32_t(m_list->GetItemData(row));
    const std::optional<ReceivedRow> r = id > 0 ? inbox::ReadRow(*db, id) : std::nullopt;
    CFuncView* tree = m_frame ? m_frame->GetFuncView() : nullptr;
    if (!tree || !tree->NewSmsList())
        return;
    if (auto* list = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)))
        list->SetMessageText(r ? r->msg : QString());
}

void CFSmsJS::OnDelete()
{
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db)
        return;
    m_list->hide();
    // Goes from the bottom up so that the indexes still to come stay valid: with rows 1 and 3
    // selected, deleting 3 first leaves 1 in place, while deleting 1 first would turn 3 into 2.
    // This relies on GetSelectedRows giving rising indexes.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const int row = rows[i];
        // A message the store has not taken yet stays: it is stored and listed when it can be.
        if (foundation::TicketOfItem(m_list->GetItemData(row)))
            continue;
        // The row goes only when the table has let the message go; a failed delete leaves it
        // listed.
        if (inbox::DeleteMessage(*db, int32_t(m_list->GetItemData(row))))
            m_list->DeleteItem(row);
    }
    m_list->show();
}

void CFSmsJS::OnExport()
{
    // Set again before each use, because the page's database may have changed since. With no
    // exporter registered the command does nothing.
    m_lookup->SetAdoConnection(Database());
    if (ExporterSlot())
        ExporterSlot()(this, m_lookup.get(), m_list);
}

void CFSmsJS::OnFind()
{
    DLG_Find_RecvSms dialog(this);
    dialog.EnableDateRange(!m_todayOnly);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    inbox::InboxSearch search;
    // On the page for today the list is already limited to one day, so the dates of the dialog are
    // switched off and only numbers and text count.
    search.dates = !m_todayOnly;
    search.from = dialog.Start().date();
    search.to = dialog.End().date();
    search.sendNum = dialog.SendNum();
    search.recvNum = dialog.RecvNum();
    search.msg = dialog.Msg();
    // LoadList reads the search from this member and finishes within the call, so it can be
    // cleared right after; otherwise every later load would stay filtered.
    m_search = search;
    LoadList();
    m_search = {};
}

void CFSmsJS::OnMarkAllRead()
{
    if (CAdoConnection* db = Database())
        inbox::MarkAllRead(*db);
    // The reload redraws the pictures of all rows and counts the unread messages again, which
    // stops the blinking if none are left.
    LoadList();
}

void CFSmsJS::OnCategories()
{
    // The dialog borrows the record set. It is modal, so the set outlives its use there.
    m_lookup->SetAdoConnection(Database());
    DLG_TypeSetup dialog(this);
    dialog.SetRecordSet(m_lookup.get());
    dialog.DoModal();
}

void CFSmsJS::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    PlaceList();
}

// Keys that SwallowDialogKey takes end here; the others go on to the base page.
void CFSmsJS::keyPressEvent(QKeyEvent* e)
{
    if (!listpage::SwallowDialogKey(e))
        CPage::keyPressEvent(e);
}

namespace inbox {

void RegisterInboxPage()
{
    // Messages a close kept for the next login are stored by it.
    RegisterKeptMessages();
    // One page object serves all three numbers.
    CBaseView::RegisterPage(17, [](QWidget* parent) -> CPage* {
        // The frame is read when the page host makes a page, not when the page is registered, so
        // it has to exist only by then. With a null frame Attach returns early and the page gets
        // no replies or login calls.
        auto* page = new CFSmsJS(parent);
        page->Attach(g_pMainFrame);
        return page;
    });
}

}  // namespace inbox
