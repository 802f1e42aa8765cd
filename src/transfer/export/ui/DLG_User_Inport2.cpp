/*
 * Exports address book contacts or accounts through a database query, not from rows on screen.
 * SetSource stores what to read and fills the field list to match. On OK the base class collects
 * the ticked ids and calls WriteFile, which hands them to WriteBookExport with the stored source.
 * SetSource must supply a record set before the export, or WriteFile stops with a message.
 */
#include "transfer/export/ui/DLG_User_Inport2.h"

#include "transfer/export/BookExport.h"

namespace {

transfer::ExportDialogSpec Inport2Spec()
{
    transfer::ExportDialogSpec s;
    s.idd = DLG_User_Inport2::IDD;
    s.caption = QStringLiteral("导出地址本(*.txt , *.csv)");
    s.editId = DLG_User_Inport2::IDC_FILE;
    s.browseId = DLG_User_Inport2::IDC_BROWSE;
    s.browseText = QStringLiteral("浏览文件");
    s.listId = DLG_User_Inport2::IDC_FIELDS;
    s.allId = DLG_User_Inport2::IDC_ALL;
    s.noneId = DLG_User_Inport2::IDC_NONE;
    s.headerId = DLG_User_Inport2::IDC_HEADER;
    s.headerText = QStringLiteral("导出字段名");
    s.fileGroupId = DLG_User_Inport2::IDC_FILE_GROUP;
    s.fieldGroupId = DLG_User_Inport2::IDC_FIELD_GROUP;
    s.recordSeparatorId = DLG_User_Inport2::IDC_RECORD_SEPARATOR;
    s.recordSeparators = {QStringLiteral("换行"), QStringLiteral(";"), QStringLiteral("#")};
    s.fieldSeparatorId = DLG_User_Inport2::IDC_FIELD_SEPARATOR;
    s.fieldSeparators = {QStringLiteral(","), QStringLiteral("#"), QStringLiteral(";")};
    return s;
}

}  // namespace

DLG_User_Inport2::DLG_User_Inport2(QWidget* parent) : transfer::ExportDialog(Inport2Spec(), parent)
{
    // Starts with the fields of kind 0 and no record set, until a caller sets the real source.
    SetSource(nullptr, {}, 0, 0);
}

void DLG_User_Inport2::SetSource(CAdoRecordSet* rs, const QString& groupCode, int kind, int all)
{
    m_rs = rs;
    m_groupCode = groupCode;
    m_kind = kind;
    m_all = all;
    QList<QPair<int, QString>> fields;
    // A field's id is its index in the table of `kind`, so the ids that reach WriteFile only make
    // sense with the same m_kind. Both are set here together.
    for (int id = 0; id < transfer::BookFieldCount(kind); ++id)
        fields.append({id, QString::fromUtf16(transfer::BookFieldAt(kind, id).title)});
    FillFields(fields, -1, true);
}

QString DLG_User_Inport2::BrowseStartName() const
{
    return m_defaultName.isEmpty() ? QStringLiteral("Address") : m_defaultName;
}

bool DLG_User_Inport2::WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                                 QString* error)
{
    if (!m_rs) {
        *error = QStringLiteral("没有可导出的数据");
        return false;
    }
    const transfer::BookExportResult r =
        transfer::WriteBookExport(*m_rs, m_kind, m_groupCode, m_all != 0, ids, HeaderTicked(), file);
    // The counts stay untouched on failure, and RunExport then cancels the file.
    if (!r.ok) {
        *error = QStringLiteral("读取数据库产生错误:\n%1").arg(r.error);
        return false;
    }
    *records = r.records;
    *bytes = r.bytes;
    return true;
}
