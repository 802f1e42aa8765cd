/*
 * Builds a contact dialog from small descriptors and moves texts, dates and the memo between its
 * controls and a record seen only as bytes and offsets. A derived editor adds its controls, calls
 * FinishLayout once and then SetModes, because Fill needs the memo, path and buttons made last. On
 * OK, accept takes the controls back into the record and follows the find, add or edit course. The
 * descriptor lists and the id maps are filled together, so each descriptor finds its control by
 * id.
 */
#include "books/customer/ui/CustomerEditor.h"

#include "books/ui/EditorFields.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace custbook {

namespace {
using platform::Prompts;
}  // namespace

CustomerEditor::CustomerEditor(QWidget* parent, const EditorLayout& layout) : QDialog(parent), m_layout(layout)
{
    platform::SetControlId(this, layout.idd);
    setWindowTitle(layout.title);
    m_grid = new QGridLayout(this);
}

// A control takes two grid columns, label and field: the first goes to columns 0 and 1, the second
// to 2 and 3, and the third starts the next row at column 0.
void CustomerEditor::AddControl(const QString& label, QWidget* control)
{
    m_grid->addWidget(new QLabel(label, this), m_row, m_column * 2);
    m_grid->addWidget(control, m_row, m_column * 2 + 1);
    if (++m_column == 2) {
        m_column = 0;
        ++m_row;
    }
}

void CustomerEditor::AddHeading(const QString& title)
{
    // A half-filled row is closed first, or the heading, which spans all four columns, would
    // overlap its control.
    if (m_column != 0) {
        m_column = 0;
        ++m_row;
    }
    m_grid->addWidget(new QLabel(title, this), m_row++, 0, 1, 4);
}

void CustomerEditor::AddText(const EditorText& s)
{
    auto* edit = new QLineEdit(this);
    platform::SetControlId(edit, s.id);
    // The pattern also matches an empty text, so the field may stay blank. The validator limits
    // typing, not what Fill sets.
    if (s.digits)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    platform::LimitText(edit, s.limit);
    // Ids must be unique in a dialog: a second text with the same id would replace the first here
    // and leave it unbound.
    m_edits[s.id] = edit;
    m_texts.push_back(s);
    AddControl(QString::fromUtf16(s.label), edit);
}

void CustomerEditor::AddDate(const EditorDate& s)
{
    QDateEdit* date = books::MakeOptionalDateEdit(this);
    platform::SetControlId(date, s.id);
    m_dates[s.id] = date;
    m_dateSlots.push_back(s);
    AddControl(QString::fromUtf16(s.label), date);
}

void CustomerEditor::FinishLayout()
{
    if (m_column)
        ++m_row;
    m_memo = books::MakeLimitedTextEdit(this, m_layout.memoLimit);
    platform::SetControlId(m_memo, m_layout.memoId);
    m_memo->setFixedHeight(48);
    m_grid->addWidget(new QLabel(m_layout.memoLabel, this), m_row, 0);
    m_grid->addWidget(m_memo, m_row++, 1, 1, 3);
    m_pathLabel = new QLabel(QStringLiteral("位置"), this);
    m_pathEdit = new QLineEdit(this);
    platform::SetControlId(m_pathEdit, m_layout.pathId);
    m_pathEdit->setReadOnly(true);
    m_grid->addWidget(m_pathLabel, m_row, 0);
    m_grid->addWidget(m_pathEdit, m_row++, 1, 1, 3);
    // Radio buttons with the same parent exclude each other in Qt, so the pair needs no button
    // group; another one parented to the dialog would join them.
    m_thisList = new QRadioButton(QStringLiteral("本列表"), this);
    m_wholeBookButton = new QRadioButton(QStringLiteral("整个通讯录"), this);
    platform::SetControlId(m_thisList, m_layout.thisListId);
    platform::SetControlId(m_wholeBookButton, m_layout.wholeBookId);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_thisList);
    buttons->addWidget(m_wholeBookButton);
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(m_ok, 1);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    platform::SetControlId(cancel, 2);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    m_grid->addLayout(buttons, m_row, 0, 1, 4);
    connect(m_ok, &QPushButton::clicked, this, &CustomerEditor::accept);
    // Cancel bypasses accept, so the controls are not taken; contacts already stored in add mode
    // stay stored.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* CustomerEditor::Edit(int id) const
{
    const auto it = m_edits.find(id);
    return it == m_edits.end() ? nullptr : it->second;
}

QDateEdit* CustomerEditor::Date(int id) const
{
    const auto it = m_dates.find(id);
    return it == m_dates.end() ? nullptr : it->second;
}

// The record must be in place before this call, as Fill reads it at once.
void CustomerEditor::SetModes(const QString& path, bool add, bool find)
{
    m_path = path;
    m_add = add;
    m_find = find;
    Fill();
}

void CustomerEditor::Fill()
{
    char* record = Record();
    // Offsets are in bytes, lengths in 16-bit characters: a field at offset 8 with 16 characters
    // covers bytes 8 to 39. Both must come from the type behind Record().
    for (const EditorText& s : m_texts)
        m_edits[s.id]->setText(shell::GetWide(reinterpret_cast<const char16_t*>(record + s.offset), s.chars));
    for (const EditorDate& s : m_dateSlots)
        books::SetOptionalDate(m_dates[s.id], *reinterpret_cast<const SYSTEMTIME*>(record + s.offset));
    m_memo->setPlainText(
        shell::GetWide(reinterpret_cast<const char16_t*>(record + m_layout.memoOffset), m_layout.memoChars));
    FillExtra();
    m_pathEdit->setText(m_path);
    if (m_layout.modeTexts) {
        // Find wins when both modes are set, as OnFind of the member page does.
        m_ok->setText(m_find ? QStringLiteral("查 找") : m_add ? QStringLiteral("添 加") : QStringLiteral("确 定"));
        setWindowTitle(m_find ? QStringLiteral("查找客户资料") : m_layout.title);
    }
    m_pathEdit->setVisible(!m_find);
    m_pathLabel->setVisible(!m_find);
    m_thisList->setVisible(m_find);
    m_wholeBookButton->setVisible(m_find);
    m_thisList->setChecked(true);
}

void CustomerEditor::TakeFields()
{
    char* record = Record();
    // Each text is cut to its field: a longer entry never reaches the next field.
    for (const EditorText& s : m_texts)
        shell::SetWide(reinterpret_cast<char16_t*>(record + s.offset), s.chars, m_edits[s.id]->text());
    for (const EditorDate& s : m_dateSlots)
        *reinterpret_cast<SYSTEMTIME*>(record + s.offset) = books::OptionalDate(m_dates[s.id]);
    shell::SetWide(reinterpret_cast<char16_t*>(record + m_layout.memoOffset), m_layout.memoChars,
                   m_memo->toPlainText());
    TakeExtra();
}

// Field and control are cleared together, since the next TakeFields would write a text left in the
// control back into the record. An unknown id does nothing.
void CustomerEditor::ClearText(int id)
{
    for (const EditorText& s : m_texts)
        if (s.id == id) {
            shell::SetWide(reinterpret_cast<char16_t*>(Record() + s.offset), s.chars, u"");
            m_edits[id]->clear();
        }
}

void CustomerEditor::ClearDate(int id)
{
    for (const EditorDate& s : m_dateSlots)
        if (s.id == id) {
            *reinterpret_cast<SYSTEMTIME*>(Record() + s.offset) = SYSTEMTIME{};
            books::ClearOptionalDate(m_dates[id]);
        }
}

void CustomerEditor::accept()
{
    // The controls are taken first because the checks judge the record. Find mode then skips the
    // checks, so partly filled terms are accepted.
    TakeFields();
    if (m_find) {
        m_wholeBook = m_wholeBookButton->isChecked();
        QDialog::accept();
        return;
    }
    // The list is made once, before the first message. With a question followed by an error, a yes
    // leads on to the error, which keeps the dialog open.
    for (const EditorCheck& check : Checks()) {
        if (auto* control = platform::GetDlgItem<QWidget>(this, check.control))
            control->setFocus();
        if (check.question) {
            if (Prompts::MessageBox(this, check.text, QStringLiteral("提问"),
                                    platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
                return;
            continue;
        }
        Prompts::MessageBox(this, check.text, QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    // Edit mode only closes the dialog; storing the record is left to the caller.
    if (!m_add) {
        QDialog::accept();
        return;
    }
    AddAndClear();
}

}  // namespace custbook
