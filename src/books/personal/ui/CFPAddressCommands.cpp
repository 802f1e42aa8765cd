// The personal book page's commands: the list's context menu and its greying, the keys, the
// double-click, the drag of rows, copy and paste between groups, search, import and export,
// the call log request and the refresh of the contacts' number regions.
#include "books/ui/CFPAddress.h"
#include "calls/ui/CallCentre.h"

#include "books/PAddress.h"
#include "books/personal/PersonalBook.h"
#include "books/server/ui/DLG_User_Log.h"
#include "books/ui/DLG_User_ModifyP.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/SystemTime.h"
#include "platform/ui/MenuCommand.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/groups/GroupCodes.h"
#include "shell/groups/GroupRecord.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "books/server/PublicBookRequests.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/import/ImportRecords.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

namespace {

using platform::Prompts;
using namespace UserRights;

const QString kCommandInfo = QStringLiteral("信息");
constexpr unsigned kCommandAskNo = platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2;

// One sender serves all pages. Being a static inside the function, it is built on the first call,
// so no start-up order between source files matters.
CFPAddress::RequestSender& Sender()
{
    static CFPAddress::RequestSender sender;
    return sender;
}

}  // namespace

// Replaces the sender for every page at once. An empty function puts the main frame back in
// charge, because SendRequest tests the sender before it calls it.
void CFPAddress::SetRequestSender(RequestSender sender)
{
    Sender() = std::move(sender);
}

// An installed sender takes precedence over the main frame and its result is returned unchanged.
// With neither a sender nor a main frame the request is dropped and the answer is false, so
// callers that ignore the result wait for a reply that will not come.
bool CFPAddress::SendRequest(uint32_t code, QByteArray body)
{
    if (Sender())
        return Sender()(code, std::move(body));
    return g_pMainFrame && g_pMainFrame->SendRequest(code, std::move(body));
}

// Without a main frame there is no login to ask, so every right counts as granted and the page can
// run on its own. The show flag goes on to the main frame's check.
bool CFPAddress::HasRight(uint32_t right, bool show) const
{
    return !g_pMainFrame || g_pMainFrame->CheckRight(right, show);
}

void CFPAddress::AttachServer()
{
    if (!g_pMainFrame)
        return;
    // The router keeps this callback and may call it after the page is gone. The guarded pointer
    // turns null when the page is destroyed, and the reply is then ignored.
    QPointer<CFPAddress> self(this);
    g_pMainFrame->Router().Register(dispatch::ReplyOwner::PersonalBookRegion,
                                    [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                        if (self)
                                            self->OnRegionReply(uint32_t(block.Code), body);
                                    });
    AttachTree(g_pMainFrame->GetFuncView());
}

// The single entry for menu items and keys. The handlers check their own conditions again, since a
// key arrives here without the menu's greying having been looked at.
void CFPAddress::OnCommand(int id)
{
    switch (id) {
    case ID_ADD: OnAddContact(); break;
    case ID_ADD_GROUP: OnAddGroup(); break;
    case ID_MODIFY: OnModifyContact(); break;
    case ID_DELETE: OnDeleteContacts(); break;
    case ID_FIND: RunFind(); break;
    case ID_SEND_SMS:
    case ID_SEND_FAX:
    // The kind is the distance from ID_SEND_SMS: 0 for SMS, and for the other two whatever their
    // ids give. Renumbering these ids changes the kind that SendToList receives.
    case ID_SEND_MMS: SendToList(id - ID_SEND_SMS); break;
    case ID_IMPORT: OnImport(); break;
    case ID_EXPORT: OnExport(); break;
    case ID_REFRESH: ShowGroup(m_groupUserId); break;
    case ID_CONTACT_LOG: OnContactLog(); break;
    case ID_COPY: OnCopy(false); break;
    case ID_CUT: OnCopy(true); break;
    case ID_PASTE: OnPaste(); break;
    case ID_DIAL_MOBILE:
    case ID_DIAL_TEL:
        calls::DialNumber(id == ID_DIAL_MOBILE ? ContextContact().mobile : ContextContact().tel);
        break;
    case ID_CALL_LOG: OnCallLog(); break;
    default: break;
    }
}

// Returns null when the user lacks the personal book right, so the caller must test the result
// before showing it. Otherwise the menu is a child of the page, and its greying is a snapshot of
// the selection, search state and copied contacts at this moment.
QMenu* CFPAddress::BuildContextMenu()
{
    if (!HasRight(RIGHT_PERSONAL_BOOK, false))
        return nullptr;
    const QList<int> selected = m_list->GetSelectedRows();
    const bool any = !selected.isEmpty();
    ReadMenuContact();
    // A search result can hold contacts of several groups, so commands that act on the current
    // group are greyed: add, copy, cut, paste and import. Modify and delete stay available because
    // they find their contact by UserID.
    const bool search = m_searchResult;
    auto* menu = new QMenu(this);
    const QPointer<CFPAddress> self(this);
    // This runs when an item is chosen, after the function has returned, so it holds the guarded
    // pointer by value and no reference to a local.
    const auto run = [self](int id) {
        if (self)
            self->OnCommand(id);
    };
    const auto add = [&](QMenu* m, const QString& text, int id, bool enabled) {
        platform::AddMenuCommand(m, text, id, enabled, run);
    };
    add(menu, QStringLiteral(" 添加用户 "), ID_ADD, !search);
    add(menu, QStringLiteral(" 添加用户组 "), ID_ADD_GROUP, !search);
    menu->addSeparator();
    add(menu, QStringLiteral(" 修 改 "), ID_MODIFY, any);
    add(menu, QStringLiteral(" 删 除 "), ID_DELETE, any);
    menu->addSeparator();
    const bool send = HasRight(RIGHT_SEND, false) && any;
    add(menu, QStringLiteral(" 发送短信 "), ID_SEND_SMS, send);
    add(menu, QStringLiteral(" 发送传真 "), ID_SEND_FAX, send);
    add(menu, QStringLiteral(" 发送彩信 "), ID_SEND_MMS, send);
    AddDialMenu(menu, run);
    menu->addSeparator();
    add(menu, QStringLiteral(" 复 制 "), ID_COPY, any && !search);
    add(menu, QStringLiteral(" 剪 切 "), ID_CUT, any && !search);
    // Cut contacts cannot be pasted into the group they came from, since the move would change
    // nothing and list them twice. Copied ones can, and become duplicates there. OnPaste applies
    // the same test.
    const bool cutHere = m_cut && m_copySourceUserId == m_groupUserId;
    add(menu, QStringLiteral(" 粘 贴 "), ID_PASTE, !search && !m_copied.isEmpty() && !cutHere);
    menu->addSeparator();
    add(menu, QStringLiteral(" 查找... "), ID_FIND, true);
    add(menu, QStringLiteral(" 收发日志... "), ID_CONTACT_LOG, any);
    menu->addSeparator();
    add(menu, QStringLiteral(" 导入通讯录 "), ID_IMPORT, !search);
    add(menu, QStringLiteral(" 导出通讯录 "), ID_EXPORT, true);
    menu->addSeparator();
    add(menu, QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CFPAddress::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Insert: OnCommand(ID_ADD); break;
    case Qt::Key_G: OnCommand(ID_ADD_GROUP); break;
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_S: OnCommand(ID_SEND_SMS); break;
    case Qt::Key_C: OnCommand(ID_COPY); break;
    case Qt::Key_X: OnCommand(ID_CUT); break;
    case Qt::Key_V: OnCommand(ID_PASTE); break;
    case Qt::Key_F: OnCommand(ID_FIND); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

void CFPAddress::OnAddContact()
{
    if (m_searchResult)
        return;
    // The new contact starts in the current group with UserType 1, which marks a contact; groups
    // are rows of the same table with UserType 0. Nothing is stored here after the dialog closes:
    // it is given the page itself to work with.
    _PAddress contact = books::EmptyPAddress();
    shell::SetWide(contact.GroupID, m_groupCode);
    shell::SetWide(contact.UserType, u"1");
    DLG_User_ModifyP dialog(this, this);
    dialog.SetContact(contact, m_groupPath, true, false);
    dialog.DoModal();
}

// Edits the first selected row only, however many are selected. The contact is read afresh from
// the book by the UserID kept as the row's item data, and the list row is changed only after the
// update succeeded.
void CFPAddress::OnModifyContact()
{
    const QList<int> selected = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (selected.isEmpty() || !db)
        return;
    const int row = selected.first();
    _PAddress contact;
    if (!ReadContact(contact, int(m_list->GetItemData(row))) || shell::GetWide(contact.Name).isEmpty())
        return;
    QString path;
    {
        // The path of the contact's group, without changing the page's own.
        const QString name = m_groupName;
        // GetGroupPath can overwrite m_groupName while it builds the path, hence the saved copy
        // put back right after it.
        GetGroupPath(path, shell::GetWide(contact.GroupID));
        m_groupName = name;
    }
    DLG_User_ModifyP dialog(this, this);
    dialog.SetContact(contact, path, false, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const _PAddress edited = dialog.GetContact();
    // An empty field is stored as null, not as an empty string, so clearing a phone number in the
    // dialog leaves null in the column.
    const auto text = [](const auto& field) {
        const QString t = shell::GetWide(field);
        return t.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(t);
    };
    // The row shows what the book holds: a change the book could not take is told, not shown.
    if (!db->Execute(QStringLiteral("update paddress set GroupID=?, Name=?, NickName=?, Sex=?, Birthday=?, Ltd=?, Addr=?, "
                                    "Job=?, Tel=?, Fax=?, Mobile=?, Email=?, QQ=?, BZ=? where UserID=?"),
                     {text(contact.GroupID), text(edited.Name), text(edited.NickName), text(edited.Sex),
                      books::PAddressInsertParams(edited)[5],
                      text(edited.Ltd), text(edited.Addr), text(edited.Job), text(edited.Tel), text(edited.Fax),
                      text(edited.Mobile), text(edited.Email), text(edited.QQ), text(edited.BZ),
                      CAdoVariant(contact.UserID)})) {
        Prompts::MessageBox(this,
                            QStringLiteral("用户的修改未能保存到本地数据库，请稍后再试！\r\n错误原因：%1")
                                .arg(ado::ReasonOf(*db)),
                            QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    const QStringList texts = books::ListTexts(edited);
    // The texts start at column 1 and column 0 is left alone: texts[0] goes to column 1, texts[1]
    // to column 2.
    for (int i = 0; i < texts.size(); ++i)
        m_list->SetItemText(row, i + 1, texts[i]);
    m_list->SetItemImage(row, books::SexImage(shell::GetWide(edited.Sex)));
}

void CFPAddress::OnDeleteContacts()
{
    if (Prompts::MessageBox(this, QStringLiteral("确实要删除选中的用户吗？"), QStringLiteral("提问"), kCommandAskNo)
        != platform::IDYES)
        return;
    CAdoConnection* db = Database();
    if (!db)
        return;
    const QList<int> rows = m_list->GetSelectedRows();
    m_list->hide();
    // From the last row up, so the rows still to go keep their positions.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const int32_t id = int32_t(m_list->GetItemData(rows[i]));
        // The UserType condition keeps a group's row from being deleted through this command. Each
        // contact is deleted on its own, and a row whose statement fails stays in the list while
        // the others go.
        if (db->Execute(QStringLiteral("delete from paddress where UserID=? and UserType='1'"), {CAdoVariant(id)}))
            m_list->DeleteItem(rows[i]);
    }
    m_list->show();
}

void CFPAddress::OnAddGroup()
{
    CAdoConnection* db = Database();
    if (m_searchResult || !db)
        return;
    // The code is made before the dialog opens, from the current group's code as parent. No value
    // means no group can be added, and the command ends there.
    const std::optional<QString> code = groups::MakeChildGroupCode(*db, QStringLiteral("paddress"), m_groupCode, this);
    if (!code)
        return;
    GroupRecord group{};
    shell::SetWide(group.GroupID, *code);
    group.CreateTime = platform::ToSystemTime(platform::Clock::Now());
    DLG_Group_Modify dialog(this, db);
    dialog.SetGroupInfo(group, m_groupPath, QStringLiteral("paddress"));
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const GroupRecord made = dialog.GetGroupInfo();
    const QString remark = shell::GetWide(made.BZ);
    if (!db->Execute(QStringLiteral("insert into paddress (UserType, GroupID, Name, BZ, CreateTime) values ('0', ?, ?, ?, ?)"),
                     {CAdoVariant(*code), CAdoVariant(shell::GetWide(made.Name)),
                      remark.isEmpty() ? CAdoVariant(nullptr) : CAdoVariant(remark),
                      CAdoVariant(platform::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))}))
        return;
    // The new row's UserID identifies the group in the tree, so it must be read straight after the
    // insert, before another insert on this connection replaces it. The tree node is added under
    // m_groupUserId only once the row exists.
    const int newUserId = int(db->GetLastInsertId());
    if (CFuncView* tree = FuncView())
        tree->AddPAddressGroup(shell::GetWide(made.Name), m_groupUserId, newUserId);
}

void CFPAddress::SendToList(int kind)
{
    if (HasRight(RIGHT_SEND, true))
        SendSelectedToList(kind);
}

void CFPAddress::OnBeginDrag()
{
    if (HasRight(RIGHT_SEND, false))
        DragSelected();
}

// Keeps full records, not row numbers, so the copy survives a change of group. Contacts that
// cannot be read are left out: three selected with one unreadable gives two. Nothing in the
// database changes until OnPaste, even for a cut.
bool CFPAddress::OnCopy(bool cut)
{
    if (m_searchResult || m_list->GetSelectedCount() == 0)
        return false;
    m_copySourceUserId = m_groupUserId;
    m_copySourceCode = m_groupCode;
    m_copied.clear();
    for (int row : m_list->GetSelectedRows()) {
        _PAddress c;
        if (ReadContact(c, int(m_list->GetItemData(row))))
            m_copied.append(c);
    }
    // If no contact could be read, the cut flag is dropped too, so the page is never in a cut
    // state with nothing to move.
    m_cut = cut && !m_copied.isEmpty();
    return !m_copied.isEmpty();
}

// A cut moves the existing rows and keeps their UserIDs; a copy inserts new rows with new ones. An
// early return leaves the transaction uncommitted, and the copied contacts stay in place for
// another try.
bool CFPAddress::OnPaste()
{
    CAdoConnection* db = Database();
    if (m_searchResult || m_copied.isEmpty() || !db || (m_cut && m_copySourceUserId == m_groupUserId))
        return false;
    // Every pasted contact or none.
    CAdoTransaction transaction(*db);
    if (!transaction.IsOpen())
        return false;
    // Works on its own list because the loop rewrites group codes and UserIDs. m_copied keeps the
    // originals, so one copy can be pasted into several groups.
    QList<_PAddress> pasted = m_copied;
    bool ok = true;
    for (_PAddress& c : pasted) {
        if (m_cut) {
            ok = db->Execute(QStringLiteral("update paddress set GroupID=? where UserID=?"),
                             {CAdoVariant(m_groupCode), CAdoVariant(c.UserID)})
                 != nullptr;
        } else {
            shell::SetWide(c.UserType, u"1");
            shell::SetWide(c.GroupID, m_groupCode);
            ok = db->Execute(books::PAddressInsertSql(), books::PAddressInsertParams(c)) != nullptr;
            // The list row must carry the new contact's id, otherwise a later edit or delete of
            // the pasted row would hit the original.
            if (ok)
                c.UserID = int32_t(db->GetLastInsertId());
        }
        shell::SetWide(c.GroupID, m_groupCode);
        if (!ok)
            break;
    }
    if (!ok || !transaction.Commit())
        return false;
    // Rows are added only after the commit, so a failure halfway through leaves the list as it
    // was.
    for (const _PAddress& c : pasted)
        AppendRow(books::ListTexts(c), books::SexImage(shell::GetWide(c.Sex)), c.UserID);
    // A cut can be pasted once. After that m_copied is empty, which greys the paste item and stops
    // OnPaste at its first test.
    if (m_cut) {
        m_copied.clear();
        m_cut = false;
        m_copySourceUserId = 0;
        m_copySourceCode.clear();
    }
    return true;
}

void CFPAddress::OnImport()
{
    if (m_searchResult)
        return;
    // Each field carries its position in the name list as its index, so the order of
    // ImportFieldNames matters here.
    std::vector<ImportFieldDesc> fields;
    for (int i = 0; i < ImportFieldNames().size(); ++i)
        fields.push_back(MakeImportField(ImportFieldNames()[i], i));
    DLG_User_InportP2 wizard(this);
    wizard.SetSink(this);
    if (!wizard.SetFields(fields.data(), int(fields.size()), IMPORT_PERSONAL_BOOK) || wizard.DoModal() != platform::IDOK)
        return;
    ShowGroup(m_groupUserId);
}

void CFPAddress::OnExport()
{
    ExportGroup(1);
}

void CFPAddress::OnContactLog()
{
    const QList<int> selected = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (selected.isEmpty() || !db)
        return;
    _PAddress c;
    ReadContact(c, int(m_list->GetItemData(selected.first())));
    // The dialog is given a pointer to this record set, so it is declared first and destroyed
    // after the dialog.
    CAdoRecordSet rs(db);
    DLG_User_Log dialog(this);
    dialog.SetContact(&rs, shell::GetWide(c.Mobile));
    dialog.DoModal();
}

void CFPAddress::OnCallLog()
{
    if (m_menuContact.userId <= 0)
        return;
    const int32_t corp = g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
    const int32_t user = g_pMainFrame ? g_pMainFrame->m_nUserID : 0;
    SendRequest(CMD_CONTACT_CALL_LOG,
         pubbook::MakeCallLogRequest(corp, user, true, m_menuContact.userId, m_menuContact.name));
}

// ---- Number regions

void CFPAddress::StartRegionRefresh()
{
    // A live m_regionCursor means a refresh is running, so a second start is refused. The cursor
    // is held across replies: each batch continues where the last one stopped.
    CAdoConnection* db = Database();
    if (!db || m_regionCursor)
        return;
    auto cursor = std::make_unique<CAdoRecordSet>(db);
    if (!cursor->Open(QStringLiteral("select UserID, Mobile from paddress where UserType='1' and length(Mobile)>=7 "
                                     "order by UserID"))) {
        Prompts::MessageBox(this, QStringLiteral("没有需要刷新号码归属地的数据！"), kCommandInfo, platform::MB_ICONINFORMATION);
        return;
    }
    m_regionCursor = std::move(cursor);
    m_regionDone = 0;
    // ADO reports a record count of -1 when it cannot tell the number, which becomes 0 here.
    m_regionTotal = int(std::max<long>(0, m_regionCursor->GetRecordCount()));
    if (!m_regionProgress) {
        m_regionProgress = new DLG_GetUser(this);
        m_regionProgress->ShowCounter();
    }
    m_regionProgress->SetTitle(kRegionTitle);
    // The first batch goes out before DoModal because that call returns only when the progress
    // closes. The later batches are sent from OnRegionReply while it is open.
    SendRegionBatch();
    m_regionProgress->DoModal();
    // The user closed the progress, or the last reply came: nothing more is sent.
    EndRegionRefresh();
}

void CFPAddress::EndRegionRefresh()
{
    m_regionCursor.reset();
}

// Reads the next contacts from the cursor, at most kRegionBatch of them, and sends them with the
// progress so far. One batch is under way at a time, since the next is sent only after a reply.
void CFPAddress::SendRegionBatch()
{
    if (!m_regionCursor)
        return;
    QList<perbook::RegionEntry> entries;
    while (entries.size() < perbook::kRegionBatch && !m_regionCursor->IsEOF()) {
        perbook::RegionEntry e;
        m_regionCursor->GetCollect(0, e.userId);
        m_regionCursor->GetValueString(1, e.mobile);
        entries.append(e);
        m_regionCursor->MoveNext();
    }
    // At the end of the cursor the count is set to the total, so the last batch always reports
    // completion even if the two had drifted apart. With 5 contacts and batches of 2 the values
    // sent would be 2, 4 and 5.
    if (m_regionCursor->IsEOF())
        m_regionDone = m_regionTotal;
    else
        m_regionDone += int(entries.size());
    const int32_t corp = g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
    const int32_t user = g_pMainFrame ? g_pMainFrame->m_nUserID : 0;
    SendRequest(CMD_LOOKUP_REGIONS, perbook::MakeRegionRequest(corp, user, m_regionDone, m_regionTotal, entries));
}

// False means the code belongs to someone else. A malformed body, or a reply that comes after the
// run has ended, is still taken as handled but changes nothing.
bool CFPAddress::OnRegionReply(uint32_t code, QByteArrayView body)
{
    if (code != CMD_LOOKUP_REGIONS)
        return false;
    const std::optional<perbook::RegionReply> reply = perbook::ParseRegionReply(body);
    if (!reply || !m_regionCursor)
        return true;
    if (reply->result == 0) {
        // The cursor is released before the message appears, so a reply that arrives while it is
        // open finds no run and is dropped.
        m_regionCursor.reset();
        if (m_regionProgress)
            m_regionProgress->SetProgress(1, 1);
        Prompts::MessageBox(this, QStringLiteral("读取手机号码归属地数据异常，请检查！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return true;
    }
    if (CAdoConnection* db = Database()) {
        // A reply's entries in one transaction, committed before anything is shown. A commit
        // that fails ends this transaction only (a caller's own stays open) and stops the run.
        // An update that fails rolls the whole reply back, as a failed commit does.
        std::optional<CAdoTransaction> batch(std::in_place, *db);
        bool stored = true;
        for (const perbook::RegionEntry& e : reply->entries) {
            if (!db->Execute(QStringLiteral("update paddress set Place=? where UserID=?"),
                             {CAdoVariant(e.region), CAdoVariant(e.userId)})) {
                stored = false;
                break;
            }
        }
        if (!stored || (batch->IsOpen() && !batch->Commit())) {
            // The reason is read before the rollback, which uses the same connection and could
            // replace it. The rollback in turn comes before the message, so no transaction stays
            // open while the user reads.
            const QString cause = ado::ReasonOf(*db);
            batch.reset();
            m_regionCursor.reset();
            if (m_regionProgress)
                m_regionProgress->SetProgress(1, 1);
            Prompts::MessageBox(this,
                                QStringLiteral("手机号码归属地数据未能保存到数据库，刷新已停止。\r\n错误原因：%1")
                                    .arg(cause),
                                QStringLiteral("错误"), platform::MB_ICONWARNING);
            return true;
        }
    }
    if (m_regionProgress)
        m_regionProgress->SetProgress(reply->total, reply->done);
    // The reply's own counts decide what follows: 4 of 5 sends another batch, 5 of 5 ends the run.
    // If the user has closed the progress in between, this batch stays stored and the cursor is
    // dropped.
    if (reply->done >= reply->total) {
        m_regionCursor.reset();
        Prompts::MessageBox(this,
                            QStringLiteral("读取手机号码归属地数据完成，共刷新%1条数据。\r\n请刷新后查看号段数据。")
                                .arg(reply->done),
                            kCommandInfo, platform::MB_ICONINFORMATION);
    } else if (m_regionProgress && m_regionProgress->IsRunning()) {
        SendRegionBatch();
    } else {
        m_regionCursor.reset();
    }
    return true;
}
