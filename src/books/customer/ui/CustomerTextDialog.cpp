#include "books/customer/ui/CustomerTextDialog.h"

#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "sms/ui/RecipientDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

using platform::Prompts;

transfer::ExportDialogSpec Spec(const CCustomerTextDialog::Ids& ids, const QString& caption)
{
    transfer::ExportDialogSpec s;
    s.idd = ids.idd;
    s.caption = caption;
    s.editId = ids.file;
    s.browseId = ids.browse;
    s.browseText = QStringLiteral("浏览文件");
    s.listId = ids.fields;
    s.allId = ids.all;
    s.noneId = ids.none;
    s.headerId = ids.duplicates;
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

CCustomerTextDialog::CCustomerTextDialog(const Ids& ids, const QString& importCaption, QWidget* parent)
    : transfer::ExportDialog(Spec(ids, importCaption), parent), m_duplicatesId(ids.duplicates)
{
}

void CCustomerTextDialog::SetMode(bool import, bool duplicates, const QString& importCaption,
                                  const QString& exportCaption)
{
    m_import = import;
    if (m_import) {
        setWindowTitle(importCaption);
        OkButton()->setText(QStringLiteral("导 入"));
        FieldGroup()->setTitle(QStringLiteral("导入字段与顺序(拖动选择,打勾为导入字段)"));
        FileGroup()->setTitle(QStringLiteral("导入txt/csv文件名"));
    } else {
        setWindowTitle(exportCaption);
        OkButton()->setText(QStringLiteral("导 出"));
        FieldGroup()->setTitle(QStringLiteral("导出字段与顺序(拖动选择,打勾为导出字段)"));
        FileGroup()->setTitle(QStringLiteral("导出txt/csv文件名"));
    }
    if (auto* box = platform::GetDlgItem<QCheckBox>(this, m_duplicatesId))
        box->setVisible(duplicates);
    if (RecordSeparators())
        RecordSeparators()->setEnabled(m_import);
    if (FieldSeparators())
        FieldSeparators()->setEnabled(m_import);
}

QString CCustomerTextDialog::BrowseTitle() const
{
    return m_import ? QStringLiteral("打开导入发送列表的文件") : QStringLiteral("选择导出发送列表的文件");
}

QString CCustomerTextDialog::BrowseStartName() const
{
    return m_import ? QStringLiteral("*.txt") : QStringLiteral("Address");
}

void CCustomerTextDialog::OnBrowse()
{
    if (!m_import) {
        ExportDialog::OnBrowse();
        return;
    }
    const QString chosen = Prompts::GetOpenFileName(this, BrowseTitle(), BrowseStartName(), BrowseFilter());
    if (!chosen.isEmpty())
        FileEdit()->setText(chosen);
}

void CCustomerTextDialog::accept()
{
    if (m_import)
        RunImport();
    else
        ExportDialog::accept();
}

std::optional<custbook::TextImportSettings> CCustomerTextDialog::PrepareImport()
{
    QList<int> ids;
    for (CSortList::ItemValue v : FieldList()->CheckedValues())
        ids << int(v);
    if (ids.isEmpty()) {
        Prompts::MessageBox(this, custbook::kImportNoFieldText, transfer::kSelectErrorCaption, platform::MB_ICONWARNING);
        return std::nullopt;
    }
    const QString name = FileEdit()->text().trimmed();
    if (name.isEmpty()) {
        Prompts::MessageBox(this, custbook::kImportNoFileText, transfer::kErrorCaption, platform::MB_ICONWARNING);
        FileEdit()->setFocus();
        return std::nullopt;
    }
    custbook::TextImportSettings s;
    s.path = name;
    s.ids = ids;
    const auto* duplicates = platform::GetDlgItem<QCheckBox>(this, m_duplicatesId);
    s.checkDuplicates = duplicates && !duplicates->isHidden() && duplicates->isChecked();
    const QPointer<CCustomerTextDialog> self(this);
    s.askDuplicate = [self](const QString& text) {
        DLG_AddWarning warning(text, self);
        warning.SetAnswers(true, false);
        warning.exec();
        return custbook::DuplicateAnswer{warning.AskAgain(), warning.Allow()};
    };
    s.progress = [self](int count) {
        // Shown every so often: a redraw per line would cost more than the line.
        if (self && count % 256 == 0) {
            self->FileGroup()->setTitle(custbook::kProgressText.arg(count));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    };
    return s;
}

void CCustomerTextDialog::ShowOpenFailed(const QString& path)
{
    Prompts::MessageBox(this, custbook::kOpenFailedText.arg(path), transfer::kErrorCaption, platform::MB_ICONWARNING);
}
