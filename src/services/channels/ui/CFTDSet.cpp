/*
 * Shows the channel bindings held by the server and sends changes to them. A refresh takes two
 * steps: RequestChannelInfo asks for the channel lists, and OnChannelReply stores them before it
 * asks for the bindings, whose rows need them to show names. Add, modify, delete and import only
 * send requests; the list changes when the answer arrives in OnServerReply. Rows carry a key into
 * m_records as item data, and m_bound counts the records per number, so records must enter through
 * Keep and leave through Forget or ClearRecords to keep the two in step.
 */
#include "services/channels/ui/CFTDSet.h"

#include "books/PAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/MenuCommand.h"
#include "platform/ui/ModalRun.h"
#include "public/ado/AdoRecordSet.h"
#include "services/blacklist/ui/DLG_Back_Export.h"
#include "services/groupmsg/dialogs/ui/DLG_ChangeTD.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"
#include "shell/replies/FrameReplies.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPointer>

Q_LOGGING_CATEGORY(lcChannels, "pravlen.channels")

using channels::_ANS_TDSet_Data;
using platform::Prompts;

namespace {

const QString kErrorCaption = QStringLiteral("错误");

void Warn(QWidget* parent, const QString& text)
{
    Prompts::MessageBox(parent, text, kErrorCaption, platform::MB_ICONWARNING);
}

// The two row pictures: a binding that is on and one that is off.
QIcon RowIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    // Painting has to end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pixmap);
}

}  // namespace

CFTDSet::CFTDSet(QWidget* parent)
    : CPage(parent), m_rs1(std::make_unique<CAdoRecordSet>()), m_rs2(std::make_unique<CAdoRecordSet>())
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFTDSet"));
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SetColumns(kColumns);
    m_list->SetGridLines(true);
    m_list->SetFullRowSelect(true);
    // The order matters: FillRow uses picture 0 for a binding with status 1 and picture 1 for the
    // others.
    m_list->SetImageList({RowIcon(QColor(0x30, 0xA0, 0x60)), RowIcon(QColor(0x90, 0x90, 0x90))});
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    // No row check is needed here, because OnModify returns when nothing is selected.
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    // Without a main frame the page still builds, but it has no database and receives no replies.
    if (g_pMainFrame) {
        m_rs1->SetAdoConnection(g_pMainFrame->GetDatabase());
        m_rs2->SetAdoConnection(g_pMainFrame->GetDatabase());
        // The handlers hold a QPointer, which turns null when the page is destroyed, so a reply
        // arriving later is dropped instead of reaching a dead object.
        QPointer<CFTDSet> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::ChannelChoice, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnChannelReply(reply);
        });
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::ChannelBindings,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnServerReply(block, body);
                                        });
    }
}

// Defined here because the unique_ptr members need CAdoRecordSet to be a complete type when they
// delete it.
CFTDSet::~CFTDSet() = default;

int32_t CFTDSet::CorpId() const
{
    return g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
}

void CFTDSet::Send(uint32_t code, QByteArray body)
{
    sms::SendPageRequest(m_send, code, std::move(body));
}

// Asks the server only when told to or while no catalog is held; otherwise the rows already loaded
// are shown again. A first reply that could not be read leaves the catalog empty, so the next
// showing asks once more.
bool CFTDSet::ShowPage(bool refresh)
{
    show();
    if (refresh || !m_catalog)
        RequestChannelInfo();
    return true;
}

bool CFTDSet::HidePage()
{
    hide();
    return true;
}

void CFTDSet::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

void CFTDSet::RequestChannelInfo()
{
    Send(CMD_CHANNEL, replies::MakeChannelQuery(CorpId()));
}

// Returns 1 for a reply it took, even an unreadable one, and 0 for another code.
int CFTDSet::OnChannelReply(const dispatch::Reply& reply)
{
    if (reply.code != CMD_CHANNEL)
        return 0;
    std::optional<channels::ChannelCatalog> catalog = channels::ChannelCatalog::Read(reply.body);
    if (!catalog) {
        // A short reply leaves the previous catalog and rows in place, and no binding request
        // follows.
        qCWarning(lcChannels) << "channel reply of" << reply.body.size() << "bytes is shorter than its header";
        return 1;
    }
    // Must be stored before the bindings arrive: FillRow resolves names when a row is written, and
    // existing rows are not renamed later.
    m_catalog = std::move(catalog);
    Send(CMD_LIST_CHANNEL_BINDINGS, channels::MakeListRequest(CorpId(), g_pMainFrame ? g_pMainFrame->m_nUserID : 0));
    return 1;
}

int CFTDSet::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    switch (uint32_t(block.Code)) {
    case CMD_LIST_CHANNEL_BINDINGS: OnListReply(body); return 1;
    case CMD_ADD_CHANNEL_BINDINGS: OnAddReply(body); return 1;
    case CMD_MODIFY_CHANNEL_BINDING: OnModifyReply(body); return 1;
    case CMD_DELETE_CHANNEL_BINDINGS: OnDeleteReply(body); return 1;
    default: return 0;
    }
}

// Before the first catalog arrives every tag shows the default name.
QString CFTDSet::GetChannelName(QChar tag, int carrier) const
{
    return m_catalog ? m_catalog->GetChannelName(tag, carrier) : channels::kDefaultChannelName;
}

// Looks at the bindings loaded on this page and asks the server nothing.
bool CFTDSet::IsNumberBound(const QString& number) const
{
    return m_bound.contains(number);
}

int CFTDSet::ImportRecord(const _PAddress& contact, int)
{
    const QString number = shell::GetWide(contact.Mobile);
    // A number already bound or longer than 23 characters is not queued and returns 0; the 24th
    // character of the field is left for the terminator.
    if (IsNumberBound(number) || number.size() > channels::kInsNumberChars)
        return 0;
    auto entry = platform::ZeroRecord<channels::_ANS_TDSet_InsData>();
    shell::SetWide(entry.Mobile, number);
    m_queue.push_back(entry);
    return 1;
}

// ---- The binding list

const _ANS_TDSet_Data* CFTDSet::RecordAt(int row) const
{
    // Lookups that find no row may be passed straight in, as a negative row gives null. The
    // returned pointer goes into m_records and dies when that record is forgotten or the records
    // are cleared.
    if (row < 0 || row >= m_list->GetItemCount())
        return nullptr;
    const auto it = m_records.find(quintptr(m_list->GetItemData(row)));
    return it == m_records.end() ? nullptr : &it->second;
}

quintptr CFTDSet::Keep(const _ANS_TDSet_Data& record)
{
    // Keys come from a running counter that ClearRecords does not reset, so a key remembered from
    // before a reload finds nothing instead of a different binding.
    const quintptr key = m_nextKey++;
    m_records.emplace(key, record);
    // Counted rather than flagged, since two records may hold the same number.
    ++m_bound[PRAVLEN_WIDE(record, _ANS_TDSet_Data, Mobile)];
    return key;
}

void CFTDSet::Forget(quintptr key)
{
    const auto it = m_records.find(key);
    if (it == m_records.end())
        return;
    // The number is copied out first because it is needed to adjust m_bound and the record is
    // erased at the end.
    const QString number = PRAVLEN_WIDE(it->second, _ANS_TDSet_Data, Mobile);
    // A number held twice drops from 2 to 1 and stays bound; at 0 its entry must go, because
    // IsNumberBound tests for presence and not for the count.
    if (auto b = m_bound.find(number); b != m_bound.end() && --b.value() <= 0)
        m_bound.erase(b);
    m_records.erase(it);
}

// The rows' keys mean nothing after this, so the rows have to be removed along with the records.
void CFTDSet::ClearRecords()
{
    m_records.clear();
    m_bound.clear();
}

void CFTDSet::FillRow(int row, const _ANS_TDSet_Data& r)
{
    const QString tag = PRAVLEN_WIDE(r, _ANS_TDSet_Data, Tag);
    m_list->SetItemImage(row, r.Status == 1 ? 0 : 1);
    m_list->SetItemText(row, 1, channels::StatusText(r));
    m_list->SetItemText(row, 2, PRAVLEN_WIDE(r, _ANS_TDSet_Data, Mobile));
    // Character n of the tag belongs to carrier n, whose name goes in column 3 + n: for "0120" the
    // "1" is looked up for carrier 1 and shown in column 4. A tag that is too short gives a null
    // character for the carriers it lacks.
    for (int carrier = 0; carrier < groupmsg::kCarriers; ++carrier)
        m_list->SetItemText(row, 3 + carrier, GetChannelName(carrier < tag.size() ? tag[carrier] : QChar(), carrier));
    m_list->SetItemText(row, 7, tag);
    m_list->SetItemText(row, 8, channels::AllNetworkText(r));
    m_list->SetItemText(row, 9, PRAVLEN_WIDE(r, _ANS_TDSet_Data, Remark));
}

// Keeps the record and ties it to the new row through its key. The first column is written only
// here, so FillRow can be used again on an existing row without changing its number.
int CFTDSet::AppendRow(const _ANS_TDSet_Data& record)
{
    const int count = m_list->GetItemCount();
    QStringList texts(m_list->GetColumnCount());
    texts[0] = QString::number(count + 1);
    const int row = m_list->InsertItemEx(count, texts);
    m_list->SetItemData(row, CReportCtrl::ItemValue(Keep(record)));
    FillRow(row, record);
    return row;
}

void CFTDSet::OnListReply(QByteArrayView body)
{
    m_list->hide();
    m_list->DeleteAllItems();
    // Rows and records are dropped together before refilling; leftovers would keep numbers marked
    // as bound that the server no longer lists.
    ClearRecords();
    for (const _ANS_TDSet_Data& r : channels::ReadList(body))
        AppendRow(r);
    m_list->show();
}

void CFTDSet::OnAddReply(QByteArrayView body)
{
    const auto reply = channels::ReadChange(body);
    if (!reply)
        return;
    // Zero means failure in this reply; any other result goes on to the count.
    if (reply->result == 0) {
        Warn(this, QStringLiteral("添加绑定通道失败，请检查！"));
        return;
    }
    // An add of no numbers (an empty import) adds no binding.
    if (reply->count <= 0)
        return;
    // The reply carries a single record, so a count of 3 or more needs a full reload to show what
    // was added.
    if (reply->count <= 2)
        AppendRow(reply->record);
    else
        RequestChannelInfo();
}

void CFTDSet::OnModifyReply(QByteArrayView body)
{
    const auto reply = channels::ReadChange(body);
    if (!reply)
        return;
    if (reply->result == 0) {
        Warn(this, QStringLiteral("修改绑定通道失败，请检查！"));
        return;
    }
    // One record cannot describe several changed rows, so the whole list is fetched again.
    if (reply->count >= 2) {
        RequestChannelInfo();
        return;
    }
    // Only a row that still holds the binding the reply names changes.
    const int row = m_list->FindRowKey(CReportCtrl::RowKey(reply->record.Row));
    const _ANS_TDSet_Data* held = RecordAt(row);
    if (!held || held->BindID != reply->record.BindID)
        return;
    // The old record is forgotten before the new one is kept, which moves the count in m_bound if
    // the number changed. held points at the erased record from here on and must not be used.
    Forget(quintptr(m_list->GetItemData(row)));
    m_list->SetItemData(row, CReportCtrl::ItemValue(Keep(reply->record)));
    FillRow(row, reply->record);
}

void CFTDSet::OnDeleteReply(QByteArrayView body)
{
    const std::vector<channels::RowRef> entries = channels::ReadDeleteEntries(body);
    m_list->hide();
    // Rows are found by key and not by position, so removing one does not upset the search for the
    // next.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const int row = m_list->FindRowKey(CReportCtrl::RowKey(it->row));
        const _ANS_TDSet_Data* held = RecordAt(row);
        // An entry whose row is gone, or now holds another binding, is skipped and the rest are
        // still handled.
        if (!held || held->BindID != it->bindId)
            continue;
        Forget(quintptr(m_list->GetItemData(row)));
        m_list->DeleteItem(row);
    }
    m_list->show();
}

// ---- Commands

void CFTDSet::OnCommand(int id)
{
    switch (id) {
    case ID_ADD: OnAdd(); break;
    case ID_MODIFY: OnModify(); break;
    case ID_DELETE: OnDelete(); break;
    case ID_IMPORT: OnImport(); break;
    case ID_EXPORT: OnExport(); break;
    case ID_REFRESH: RequestChannelInfo(); break;
    case ID_FIND: OnFind(); break;
    default: break;
    }
}

void CFTDSet::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_I: OnCommand(ID_IMPORT); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

QMenu* CFTDSet::BuildContextMenu()
{
    const bool selected = m_list->GetSelectedCount() > 0;
    auto* menu = new QMenu(this);
    const auto command = [this](int id) { OnCommand(id); };
    auto add = [&](const QString& text, int id, bool enabled) { platform::AddMenuCommand(menu, text, id, enabled, command); };
    add(QStringLiteral(" 添 加 "), ID_ADD, true);
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), ID_MODIFY, selected);
    add(QStringLiteral(" 删 除 "), ID_DELETE, selected);
    menu->addSeparator();
    add(QStringLiteral(" 查找... "), ID_FIND, true);
    menu->addSeparator();
    add(QStringLiteral(" 导入... "), ID_IMPORT, true);
    add(QStringLiteral(" 导出... "), ID_EXPORT, true);
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CFTDSet::OnAdd()
{
    DLG_TDSet_Modify dialog(this);
    // Without a catalog the dialog gets empty channel data and opens all the same.
    const QByteArray header = m_catalog ? m_catalog->Header() : QByteArray();
    const QByteArray entries = m_catalog ? m_catalog->Entries() : QByteArray();
    dialog.SetData(header, entries, channels::NewBinding(0), 1);
    dialog.SetNumberCheck([this](const QString& number) { return IsNumberBound(number); });
    if (dialog.DoModal() != platform::IDOK)
        return;
    _ANS_TDSet_Data record = dialog.GetBinding();
    record.CorpID = CorpId();
    // The count is 1 with no number entries, because the single number travels inside the record.
    // The row appears once OnAddReply gets the answer.
    Send(CMD_ADD_CHANNEL_BINDINGS, channels::MakeAddRequest(record, 1, {}));
}

void CFTDSet::OnModify()
{
    // The bindings chosen, by the values their rows carry: a reply landing while the dialog is
    // open moves rows, not the bindings chosen.
    const QList<CReportCtrl::ItemValue> chosen = m_list->GetSelectedItems();
    if (chosen.isEmpty())
        return;
    // The dialog is filled from the first chosen binding. The pointer is used only before the
    // dialog runs, as a reply handled meanwhile may erase the record behind it.
    const _ANS_TDSet_Data* first = RecordAt(m_list->FindItem(chosen.first()));
    if (!first)
        return;
    DLG_TDSet_Modify dialog(this);
    const QByteArray header = m_catalog ? m_catalog->Header() : QByteArray();
    const QByteArray entries = m_catalog ? m_catalog->Entries() : QByteArray();
    dialog.SetData(header, entries, *first, int(chosen.size()));
    dialog.SetNumberCheck([this](const QString& number) { return IsNumberBound(number); });
    if (dialog.DoModal() != platform::IDOK)
        return;
    std::vector<channels::RowRef> refs;
    // Rows are looked up afresh after the dialog. One missing binding stops the whole request, so
    // a part of the selection is never sent. A binding replaced by a modify reply or a reload
    // counts as missing too, since Keep gave it a new key.
    for (CReportCtrl::ItemValue value : chosen) {
        const int row = m_list->FindItem(value);
        const _ANS_TDSet_Data* held = RecordAt(row);
        if (!held) {
            Warn(this, kBindingGoneText);
            return;
        }
        // The row field carries the row's key, which the reply brings back.
        refs.push_back({held->BindID, int32_t(m_list->GetRowKey(row))});
    }
    _ANS_TDSet_Data record = dialog.GetBinding();
    // OnModifyReply finds the row to rewrite through this field when a single binding was changed.
    record.Row = refs.front().row;
    record.CorpID = CorpId();
    Send(CMD_MODIFY_CHANNEL_BINDING, channels::MakeModifyRequest(record, refs));
}

// Only asks for the deletion: the rows stay until OnDeleteReply names them by the row keys sent
// here. A row without a record is sent with id 0.
void CFTDSet::OnDelete()
{
    std::vector<channels::RowRef> refs;
    for (int row : m_list->GetSelectedRows()) {
        const _ANS_TDSet_Data* held = RecordAt(row);
        refs.push_back({held ? held->BindID : 0, int32_t(m_list->GetRowKey(row))});
    }
    Send(CMD_DELETE_CHANNEL_BINDINGS, channels::MakeDeleteRequest(CorpId(), refs));
}

void CFTDSet::OnImport()
{
    // An import refused for its size returns with the queue still full, so it has to be emptied
    // before the next one.
    m_queue.clear();
    const ImportFieldDesc field = MakeImportField(QStringLiteral("手机号码"), 7);
    {
        DLG_User_InportP2 wizard(this);
        // The wizard delivers its rows to this page, where ImportRecord fills m_queue; nothing is
        // sent until it has closed.
        wizard.SetSink(this);
        wizard.SetFields(&field, 1, IMPORT_CHANNEL_BINDING);
        wizard.DoModal();
    }
    const int n = int(m_queue.size());
    // The limit applies to the import as a whole: 500 numbers are sent, 501 are refused and none
    // of them goes out.
    if (n > channels::kMaxImport) {
        Warn(this, QString::asprintf("通道绑定每次最多上传500条记录，本次导入的记录为%d条！不能上传。", n));
        return;
    }
    // All queued numbers share one template. An empty queue is sent as well, with count 0, and
    // OnAddReply then adds no row.
    Send(CMD_ADD_CHANNEL_BINDINGS, channels::MakeAddRequest(channels::NewBinding(CorpId()), n, m_queue));
    m_queue.clear();
}

void CFTDSet::OnExport()
{
    DLG_Back_Export dialog(this);
    dialog.SetSource(m_rs2.get(), m_list, DLG_Back_Export::MODE_CHANNEL_BINDING);
    dialog.DoModal();
}

void CFTDSet::OnFind()
{
    DLG_Find_TDSet dialog(this);
    if (platform::RunModal(dialog) != QDialog::Accepted)
        return;
    const QString text = dialog.Number();
    // Clearing the old selection leaves exactly the matches selected, which modify and delete can
    // then act on.
    m_list->UnselectAll();
    int first = -1;
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        // Matches any part of the number, so "38" finds "1381"; an empty text would match every
        // row.
        if (m_list->ItemTextView(row, 2).contains(text)) {
            m_list->SelectItem(row);
            if (first < 0)
                first = row;
        }
    }
    // All matches are selected, but the view scrolls to the topmost one.
    if (first >= 0)
        m_list->EnsureVisible(first);
    else
        Warn(this, QStringLiteral("找不到手机号码为:%1的记录。").arg(text));
}

namespace channels {

void RegisterChannelBindingPage()
{
    CBaseView::RegisterPage(36, [](QWidget* parent) -> CPage* { return new CFTDSet(parent); });
}

}  // namespace channels
