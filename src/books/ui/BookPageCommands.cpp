// What the personal and the public book pages' commands share: the search of contacts, the
// find dialog, the recipients of the selected rows for a send list or a drag, and the export
// of the shown group.
#include "books/ui/BookPage.h"
#include "platform/ui/ModalRun.h"

#include "books/server/PublicBookRequests.h"
#include "books/ui/DLG_FindUser.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "platform/Prompt.h"
#include "platform/ui/MenuCommand.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/session/ui/FuncView.h"
#include "transfer/export/ui/DLG_User_Inport2.h"

namespace {

// The searched columns in field order.
constexpr std::array<const char*, 9> kFindColumns = {"Name", "NickName", "Sex", "Ltd", "Job",
                                                     "Tel",  "Mobile",   "Email", "BZ"};

}  // namespace

// The thirteen names are built once, on the first call, and every caller shares that one list by
// reference. A name's place in it is its field id, so inserting or moving an entry shifts the ids
// of those after it.
const QStringList& CBookPage::ImportFieldNames()
{
    static const QStringList names = {
        QStringLiteral("姓名"),     QStringLiteral("昵称"),     QStringLiteral("性别"),  QStringLiteral("生日"),
        QStringLiteral("公司"),     QStringLiteral("职务"),     QStringLiteral("地址"),  QStringLiteral("手机号码"),
        QStringLiteral("电话号码"), QStringLiteral("传真号码"), QStringLiteral("Email"), QStringLiteral("QQ号码"),
        QStringLiteral("备注")};
    return names;
}

// Builds one select with positional parameters, so values must be appended in the order their
// question marks appear: the group code first, if there is one, then the pattern once per
// switched-on field. Only the table, list columns and search columns are put into the SQL as text,
// and those come from the code itself.
int CBookPage::SearchContacts(const QString& text, unsigned fields, bool wholeBook)
{
    CAdoConnection* db = Database();
    if (!db)
        return 0;
    // Contacts only: a group row whose name matches is never listed (and so never modified or
    // deleted as a contact). The text is bound and matched literally.
    QString sql = QStringLiteral("select %1 from %2 where UserType='1' and ").arg(books::kListColumns, m_table);
    AdoParams params;
    if (wholeBook) {
        // A whole-book search adds no group condition and leaves the page without a current group
        // code.
        m_searchResult = true;
        m_groupCode.clear();
    } else if (m_groupCode.isEmpty()) {
        // Contacts at the top of the book may hold either an empty or a null GroupID, and an
        // equality test alone would miss the nulls.
        sql += QStringLiteral("(GroupID='' or GroupID is null) and ");
    } else {
        sql += QStringLiteral("GroupID=? and ");
        params.append(CAdoVariant(m_groupCode));
    }
    // Starts from a condition that is false, so that each field can simply add its own "or" term.
    // With fields 65 (bits 0 and 6) the clause becomes 1<>1 or Name like ? or Mobile like ?, and
    // the pattern is bound twice. With fields 0 nothing matches and the user gets the not-found
    // message.
    sql += QStringLiteral("(1<>1");
    // EscapeLike works on the typed text before the outer percent signs are added, so those two
    // stay wildcards. The escape clause on each term below names the backslash that makes typed
    // wildcards literal.
    const QString pattern = u'%' + pubbook::EscapeLike(text) + u'%';
    for (size_t i = 0; i < kFindColumns.size(); ++i) {
        if (fields & (1u << i)) {
            sql += QStringLiteral(" or %1 like ? escape '\\'").arg(QLatin1String(kFindColumns[i]));
            params.append(CAdoVariant(pattern));
        }
    }
    sql += u')';
    m_list->hide();
    m_list->DeleteAllItems();
    CAdoRecordSet rs(db);
    const int rows = rs.OpenWith(sql, params) ? AppendRows(rs) : 0;
    m_list->show();
    if (rows == 0)
        platform::Prompts::MessageBox(this, kNotFoundText, QStringLiteral("信息"), platform::MB_ICONINFORMATION);
    return rows;
}

void CBookPage::RunFind()
{
    DLG_FindUser dialog(this);
    // The dialog takes its fields in another order than m_findFields keeps them, hence the
    // shuffled indexes: f[7], the email switch, goes first and f[3], the company, last.
    const auto& f = m_findFields;   // name, nickname, sex, company, job, tel, mobile, email, remark
    dialog.SetSearchFields(f[7], f[4], f[6], f[0], f[1], f[5], f[2], f[8], f[3]);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Reached only when the dialog was accepted, so a cancelled one leaves the remembered fields
    // as they were. The order written here must stay that of kFindColumns, because the index
    // becomes the bit number SearchContacts tests.
    const auto d = dialog.SearchFields();
    m_findFields = {d[DLG_FindUser::Name], d[DLG_FindUser::NickName], d[DLG_FindUser::Sex], d[DLG_FindUser::Corp],
                    d[DLG_FindUser::Job],  d[DLG_FindUser::Tel],      d[DLG_FindUser::Mobile], d[DLG_FindUser::Email],
                    d[DLG_FindUser::BZ]};
    // Packs the switches into bits: name (index 0) and mobile (index 6) alone give 1 + 64 = 65.
    unsigned fields = 0;
    for (size_t i = 0; i < m_findFields.size(); ++i)
        if (m_findFields[i])
            fields |= 1u << i;
    SearchContacts(dialog.SearchText().left(32), fields, dialog.Scope() == 1);
}

// Reads each contact from the table instead of taking the list's texts, since the list may show
// masked mobiles and has no need to show the fax. The result has one entry per selected row: a row
// whose contact cannot be read still gives an entry, left zeroed.
std::vector<RecipientRecord> CBookPage::SelectedRecipients(bool fax)
{
    std::vector<RecipientRecord> entries;
    CAdoConnection* db = Database();
    for (int row : m_list->GetSelectedRows()) {
        RecipientRecord entry{};
        const int32_t id = int32_t(m_list->GetItemData(row));
        CAdoRecordSet rs(db);
        if (db && id > 0
            && rs.OpenWith(QStringLiteral("select Name, NickName, Mobile, Fax, BZ from %1 where UserID=?").arg(m_table),
                           {CAdoVariant(id)})
            && !rs.IsEOF()) {
            // A number longer than the entry's field is cut; the list then refuses it.
            rs.GetValueString(0, entry.Name, int(std::size(entry.Name)));
            rs.GetValueString(1, entry.NickName, int(std::size(entry.NickName)));
            // The indexes follow the select above, 2 being Mobile and 3 Fax. The fax number
            // travels in the entry's Mobile field, so the receiving list finds its number in the
            // same place for every kind.
            rs.GetValueString(fax ? 3 : 2, entry.Mobile, int(std::size(entry.Mobile)));
            rs.GetValueString(4, entry.BZ, int(std::size(entry.BZ)));
        }
        entries.push_back(entry);
    }
    return entries;
}

void CBookPage::SendSelectedToList(int kind)
{
    if (m_list->GetSelectedCount() == 0)
        return;
    const std::vector<RecipientRecord> entries = SelectedRecipients(kind == 1);
    CFuncView* tree = FuncView();
    if (!tree)
        return;
    const int count = int(entries.size());
    if (kind == 0)
        tree->AddToSmsList(count, entries.data());
    else if (kind == 1)
        tree->AddToFaxList(count, entries.data());
    else
        tree->AddToMmsList(count, entries.data());
}

void CBookPage::DragSelected()
{
    if (m_list->GetSelectedCount() == 0)
        return;
    DragRecipients(SelectedRecipients(false));
}

void CBookPage::DragRecipients(const std::vector<RecipientRecord>& entries)
{
    // The lambda keeps its own copy of the entries, so encoding them does not depend on the
    // caller's vector, which is a temporary when DragSelected calls.
    auto* data = new CUserDragMime([entries] { return EncodeUserDragData(entries.data(), entries.size()); });
    RunUserDrag(this, data, this, -1);
}

void CBookPage::ExportGroup(int kind)
{
    CAdoConnection* db = Database();
    if (!db)
        return;
    // The record set is declared before the dialog that is given its address, so it is destroyed
    // after the dialog. Keep this order.
    CAdoRecordSet rs(db);
    DLG_User_Inport2 dialog(this);
    dialog.SetSource(&rs, m_groupCode, kind, 0);
    dialog.SetDefaultFileName(m_groupName.isEmpty() ? m_caption : m_groupName);
    platform::RunModal(dialog);
}

void CBookPage::ReadMenuContact()
{
    // Cleared first, so each early return below leaves UserID 0 and empty texts instead of the
    // contact of an earlier menu.
    m_menuContact = {};
    const QList<int> selected = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (selected.isEmpty() || !db)
        return;
    const int32_t id = int32_t(m_list->GetItemData(selected.first()));
    CAdoRecordSet rs(db);
    // The UserType condition keeps a group row from being taken as a contact.
    if (!rs.OpenWith(QStringLiteral("select UserID, Name, Mobile, Tel from %1 where UserID=? and UserType='1'").arg(m_table),
                     {CAdoVariant(id)})
        || rs.IsEOF())
        return;
    rs.GetCollect(0, m_menuContact.userId);
    rs.GetValueString(1, m_menuContact.name);
    rs.GetValueString(2, m_menuContact.mobile);
    rs.GetValueString(3, m_menuContact.tel);
}

// Reads m_menuContact as it stands, so ReadMenuContact must run before the menu is built. The
// numbers are written into the labels here and do not follow later changes.
void CBookPage::AddDialMenu(QMenu* menu, const std::function<void(int)>& run)
{
    const bool phoneBox = g_pMainFrame && (g_pMainFrame->CompanyFlagsWord() & CompanyFlags::COMPANY_PHONE_BOX);
    QMenu* dial = menu->addMenu(QStringLiteral(" 拨打电话"));
    // Dialling needs both the phone box and a number; the call log below needs the phone box
    // alone. Without a main frame all three commands are disabled.
    platform::AddMenuCommand(dial, QStringLiteral(" 拨打手机:%1").arg(m_menuContact.mobile), ID_DIAL_MOBILE,
                             phoneBox && !m_menuContact.mobile.isEmpty(), run);
    platform::AddMenuCommand(dial, QStringLiteral(" 拨打电话:%1").arg(m_menuContact.tel), ID_DIAL_TEL,
                             phoneBox && !m_menuContact.tel.isEmpty(), run);
    dial->addSeparator();
    platform::AddMenuCommand(dial, QStringLiteral(" 通话日志"), ID_CALL_LOG, phoneBox, run);
}
