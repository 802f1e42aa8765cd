/*
 * Exports the rows of a page's list, one line per row, with the ticked fields in the user's order.
 * The shared WriteFile walks the list and asks the subclass's FieldValue for each value. A
 * subclass that returns a RowQuery gets the row's database record, looked up by the row's item
 * value; one without it reads the cells of the list itself. The field ids given to SetFields tie
 * everything together: they come back from the field list, select the header titles and drive the
 * switch in FieldValue. SetSource has to be called before the export, since without a list no rows
 * are written.
 */
#include "transfer/export/ui/ListExportDialogs.h"

#include "foundation/ui/CReportCtrl.h"
#include "public/ado/AdoRecordSet.h"
#include "sms/SmsStatus.h"
#include "transfer/export/ExportRows.h"

namespace transfer {
namespace {

// Leaves the separator ids at 0, so these dialogs have no separator lists. A `selected` of 0 also
// drops the selected-only box, and WriteFile then exports every row.
ExportDialogSpec ListSpec(int idd, const QString& caption, int edit, int browse, int list, int all, int none,
                          int header, int selected)
{
    ExportDialogSpec s;
    s.idd = idd;
    s.caption = caption;
    s.editId = edit;
    s.browseId = browse;
    s.listId = list;
    s.allId = all;
    s.noneId = none;
    s.headerId = header;
    s.selectedId = selected;
    return s;
}

}  // namespace

void ListExportDialog::SetFields(const std::vector<Field>& fields, int fixed)
{
    // Kept because a field can have one title in the dialog's list and another in the file's
    // header; WriteFile looks up the second by id.
    m_fieldTable = fields;
    QList<QPair<int, QString>> rows;
    for (const Field& f : fields)
        rows.append({f.id, f.listTitle});
    FillFields(rows, fixed, true);
}

bool ListExportDialog::WriteFile(ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                                 QString* error)
{
    if (HeaderTicked()) {
        // The header line opens with a semicolon and follows the order of `ids`. For received SMS
        // with ids 5 and 0 ticked in that order it is ";归属地,发送号码". Its bytes count towards the
        // total, but it is not counted as a record.
        QString header = QStringLiteral(";");
        bool first = true;
        for (int id : ids) {
            for (const Field& f : m_fieldTable) {
                if (f.id == id) {
                    if (!first)
                        header += QLatin1Char(',');
                    header += f.headerTitle;
                    first = false;
                }
            }
        }
        *bytes += file.WriteLine(header);
    }
    // No list is not an error: RunExport goes on to commit a file that holds at most the header
    // and reports 0 records.
    if (!m_list)
        return true;
    KeyedRowReader reader;
    const QString sql = RowQuery();
    // Prepared once, before the loop, and run again for each row with another key. Dialogs with an
    // empty RowQuery skip this and need no record set.
    if (!sql.isEmpty() && !reader.Prepare(m_rs ? m_rs->GetAdoConnection() : nullptr, sql, RowColumns(), error))
        return false;
    const bool selectedOnly = SelectedOnly();
    const int count = m_list->GetItemCount();
    for (int row = 0; row < count; ++row) {
        if (selectedOnly && !m_list->IsItemSelected(row))
            continue;
        const KeyedRowReader* record = nullptr;
        if (!sql.isEmpty()) {
            // The item value is narrowed to 32 bits with its sign and then widened, so a stored
            // 4294967295 is looked up as -1.
            switch (reader.Read(qint64(int32_t(m_list->GetItemData(row))), error)) {
            case KeyedRowReader::Failed:
                // One failed read ends the whole export; RunExport then cancels the file,
                // including the lines already written.
                return false;
            case KeyedRowReader::Missing:
                if (!EmptyLineForMissing())
                    continue;
                break;
            case KeyedRowReader::Found:
                record = &reader;
                break;
            }
            if (!record) {
                *bytes += file.WriteLine({});
                ++*records;
                continue;
            }
        }
        file.BeginLine();
        // In a dialog with a RowQuery, `record` cannot be null here, so its FieldValue may use it
        // unchecked. In a dialog without one it is null.
        for (int id : ids)
            file.AddField(FieldValue(id, row, record));
        *bytes += file.EndLine();
        ++*records;
    }
    return true;
}

}  // namespace transfer

using transfer::KeyedRowReader;

// ---- Received SMS.

DLG_SMSJS_Export::DLG_SMSJS_Export(QWidget* parent)
    : ListExportDialog(transfer::ListSpec(IDD, QStringLiteral("导出接收列表(*.txt,*.csv)"), IDC_FILE, IDC_BROWSE,
                                          IDC_FIELDS, IDC_ALL, IDC_NONE, IDC_HEADER, IDC_SELECTED),
                       parent)
{
    // Each entry is the id, the title in the dialog and the title in the header line. The -1 names
    // no existing row, so no field is fixed.
    SetFields({{0, QStringLiteral("发送号码"), QStringLiteral("发送号码")},
               {1, QStringLiteral("发送人"), QStringLiteral("发送人")},
               {2, QStringLiteral("接收号码"), QStringLiteral("接收号码")},
               {3, QStringLiteral("接收时间"), QStringLiteral("接收时间")},
               {4, QStringLiteral("内容"), QStringLiteral("短信内容")},
               {5, QStringLiteral("手机归属地"), QStringLiteral("归属地")}},
              -1);
}

QString DLG_SMSJS_Export::RowQuery() const
{
    return QStringLiteral("select * from smsrecv where RecvID=?");
}

QStringList DLG_SMSJS_Export::RowColumns() const
{
    // The order matters: FieldValue reads these columns by position, and ids 0 to 4 equal their
    // column's position. Field 5 combines positions 5 and 6.
    return {QStringLiteral("SendNum"), QStringLiteral("Sender"), QStringLiteral("Recvnum"), QStringLiteral("RecvTime"),
            QStringLiteral("Msg"),     QStringLiteral("Province"), QStringLiteral("City")};
}

QString DLG_SMSJS_Export::FieldValue(int id, int, const KeyedRowReader* r) const
{
    switch (id) {
    case 0:
    case 1:
    case 2:
        return r->Text(id);
    case 3:
        return r->Date(3).ListText();
    case 4:
        return transfer::CleanListText(r->Text(4));
    case 5: {
        const QString province = r->Text(5);
        const QString city = r->Text(6);
        // Province "广东" with city "深圳" gives "广东-深圳"; without a city the province stands alone,
        // with no dash.
        return city.isEmpty() ? province : QStringLiteral("%1-%2").arg(province, city);
    }
    default:
        return {};
    }
}

// ---- Saved send lists.

DLG_SmsList_Export::DLG_SmsList_Export(QWidget* parent)
    : ListExportDialog(transfer::ListSpec(IDD, QStringLiteral("导出发送列表(*.txt,*.csv)"), IDC_FILE, IDC_BROWSE,
                                          IDC_FIELDS, IDC_ALL, IDC_NONE, IDC_HEADER, IDC_SELECTED),
                       parent)
{
    SetSource(nullptr, nullptr, 0);
}

// Rebuilds the field list because the third title depends on the kind, which also resets any ticks
// and order set before. This overload hides the two-argument one of the base class, so callers
// have to pass a kind.
void DLG_SmsList_Export::SetSource(CAdoRecordSet* rs, CReportCtrl* list, int kind)
{
    ListExportDialog::SetSource(rs, list);
    m_kind = kind;
    const QString third = kind == 2 ? QStringLiteral("传真标题") : QStringLiteral("短信内容");
    SetFields({{0, QStringLiteral("撰写时间"), QStringLiteral("撰写时间")},
               {1, QStringLiteral("号码数"), QStringLiteral("号码数量")},
               {2, third, third}},
              -1);
}

QString DLG_SmsList_Export::BrowseStartName() const
{
    if (m_kind == 1)
        return QStringLiteral("MmsList");
    if (m_kind == 2)
        return QStringLiteral("FaxList");
    return QStringLiteral("SmsList");
}

// This class has no RowQuery, so the record is null and the values are the texts shown in the
// list.
QString DLG_SmsList_Export::FieldValue(int id, int row, const KeyedRowReader*) const
{
    switch (id) {
    case 0:
        return m_list->GetItemText(row, 1);
    case 1:
        return m_list->GetItemText(row, 2);
    case 2: {
        // The fax lists show the title in column 3; the MMS lists their title in column 5
        // (column 4 holds the scheduled time); the SMS lists the text in column 4.
        const int column = m_kind == 2 ? 3 : (m_kind == 1 ? 5 : 4);
        return transfer::CleanListText(m_list->GetItemText(row, column));
    }
    default:
        return {};
    }
}

// ---- Send log.

DLG_SMSLog_Export::DLG_SMSLog_Export(QWidget* parent)
    : ListExportDialog(transfer::ListSpec(IDD, QStringLiteral("导出发送日志(*.txt,*.csv)"), IDC_FILE, IDC_BROWSE,
                                          IDC_FIELDS, IDC_ALL, IDC_NONE, IDC_HEADER, 0),
                       parent)
{
    // The final 0 makes the number field, row 0, the fixed one, which FillFields ticks in any
    // case.
    SetFields({{0, QStringLiteral("接收号码"), QStringLiteral("收信号码")},
               {1, QStringLiteral("接收人"), QStringLiteral("收信人")},
               {2, QStringLiteral("发送时间"), QStringLiteral("发送时间")},
               {3, QStringLiteral("状态"), QStringLiteral("状态")},
               {4, QStringLiteral("内容"), QStringLiteral("短信内容")}},
              0);
}

void DLG_SMSLog_Export::SetSource(CAdoRecordSet* rs, CReportCtrl* list, int allSent)
{
    ListExportDialog::SetSource(rs, list);
    m_allSent = allSent;
}

QString DLG_SMSLog_Export::RowQuery() const
{
    return QStringLiteral("select * from smslog where SendID=?");
}

QStringList DLG_SMSLog_Export::RowColumns() const
{
    // FieldValue reads these by position, and here each position equals the field id. Insert or
    // move a column only together with the switch.
    return {QStringLiteral("RecvNum"), QStringLiteral("Recver"), QStringLiteral("SubTime"), QStringLiteral("Status"),
            QStringLiteral("Msg")};
}

namespace {

QString StatusText(const KeyedRowReader* r, int field)
{
    QString text;
    const CAdoVariant& v = r->Value(field);
    // A null status becomes -1. A 32-bit integer is taken directly, and other types go through
    // their text: "3" gives 3, while text that is no number gives 0, as toInt does.
    const int status = v.IsNull() ? -1 : v.vt() == VT_I4 ? int(v.Integer()) : int(r->Text(field).toInt());
    sms::GetSmsStatusText(status, &text);
    return text;
}

}  // namespace

QString DLG_SMSLog_Export::FieldValue(int id, int, const KeyedRowReader* r) const
{
    switch (id) {
    case 0:
    case 1:
        return r->Text(id);
    case 2:
        return r->Date(2).ListText();
    case 3:
        // With m_allSent set, the stored status is not consulted, whatever the record holds.
        return m_allSent ? QStringLiteral("发送成功") : StatusText(r, 3);
    case 4:
        return transfer::CleanLogText(r->Text(4));
    default:
        return {};
    }
}

// ---- Query log.

DLG_SmsQueryLog_Export::DLG_SmsQueryLog_Export(QWidget* parent)
    : ListExportDialog(transfer::ListSpec(IDD, QStringLiteral("导出查询列表(*.txt,*.csv)"), IDC_FILE, IDC_BROWSE,
                                          IDC_FIELDS, IDC_ALL, IDC_NONE, IDC_HEADER, 0),
                       parent)
{
    SetFields({{0, QStringLiteral("查询者"), QStringLiteral("查询者")},
               {1, QStringLiteral("发送内容"), QStringLiteral("发送内容")},
               {2, QStringLiteral("回复内容"), QStringLiteral("回复内容")},
               {3, QStringLiteral("状态"), QStringLiteral("状态")},
               {4, QStringLiteral("发送时间"), QStringLiteral("发送时间")}},
              -1);
}

QString DLG_SmsQueryLog_Export::RowQuery() const
{
    // The placeholder takes the row's item value. A row whose record is gone still gives an empty,
    // counted line, since this class keeps the default of EmptyLineForMissing.
    return QStringLiteral("select * from QueryLog where SendID=?");
}

QStringList DLG_SmsQueryLog_Export::RowColumns() const
{
    return {QStringLiteral("SendNum"), QStringLiteral("RecvMsg"), QStringLiteral("RetMsg"), QStringLiteral("Status"),
            QStringLiteral("SendTime")};
}

QString DLG_SmsQueryLog_Export::FieldValue(int id, int, const KeyedRowReader* r) const
{
    switch (id) {
    case 0:
    case 1:
    case 2:
        // Written as they stand.
        return r->Text(id);
    case 3:
        // Position 3 is the status column here as in the send log, so the helper is shared; this
        // dialog has no all-sent setting to override it.
        return StatusText(r, 3);
    case 4:
        return r->Date(4).ListText();
    default:
        return {};
    }
}
