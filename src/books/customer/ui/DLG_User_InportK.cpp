#include "books/customer/ui/DLG_User_InportK.h"

#include "books/customer/CustomerText.h"
#include "books/customer/ui/CFKAddress.h"
#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "sms/ui/RecipientDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using platform::Prompts;

transfer::ExportDialogSpec Spec()
{
    transfer::ExportDialogSpec s;
    s.idd = DLG_User_InportK::IDD;
    s.caption = QStringLiteral("导入客户资料(*.txt,*.csv)");
    s.editId = DLG_User_InportK::IDC_FILE;
    s.browseId = DLG_User_InportK::IDC_BROWSE;
    s.browseText = QStringLiteral("浏览文件");
    s.listId = DLG_User_InportK::IDC_FIELDS;
    s.allId = DLG_User_InportK::IDC_ALL;
    s.noneId = DLG_User_InportK::IDC_NONE;
    s.headerId = DLG_User_InportK::IDC_CHECK_DUPLICATES;
    s.headerText = QStringLiteral("检查重复");
    s.fileGroupId = DLG_User_InportK::IDC_FILE_GROUP;
    s.fieldGroupId = DLG_User_InportK::IDC_FIELD_GROUP;
    s.recordSeparatorId = DLG_User_InportK::IDC_RECORD_SEPARATOR;
    s.recordSeparators = {QStringLiteral("换行"), QStringLiteral(";"), QStringLiteral("#")};
    s.fieldSeparatorId = DLG_User_InportK::IDC_FIELD_SEPARATOR;
    s.fieldSeparators = {QStringLiteral(","), QStringLiteral("#"), QStringLiteral(";")};
    return s;
}

}  // namespace

DLG_User_InportK::DLG_User_InportK(CFKAddress* page) : transfer::ExportDialog(Spec(), page), m_page(page)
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
    m_import = import != 0;
    auto* duplicates = platform::GetDlgItem<QCheckBox>(this, IDC_CHECK_DUPLICATES);
    if (m_import) {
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
    if (duplicates)
        duplicates->setVisible(m_import);
    if (RecordSeparators())
        RecordSeparators()->setEnabled(m_import);
    if (FieldSeparators())
        FieldSeparators()->setEnabled(m_import);
}

QString DLG_User_InportK::BrowseTitle() const
{
    return m_import ? QStringLiteral("打开导入发送列表的文件") : QStringLiteral("选择导出发送列表的文件");
}

QString DLG_User_InportK::BrowseStartName() const
{
    return m_import ? QStringLiteral("*.txt") : QStringLiteral("Address");
}

void DLG_User_InportK::OnBrowse()
{
    if (!m_import) {
        ExportDialog::OnBrowse();
        return;
    }
    const QString chosen = Prompts::GetOpenFileName(this, BrowseTitle(), BrowseStartName(), BrowseFilter());
    if (!chosen.isEmpty())
        FileEdit()->setText(chosen);
}

void DLG_User_InportK::accept()
{
    if (m_import)
        RunImport();
    else
        ExportDialog::accept();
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
    QList<int> ids;
    for (CSortList::ItemValue v : FieldList()->CheckedValues())
        ids << int(v);
    if (ids.isEmpty()) {
        Prompts::MessageBox(this, custbook::kImportNoFieldText, transfer::kSelectErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    const QString name = FileEdit()->text().trimmed();
    if (name.isEmpty()) {
        Prompts::MessageBox(this, custbook::kImportNoFileText, transfer::kErrorCaption, platform::MB_ICONWARNING);
        FileEdit()->setFocus();
        return;
    }
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    if (!db)
        return;
    custbook::TextImportSettings s;
    s.path = name;
    s.ids = ids;
    s.groupCode = m_page->CurrentGroupCode();
    auto* duplicates = platform::GetDlgItem<QCheckBox>(this, IDC_CHECK_DUPLICATES);
    s.checkDuplicates = duplicates && duplicates->isChecked();
    s.askDuplicate = [this](const QString& text) {
        DLG_AddWarning warning(text, this);
        warning.SetAnswers(true, false);
        warning.exec();
        return custbook::DuplicateAnswer{warning.AskAgain(), warning.Allow()};
    };
    s.progress = [this](int read) {
        // Shown every so often: a redraw per line would cost more than the line.
        if (read % 256 == 0) {
            FileGroup()->setTitle(custbook::kProgressText.arg(read));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    const custbook::TextImportResult r = custbook::ImportDealerText(*db, s);
    if (!r.opened) {
        Prompts::MessageBox(this, custbook::kOpenFailedText.arg(name), transfer::kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    Prompts::MessageBox(this, custbook::kImportDoneText.arg(r.imported).arg(r.lines).arg(name),
                        custbook::kImportDoneCaption, platform::MB_ICONINFORMATION);
    m_page->OnRefresh();
    QDialog::accept();
}
