#include "faxmms/server/ui/CFFaxJS.h"

#include "faxmms/server/ui/CFMmsDS.h"
#include "faxmms/server/ui/CFMmsTask.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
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
#include "sms/inbox/InboxRecords.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"
#include "sms/inbox/ui/DLG_TypeSetup.h"
#include "sms/inbox/ui/InboxArt.h"
#include "sms/inbox/ui/SearchDialogs.h"
#include "sms/ui/DLG_Send.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

using inbox::ReceivedRow;
using inbox::SmsViewRecord;

namespace {

constexpr int kImageUnread = 0;
constexpr int kImageRead = 1;

QString& TemplateFile()
{
    static QString path;
    return path;
}

}  // namespace

void CFFaxJS::SetTemplateFile(const QString& path)
{
    TemplateFile() = path;
}

CFFaxJS::CFFaxJS(QWidget* parent) : CFFaxJS(IDC_LIST, kColumns, inbox::RowImages(), false, parent)
{
    setObjectName(QStringLiteral("CFFaxJS"));
}

CFFaxJS::CFFaxJS(int listId, const QString& columns, const QList<QIcon>& images, bool mmsPage, QWidget* parent)
    : CPage(parent), m_frame(g_pMainFrame)
{
    m_categories = std::make_unique<CAdoRecordSet>();
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->setGeometry(rect());
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });

    // The shipped template must be there; without it the list stays without columns (it is
    // opened read-only and never written).
    if (!inbox::TemplateOpens(TemplateFile().isEmpty() ? foundation::TemplateDatabasePath() : TemplateFile())) {
        platform::Prompts::MessageBox(this, QStringLiteral("系统文件丢失6，请重新安装!"), QStringLiteral("致命错误"),
                                      platform::MB_ICONWARNING);
    } else {
        m_list->SubclassHeader();
        m_list->SetColumns(columns);
        m_list->SetGridLines(true);
        m_list->SetImageList(images);
        m_initialised = true;
    }

    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    if (mmsPage)
        return;
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        if (QMenu* menu = BuildContextMenu()) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_VIEW); });
}

CFFaxJS::~CFFaxJS() = default;

CAdoConnection* CFFaxJS::Database() const
{
    if (m_database)
        return m_database;
    return m_frame ? m_frame->GetDatabase() : nullptr;
}

void CFFaxJS::SetDatabase(CAdoConnection* db)
{
    m_database = db;
}

bool CFFaxJS::ShowPage(bool reload)
{
    show();
    if (reload || !m_listLoaded)
        LoadList();
    return true;
}

bool CFFaxJS::HidePage()
{
    hide();
    return true;
}

void CFFaxJS::SetTodayOnly(bool today)
{
    CPage::SetTodayOnly(today);
    if (today != m_todayOnly) {
        m_todayOnly = today;
        m_listLoaded = false;
    }
}

int CFFaxJS::LoadList()
{
    m_list->hide();
    m_listLoaded = true;
    m_list->DeleteAllItems();
    if (CAdoConnection* db = Database()) {
        // Newest first, each row appended under its serial number: the list as rows inserted
        // on top one by one would leave it, in one pass.
        inbox::ForEachListRow(*db, m_todayOnly, platform::Clock::Now().date(), m_search,
                              [this](const ReceivedRow& r, int serial) {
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
    m_list->show();
    RequestInbox();
    CheckUnread();
    return 1;
}

int CFFaxJS::GetSelectedItem() const
{
    return m_list->FindNextSelected(-1);
}

void CFFaxJS::RequestInbox()
{
    if (!m_frame || m_frame->CheckRight(UserRights::RIGHT_RECEIVE | UserRights::RIGHT_RECEIVE_FORWARD, false) == 0)
        return;
    m_frame->SendRequest(CMD_FETCH_INBOX, inbox::MakeFetchRequest(m_frame->m_nCorpID, m_frame->m_nUserID));
}

void CFFaxJS::CheckUnread()
{
    CAdoConnection* db = Database();
    if (db && inbox::CountUnread(*db, false) > 0) {
        m_blink = 1;
        m_timers->SetTimer(TIMER_BLINK, kBlinkMs);
    } else {
        m_blink = -1;
    }
}

void CFFaxJS::OnTimer(unsigned id)
{
    if (id != TIMER_BLINK)
        return;
    m_timers->KillTimer(TIMER_BLINK);
    const QString title = m_frame ? m_frame->GetAppTitle() : QString();
    QIcon icon = shell::TrayIcon();
    QString tip = title;
    if (m_blink > 0) {
        if (++m_blink >= (1 << 30))
            m_blink = 2;
        if (m_blink % 2)
            icon = inbox::BlinkTrayIcon();
        tip = title + QStringLiteral("-收到新消息");
    }
    if (m_frame && m_frame->Tray() && m_frame->Tray()->IsAdded())
        m_frame->Tray()->Add(icon, tip);
    if (m_blink > 0)
        m_timers->SetTimer(TIMER_BLINK, kBlinkMs);
}

// ---- Commands

QMenu* CFFaxJS::BuildContextMenu()
{
    const bool selected = m_list->GetSelectedCount() > 0;
    auto* menu = new QMenu(this);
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
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CFFaxJS::OnListKey(int key)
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

void CFFaxJS::OnCommand(unsigned id)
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
    case ID_REFRESH:
        LoadList();
        break;
    case ID_FIND:
        OnFind();
        break;
    case ID_CATEGORIES:
        OnCategories();
        break;
    default:   // the export does nothing on these pages
        break;
    }
}

std::optional<ReceivedRow> CFFaxJS::RowAt(int row) const
{
    const int32_t id = int32_t(m_list->GetItemData(row));
    CAdoConnection* db = Database();
    return id > 0 && db ? inbox::ReadRow(*db, id) : std::nullopt;
}

void CFFaxJS::MarkRowRead(int row)
{
    const int32_t id = int32_t(m_list->GetItemData(row));
    CAdoConnection* db = Database();
    if (id > 0 && db && inbox::MarkRead(*db, id))
        m_list->SetItemImage(row, kImageRead);
}

CFuncView* CFFaxJS::StartSmsList() const
{
    CFuncView* tree = m_frame ? m_frame->GetFuncView() : nullptr;
    return tree && tree->NewSmsList() ? tree : nullptr;
}

void CFFaxJS::OnView()
{
    const int row = GetSelectedItem();
    if (row < 0)
        return;
    const ReceivedRow data = RowAt(row).value_or(ReceivedRow{});
    SmsViewRecord record = inbox::ViewRecordOf(data);
    if (!data.sender.isEmpty())
        PRAVLEN_SET_WIDE(record, SmsViewRecord, Sender, data.sendNum + QLatin1Char('-') + data.sender);
    MarkRowRead(row);
    record.ShowReply = 1;
    DLG_SmsLogSee viewer(this);
    viewer.SetInboxMode(1);
    viewer.SetRecord(record);
    if (viewer.DoModal() != DLG_SmsLogSee::kReplyResult)
        return;
    CFuncView* tree = StartSmsList();
    if (!tree)
        return;
    if (auto* list = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)))
        list->SetMessageText(QString());
    const RecipientRecord recipient = MakeRecipient(data.sender, {}, data.sendNum, {}, {});
    tree->AddToSmsList(1, &recipient);
}

void CFFaxJS::OnReply()
{
    const int first = GetSelectedItem();
    if (first < 0)
        return;
    MarkRowRead(first);
    CFuncView* tree = StartSmsList();
    if (!tree)
        return;
    std::vector<RecipientRecord> recipients;
    for (int row : m_list->GetSelectedRows()) {
        const ReceivedRow r = RowAt(row).value_or(ReceivedRow{});
        recipients.push_back(MakeRecipient(r.sender, {}, r.sendNum, {}, {}));
    }
    if (!recipients.empty())
        tree->AddToSmsList(int(recipients.size()), recipients.data());
}

void CFFaxJS::OnForward()
{
    const int row = GetSelectedItem();
    if (row < 0)
        return;
    MarkRowRead(row);
    const std::optional<ReceivedRow> r = RowAt(row);
    CFuncView* tree = StartSmsList();
    if (!tree)
        return;
    if (auto* list = dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)))
        list->SetMessageText(r ? r->msg : QString());
}

void CFFaxJS::OnDelete()
{
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db)
        return;
    m_list->hide();
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const int row = rows[i];
        if (inbox::DeleteMessage(*db, int32_t(m_list->GetItemData(row))))
            m_list->DeleteItem(row);
    }
    m_list->show();
}

void CFFaxJS::OnFind()
{
    DLG_Find_RecvSms dialog(this);
    dialog.EnableDateRange(!m_todayOnly);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    inbox::InboxSearch search;
    search.dates = !m_todayOnly;
    search.from = dialog.Start().date();
    search.to = dialog.End().date();
    search.sendNum = dialog.SendNum();
    search.recvNum = dialog.RecvNum();
    search.msg = dialog.Msg();
    // The condition holds for this one reload.
    m_search = search;
    LoadList();
    m_search = {};
}

void CFFaxJS::OnCategories()
{
    m_categories->SetAdoConnection(Database());
    DLG_TypeSetup dialog(this);
    dialog.SetRecordSet(m_categories.get());
    dialog.DoModal();
}

void CFFaxJS::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    if (m_initialised)
        m_list->setGeometry(rect());
}

void CFFaxJS::keyPressEvent(QKeyEvent* e)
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

// ---- The received-MMS page

namespace {

// The MMS page's unread and read pictures: the inbox's marks with a violet tint.
QList<QIcon> MmsRowImages()
{
    QList<QIcon> out;
    for (const QIcon& icon : inbox::RowImages()) {
        QPixmap pixmap = icon.pixmap(16, 16);
        QPainter p(&pixmap);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pixmap.rect(), QColor(0x80, 0x40, 0xC0, 90));
        p.end();
        out << QIcon(pixmap);
    }
    return out;
}

}  // namespace

CFMmsJS::CFMmsJS(QWidget* parent) : CFFaxJS(IDC_LIST, kColumns, MmsRowImages(), true, parent)
{
    setObjectName(QStringLiteral("CFMmsJS"));
}

namespace faxmms {

void RegisterServerPages()
{
    CBaseView::RegisterPage(38, [](QWidget* parent) -> CPage* { return new CFFaxDS(parent); });
    CBaseView::RegisterPage(51, [](QWidget* parent) -> CPage* { return new CFMmsDS(parent); });
    CBaseView::RegisterPage(64, [](QWidget* parent) -> CPage* { return new CFMmsTask(parent); });
    CBaseView::RegisterPage(40, [](QWidget* parent) -> CPage* { return new CFFaxJS(parent); });
    CBaseView::RegisterPage(53, [](QWidget* parent) -> CPage* { return new CFMmsJS(parent); });
}

}  // namespace faxmms
