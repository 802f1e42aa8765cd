/*
 * Lists the logged SMS queries and keeps the list in step with the store and the platform. A load
 * shows the table's rows, puts records still waiting for the store above them, then asks the
 * platform for new records and delivery states. New records come back through the reply router,
 * are listed as waiting and go to the writer, whose report turns a waiting row into a stored one
 * or has it removed. A row's item value ties these paths together: a plain SendID means stored, a
 * value with a ticket means waiting. A state reply starts the next request until no row needs one.
 */
#include "services/querylog/ui/CFSmsQueryLog.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/PostCall.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "services/querylog/QueryLogRecords.h"
#include "services/querylog/QueryLogStore.h"
#include "services/reminders/ui/DLG_SmsQueryLog_See.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/SmsStatus.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/sendlog/ui/SendLogArt.h"
#include "sms/ui/DLG_Send.h"
#include "transfer/export/ui/ListExportDialogs.h"

#include <QMenu>
#include <QPointer>
#include <QSet>

#include <optional>

using querylog::QueryLogRecord;

namespace {

// Number "123" with name "Ann" gives "123-Ann"; without a name the number stands alone, as it does
// on a waiting row.
QString QuerierText(const QString& number, const QString& name)
{
    return name.isEmpty() ? number : number + QLatin1Char('-') + name;
}

}  // namespace

CFSmsQueryLog::CFSmsQueryLog(QWidget* parent) : CPage(parent), m_rs(std::make_unique<CAdoRecordSet>())
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFSmsQueryLog"));
    // LoadLog reads this setting on each load to choose between today's rows and the whole table.
    CPage::SetTodayOnly(true);
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SetColumns(kColumns);
    m_list->SetGridLines(true);
    m_list->SetFullRowSelect(true);
    m_list->SetImageList(sendlog::StateImages());
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        // popup returns at once, so the menu has to outlive this handler and frees itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_VIEW); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    HandedOver::Hooks hooks;
    hooks.stored = [this](const HandedOver::Entry& e, const querylog::StoredRecord& s, int row) {
        return OnStored(e, s, row);
    };
    // A negative row means the record has no row to mark.
    hooks.refused = [this](const HandedOver::Entry& e, int row) {
        if (row >= 0)
            m_list->SetItemText(row, 4, e.Mark(kWaitingMark));
    };
    // What an apply of the kept store reported: records refused again are listed as not stored.
    hooks.keptApplied = [this] {
        m_handed->TakeKept(Database(), [this](HandedOver::Entry& e) { ListWaiting(e); });
    };
    // Made after the list, whose pointer it takes. The hooks and the placing callback use members
    // of the page, so they must not run once the page is gone.
    m_handed = std::make_unique<HandedOver>(this, m_list, querylog::kKeptKind, querylog::StoreRecords, kWaitingNote,
                                            std::move(hooks), [this] { PlaceList(); });
    if (g_pMainFrame) {
        // The handler may outlive the page, so it holds a guarded pointer, which turns null when
        // the page is destroyed.
        QPointer<CFSmsQueryLog> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::SmsQueryLog, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply);
        });
        // The close counts the records waiting for the store with the send lists' results, ends
        // the writer with theirs and keeps what it could not store.
        if (CFuncView* tree = g_pMainFrame->GetFuncView())
            tree->AddClosingWriter(this, &Writer(), m_handed->EndingFlag(), [this] { m_handed->Open(Database()); });
    }
}

// Defined here because the header only forward-declares CAdoRecordSet, and its unique_ptr needs
// the complete type to delete it. The members go before the base class deletes the child widgets,
// so the list still exists while m_handed is destroyed.
CFSmsQueryLog::~CFSmsQueryLog() = default;

// A connection set on the page wins over the frame's. The result is null when there is neither;
// LoadLog then lists just the waiting records.
CAdoConnection* CFSmsQueryLog::Database() const
{
    if (m_db)
        return m_db;
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

// An account set on the page wins over the frame's. With neither, every field is 0, so Allowed()
// is false and the page neither loads nor asks for anything.
CFSmsQueryLog::Account CFSmsQueryLog::CurrentAccount() const
{
    if (m_account)
        return *m_account;
    if (!g_pMainFrame)
        return {};
    return {g_pMainFrame->CompanyFlagsWord(), uint32_t(g_pMainFrame->m_nRights), g_pMainFrame->m_nCorpID,
            g_pMainFrame->m_nUserID};
}

bool CFSmsQueryLog::Allowed() const
{
    return (CurrentAccount().companyFlags & CompanyFlags::COMPANY_SMS_QUERY) != 0;
}

void CFSmsQueryLog::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

void CFSmsQueryLog::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    PlaceList();
}

// The note takes the room it needs and the list gets the rectangle that is left. Before the
// constructor has made m_handed, a resize leaves the list as it is.
void CFSmsQueryLog::PlaceList()
{
    if (m_handed)
        m_list->setGeometry(m_handed->Note()->Place(rect()));
}

// Fixes the column numbers used throughout: 0 ordinal, 1 querier, 2 text sent, 3 reply, 4 state, 5
// time. The row starts as a stored one; ListWaiting changes it afterwards.
void CFSmsQueryLog::InsertRow(int at, int ordinal, int32_t sendId, int32_t status, const QString& querier,
                              const QString& recvMsg, const QString& retMsg, const QString& time)
{
    QString state;
    const int image = sms::GetSmsStatusText(status, &state);
    const QString number = QString::number(ordinal);
    m_list->InsertItemEx(at, number,
                         {QStringView(querier), QStringView(recvMsg), QStringView(retMsg), QStringView(state),
                          QStringView(time)});
    m_list->SetItemImage(at, image);
    // The cast to uint32_t keeps a negative id from setting bits above the low 32 when it is
    // widened: -1 is held as 4294967295, and SendIdOf turns it back into -1.
    m_list->SetItemData(at, CReportCtrl::ItemValue(uint32_t(sendId)));
}

void CFSmsQueryLog::LoadLog()
{
    if (!Allowed())
        return;
    // Must come before the entries are looked at below, so that kept records are among them. The
    // callback is empty because rows added now would be cleared two lines further on.
    m_handed->TakeKept(Database(), {});
    m_list->hide();
    m_list->DeleteAllItems();
    if (CAdoConnection* db = Database()) {
        std::optional<QDate> from;
        if (IsTodayOnly())
            from = platform::Clock::Now().date();
        // Read newest first, so that every row is appended: the newest on top with the
        // highest ordinal.
        QSet<int32_t> listed;
        // The SendIDs are collected only when there are entries to compare them with.
        const bool handed = !m_handed->Entries().empty();
        querylog::ForEachRow(*db, from, [&](const querylog::LogRow& r, int ordinal) {
            InsertRow(m_list->GetItemCount(), ordinal, r.sendId, r.status, QuerierText(r.sendNum, r.sender),
                      r.recvMsg, r.retMsg, r.timeText);
            if (handed && r.sendId > 0)
                listed.insert(r.sendId);
        });
        // Records the store has not taken yet stay listed on top, waiting, unless the store took
        // one since (its report is on its way): the table lists it by its SendID.
        m_handed->ForEachEntry([&](HandedOver::Entry& e) {
            // A refused entry is listed even if its SendID is in the table, and an id of 0 or less
            // cannot be matched. With 7 and 9 read from the table, a waiting 9 is skipped and a
            // waiting 12 goes on top.
            if (e.refused || e.record.record.SendID <= 0 || !listed.contains(e.record.record.SendID))
                ListWaiting(e);
        });
    } else {
        m_handed->ForEachEntry([&](HandedOver::Entry& e) { ListWaiting(e); });
    }
    m_list->show();
    // Both requests follow the listing: the state request is built from the rows now in the list.
    RequestNewRecords();
    RequestStatusRefresh(true);
}

void CFSmsQueryLog::RequestNewRecords()
{
    if (!Allowed())
        return;
    const Account account = CurrentAccount();
    Send(CMD_LIST_QUERY_LOG, querylog::MakeNewRecordsRequest(account.corpId, account.userId));
}

void CFSmsQueryLog::AddQueryRecord(const QueryLogRecord& record)
{
    HandOver({record});
}

void CFSmsQueryLog::ListWaiting(HandedOver::Entry& entry)
{
    const QueryLogRecord& record = entry.record.record;
    // Ordinals fall from top to bottom, so the new top row takes the next one: above rows numbered
    // 5 to 1 it becomes 6.
    entry.serial = m_list->GetItemCount() + 1;
    InsertRow(0, entry.serial, record.SendID, 0, querylog::NumberOf(record), PRAVLEN_WIDE(record, QueryLogRecord, RecvMsg),
              PRAVLEN_WIDE(record, QueryLogRecord, RetMsg), sendlog::ListTimeText(record.SendTime));
    // Replaces the plain SendID that InsertRow set. Without the ticket, IsWaitingRow would take
    // the row for a stored one, and deleting or a state reply would act on it.
    m_list->SetItemData(0, foundation::HandedOverItem(entry.record.ticket, uint32_t(record.SendID)));
    // Its state is the store's until it is stored; no state is asked for it meanwhile.
    m_list->SetItemText(0, 4, entry.Mark(kWaitingMark));
}

bool CFSmsQueryLog::IsWaitingRow(int row) const
{
    return foundation::TicketOfItem(m_list->GetItemData(row)).has_value();
}

void CFSmsQueryLog::HandOver(const std::vector<QueryLogRecord>& records)
{
    // The platform hands each record over once: the page never writes them on its own
    // connection, where another connection's lock would lose them; the writer stores them (the
    // querier's name looked up there), retrying while the store is busy, and what it cannot
    // store by the close is kept.
    const uint32_t rights = CurrentAccount().rights;
    std::vector<querylog::ReceivedRecord> handed;
    handed.reserve(records.size());
    for (const QueryLogRecord& r : records) {
        querylog::ReceivedRecord received;
        received.record = r;
        // The rights travel with the record because the name is looked up later, on the writer's
        // thread; StoreRecords groups the records by this pair to choose the books.
        received.personalBook = (rights & UserRights::RIGHT_PERSONAL_BOOK) != 0;
        received.publicBook = (rights & UserRights::RIGHT_ACCOUNTS) != 0;
        handed.push_back(received);
    }
    m_list->hide();
    m_handed->Hand(std::move(handed), Database(), [this](HandedOver::Entry& e) { ListWaiting(e); });
    m_list->show();
}

// Runs when the store has taken a record. The result says whether its waiting row stays; with no
// row there is nothing to update.
bool CFSmsQueryLog::OnStored(const HandedOver::Entry& entry, const querylog::StoredRecord& stored, int row)
{
    if (row < 0)
        return true;
    const QueryLogRecord& record = entry.record.record;
    // A record handed over again whose row is listed already: its waiting row goes.
    if (stored.held && record.SendID > 0) {
        // Looks for another stored row of the same SendID. If 42 waits in row 0 and is stored in
        // row 8, row 0 goes. If the held row is not listed, the waiting row becomes its row.
        for (int r = 0, n = m_list->GetItemCount(); r < n; ++r) {
            if (r != row && !IsWaitingRow(r) && SendIdOf(r) == record.SendID)
                return false;
        }
    }
    QString state;
    // Insert writes a new record with Status 0, so the row shows the text and image of 0 in place
    // of the waiting mark.
    const int image = sms::GetSmsStatusText(0, &state);
    // Drops the ticket, which makes this an ordinary row: from here it can be deleted and its
    // state updated.
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(record.SendID)));
    m_list->SetItemText(row, 1, QuerierText(querylog::NumberOf(record), stored.sender));
    m_list->SetItemText(row, 4, state);
    m_list->SetItemImage(row, image);
    return true;
}

int CFSmsQueryLog::GetRowStatus(int row) const
{
    return GetRowStatus(row, platform::Clock::Now());
}

// The code is worked out from the state and time texts shown in the row, not from the table, so a
// state text written by OnStatusReply counts in the next pass.
int CFSmsQueryLog::GetRowStatus(int row, const QDateTime& now) const
{
    return querylog::RowStatusCode(m_list->ItemTextView(row, 4), m_list->ItemTextView(row, 5), now);
}

// Takes the low 32 bits of the item value. Code that goes on to use the id on the table tests
// IsWaitingRow first, since a waiting record has no row there yet.
int32_t CFSmsQueryLog::SendIdOf(int row) const
{
    return int32_t(uint32_t(m_list->GetItemData(row)));
}

int CFSmsQueryLog::GetSelectedItem() const
{
    return m_list->FindNextSelected(-1);
}

void CFSmsQueryLog::RequestStatusRefresh(bool restart)
{
    if (!Allowed())
        return;
    // A load or the menu starts at pass 0; each state reply moves on to 1, 2 and so forth. The
    // chain ends when a pass finds no row to ask about, as no request then goes out and no reply
    // comes back.
    m_pass = restart ? 0 : m_pass + 1;
    // Taken once, so that one pass judges all its rows against the same moment.
    const QDateTime now = platform::Clock::Now();
    const std::vector<sendlog::StatusAsk> asks = sendlog::CollectStatusAsks(
        m_pass, m_list->GetItemCount(), [&](int row) { return GetRowStatus(row, now); },
        [this](int row) { return SendIdOf(row); });
    if (asks.empty())
        return;
    Send(CMD_QUERY_SEND_STATUS, sendlog::MakeStatusQuery(CurrentAccount().corpId, asks));
}

int CFSmsQueryLog::OnServerReply(const dispatch::Reply& reply)
{
    return OnServerReply(reply.code, reply.body);
}

// A reply carries the code of the request it answers. Returns 1 for a code handled here, even if
// its body held nothing to use.
int CFSmsQueryLog::OnServerReply(uint32_t code, QByteArrayView body)
{
    if (code == CMD_LIST_QUERY_LOG) {
        OnNewRecords(body);
        return 1;
    }
    if (code == CMD_QUERY_SEND_STATUS) {
        OnStatusReply(body);
        return 1;
    }
    return 0;
}

void CFSmsQueryLog::OnNewRecords(QByteArrayView body)
{
    // A body that cannot be read and one without records both leave the list untouched.
    const auto records = querylog::ReadNewRecords(body);
    if (!records || records->empty())
        return;
    HandOver(*records);
}

void CFSmsQueryLog::OnStatusReply(QByteArrayView body)
{
    CAdoConnection* db = Database();
    const int count = m_list->GetItemCount();
    for (const sendlog::StatusNews& news : sendlog::ParseStatusReply(body)) {
        // An entry with -1 brings no state to write, so table and list keep what they have.
        if (news.status == -1)
            continue;
        if (db)
            querylog::UpdateStatus(*db, news.sendId, news.status);
        // The row is the one asked about, and the list may have changed since. If row 3 was asked
        // for SendID 42 and a new record then came in on top, row 3 holds another id: the table is
        // updated by SendID all the same, but this row is left alone, and the next load shows the
        // new state.
        if (news.row >= 0 && news.row < count && SendIdOf(news.row) == news.sendId && !IsWaitingRow(news.row)) {
            QString text;
            const int image = sms::GetSmsStatusText(news.status, &text);
            m_list->SetItemText(news.row, 4, text);
            m_list->SetItemImage(news.row, image);
        }
    }
    // Must follow the loop, because the next pass reads the state texts just written.
    RequestStatusRefresh(false);
}

// ---- Commands

void CFSmsQueryLog::OnCommand(int id)
{
    // Menu, keys and double click meet here, so a command behaves the same however it is given.
    switch (id) {
    case ID_VIEW: OnView(); break;
    case ID_SEND_SMS: OnSendSms(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_EXPORT: OnExport(); break;
    // Reloads the table and asks for new records as well; ID_REFRESH_STATUS keeps the rows and
    // only asks for their states again from pass 0.
    case ID_REFRESH: LoadLog(); break;
    case ID_REFRESH_STATUS: RequestStatusRefresh(true); break;
    default: break;
    }
}

void CFSmsQueryLog::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_A: m_list->SelectAll(); break;
    case Qt::Key_S: OnCommand(ID_SEND_SMS); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_Space: OnCommand(ID_VIEW); break;
    default: break;
    }
}

QMenu* CFSmsQueryLog::BuildContextMenu()
{
    // Commands that work on rows are disabled without a selection; export and the refreshes stay
    // available.
    const bool selected = GetSelectedItem() >= 0;
    auto* menu = new QMenu(this);
    const auto command = [this](int id) { OnCommand(id); };
    auto add = [&](const QString& text, int id, bool enabled) { platform::AddMenuCommand(menu, text, id, enabled, command); };
    add(QStringLiteral(" 查 看 "), ID_VIEW, selected);
    add(QStringLiteral(" 发送短信 "), ID_SEND_SMS, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    menu->addSeparator();
    add(QStringLiteral(" 导 出 "), ID_EXPORT, true);
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    add(QStringLiteral(" 刷新状态 "), ID_REFRESH_STATUS, true);
    return menu;
}

void CFSmsQueryLog::OnView()
{
    const int row = GetSelectedItem();
    if (row < 0)
        return;
    // Filled from the first selected row's texts, not from the table, so a waiting record can be
    // viewed too.
    DLG_SmsQueryLog_See viewer(this);
    viewer.m_strQuery = m_list->GetItemText(row, 2);
    viewer.m_strReply = m_list->GetItemText(row, 3);
    viewer.m_strSender = m_list->GetItemText(row, 1);
    viewer.m_strSendTime = m_list->GetItemText(row, 5);
    viewer.m_strStatus = m_list->GetItemText(row, 4);
    viewer.DoModal();
}

void CFSmsQueryLog::OnSendSms()
{
    if (GetSelectedItem() < 0 || !g_pMainFrame)
        return;
    CFuncView* tree = g_pMainFrame->GetFuncView();
    if (!tree || !tree->NewSmsList())
        return;
    // The new list starts with an empty message; the selection supplies recipients, not text.
    if (auto* list = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)))
        list->SetMessageText(QString());
    CAdoConnection* db = Database();
    std::vector<RecipientRecord> recipients;
    for (int row : m_list->GetSelectedRows()) {
        // A record still waiting for the store has its querier's number on its row.
        if (IsWaitingRow(row)) {
            recipients.push_back(MakeRecipient({}, {}, m_list->GetItemText(row, 1), {}, {}));
            continue;
        }
        const int32_t sendId = SendIdOf(row);
        std::optional<querylog::LogRow> r;
        // Name and number are read from the table because column 1 joins them into one text.
        if (sendId > 0 && db)
            r = querylog::ReadBySendId(*db, sendId);
        // Names and numbers longer than the record's fields are cut to them.
        recipients.push_back(r ? MakeRecipient(r->sender, {}, r->sendNum, {}, {}) : MakeRecipient({}, {}, {}, {}, {}));
    }
    tree->AddToSmsList(int(recipients.size()), recipients.data());
}

void CFSmsQueryLog::OnDelete()
{
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db)
        return;
    m_list->hide();
    // From the last row to the first, as deleting a row moves those below it up: with 2 and 5
    // selected, deleting 2 first would turn 5 into 4. This relies on the selected rows coming in
    // ascending order.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        // A record still waiting for the store is not in the table yet: it stays.
        if (IsWaitingRow(rows[i]))
            continue;
        // The row leaves the list only after its delete statement succeeded, so a failed one stays
        // visible.
        if (querylog::Delete(*db, SendIdOf(rows[i])))
            m_list->DeleteItem(rows[i]);
    }
    m_list->show();
}

void CFSmsQueryLog::OnExport()
{
    // Set at each export, since the page's connection can be changed between two of them.
    m_rs->SetAdoConnection(Database());
    DLG_SmsQueryLog_Export dialog(this);
    dialog.SetSource(m_rs.get(), m_list);
    dialog.DoModal();
}

namespace querylog {

// Has to run before the login stores kept records, which finds StoreRecords through this
// registration.
void RegisterQueryLogPage()
{
    // Records a close kept for the next login are stored by it.
    RegisterKeptRecords();
    CBaseView::RegisterPage(24, [](QWidget* parent) -> CPage* { return new CFSmsQueryLog(parent); });
}

}  // namespace querylog
