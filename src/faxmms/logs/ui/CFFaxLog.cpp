#include "faxmms/logs/ui/CFFaxLog.h"

#include "faxmms/logs/LogStore.h"
#include "faxmms/logs/ui/MediaBoxPages.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/sendlog/ui/SendLogArt.h"
#include "sms/ui/DLG_Send.h"

#include <QFile>
#include <QKeyEvent>
#include <QMenu>

using faxmms::logs::CAdoFaxLog;
using faxmms::logs::LogKind;
using platform::Prompts;

namespace {

QString ListTime(const COleDateTime& t, int32_t status)
{
    if (!CAdoFaxLog::Present(t, status))
        return {};
    return QString::asprintf("%04d.%02d.%02d %02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                             t.GetMinute());
}

QString TimesText(int32_t times)
{
    return times > 0 ? QString::asprintf(" %d", times) : QString();
}

}  // namespace

CMediaLogPage::CMediaLogPage(LogKind kind, int listId, const QString& columns, QWidget* parent)
    : CPage(parent), m_kind(kind), m_timeColumn(kind == LogKind::Fax ? 7 : 4)
{
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->SubclassHeader();
    m_list->SetColumns(columns);
    m_list->SetGridLines(true);
    m_list->SetImageList(sendlog::StateImages());
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_VIEW); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

CMediaLogPage::~CMediaLogPage()
{
    if (m_showAllMenu)
        delete m_showAllMenu;
}

void CMediaLogPage::Attach(CMainFrame* frame)
{
    m_frame = frame;
    if (!frame)
        return;
    QPointer<CMediaLogPage> self(this);
    frame->Router().Register(m_kind == LogKind::Fax ? dispatch::ReplyOwner::FaxLog : dispatch::ReplyOwner::MmsLog,
                             dispatch::BlockHandler([self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                 if (self)
                                     self->OnServerReply(uint32_t(block.Code), body);
                             }));
}

QMenu* CMediaLogPage::ShowAllMenu() const
{
    return m_showAllMenu;
}

CMainFrame* CMediaLogPage::Frame() const
{
    return m_frame;
}

CAdoConnection* CMediaLogPage::Database() const
{
    if (m_backup)
        return m_backup.get();
    if (m_database)
        return m_database;
    return m_frame ? m_frame->GetDatabase() : nullptr;
}

uint32_t CMediaLogPage::Flags() const
{
    if (m_flags)
        return *m_flags;
    return m_frame ? m_frame->CompanyFlagsWord() : 0;
}

bool CMediaLogPage::NoStatusRefresh() const
{
    return (Flags() & CompanyFlags::COMPANY_NO_STATUS_REFRESH) != 0;
}

bool CMediaLogPage::NumbersHidden() const
{
    if (m_hidden)
        return *m_hidden;
    return m_frame && m_frame->IsNumberHidden();
}

int CMediaLogPage::PreviewRows() const
{
    if (m_previewRows)
        return *m_previewRows;
    return m_frame ? m_frame->Settings().PreviewRows : 1000;
}

quintptr CMediaLogPage::ItemValue(int32_t sendId, int32_t smsId)
{
    return (quintptr(uint32_t(smsId)) << 32) | quintptr(uint32_t(sendId));
}

int32_t CMediaLogPage::SendIdOf(int row) const
{
    return int32_t(uint32_t(m_list->GetItemData(row) & 0xFFFFFFFFu));
}

int32_t CMediaLogPage::SmsIdOf(int row) const
{
    return int32_t(uint32_t(quint64(m_list->GetItemData(row)) >> 32));
}

// ---- Showing and loading

bool CMediaLogPage::ShowPage(bool reload)
{
    OpenDatabase();
    const bool load = reload || !m_listLoaded || m_backupChanged;
    m_backupChanged = false;
    return CPage::ShowPage(load);
}

bool CMediaLogPage::HidePage()
{
    if (m_showAllMenu)
        m_showAllMenu->close();
    hide();
    return true;
}

void CMediaLogPage::SetTodayOnly(bool today)
{
    CPage::SetTodayOnly(today);
    if (today != m_todayOnly) {
        m_todayOnly = today;
        m_listLoaded = false;
    }
}

void CMediaLogPage::SetBackupFile(const QString& path)
{
    CPage::SetBackupFile(path);
    m_backupPath = path;
    m_backupChanged = true;
}

void CMediaLogPage::OpenDatabase()
{
    m_backup.reset();
    if (m_backupPath.isEmpty())
        return;
    // A backup copy of the database, opened with the key of the database-password setting.
    auto backup = std::make_unique<CAdoConnection>();
    if (!QFile::exists(m_backupPath) || !backup->ConnectAccess(m_backupPath, foundation::LocalDatabasePassword())) {
        Prompts::MessageBox(this, QStringLiteral("打开备份文件错误，请检查!"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        m_todayOnly = true;
        return;
    }
    m_backup = std::move(backup);
    m_todayOnly = false;
}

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
        const QString times = TimesText(r.m_times);
        const QString recvTime = ListTime(r.m_RecvTime, r.m_stRecvTime);
        m_list->InsertItemEx(at, number,
                             {QStringView(state), QStringView(r.m_StatusMsg), QStringView(times), QStringView(r.m_SendNum),
                              QStringView(receiver), QStringView(r.m_Title), QStringView(subTime), QStringView(recvTime)});
    } else {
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
    m_list->SetItemData(at, ItemValue(r.m_SendID, r.m_SmsID));
}

int CMediaLogPage::LoadList()
{
    if (m_showAllMenu)
        m_showAllMenu->close();
    m_list->hide();
    m_listLoaded = true;
    m_list->DeleteAllItems();

    const int setting = PreviewRows();
    const int limit = (!m_showAll && setting > 0) ? setting : 0;
    m_showAll = false;
    int rows = 0;
    if (CAdoConnection* db = Database()) {
        const bool allSent = NoStatusRefresh();
        const bool hidden = m_kind == LogKind::Mms && NumbersHidden();
        const faxmms::logs::Query query =
            faxmms::logs::ListQuery(m_kind, m_todayOnly, platform::Clock::Now().date(), limit);
        rows = faxmms::logs::ForEachLogRow(*db, m_kind, query, [&](const CAdoFaxLog& r, int serial) {
            AppendRow(r, serial, allSent, hidden);
        });
    }
    RequestStatus(true);
    m_list->show();
    if (limit > 0 && rows >= limit)
        PopUpShowAll();
    return 1;
}

void CMediaLogPage::PopUpShowAll()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral(" 显示所有记录 "));
    platform::SetControlId(all, ID_SHOW_ALL);
    menu->addSeparator();
    connect(all, &QAction::triggered, this, &CMediaLogPage::ShowAll, Qt::QueuedConnection);
    m_showAllMenu = menu;
    // Centred on the point half across and a third down the page.
    const QPoint at = mapToGlobal(QPoint(width() / 2, height() / 3));
    menu->popup(QPoint(at.x() - menu->sizeHint().width() / 2, at.y()));
}

void CMediaLogPage::ShowAll()
{
    m_showAll = true;
    LoadList();
}

// ---- States

int CMediaLogPage::StatusCodeOfRow(int row) const
{
    return StatusCodeOfRow(row, platform::Clock::Now());
}

int CMediaLogPage::StatusCodeOfRow(int row, const QDateTime& now) const
{
    return sendlog::RowStatusCode(m_list->ItemTextView(row, 1), m_list->ItemTextView(row, m_timeColumn), now);
}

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
    m_nextRow = row;
    if (asks.empty())
        return;
    sms::SendPageRequest(m_sender, m_kind == LogKind::Fax ? CMD_FAX_STATUS : CMD_MMS_STATUS,
                         faxmms::logs::MakeStatusQuery(m_kind, m_frame ? m_frame->m_nCorpID : 0, asks));
}

int CMediaLogPage::OnServerReply(uint32_t code, QByteArrayView body)
{
    if (code != (m_kind == LogKind::Fax ? CMD_FAX_STATUS : CMD_MMS_STATUS))
        return 0;
    OnStatusReply(body);
    return 1;
}

void CMediaLogPage::OnStatusReply(QByteArrayView body)
{
    CAdoConnection* db = Database();
    const int count = m_list->GetItemCount();
    for (const faxmms::logs::StatusNews& news : faxmms::logs::ParseStatusReply(m_kind, body)) {
        if (news.status == -1)
            continue;
        // SendID 0 marks refused submits, which the platform knows nothing of.
        if (db && news.sendId > 0)
            faxmms::logs::ApplyStatus(*db, m_kind, news);
        if (news.row < 0 || news.row >= count || SendIdOf(news.row) != news.sendId)
            continue;
        QString text;
        if (m_kind == LogKind::Fax) {
            m_list->SetItemImage(news.row, faxmms::logs::FaxStatusText(news.status, &text));
            m_list->SetItemText(news.row, 1, text);
            m_list->SetItemText(news.row, 2, news.statusMsg);
            if (news.times > 0)
                m_list->SetItemText(news.row, 3, TimesText(news.times));
            const QString recvTime = sendlog::ListTimeText(news.recvTime);
            if (!recvTime.isEmpty())
                m_list->SetItemText(news.row, 8, recvTime);
        } else {
            m_list->SetItemImage(news.row, faxmms::logs::MmsStatusText(news.status, &text));
            m_list->SetItemText(news.row, 1, text);
        }
    }
    RequestStatus(false);
}

// ---- Commands

QMenu* CMediaLogPage::BuildContextMenu()
{
    const bool selected = m_list->GetSelectedCount() > 0;
    const uint32_t flags = Flags();
    const bool noRefresh = (flags & CompanyFlags::COMPANY_NO_STATUS_REFRESH) != 0;
    auto* menu = new QMenu(this);
    const auto add = [&](const QString& text, unsigned id, bool enabled) {
        QAction* a = menu->addAction(text);
        platform::SetControlId(a, int(id));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    if (m_kind == LogKind::Mms) {
        add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
        add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
        if (!noRefresh)
            add(QStringLiteral(" 刷新状态 "), ID_REFRESH_STATUS, true);
        return menu;
    }
    add(QStringLiteral(" 查 看 "), ID_VIEW, selected);
    add(QStringLiteral(" 再次发送 "), ID_SEND_AGAIN, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    menu->addSeparator();
    add(QStringLiteral(" 导出... "), ID_EXPORT, true);
    add(QStringLiteral(" 查找... "), ID_FIND, true);
    menu->addSeparator();
    add(QStringLiteral(" 备份... "), ID_BACKUP, selected);
    menu->addSeparator();
    if ((flags & CompanyFlags::COMPANY_FAILED_SMS_QUERY) && !noRefresh) {
        add(QStringLiteral(" 查失败短信 "), ID_FAILED_SMS, true);
        menu->addSeparator();
    }
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    if (!noRefresh)
        add(QStringLiteral(" 刷新状态 "), ID_REFRESH_STATUS, true);
    return menu;
}

void CMediaLogPage::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_Space: OnCommand(ID_VIEW); break;
    case Qt::Key_S: OnCommand(ID_SEND_AGAIN); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_T: OnCommand(ID_REFRESH_STATUS); break;
    case Qt::Key_F: OnCommand(ID_FIND); break;
    case Qt::Key_B: OnCommand(ID_BACKUP); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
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

void CMediaLogPage::OnDelete()
{
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db)
        return;
    m_list->hide();
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const int32_t smsId = SmsIdOf(rows[i]);
        if (smsId > 0 && faxmms::logs::DeleteRow(*db, m_kind, smsId))
            m_list->DeleteItem(rows[i]);
    }
    m_list->show();
}

void CMediaLogPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

void CMediaLogPage::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        e->accept();
        return;
    default:
        CPage::keyPressEvent(e);
    }
}

// ---------------------------------------------------------------------------------------

CFFaxLog::CFFaxLog(QWidget* parent) : CMediaLogPage(LogKind::Fax, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFFaxLog"));
}

void CFFaxLog::OnSendAgain()
{
    CMainFrame* frame = Frame();
    if (List()->FindNextSelected(-1) < 0 || !frame)
        return;
    CFuncView* tree = frame->GetFuncView();
    if (!tree || !tree->NewSmsList())
        return;
    if (auto* list = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)))
        list->SetMessageText(QStringLiteral("\"%Memo%\""));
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
