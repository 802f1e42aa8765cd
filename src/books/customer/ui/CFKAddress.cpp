#include "books/customer/ui/CFKAddress.h"

#include "books/customer/ui/CFCAddress.h"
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
}  // namespace

CFKAddress::CFKAddress(QWidget* parent)
    : CCustomerPage(QStringLiteral("kaddress"), custbook::kDealerColumns, IDC_LIST,
                    {ID_ADD, ID_ADD_GROUP, ID_MODIFY, ID_DELETE, ID_SEND_SMS, ID_COPY, ID_CUT, ID_PASTE, ID_FIND,
                     ID_IMPORT, ID_EXPORT, ID_REFRESH},
                    parent)
{
}

void CFKAddress::AppendContact(const KAddressRecord& c)
{
    AppendRow(custbook::DealerListTexts(c), books::IMAGE_UNKNOWN, c.UserID);
}

bool CFKAddress::InsertContact(const KAddressRecord& record, bool addToList)
{
    CAdoConnection* db = Database();
    if (!db)
        return false;
    const auto id = custbook::InsertKAddress(*db, record);
    if (!id)
        return false;
    if (addToList) {
        KAddressRecord shown = record;
        shown.UserID = *id;
        AppendContact(shown);
    }
    return true;
}

void CFKAddress::RunTextDialog(int import)
{
    DLG_User_InportK dialog(this);
    dialog.SetTarget(this, import);
    dialog.DoModal();
}

void CFKAddress::OnImport()
{
    if (!m_searchResult)
        RunTextDialog(1);
}

void CFKAddress::OnExport()
{
    RunTextDialog(0);
}

void CFKAddress::OnAddContact()
{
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
    const int row = rows.first();
    const KAddressRecord contact = custbook::ReadKAddress(*db, int32_t(m_list->GetItemData(row)));
    if (!contact.Name[0])
        return;
    QString path;
    GetGroupPath(path, custbook::FieldText(contact.GroupID));
    DLG_User_ModifyK dialog(this);
    dialog.SetContact(contact, path, false, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const KAddressRecord edited = dialog.GetContact();
    if (!custbook::UpdateKAddress(*db, edited))
        return;
    const QStringList texts = custbook::DealerListTexts(edited);
    for (int column = 0; column < texts.size(); ++column)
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
    if (m_list->GetItemCount() == 0)
        Prompts::MessageBox(this, kNotFoundText, QStringLiteral("信息"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

void CFKAddress::OnCopy(bool cut)
{
    if (!StartCopy(cut))
        return;
    m_clip.clear();
    for (int row : m_list->GetSelectedRows())
        m_clip.push_back(custbook::ReadKAddress(*Database(), int32_t(m_list->GetItemData(row))));
}

void CFKAddress::OnPaste()
{
    CAdoConnection* db = Database();
    PasteInto<KAddressRecord>(
        m_clip, [db](const KAddressRecord& k) { return custbook::InsertKAddress(*db, k); },
        [this](const KAddressRecord& k) { AppendContact(k); });
}

void CFKAddress::DragEntry(int32_t userId, RecipientRecord& entry)
{
    CAdoConnection* db = Database();
    if (!db || userId <= 0)
        return;
    const KAddressRecord c = custbook::ReadKAddress(*db, userId);
    shell::SetWide(entry.Name, custbook::FieldText(c.Name));
    shell::SetWide(entry.Mobile, custbook::FieldText(c.Mobile));
    shell::SetWide(entry.BZ, custbook::FieldText(c.BZ));
}

void CFKAddress::OnSendSms()
{
    if (!HasRight(UserRights::RIGHT_SEND, true) || m_list->GetSelectedCount() == 0)
        return;
    const std::vector<RecipientRecord> entries = RowEntries();
    if (CFuncView* tree = FuncView())
        tree->AddToSmsList(int(entries.size()), entries.data());
}

namespace custbook {

void RegisterCustomerPages()
{
    CBaseView::RegisterPage(3, [](QWidget* parent) -> CPage* {
        auto* page = new CFKAddress(parent);
        if (g_pMainFrame)
            CCustomerPage::AttachTree(g_pMainFrame->GetFuncView(), nullptr);
        return page;
    });
    CBaseView::RegisterPage(22, [](QWidget* parent) -> CPage* { return new CFCAddress(parent); });
}

}  // namespace custbook
