/*
 * Runs one dialog in two modes: importing a text file into a send list, or exporting the list to a
 * file. Setup adapts the captions and the field list to the mode and kind, and accept branches to
 * RunImport or to the inherited RunExport. Import passes records one by one to m_sink, while
 * export reads the rows of m_list in WriteFile. In both, the order of the ticked fields decides
 * the order of the fields in a line.
 */
#include "transfer/export/ui/DLG_Send_Inport.h"

#include "foundation/TextHelpers.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CSortList.h"
#include "platform/Prompt.h"
#include "platform/TextFile.h"
#include "transfer/SheetFile.h"
#include "transfer/export/SendListText.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kMaxCellChars = 255;

// The captions given here are those of import; Setup replaces them when the mode is export.
transfer::ExportDialogSpec Spec()
{
    transfer::ExportDialogSpec s;
    s.idd = DLG_Send_Inport::IDD;
    s.caption = QStringLiteral("导入发送列表(*.txt,*.csv)");
    s.editId = DLG_Send_Inport::IDC_FILE;
    s.browseId = DLG_Send_Inport::IDC_BROWSE;
    s.browseText = QStringLiteral("游览文件");
    s.listId = DLG_Send_Inport::IDC_FIELDS;
    s.allId = DLG_Send_Inport::IDC_ALL;
    s.noneId = DLG_Send_Inport::IDC_NONE;
    s.fileGroupId = DLG_Send_Inport::IDC_FILE_GROUP;
    s.fieldGroupId = DLG_Send_Inport::IDC_FIELD_GROUP;
    s.fileGroupText = QStringLiteral("导入txt/csv文件名");
    s.fieldGroupText = QStringLiteral("导入字段与顺序(拖动选择,打勾为导入字段)");
    s.recordSeparatorId = DLG_Send_Inport::IDC_RECORD_SEPARATOR;
    s.recordSeparators = {QStringLiteral("换行"), QStringLiteral(";"), QStringLiteral("#")};
    s.fieldSeparatorId = DLG_Send_Inport::IDC_FIELD_SEPARATOR;
    s.fieldSeparators = {QStringLiteral(","), QStringLiteral("#"), QStringLiteral(";")};
    return s;
}

}  // namespace

using platform::Prompts;

// The list may be null: an export then writes no records, and an import skips hiding and showing
// it.
DLG_Send_Inport::DLG_Send_Inport(QWidget* parent, CReportCtrl* list) : transfer::ExportDialog(Spec(), parent), m_list(list)
{
    OkButton()->setText(QStringLiteral("导 入"));
    FileEdit()->setReadOnly(true);
    Setup();
}

// Setup fills the field list afresh, so set the mode and kind before the user starts ticking or
// dragging fields.
void DLG_Send_Inport::SetImport(int import)
{
    m_import = import;
    Setup();
}

void DLG_Send_Inport::SetListKind(int kind)
{
    m_kind = kind;
    Setup();
}

void DLG_Send_Inport::Setup()
{
    if (m_import) {
        setWindowTitle(QStringLiteral("导入发送列表(*.txt,*.csv)"));
        OkButton()->setText(QStringLiteral("导 入"));
        FieldGroup()->setTitle(QStringLiteral("导入字段与顺序(拖动选择,打勾为导入字段)"));
        FileGroup()->setTitle(QStringLiteral("导入txt/csv文件名"));
        RecordSeparators()->setEnabled(true);
        FieldSeparators()->setEnabled(true);
    } else {
        setWindowTitle(QStringLiteral("导入发送列表(*.txt , *.csv)"));
        OkButton()->setText(QStringLiteral("导 出"));
        FieldGroup()->setTitle(QStringLiteral("导出字段与顺序(拖动选择,打勾为导出字段)"));
        FileGroup()->setTitle(QStringLiteral("导出txt/csv文件名"));
        RecordSeparators()->setEnabled(false);
        FieldSeparators()->setEnabled(false);
    }
    RecordSeparators()->setCurrentIndex(0);
    FieldSeparators()->setCurrentIndex(0);
    // Only the number field starts ticked.
    QList<QPair<int, QString>> rows;
    for (const transfer::SendListField& f : transfer::SendListFields(m_kind))
        rows.append({f.id, f.title});
    // The 1 is the id of the number field, which SendListFields uses for every kind although its
    // column differs.
    FillFields(rows, 1, false);
}

QString DLG_Send_Inport::BrowseTitle() const
{
    return m_import ? QStringLiteral("打开导入发送列表的文件") : QStringLiteral("选择导出发送列表的文件");
}

QString DLG_Send_Inport::BrowseStartName() const
{
    return m_import ? QStringLiteral("*.txt") : QStringLiteral("Address");
}

void DLG_Send_Inport::OnBrowse()
{
    if (!m_import) {
        transfer::ExportDialog::OnBrowse();
        return;
    }
    const QString chosen = Prompts::GetOpenFileName(this, BrowseTitle(), BrowseStartName(), BrowseFilter());
    // An empty answer leaves the name chosen earlier in place.
    if (!chosen.isEmpty())
        FileEdit()->setText(chosen);
}

// The dialog does not close by itself here: RunImport closes it at its end, and its early returns
// leave it open for another try.
void DLG_Send_Inport::accept()
{
    if (m_import)
        RunImport();
    else
        RunExport();
}

bool DLG_Send_Inport::WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                                QString*)
{
    if (!m_list)
        return true;
    const QList<transfer::SendListField> fields = transfer::SendListFields(m_kind);
    std::vector<int> columns;
    // Columns follow the order of the ids, not that of the list. For the SMS list, ids 1, 0 give
    // columns 2, 0, so the number comes first; an id the kind does not have adds no column.
    for (int id : ids) {
        for (const transfer::SendListField& f : fields)
            if (f.id == id)
                columns.push_back(f.column);
    }
    const int count = m_list->GetItemCount();
    int cut = 0;   // a cell keeps its first 255 units, by whole characters
    for (int row = 0; row < count; ++row) {
        file.BeginLine();
        for (int column : columns)
            file.AddField(transfer::CutCell(m_list->ItemTextView(row, column), kMaxCellChars, &cut));
        *bytes += file.EndLine();
        ++*records;
    }
    return true;
}

void DLG_Send_Inport::RunImport()
{
    QList<int> ids;
    // The position in ids is the position of the field in the file: with ids 1, 0 the line
    // "12345,Ann" gives number 12345 and name Ann.
    for (CSortList::ItemValue v : FieldList()->CheckedValues())
        ids << int(v);
    if (ids.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("你必须从左边的字段列表中选择一个或多个导入字段。"),
                            transfer::kSelectErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    // The cut to 1023 units comes before the trimming, so leading blanks count towards it.
    QString name = FileEdit()->text().left(1023);
    TrimSpaces(name);
    if (name.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("你必须输入导入的文件名。"), transfer::kErrorCaption,
                            platform::MB_ICONWARNING);
        FileEdit()->setFocus();
        return;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompts::MessageBox(this, QStringLiteral("打开文件:%1\n产生错误!").arg(name), transfer::kErrorCaption,
                            platform::MB_ICONWARNING);
        return;
    }
    // The records below are views into this string, so it has to live unchanged until the loop is
    // done.
    const QString text = platform::DecodeTextFile(file.readAll());
    file.close();
    // The hidden list and the wait cursor are both undone by hand after the loop; a return added
    // in between would have to undo them too.
    if (m_list)
        m_list->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QStringView> records = transfer::SplitLfRecords(text);
    int imported = 0;
    for (QStringView record : records) {
        RecipientRecord r = transfer::RecipientFromRecord(record, ids);
        if (r.Name[0] == 0) {
            // The number is the count of records imported so far, so a nameless first record
            // becomes "IP0". A nameless record without a number does not raise the count, and the
            // next nameless one gets the same text. "IP" and at most ten digits stay below the 23
            // units allowed.
            const QString ip = QStringLiteral("IP%1").arg(imported);
            std::copy(ip.utf16(), ip.utf16() + std::min<qsizetype>(ip.size(), 23), r.Name);
        }
        // A record without a number, such as a blank line, is dropped, yet it counts in the total
        // shown at the end: three lines with one blank report 2 imported of 3.
        if (r.Mobile[0] != 0) {
            if (m_sink)
                m_sink(r, -1);
            ++imported;
            FileGroup()->setTitle(QStringLiteral("现正处理->%1").arg(imported));
        }
    }
    if (m_list)
        m_list->show();
    // Restored before the message box, which would otherwise be shown under the wait cursor.
    QApplication::restoreOverrideCursor();
    Prompts::MessageBox(this,
                        QStringLiteral("导入发送列表成功，具体如下：\n导入文件类型:TXT\n导入记录数:%1\n文件总行数:%2\n导入文件名:%3")
                            .arg(imported)
                            .arg(records.size())
                            .arg(name),
                        QStringLiteral("导入成功"), platform::MB_ICONINFORMATION);
    // The base version is named explicitly, because a plain accept() would come back to this class
    // and start the import again.
    QDialog::accept();
}
