/*
 * Runs the list page of the car-owner book by filling in the hooks of the shared customer page
 * with this book's record type and storage functions. Database rows and newly stored cars both
 * pass through AppendRecord, which ties the UserID to the list row; later commands take that value
 * from the selected row and read the car again from the database, so they do not work from the
 * list's texts. The group shown, its path and the search state are kept by the base class and
 * decide where new and imported cars go.
 */
#include "books/customer/ui/CFCAddress.h"

#include "books/customer/CustomerText.h"
#include "books/customer/ui/DLG_User_ModifyC.h"
#include "books/customer/ui/DLG_User_InportC.h"
#include "books/customer/ui/DLG_User_LogCommand.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QMenu>
#include <QPointer>

namespace {
using platform::Prompts;
}  // namespace

CFCAddress::CFCAddress(QWidget* parent)
    : CCustomerPageOf(QStringLiteral("caddress"), IDC_LIST, custbook::kCarOwnerColumns,
                      {ID_ADD, ID_ADD_GROUP, ID_MODIFY, ID_DELETE, ID_FIND, ID_SEND_SMS, ID_IMPORT, ID_EXPORT,
                       ID_REFRESH, ID_COPY, ID_CUT, ID_PASTE},
                      parent)
{
}

void CFCAddress::AppendListRow(CAdoRecordSet& rs)
{
    AppendRecord(custbook::ReadCAddressRow(rs));
}

void CFCAddress::AppendRecord(const CAddressRecord& c)
{
    // The UserID becomes the value the row carries. Editing, sending and dragging get it back
    // through GetItemData, so a row appended with UserID 0 could not be traced to its car.
    AppendRow(custbook::CarOwnerListTexts(c), books::IMAGE_UNKNOWN, c.UserID);
}

CAddressRecord CFCAddress::ReadRecord(CAdoConnection& db, int32_t userId)
{
    return custbook::ReadCAddress(db, userId);
}

std::optional<int32_t> CFCAddress::InsertCopy(CAdoConnection& db, const CAddressRecord& record)
{
    return custbook::InsertCAddress(db, record);
}

bool CFCAddress::ShowPage(bool reload)
{
    // The main frame may not exist yet; AttachTree then does nothing, and the next ShowPage tries
    // again.
    AttachTree(g_pMainFrame ? g_pMainFrame->GetFuncView() : nullptr);
    return CCustomerPageOf::ShowPage(reload);
}

void CFCAddress::AttachTree(CFuncView* tree)
{
    // The handlers are set once for a given tree, however often the page is shown; a different
    // tree gets its own set.
    if (!tree || tree == m_treeAttached)
        return;
    m_treeAttached = tree;
    // The tree's entries on this book's nodes: the node already shows its group here.
    const QPointer<CFCAddress> self(this);
    // The tree keeps these handlers and may outlive the page. The guarded pointer turns null when
    // the page is destroyed, so a late command does nothing; id is captured by value because the
    // loop variable ends with the loop.
    for (int id : {int(ID_ADD), int(ID_ADD_GROUP), int(ID_REFRESH)})
        tree->SetCommandHandler(id, [self, id] {
            if (self)
                self->OnCommand(id);
        });
}

// Nothing is appended unless the insert succeeded, so false means that the list is unchanged as
// well.
bool CFCAddress::InsertContact(const CAddressRecord& record, bool addToList)
{
    CAdoConnection* db = Database();
    if (!db)
        return false;
    const auto id = custbook::InsertCAddress(*db, record);
    if (!id)
        return false;
    if (addToList) {
        // The record passed in does not hold the new key, so a copy receives it before it is
        // shown.
        CAddressRecord shown = record;
        shown.UserID = *id;
        AppendRecord(shown);
    }
    return true;
}

CAddressRecord CFCAddress::ReadContact(int32_t userId)
{
    CAdoConnection* db = Database();
    return db ? custbook::ReadCAddress(*db, userId) : custbook::EmptyCAddress();
}

// False tells the caller that the command is not one of the two log commands and is still
// unhandled.
bool CFCAddress::OnBookCommand(int id)
{
    if (id != ID_CONTACT_LOG && id != ID_CONTACT_LOG2)
        return false;
    OnContactLog(id == ID_CONTACT_LOG2);
    return true;
}

void CFCAddress::AddLogCommands(QMenu* menu, const std::function<void(int)>& run, bool any)
{
    const QString text = QStringLiteral(" 收发日志... ");
    custbook::AddContactLogCommand(menu, text, text, ID_CONTACT_LOG, any, run);
    custbook::AddContactLogCommand(menu, QStringLiteral(" 收发日志2... "), text, ID_CONTACT_LOG2, any, run);
}

void CFCAddress::AddGroupNode(const QString& name, int parentUserId, int newUserId)
{
    if (CFuncView* tree = FuncView())
        tree->AddCAddressGroup(name, parentUserId, newUserId);
}

// A list that shows a find result takes no new car. Otherwise the editor starts from an empty
// record that already carries the shown group's code, so the car belongs to that group.
void CFCAddress::OnAddContact()
{
    if (m_searchResult)
        return;
    CAddressRecord car = custbook::EmptyCAddress();
    shell::SetWide(car.UserType, u"1");
    shell::SetWide(car.GroupID, m_groupCode);
    DLG_User_ModifyC dialog(this);
    dialog.SetContact(car, m_groupPath, true, false);
    dialog.DoModal();
}

// With several rows selected, the first one is edited.
void CFCAddress::OnModifyContact()
{
    CAdoConnection* db = Database();
    const QList<int> rows = m_list->GetSelectedRows();
    if (!db || rows.isEmpty())
        return;
    // The contact chosen, by the value its row carries: the list may change while the editor
    // is open, and the edited texts go to the contact's row wherever it is then.
    const CReportCtrl::ItemValue chosen = m_list->GetItemData(rows.first());
    const CAddressRecord car = custbook::ReadCAddress(*db, int32_t(chosen));
    // A car that is gone reads as all zero and so has no name; a stored car with an empty name
    // looks the same here, and the editor opens for neither.
    if (!car.Name[0])
        return;
    QString path;
    GetGroupPath(path, custbook::FieldText(car.GroupID));
    DLG_User_ModifyC dialog(this);
    dialog.SetContact(car, path, false, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const CAddressRecord edited = dialog.GetContact();
    const QStringList texts = custbook::CarOwnerListTexts(edited);
    const int row = m_list->FindItem(chosen);
    // Texts start at column 1: text 4 goes to column 5, the one OnContactLog reads for the first
    // mobile. A negative row means the car has left the list, and the loop then sets nothing.
    for (int column = 0; row >= 0 && column < texts.size(); ++column)
        m_list->SetItemText(row, column + 1, texts[column]);
    custbook::UpdateCAddress(*db, edited);
}

void CFCAddress::OnFind()
{
    CAddressRecord terms = custbook::EmptyCAddress();
    shell::SetWide(terms.GroupID, m_groupCode);
    DLG_User_ModifyC dialog(this);
    dialog.SetContact(terms, m_groupPath, true, true);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    ShowGroup(m_groupUserId, custbook::CarOwnerFindFilter(dialog.GetContact()), dialog.WholeBook());
    // The count tells whether anything was found, so it has to be taken after ShowGroup has filled
    // the list.
    if (m_list->GetItemCount() == 0)
        Prompts::MessageBox(this, kNotFoundText, QStringLiteral("信息"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

std::vector<RecipientRecord> CFCAddress::SendEntries()
{
    const QList<int> rows = m_list->GetSelectedRows();
    // Two entries a car; a car that is gone adds nothing, its two places stay empty at the end.
    std::vector<RecipientRecord> entries(size_t(rows.size()) * 2);
    size_t next = 0;
    for (int row : rows) {
        const CAddressRecord car = ReadContact(int32_t(m_list->GetItemData(row)));
        if (car.UserID == 0)
            continue;
        custbook::CarOwnerRecipients(car, entries[next], entries[next + 1]);
        // The index moves on by two just for cars that were read. With three rows and the second
        // car gone, entries 0 to 3 are filled, 4 and 5 stay empty, and the size is still 6.
        next += 2;
    }
    return entries;
}

void CFCAddress::OnSendSms()
{
    if (!HasRight(UserRights::RIGHT_SEND, true))
        return;
    const std::vector<RecipientRecord> entries = SendEntries();
    if (CFuncView* tree = FuncView())
        tree->AddToSmsList(int(entries.size()), entries.data());
}

// A car that is gone still gives an entry, an empty one, so the result has as many entries as
// there are selected rows; SendEntries skips such cars instead.
std::vector<RecipientRecord> CFCAddress::SelectedEntries()
{
    std::vector<RecipientRecord> entries;
    for (int row : m_list->GetSelectedRows()) {
        const CAddressRecord car = ReadContact(int32_t(m_list->GetItemData(row)));
        RecipientRecord entry{};
        shell::SetWide(entry.Name, custbook::FieldText(car.Name));
        shell::SetWide(entry.Mobile, custbook::FieldText(car.Mobile));
        shell::SetWide(entry.BZ, custbook::FieldText(car.BZ));
        entries.push_back(entry);
    }
    return entries;
}

std::vector<ImportFieldDesc> CFCAddress::ImportFields()
{
    static const char16_t* const kTitles[] = {u"车 主",  u"车 牌",  u"车 型",  u"发动机号", u"底盘号",  u"购车日期",
                                              u"保险日期", u"联系人1", u"手机1",  u"电话1",   u"地址1",   u"邮编1",
                                              u"单位1",  u"生日1",  u"联系人2", u"手机2",   u"电话2",   u"地址2",
                                              u"邮编2",  u"单位2",  u"生日2",  u"备注"};
    std::vector<ImportFieldDesc> fields;
    // The field id is the title's place in the table: 0 is the owner, 8 the first mobile, 21 the
    // remark. A title put in the middle would shift the ids of those after it.
    for (int id = 0; id < int(std::size(kTitles)); ++id)
        fields.push_back(MakeImportField(QString::fromUtf16(kTitles[id]), id));
    return fields;
}

void CFCAddress::OnImport()
{
    if (m_searchResult)
        return;
    std::vector<ImportFieldDesc> fields = ImportFields();
    DLG_User_InportP2 wizard(this);
    wizard.SetSink(this);
    // The fields must be accepted before the wizard opens. Its rows come back through
    // ImportCarOwner, which stores them without touching the list, hence the refresh after a
    // finished import.
    if (!wizard.SetFields(fields.data(), int(fields.size()), IMPORT_CAR_OWNER_BOOK) || wizard.DoModal() != platform::IDOK)
        return;
    OnRefresh();
}

void CFCAddress::OnExport()
{
    DLG_User_InportC dialog(this);
    dialog.SetTarget(m_list, 0, DLG_User_InportC::BOOK_CAR_OWNER);
    dialog.DoModal();
}

void CFCAddress::OnContactLog(bool second)
{
    // 5 and 7 are list columns, so they must follow any change in the order of the car-owner
    // columns.
    custbook::ShowContactLog(this, Database(), m_list, second ? 7 : 5);
}
