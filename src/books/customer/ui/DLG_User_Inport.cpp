/*
 * Moves personal contacts between a text file and either the personal book or a list in memory.
 * SetTarget chooses the page, the list and the direction, and must run before the dialog is used
 * for anything but a queued import. An export copies the cells of the caller's list, not the
 * database; an import hands each record to a callback that inserts it through the page or appends
 * it to m_records.
 */
#include "books/customer/ui/DLG_User_Inport.h"

#include "books/customer/CustomerText.h"
#include "books/ui/CFPAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"

#include <QCheckBox>

namespace {

// Each cell of the caller's list is exported up to this many characters.
constexpr int kCellChars = 255;

}  // namespace

DLG_User_Inport::DLG_User_Inport(QWidget* parent)
    : custbook::CustomerTextDialog({IDD, IDC_FILE, IDC_BROWSE, IDC_FIELDS, IDC_ALL, IDC_NONE, IDC_CHECK_DUPLICATES,
                                    IDC_FILE_GROUP, IDC_FIELD_GROUP, IDC_RECORD_SEPARATOR, IDC_FIELD_SEPARATOR},
                                   nullptr)
{
    // The base constructor got no page and so no parent. The window flags are passed along because
    // QWidget::setParent without them would turn the dialog into an embedded child widget.
    if (parent)
        setParent(parent, windowFlags());
    SetTarget(nullptr, nullptr, 1, 0);
}

void DLG_User_Inport::SetTarget(CFPAddress* page, CReportCtrl* list, int import, int intoBook)
{
    // This m_book is the page and hides the base class's m_book, which is the TextBook.
    m_book = page;
    m_list = list;
    m_intoBook = intoBook != 0;
    QList<QPair<int, QString>> fields;
    for (const custbook::TextField& f : custbook::AddressTextFields(m_intoBook))
        fields.append({f.id, QString::fromUtf16(f.title)});
    FillFields(fields, -1, true);
    // SetMode writes the customer captions and shows the duplicate box for every import, so the
    // title and the box are corrected after it. With import 1 and intoBook 0 the box ends up
    // hidden.
    SetMode(import != 0);
    setWindowTitle(import ? QStringLiteral("导入地址本(*.txt,*.csv)") : QStringLiteral("导出地址本(*.txt , *.csv)"));
    if (auto* duplicates = platform::GetDlgItem<QCheckBox>(this, IDC_CHECK_DUPLICATES))
        duplicates->setVisible(import && m_intoBook);
}

bool DLG_User_Inport::WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                                QString*)
{
    if (!m_list)
        return false;
    *records = 0;
    *bytes = 0;
    for (int row = 0; row < m_list->GetItemCount(); ++row) {
        file.BeginLine();
        for (int id : ids) {
            // A field without a list column gives a negative number and is written as an empty
            // field, which keeps the later fields in their places.
            const int column = custbook::AddressExportColumn(m_intoBook, id);
            file.AddField(column < 0 ? QString() : m_list->GetItemText(row, column).left(kCellChars));
        }
        *bytes += file.EndLine();
        ++*records;
    }
    return true;
}

void DLG_User_Inport::RunImport()
{
    // A null database is normal when records are only queued; it stops the import only when the
    // book is the target.
    CAdoConnection* db = m_intoBook && m_book ? m_book->Database() : nullptr;
    if (m_intoBook && !db)
        return;   // the book needs its page
    custbook::TextImportSettings s;
    s.ids = ImportFieldsAndName(&s.path);
    if (s.ids.isEmpty())
        return;
    // The box may be ticked while hidden, so the target is tested too.
    s.checkDuplicates = m_intoBook && CheckDuplicatesTicked();
    s.askDuplicate = [this](const QString& text) { return AskDuplicate(text); };
    s.progress = [this](int count) { ShowProgress(count); };
    // Emptied only after the input has been accepted: a refusal above keeps the records queued
    // earlier.
    FreeRecords();
    custbook::TextImportResult r;
    if (m_intoBook) {
        s.groupCode = m_book->CurrentGroupCode();
        CFPAddress* page = m_book;
        r = custbook::ImportAddressText(db, true, s, [page](const _PAddress& a) { return page->InsertContact(a, false); });
    } else {
        r = custbook::ImportAddressText(nullptr, false, s, [this](const _PAddress& a) {
            m_records.push_back(a);
            return true;
        });
    }
    if (!r.opened) {
        platform::Prompts::MessageBox(this, custbook::kOpenFailedText.arg(s.path), transfer::kErrorCaption,
                                      platform::MB_ICONWARNING);
        return;
    }
    if (!r.storeError.isEmpty()) {
        platform::Prompts::MessageBox(this, custbook::kStoreFailedText.arg(r.storeError), transfer::kErrorCaption,
                                      platform::MB_ICONWARNING);
        return;
    }
    // Calls QDialog's version directly, since this class's inherited accept() would start the
    // import again.
    QDialog::accept();
}
