/*
 * Shows the fax and MMS send logs and keeps their states current. LoadList fills the list from the
 * local table and asks for the first window of states; each answer comes through the router to
 * OnServerReply, is written to the table and the list, and triggers the request for the next
 * window until no askable row is left. m_nextRow is the only memory of how far this chain has
 * come. The item value of a row links it to its table row and to the answers. The list's column
 * numbers are used in AppendRow and OnStatusReply alike and must match kColumns.
 */
#include "faxmms/logs/ui/CFFaxLog.h"

#include "faxmms/logs/LogStore.h"
#include "faxmms/logs/ui/MediaBoxPages.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "public/ado/AdoConnection.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/sendlog/ui/SendLogArt.h"

#include <QMenu>

using faxmms::logs::CAdoFaxLog;
using faxmms::logs::LogKind;

namespace {

// A NULL or invalid date shows as an empty cell.
QString ListTime(const COleDateTime& t, int32_t status)
{
    if (!CAdoFaxLog::Present(t, status))
        return {};
    return t.ListText();
}

// 0 or less shows as an empty cell, not as a zero.
QString TimesText(int32_t times)
{
    return times > 0 ? QString::asprintf(" %d", times) : QString();
}

}  // namespace

CMediaLogPage::CMediaLogPage(LogKind kind, int listId, const QString& columns, QWidget* parent)
    : CSendLogPage(listId, columns, kind == LogKind::Fax ? 7 : 4, true, parent), m_kind(kind)
{
    // Makes the first ShowPage count the backup as changed and so ask for a load.
    m_backupChanged = true;
}

// Without a frame the page registers for no answers, and its requests would carry corp id 0.
void CMediaLogPage::Attach(CMainFrame* frame)
{
    m_frame = frame;
    if (!frame)
        return;
    // The router may hold the handler longer than the page lives. The QPointer turns null when the
    // page is destroyed, so a late answer is dropped instead of reaching a dead object.
    QPointer<CMediaLogPage> self(this);
    frame->Router().Register(m_kind == LogKind::Fax ? dispatch::ReplyOwner::FaxLog : dispatch::ReplyOwner::MmsLog,
                             dispatch::BlockHandler([self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                 if (self)
                                     self->OnServerReply(uint32_t(block.Code), body);
                             }));
}

// ---- Showing and loading

bool CMediaLogPage::ShowPage(bool reload)
{
    OpenBackup();
    // The flag goes into `load` before it is cleared, so one change leads to one load.
    const bool load = reload || !m_listLoaded || m_backupChanged;
    m_backupChanged = false;
    return CPage::ShowPage(load);
}

// Adds the row at the end, so the list keeps the order of the query. The cells follow kColumns
// behind the running number, which is column 0.
void CMediaLogPage::AppendRow(const CAdoFaxLog& r, int serial, bool allSent, bool hidden)
{
    const int at = m_list->GetItemCount();
    const QString number = QString::number(serial);
    const QString receiver =
        faxmms::logs::ReceiverText(QString::fromUtf16(r.m_RecvNum), QString::fromUtf16(r.m_Recver), hidden);
    const QString subTime = ListTime(r.m_SubTime, r.m_stSubTime);
    QString state;
    int image = 0;
    if (m_kind == LogKind::Fax) {
        image = faxmms::logs::FaxStatusText(r.m_Status, &state);
        // Kept in named strings because the QStringViews below own nothing and need their text
        // alive during the insert.
        const QString times = TimesText(r.m_times);
        const QString recvTime = ListTime(r.m_RecvTime, r.m_stRecvTime);
        m_list->InsertItemEx(at, number,
                             {QStringView(state), QStringView(r.m_StatusMsg), QStringView(times), QStringView(r.m_SendNum),
                              QStringView(receiver), QStringView(r.m_Title), QStringView(subTime), QStringView(recvTime)});
    } else {
        // When no states are refreshed, every MMS row shows as sent, whatever the table holds. The
        // fax log ignores this flag.
        if (allSent) {
            state = QStringLiteral("发送成功");
            image = 1;
        } else {
            image = faxmms::logs::MmsListStatusText(r.m_Status, &state);
        }
        const QString size = faxmms::logs::SizeText(r.m_mmSize);
        m_list->InsertItemEx(at, number,
                             {QStringView(state), QStringView(r.m_SendNum), QStringView(receiver), QStringView(subTime),
                              QStringView(size), QStringView(r.m_Title)});
    }
    m_list->SetItemImage(at, image);
    // SendID 7 with SmsID 2 gives 0x0000000200000007. OnStatusReply, delete and send again all
    // rely on this value, so a row must not be left without it.
    m_list->SetItemData(at, ItemValue(r.m_SendID, r.m_SmsID));
}

// Without a database the load still runs to its end, with 0 rows. The result is always 1.
int CMediaLogPage::LoadList()
{
    const int limit = BeginLoad();
    int rows = 0;
    if (CAdoConnection* db = Database()) {
        // Both settings are read once, so all rows of one load are shown the same way.
        const bool allSent = NoStatusRefresh();
        const bool hidden = m_kind == LogKind::Mms && NumbersHidden();
        const faxmms::logs::Query query =
            faxmms::logs::ListQuery(m_kind, m_todayOnly, platform::Clock::Now().date(), limit);
        rows = faxmms::logs::ForEachLogRow(*db, m_kind, query, [&](const CAdoFaxLog& r, int serial) {
            AppendRow(r, serial, allSent, hidden);
        });
    }
    // Has to follow the inserts, since the rows to ask about are taken from the list and not from
    // the table.
    RequestStatus(true);
    EndLoad(limit, rows);
    return 1;
}

// ---- States

int CMediaLogPage::OnServerReply(uint32_t code, QByteArrayView body)
{
    if (code != (m_kind == LogKind::Fax ? CMD_FAX_STATUS : CMD_MMS_STATUS))
        return 0;
    OnStatusReply(body);
    return 1;
}

// With 450 askable rows and windows of 200 the requests start at rows 0, 200 and 400, and the
// fourth call sends nothing. Rows that are not askable do not count towards the window, so it may
// span more rows than it asks about. The window must not exceed the limit in MakeStatusQuery: rows
// cut there would already be passed by m_nextRow.
void CMediaLogPage::RequestStatus(bool first)
{
    if (NoStatusRefresh())
        return;
    if (first)
        m_nextRow = 0;
    // Each window starts after the last row the previous one asked about.
    std::vector<faxmms::logs::StatusAsk> asks;
    const int count = m_list->GetItemCount();
    const QDateTime now = platform::Clock::Now();
    int row = m_nextRow;
    for (; row < count && asks.size() < size_t(sendlog::kStatusWindow); ++row) {
        const int code = StatusCodeOfRow(row, now);
        if (sendlog::IsAskable(code))
            asks.push_back({SendIdOf(row), int32_t(row), code});
    }
    // Stored even when nothing was found, so a further call does not search the same rows again.
    m_nextRow = row;
    // Ends the chain: without a request no answer comes to ask for more.
    if (asks.empty())
        return;
    SendRequest(m_kind == LogKind::Fax ? CMD_FAX_STATUS : CMD_MMS_STATUS,
                         faxmms::logs::MakeStatusQuery(m_kind, m_frame ? m_frame->m_nCorpID : 0, asks));
}

// The table is updated by SendID and the list by row number, and the two are independent: without
// a database the list still changes, and for a row no longer in the list the table still does.
void CMediaLogPage::OnStatusReply(QByteArrayView body)
{
    CAdoConnection* db = Database();
    const int count = m_list->GetItemCount();
    for (const faxmms::logs::StatusNews& news : faxmms::logs::ParseStatusReply(m_kind, body)) {
        // No news leaves both the table and the list as they are.
        if (news.status == -1)
            continue;
        // SendID 0 marks refused submits, which the platform knows nothing of.
        if (db && news.sendId > 0)
            faxmms::logs::ApplyStatus(*db, m_kind, news);
        // The list may have been reloaded or shortened since the question. If row 4 was asked with
        // SendID 90 and now holds 95, its cells stay untouched, though the table already has the
        // answer for 90.
        if (news.row < 0 || news.row >= count || SendIdOf(news.row) != news.sendId)
            continue;
        QString text;
        if (m_kind == LogKind::Fax) {
            m_list->SetItemImage(news.row, faxmms::logs::FaxStatusText(news.status, &text));
            m_list->SetItemText(news.row, 1, text);
            m_list->SetItemText(news.row, 2, news.statusMsg);
            // An answer without a duration or a receive time keeps what the cell shows.
            if (news.times > 0)
                m_list->SetItemText(news.row, 3, TimesText(news.times));
            const QString recvTime = sendlog::ListTimeText(news.recvTime);
            if (!recvTime.isEmpty())
                m_list->SetItemText(news.row, 8, recvTime);
        } else {
            // The MMS list has no columns for the message and the receive time, so these reach the
            // table only.
            m_list->SetItemImage(news.row, faxmms::logs::MmsStatusText(news.status, &text));
            m_list->SetItemText(news.row, 1, text);
        }
    }
    // Asked for even if the answer held no usable record, so one empty answer does not stop the
    // refresh. m_nextRow only moves forward here, so the chain comes to an end.
    RequestStatus(false);
}

// ---- Commands

QMenu* CMediaLogPage::BuildContextMenu()
{
    // The fax log uses the shared log menu; MMS builds a shorter one without send again, which it
    // does not implement.
    if (m_kind == LogKind::Fax)
        return NewLogMenu(m_list->GetSelectedCount() > 0, std::nullopt, true);
    auto* menu = new QMenu(this);
    AddCommand(menu, QStringLiteral(" 删 除 "), ID_DELETE, m_list->GetSelectedCount() > 0);
    AddRefreshCommands(menu);
    return menu;
}

void CMediaLogPage::OnCommand(unsigned id)
{
    switch (id) {
    case ID_SEND_AGAIN: OnSendAgain(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_REFRESH: LoadList(); break;
    case ID_REFRESH_STATUS: RequestStatus(true); break;
    case ID_SHOW_ALL: ShowAll(); break;
    default: break;   // view, export, find, backup and the failed-message query do nothing here
    }
}

// Deletes by SmsID, as a delete by SendID would take every refused submit along with the selected
// one.
void CMediaLogPage::OnDelete()
{
    DeleteSelectedRows(
        [this](CAdoConnection& db, int32_t smsId) { return faxmms::logs::DeleteRow(db, m_kind, smsId); });
}

// ---------------------------------------------------------------------------------------

CFFaxLog::CFFaxLog(QWidget* parent) : CMediaLogPage(LogKind::Fax, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFFaxLog"));
}

// Name and number are read again from the table because the receiver cell joins both into one
// text. Nothing is added when NewResendList gives no tree.
void CFFaxLog::OnSendAgain()
{
    CFuncView* tree = NewResendList();
    if (!tree)
        return;
    CAdoConnection* db = Database();
    // The receivers go to the SMS send list, each with its number from RecvNum and no memo.
    std::vector<RecipientRecord> recipients;
    for (int row : List()->GetSelectedRows()) {
        QString name, number;
        if (const auto r = db ? faxmms::logs::ReadRow(*db, Kind(), SmsIdOf(row)) : std::nullopt) {
            name = r->recver;
            number = r->recvNum;
        }
        recipients.push_back(MakeRecipient(name, {}, number, {}, {}));
    }
    tree->AddToSmsList(int(recipients.size()), recipients.data());
}

CFMmsLog::CFMmsLog(QWidget* parent) : CMediaLogPage(LogKind::Mms, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFMmsLog"));
}

// ---------------------------------------------------------------------------------------

namespace faxmms::logs {

// The factories read g_pMainFrame when they create a page, not at registration. Attach is called
// right after construction, before the page is handed over, so its answers can arrive from its
// first load on. The four box pages need no such link here.
void RegisterFaxMmsPages()
{
    CBaseView::RegisterPage(45, [](QWidget* parent) -> CPage* {
        auto* page = new CFFaxLog(parent);
        page->Attach(g_pMainFrame);
        return page;
    });
    CBaseView::RegisterPage(58, [](QWidget* parent) -> CPage* {
        auto* page = new CFMmsLog(parent);
        page->Attach(g_pMainFrame);
        return page;
    });
    CBaseView::RegisterPage(37, [](QWidget* parent) -> CPage* { return new CFFaxDF(parent); });
    CBaseView::RegisterPage(39, [](QWidget* parent) -> CPage* { return new CFFaxYF(parent); });
    CBaseView::RegisterPage(50, [](QWidget* parent) -> CPage* { return new CFMmsDF(parent); });
    CBaseView::RegisterPage(52, [](QWidget* parent) -> CPage* { return new CFMmsYF(parent); });
}

}  // namespace faxmms::logs
