/*
 * Runs the list page of the car-dealer book on top of the shared customer page, and registers the
 * three customer book pages with the view that creates them. Records read from the database and
 * contacts just stored reach the list by the same path, which leaves the UserID on the row.
 * Editing and sending start from that UserID and read the contact afresh, so the list serves as an
 * index and not as the source of the data. New contacts take their group from the one the page is
 * showing.
 */
#include "books/customer/ui/CFKAddress.h"

#include "books/customer/ui/CFCAddress.h"
#include "books/customer/ui/CFSAddress.h"
#include "books/customer/ui/DLG_User_InportK.h"
#include "books/customer/ui/DLG_User_ModifyK.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"


namespace {
using platform::Prompts;
using namespace UserRights;
}  // namespace

CFKAddress::CFKAddress(QWidget* parent)
    : CCustomerPageOf(QStringLiteral("kaddress"), IDC_LIST, custbook::kDealerColumns,
                      {ID_ADD, ID_ADD_GROUP, ID_MODIFY, ID_DELETE, ID_FIND, ID_SEND_SMS, ID_IMPORT, ID_EXPORT,
                       ID_REFRESH, ID_COPY, ID_CUT, ID_PASTE},
                      parent)
{
}

void CFKAddress::AppendListRow(CAdoRecordSet& rs)
{
    AppendRecord(custbook::ReadKAddressRow(rs));
}

void CFKAddress::AppendRecord(const KAddressRecord& c)
{
    // The UserID passed last is what GetItemData returns for this row, and OnModifyContact and
    // SelectedEntries look the contact up by it.
    AppendRow(custbook::DealerListTexts(c), books::IMAGE_UNKNOWN, c.UserID);
}

KAddressRecord CFKAddress::ReadRecord(CAdoConnection& db, int32_t userId)
{
    return custbook::ReadKAddress(db, userId);
}

std::optional<int32_t> CFKAddress::InsertCopy(CAdoConnection& db, const KAddressRecord& record)
{
    return custbook::InsertKAddress(db, record);
}

bool CFKAddress::InsertContact(const KAddressRecord& record, bool addToList)
{
    CAdoConnection* db = Database();
    if (!db)
        return false;
    const auto id = custbook::InsertKAddress(*db, record);
    // A failed insert ends here, before the list is touched, so no row appears without a stored
    // contact behind it.
    if (!id)
        return false;
    if (addToList) {
        KAddressRecord shown = record;
        // The new key exists only after the insert; without it the row could not be traced back to
        // its contact.
        shown.UserID = *id;
        AppendRecord(shown);
    }
    return true;
}

void CFKAddress::OnImport()
{
    DLG_User_InportK dialog(this);
    // Import and export share one dialog, and the second argument chooses between them: 1 here, 0
    // in OnExport. The dialog is given the page itself, not just its list.
    dialog.SetTarget(this, 1);
    dialog.DoModal();
}

void CFKAddress::OnExport()
{
    DLG_User_InportK dialog(this);
    dialog.SetTarget(this, 0);
    dialog.DoModal();
}

void CFKAddress::OnAddContact()
{
    // No contact is added while the list shows a find result; otherwise the new record gets the
    // shown group's code before the editor opens.
    if (m_searchResult)
        return;
    KAddressRecord contact = custbook::EmptyKAddress();
    shell::SetWide(contact.UserType, u"1");
    shell::SetWide(contact.GroupID, m_groupCode);
    DLG_User_ModifyK dialog(this);
    dialog.SetContact(contact, m_groupPath, true, false);
    dialog.DoModal();
}

void CFKAddress::OnModifyContact()
{
    CAdoConnection* db = Database();
    const QList<int> rows = m_list->GetSelectedRows();
    if (!db || rows.isEmpty())
        return;
    // The contact chosen, by the value its row carries: the list may change while the editor
    // is open, and the edited texts go to the contact's row wherever it is then.
    const CReportCtrl::ItemValue chosen = m_list->GetItemData(rows.first());
    const KAddressRecord contact = custbook::ReadKAddress(*db, int32_t(chosen));
    // A contact that is gone reads as all zero, so its empty name ends the command. A stored
    // contact without a name is not opened either.
    if (!contact.Name[0])
        return;
    QString path;
    GetGroupPath(path, shell::GetWide(contact.GroupID, std::size(contact.GroupID)));
    DLG_User_ModifyK dialog(this);
    dialog.SetContact(contact, path, false, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const KAddressRecord edited = dialog.GetContact();
    // The row is stored before the list is changed, so after a failed update the list still shows
    // the old texts.
    if (!custbook::UpdateKAddress(*db, edited))
        return;
    const QStringList texts = custbook::DealerListTexts(edited);
    const int row = m_list->FindItem(chosen);
    // Column 0 is the running number, so the texts are shifted by one: the name, text 0, goes to
    // column 1 and the mobile, text 2, to column 3. If the contact has left the list, row is
    // negative and nothing is set.
    for (int column = 0; row >= 0 && column < texts.size(); ++column)
        m_list->SetItemText(row, column + 1, texts[column]);
}

void CFKAddress::OnFind()
{
    KAddressRecord terms = custbook::EmptyKAddress();
    shell::SetWide(terms.UserType, u"1");
    shell::SetWide(terms.GroupID, m_groupCode);
    DLG_User_ModifyK dialog(this);
    dialog.SetContact(terms, m_groupPath, true, true);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // The book is always the local database: its dates are compared in its own form.
    ShowGroup(m_groupUserId, custbook::DealerFindFilter(dialog.GetContact()), dialog.WholeBook());
    // ShowGroup has to fill the list first, as an empty list is the sign that the find matched
    // nothing.
    if (m_list->GetItemCount() == 0)
        Prompts::MessageBox(this, kNotFoundText, QStringLiteral("信息"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

// Gives one entry for each selected row, in the order of the selection. Without a database, with
// an id not above 0 or with a contact that is gone, the entry stays empty but keeps its place.
std::vector<RecipientRecord> CFKAddress::SelectedEntries()
{
    CAdoConnection* db = Database();
    std::vector<RecipientRecord> entries;
    for (int row : m_list->GetSelectedRows()) {
        RecipientRecord entry{};
        const int32_t id = int32_t(m_list->GetItemData(row));
        if (db && id > 0) {
            const KAddressRecord c = custbook::ReadKAddress(*db, id);
            shell::SetWide(entry.Name, shell::GetWide(c.Name, std::size(c.Name)));
            shell::SetWide(entry.Mobile, shell::GetWide(c.Mobile, std::size(c.Mobile)));
            shell::SetWide(entry.BZ, shell::GetWide(c.BZ, std::size(c.BZ)));
        }
        entries.push_back(entry);
    }
    return entries;
}

void CFKAddress::OnSendSms()
{
    // The right is checked first, so that check runs even when no row is selected.
    if (!HasRight(RIGHT_SEND, true) || m_list->GetSelectedCount() == 0)
        return;
    const std::vector<RecipientRecord> entries = SelectedEntries();
    // The pointer leads into the local vector, which ends with this method.
    if (CFuncView* tree = FuncView())
        tree->AddToSmsList(int(entries.size()), entries.data());
}

namespace custbook {

void RegisterCustomerPages()
{
    // The numbers are the keys by which the view knows the pages, 22 being the car-owner page; a
    // page is built when its function is called, not at registration.
    CBaseView::RegisterPage(3, [](QWidget* parent) -> CPage* { return new CFKAddress(parent); });
    CBaseView::RegisterPage(27, [](QWidget* parent) -> CPage* { return new CFSAddress(parent); });
    CBaseView::RegisterPage(22, [](QWidget* parent) -> CPage* { return new CFCAddress(parent); });
}

}  // namespace custbook
