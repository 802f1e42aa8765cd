/*
 * Runs one text-file dialog in two directions. SetBook fills the field list and SetMode switches
 * the captions, the duplicate box and the separator lists; both write state that the later steps
 * read. The OK button ends in accept(), which hands an import to the subclass's RunImport and an
 * export to the base dialog, with WriteFile supplying the rows of the page's current group. The
 * remaining helpers serve the subclasses' imports: they check the input, ask about duplicates and
 * show progress.
 */
#include "books/customer/ui/CustomerTextDialog.h"

#include "books/ui/BookPage.h"
#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/ModalRun.h"
#include "sms/ui/RecipientDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace custbook {

namespace {

using platform::Prompts;

transfer::ExportDialogSpec Spec(const TextDialogIds& ids)
{
    transfer::ExportDialogSpec s;
    s.idd = ids.idd;
    s.caption = QStringLiteral("导入客户资料(*.txt,*.csv)");
    s.editId = ids.file;
    s.browseId = ids.browse;
    s.browseText = QStringLiteral("浏览文件");
    s.listId = ids.fields;
    s.allId = ids.all;
    s.noneId = ids.none;
    // The base dialog's header check box slot carries the duplicate check here, so
    // CheckDuplicatesTicked looks the box up under the same id.
    s.headerId = ids.checkDuplicates;
    s.headerText = QStringLiteral("检查重复");
    s.fileGroupId = ids.fileGroup;
    s.fieldGroupId = ids.fieldGroup;
    s.recordSeparatorId = ids.recordSeparator;
    s.recordSeparators = {QStringLiteral("换行"), QStringLiteral(";"), QStringLiteral("#")};
    s.fieldSeparatorId = ids.fieldSeparator;
    s.fieldSeparators = {QStringLiteral(","), QStringLiteral("#"), QStringLiteral(";")};
    return s;
}

}  // namespace

CustomerTextDialog::CustomerTextDialog(const TextDialogIds& ids, CBookPage* page)
    : transfer::ExportDialog(Spec(ids), page), m_page(page), m_ids(ids)
{
    // A new dialog starts as a dealer import; a subclass for another book or direction changes
    // that afterwards through SetBook and SetMode.
    SetBook(TextBook::Dealer);
    SetMode(true);
}

// Touches the field list and m_book but neither the captions nor the mode, so it can be called
// before or after SetMode.
void CustomerTextDialog::SetBook(TextBook book)
{
    m_book = book;
    QList<QPair<int, QString>> fields;
    for (const TextField& f : TextFields(book))
        fields.append({f.id, QString::fromUtf16(f.title)});
    FillFields(fields, -1, true);
}

void CustomerTextDialog::SetMode(bool import)
{
    m_import = import;
    if (import) {
        setWindowTitle(QStringLiteral("导入客户资料(*.txt,*.csv)"));
        OkButton()->setText(QStringLiteral("导 入"));
        FieldGroup()->setTitle(QStringLiteral("导入字段与顺序(拖动选择,打勾为导入字段)"));
        FileGroup()->setTitle(QStringLiteral("导入txt/csv文件名"));
    } else {
        setWindowTitle(QStringLiteral("导出客户资料(*.txt , *.csv)"));
        OkButton()->setText(QStringLiteral("导 出"));
        FieldGroup()->setTitle(QStringLiteral("导出字段与顺序(拖动选择,打勾为导出字段)"));
        FileGroup()->setTitle(QStringLiteral("导出txt/csv文件名"));
    }
    // The duplicate box and both separator lists are tested before use, so a template without one
    // of them just skips that step. An export hides the box and greys the lists.
    if (auto* duplicates = platform::GetDlgItem<QCheckBox>(this, m_ids.checkDuplicates))
        duplicates->setVisible(import);
    if (RecordSeparators())
        RecordSeparators()->setEnabled(import);
    if (FieldSeparators())
        FieldSeparators()->setEnabled(import);
}

QString CustomerTextDialog::BrowseTitle() const
{
    return m_import ? QStringLiteral("打开导入发送列表的文件") : QStringLiteral("选择导出发送列表的文件");
}

QString CustomerTextDialog::BrowseStartName() const
{
    return m_import ? QStringLiteral("*.txt") : QStringLiteral("Address");
}

void CustomerTextDialog::OnBrowse()
{
    // An export picks its target through the base dialog; an import needs a file to open. An empty
    // answer leaves the name already in the box untouched.
    if (!m_import) {
        ExportDialog::OnBrowse();
        return;
    }
    const QString chosen = Prompts::GetOpenFileName(this, BrowseTitle(), BrowseStartName(), BrowseFilter());
    if (!chosen.isEmpty())
        FileEdit()->setText(chosen);
}

// The import branch does not close the dialog: RunImport calls QDialog::accept itself once it has
// succeeded, so a refused or failed import leaves the dialog open for another try.
void CustomerTextDialog::accept()
{
    if (m_import) {
        // Once its progress has shown, the import takes no input until it is over.
        const platform::InputStep step(this);
        RunImport();
    } else {
        ExportDialog::accept();
    }
}

bool CustomerTextDialog::WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                                   QString* error)
{
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    if (!db)
        return false;
    // The group code is read from the page at this moment, so the export follows the group current
    // now and not the one at construction. Counts and error text are passed on even when the
    // writer reports failure.
    const TextExportResult r = WriteBookText(*db, m_book, m_page->CurrentGroupCode(), ids, file);
    *records = r.records;
    *bytes = r.bytes;
    *error = r.error;
    return r.ok;
}

// An empty list is the one sign of refusal, for no ticked field as well as for no file name, so
// callers test the list and not the name. The order of the ids is the order in which the list
// returns its ticked rows.
QList<int> CustomerTextDialog::ImportFieldsAndName(QString* name)
{
    QList<int> ids;
    for (CSortList::ItemValue v : FieldList()->CheckedValues())
        ids << int(v);
    if (ids.isEmpty()) {
        Prompts::MessageBox(this, kImportNoFieldText, transfer::kSelectErrorCaption, platform::MB_ICONWARNING);
        return {};
    }
    *name = FileEdit()->text().trimmed();
    // The name is trimmed first, so one made only of spaces is refused too.
    if (name->isEmpty()) {
        Prompts::MessageBox(this, kImportNoFileText, transfer::kErrorCaption, platform::MB_ICONWARNING);
        FileEdit()->setFocus();
        return {};
    }
    return ids;
}

// A missing box counts as unticked. A hidden box can still be ticked, so a caller that hides it
// must test its own condition as well.
bool CustomerTextDialog::CheckDuplicatesTicked() const
{
    auto* duplicates = platform::GetDlgItem<QCheckBox>(this, m_ids.checkDuplicates);
    return duplicates && duplicates->isChecked();
}

// The result of RunModal is not used: both answers are read from the warning itself, however it
// was closed.
DuplicateAnswer CustomerTextDialog::AskDuplicate(const QString& text)
{
    DLG_AddWarning warning(text, this);
    warning.SetAnswers(true, false);
    platform::RunModal(warning);
    return DuplicateAnswer{warning.AskAgain(), warning.Allow()};
}

void CustomerTextDialog::ShowProgress(int read)
{
    // Shown every so often: a redraw per line would cost more than the line.
    if (read % kProgressStep == 0) {
        // The count replaces the file group's title; SetMode is what sets the normal caption
        // again. A count of 0 also passes the test above, as 0 leaves no remainder.
        FileGroup()->setTitle(kProgressText.arg(read));
        // The window's events run here, the user's input dropped: no transaction may be open
        // (the import commits first).
        platform::TakeEventsWithoutInput(this);
    }
}

}  // namespace custbook
