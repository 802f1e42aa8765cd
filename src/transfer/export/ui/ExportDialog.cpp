/*
 * Builds the shared dialog from a spec and drives one export from the OK click to the closing
 * message. A subclass fills the field list through FillFields, which stores each field's id on its
 * row; RunExport reads the ticked ids back and passes them to the subclass's WriteFile. The output
 * file lives only inside RunExport, which commits it after a good write and cancels it after a
 * failed one. The dialog closes as accepted only once the commit has succeeded.
 */
#include "transfer/export/ui/ExportDialog.h"

#include "foundation/TextHelpers.h"
#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace transfer {

using platform::Prompts;

ExportDialog::ExportDialog(const ExportDialogSpec& spec, QWidget* parent) : QDialog(parent), m_spec(spec)
{
    setWindowTitle(spec.caption);
    setModal(true);

    m_fileGroup = new QGroupBox(spec.fileGroupText, this);
    platform::SetControlId(m_fileGroup, spec.fileGroupId);
    m_edit = new QLineEdit(m_fileGroup);
    platform::SetControlId(m_edit, spec.editId);
    // The same limit as left(1023) in RunExport. Change both together, or a longer name would be
    // cut there without notice.
    platform::LimitText(m_edit, 1023);
    auto* browse = new QPushButton(spec.browseText, m_fileGroup);
    platform::SetControlId(browse, spec.browseId);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the one with the focus
    // would take the Enter key. Turning this off here and on the buttons below leaves Enter to the
    // export button.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    auto* fileRow = new QHBoxLayout(m_fileGroup);
    fileRow->addWidget(m_edit, 1);
    fileRow->addWidget(browse);

    m_fieldGroup = new QGroupBox(spec.fieldGroupText, this);
    platform::SetControlId(m_fieldGroup, spec.fieldGroupId);
    m_fields = new CSortList(m_fieldGroup);
    platform::SetControlId(m_fields, spec.listId);
    QPalette blue = m_fields->palette();
    blue.setColor(QPalette::Text, QColor(0, 0, 255));
    m_fields->setPalette(blue);
    m_fields->setMinimumHeight(220);
    auto* all = new QPushButton(QStringLiteral("全 选"), m_fieldGroup);
    auto* none = new QPushButton(QStringLiteral("清空"), m_fieldGroup);
    platform::SetControlId(all, spec.allId);
    platform::SetControlId(none, spec.noneId);
    all->setAutoDefault(false);
    none->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [this] { m_fields->CheckAll(); });
    connect(none, &QPushButton::clicked, this, [this] { m_fields->UncheckAll(); });
    auto* side = new QVBoxLayout;
    side->addWidget(all);
    side->addWidget(none);
    // With id 0 the box is not created and m_header stays null, which HeaderTicked reports as not
    // ticked. The selected-only box below works the same way.
    if (spec.headerId) {
        m_header = new QCheckBox(spec.headerText, m_fieldGroup);
        platform::SetControlId(m_header, spec.headerId);
        side->addWidget(m_header);
    }
    if (spec.selectedId) {
        m_selected = new QCheckBox(QStringLiteral("仅导出选中的"), m_fieldGroup);
        platform::SetControlId(m_selected, spec.selectedId);
        side->addWidget(m_selected);
    }
    // The separators are fixed (line breaks and commas): their lists stay hidden.
    auto addSeparators = [&](int id, const QStringList& items, const QString& label) -> QComboBox* {
        // With id 0 the member stays null, so a subclass must expect null from RecordSeparators
        // and FieldSeparators.
        if (!id)
            return nullptr;
        auto* title = new QLabel(label, m_fieldGroup);
        auto* combo = new QComboBox(m_fieldGroup);
        platform::SetControlId(combo, id);
        combo->addItems(items);
        combo->setCurrentIndex(0);
        combo->setEnabled(false);
        title->hide();
        combo->hide();
        side->addWidget(title);
        side->addWidget(combo);
        return combo;
    };
    m_recordSeparators = addSeparators(spec.recordSeparatorId, spec.recordSeparators, QStringLiteral("记录分隔"));
    m_fieldSeparators = addSeparators(spec.fieldSeparatorId, spec.fieldSeparators, QStringLiteral("字段分隔"));
    side->addStretch();
    auto* fieldRow = new QHBoxLayout(m_fieldGroup);
    fieldRow->addWidget(m_fields, 1);
    fieldRow->addLayout(side);

    m_ok = new QPushButton(QStringLiteral("导 出"), this);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    platform::SetControlId(m_ok, IDOK_BUTTON);
    platform::SetControlId(cancel, IDCANCEL_BUTTON);
    m_ok->setDefault(true);
    cancel->setAutoDefault(false);
    // accept is virtual, so a subclass override runs on this click too.
    connect(m_ok, &QPushButton::clicked, this, &ExportDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ExportDialog::reject);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(icon);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fileGroup);
    layout->addWidget(m_fieldGroup, 1);
    layout->addLayout(buttons);
    resize(460, 400);
}

void ExportDialog::FillFields(const QList<QPair<int, QString>>& fields, int fixed, bool tickAll)
{
    // This can run more than once, for example from a subclass constructor and again when its
    // source changes. Without removing the old rows and columns first, the two columns would be
    // added a second time.
    m_fields->DeleteAllItems();
    while (m_fields->columnCount() > 0)
        m_fields->removeColumn(0);
    m_fields->Init(1, fixed, -1, -1);
    // 40 pixels of text beside the row's check box, so that two-digit numbers show whole.
    m_fields->InsertColumn(0, QStringLiteral("顺序"), CSortList::LVCFMT_LEFT, 40 + 24);
    m_fields->InsertColumn(1, QStringLiteral("  字段名"), CSortList::LVCFMT_LEFT, 120);
    int row = 0;
    for (const auto& [id, title] : fields) {
        m_fields->InsertItem(row, QString::number(row + 1));
        m_fields->SetItemText(row, 1, title);
        // The number in column 0 is only for display. The item data holds the field id, by which
        // RunExport identifies the field wherever its row has been dragged.
        m_fields->SetItemData(row, CSortList::ItemValue(id));
        ++row;
    }
    if (tickAll)
        m_fields->CheckAll();
    // Comes after the optional tick-all, so that a fixed row is ticked even when `tickAll` is
    // false.
    m_fields->CheckFixedItems();
    m_fields->Renumber();
}

bool ExportDialog::HeaderTicked() const
{
    return m_header && m_header->isChecked();
}

bool ExportDialog::SelectedOnly() const
{
    return m_selected && m_selected->isChecked();
}

QString ExportDialog::BrowseFilter()
{
    return QStringLiteral("txt文本文件 (*.txt)|*.txt|Excel csv 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||");
}

void ExportDialog::OnBrowse()
{
    const QString chosen = Prompts::GetSaveFileName(this, BrowseTitle(), BrowseStartName(), BrowseFilter());
    // An empty result leaves the name already in the field as it was.
    if (!chosen.isEmpty())
        m_edit->setText(WithDefaultExtension(chosen, DefaultExtension()));
}

void ExportDialog::accept()
{
    // Does not call QDialog::accept here: closing is left to RunExport, which does it only after
    // success.
    RunExport();
}

void ExportDialog::RunExport()
{
    QList<int> ids;
    for (CSortList::ItemValue v : m_fields->CheckedValues())
        ids << int(v);
    if (ids.isEmpty()) {
        Prompts::MessageBox(this, kNoFieldText, kSelectErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    // Cut first and trimmed second, so a name made only of spaces counts as empty and is refused
    // before a file is opened.
    QString name = m_edit->text().left(1023);
    TrimSpaces(name);
    if (name.isEmpty()) {
        Prompts::MessageBox(this, kNoFileText, kErrorCaption, platform::MB_ICONWARNING);
        m_edit->setFocus();
        return;
    }
    ExportTextFile file(name);
    if (!file.Open()) {
        Prompts::MessageBox(this, CreateFailedText(name, file.ErrorString()), kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    int records = 0;
    qint64 bytes = 0;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = WriteFile(file, ids, &records, &bytes, &error);
    // Commit is not tried after a failed write. The wait cursor is removed before either outcome
    // is reported, so the message boxes appear with the normal one.
    const bool committed = written && file.Commit();
    QApplication::restoreOverrideCursor();
    if (!written) {
        file.Cancel();
        Prompts::MessageBox(this, error, kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    if (!committed) {
        Prompts::MessageBox(this, CreateFailedText(name, file.ErrorString()), kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    // Each arg call fills the lowest-numbered place marker left: records, then bytes, then name.
    // The name goes last so that a "%2" inside it is not taken for a marker.
    Prompts::MessageBox(this, WithUnmappedCount(DoneText().arg(records).arg(bytes).arg(name), file.Unmapped()),
                        kDoneCaption, platform::MB_ICONINFORMATION);
    // Must stay qualified: a plain accept() would start the export again.
    QDialog::accept();
}

}  // namespace transfer
