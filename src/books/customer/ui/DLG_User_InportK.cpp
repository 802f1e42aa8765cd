/*
 * Binds the shared text dialog to the dealer page. The constructor keeps the base's dealer fields
 * and import mode, and SetTarget can change page and direction later. RunImport gathers the
 * settings, lets ImportDealerText do the reading and storing, then reports the outcome and
 * refreshes the page.
 */
#include "books/customer/ui/DLG_User_InportK.h"

#include "books/customer/ui/CFKAddress.h"
#include "platform/Prompt.h"
#include "sms/ui/RecipientDialogs.h"

namespace {

using platform::Prompts;

constexpr custbook::TextDialogIds kDealerTextIds{
    DLG_User_InportK::IDD,         DLG_User_InportK::IDC_FILE,       DLG_User_InportK::IDC_BROWSE,
    DLG_User_InportK::IDC_FIELDS,  DLG_User_InportK::IDC_ALL,        DLG_User_InportK::IDC_NONE,
    DLG_User_InportK::IDC_CHECK_DUPLICATES, DLG_User_InportK::IDC_FILE_GROUP, DLG_User_InportK::IDC_FIELD_GROUP,
    DLG_User_InportK::IDC_RECORD_SEPARATOR, DLG_User_InportK::IDC_FIELD_SEPARATOR};

}  // namespace

DLG_User_InportK::DLG_User_InportK(CFKAddress* page) : custbook::CustomerTextDialog(kDealerTextIds, page), m_dealerPage(page)
{
}

void DLG_User_InportK::SetTarget(CFKAddress* page, int import)
{
    // Both pointers must change together: the inherited export reads m_page, while the import
    // below uses m_dealerPage.
    m_page = page;
    m_dealerPage = page;
    SetMode(import != 0);
}

void DLG_User_InportK::RunImport()
{
    QString name;
    const QList<int> ids = ImportFieldsAndName(&name);
    CAdoConnection* db = m_dealerPage ? m_dealerPage->Database() : nullptr;
    // Tested after the input check, so a missing field or file name is still reported to the user
    // when there is no database.
    if (ids.isEmpty() || !db)
        return;
    custbook::TextImportSettings s;
    s.path = name;
    s.ids = ids;
    s.groupCode = m_dealerPage->CurrentGroupCode();
    s.checkDuplicates = CheckDuplicatesTicked();
    s.askDuplicate = [this](const QString& text) { return AskDuplicate(text); };
    s.progress = [this](int read) { ShowProgress(read); };
    const custbook::TextImportResult r = custbook::ImportDealerText(*db, s);
    if (!r.opened) {
        Prompts::MessageBox(this, custbook::kOpenFailedText.arg(name), transfer::kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    if (!r.storeError.isEmpty()) {
        Prompts::MessageBox(this, custbook::kStoreFailedText.arg(r.storeError), transfer::kErrorCaption,
                            platform::MB_ICONWARNING);
        // Records stored before the failure may remain in the group, so the page is reloaded here
        // too, while the dialog stays open.
        m_dealerPage->OnRefresh();
        return;
    }
    Prompts::MessageBox(this, custbook::kImportDoneText.arg(r.imported).arg(r.lines).arg(name),
                        custbook::kImportDoneCaption, platform::MB_ICONINFORMATION);
    m_dealerPage->OnRefresh();
    QDialog::accept();
}
