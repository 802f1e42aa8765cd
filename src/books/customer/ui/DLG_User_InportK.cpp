#include "books/customer/ui/DLG_User_InportK.h"

#include "books/customer/CustomerText.h"
#include "books/customer/ui/CFKAddress.h"
#include "platform/Prompt.h"

namespace {
using platform::Prompts;
}  // namespace

DLG_User_InportK::DLG_User_InportK(CFKAddress* page)
    : CCustomerTextDialog({IDD, IDC_FILE, IDC_BROWSE, IDC_FIELDS, IDC_ALL, IDC_NONE, IDC_CHECK_DUPLICATES,
                           IDC_FILE_GROUP, IDC_FIELD_GROUP, IDC_RECORD_SEPARATOR, IDC_FIELD_SEPARATOR},
                          QStringLiteral("导入客户资料(*.txt,*.csv)"), page),
      m_page(page)
{
    QList<QPair<int, QString>> fields;
    for (const custbook::TextField& f : custbook::TextFields(custbook::TextBook::Dealer))
        fields.append({f.id, QString::fromUtf16(f.title)});
    FillFields(fields, -1, true);
    SetTarget(page, 1);
}

void DLG_User_InportK::SetTarget(CFKAddress* page, int import)
{
    m_page = page;
    SetMode(import != 0, import != 0, QStringLiteral("导入客户资料(*.txt,*.csv)"),
            QStringLiteral("导出客户资料(*.txt , *.csv)"));
}

bool DLG_User_InportK::WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                                 QString* error)
{
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    if (!db)
        return false;
    const custbook::TextExportResult r =
        custbook::WriteBookText(*db, custbook::TextBook::Dealer, m_page->CurrentGroupCode(), ids, file);
    *records = r.records;
    *bytes = r.bytes;
    *error = r.error;
    return r.ok;
}

void DLG_User_InportK::RunImport()
{
    std::optional<custbook::TextImportSettings> s = PrepareImport();
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    if (!s || !db)
        return;
    s->groupCode = m_page->CurrentGroupCode();
    const custbook::TextImportResult r = custbook::ImportDealerText(*db, *s);
    if (!r.opened) {
        ShowOpenFailed(s->path);
        return;
    }
    Prompts::MessageBox(this, custbook::kImportDoneText.arg(r.imported).arg(r.lines).arg(s->path),
                        custbook::kImportDoneCaption, platform::MB_ICONINFORMATION);
    m_page->OnRefresh();
    QDialog::accept();
}
