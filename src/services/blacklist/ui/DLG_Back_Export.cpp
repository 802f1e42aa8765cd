/*
 * Sets up the shared list export dialog for two pages, the blacklist and the channel bindings.
 * SetSource picks the mode and with it the exportable fields; the base class is given each field's
 * id, which is also the list column that FieldValue reads. The file thus holds what the list
 * shows, apart from the status and remark conversions.
 */
#include "services/blacklist/ui/DLG_Back_Export.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "services/blacklist/BackTable.h"

namespace {

transfer::ExportDialogSpec BackSpec()
{
    transfer::ExportDialogSpec s;
    s.idd = DLG_Back_Export::IDD;
    s.caption = QStringLiteral("导出黑名单(*.txt,*.csv)");
    s.editId = DLG_Back_Export::IDC_FILE;
    s.browseId = DLG_Back_Export::IDC_BROWSE;
    s.listId = DLG_Back_Export::IDC_FIELDS;
    s.allId = DLG_Back_Export::IDC_ALL;
    s.noneId = DLG_Back_Export::IDC_NONE;
    s.headerId = DLG_Back_Export::IDC_HEADER;
    s.selectedId = DLG_Back_Export::IDC_SELECTED;
    return s;
}

// Field ids are the list columns they read; a remark column is cleaned, mode 0's status
// column becomes "1" or "0".
constexpr int kRemarkColumn0 = 3, kStatusColumn0 = 1, kRemarkColumn1 = 9;

}  // namespace

DLG_Back_Export::DLG_Back_Export(QWidget* parent) : ListExportDialog(BackSpec(), parent)
{
    // Gives the dialog a valid mode and field list before the caller names its real source.
    SetSource(nullptr, nullptr, MODE_BLACKLIST);
}

void DLG_Back_Export::SetSource(CAdoRecordSet* rs, CReportCtrl* list, int mode)
{
    ListExportDialog::SetSource(rs, list);
    // An unknown mode falls back to the blacklist, so 7 is treated as 0.
    m_mode = mode == MODE_CHANNEL_BINDING ? MODE_CHANNEL_BINDING : MODE_BLACKLIST;
    auto field = [](int column, const QString& title) { return Field{column, title, title}; };
    // Fields are listed in export order, which differs from the column order: number, remark, then
    // status.
    if (m_mode == MODE_BLACKLIST) {
        SetFields({field(2, QStringLiteral("手机号码")), field(kRemarkColumn0, QStringLiteral("说明")),
                   field(kStatusColumn0, QStringLiteral("状态"))},
                  -1);
    } else {
        SetFields({field(1, QStringLiteral("状态")), field(2, QStringLiteral("手机号码")),
                   field(3, QStringLiteral("移动通道")), field(4, QStringLiteral("联通通道")),
                   field(5, QStringLiteral("小灵通通道")), field(6, QStringLiteral("电信通道")),
                   field(7, QStringLiteral("通道标识")), field(8, QStringLiteral("是否全网")),
                   field(kRemarkColumn1, QStringLiteral("说明"))},
                  -1);
    }
}

QString DLG_Back_Export::BrowseStartName() const
{
    return m_mode == MODE_BLACKLIST ? QStringLiteral("Back") : QStringLiteral("TDSet");
}

QString DLG_Back_Export::DoneText() const
{
    return QStringLiteral("导出列表成功，具体如下：\n导出文件类型:TXT\n导出记录数:%1\n导出字节数:%2\n导出文件名:%3");
}

QString DLG_Back_Export::FieldValue(int id, int row, const transfer::KeyedRowReader*) const
{
    const QString text = m_list->GetItemText(row, id);
    // The mode has to be tested along with the id, because the same id means different columns: 3
    // is the remark here but a channel name in the binding list. An empty status cell becomes "0".
    if (m_mode == MODE_BLACKLIST && id == kStatusColumn0)
        return text == blacklist::kEnabledText ? QStringLiteral("1") : QStringLiteral("0");
    if ((m_mode == MODE_BLACKLIST && id == kRemarkColumn0) || (m_mode == MODE_CHANNEL_BINDING && id == kRemarkColumn1))
        return transfer::CleanListText(text);
    return text;
}
