#include "books/customer/ui/CustomerEditor.h"

#include "books/ui/EditorFields.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <cstring>

namespace {

using platform::Prompts;

char16_t* TextAt(void* record, size_t offset)
{
    return reinterpret_cast<char16_t*>(static_cast<char*>(record) + offset);
}
const char16_t* TextAt(const void* record, size_t offset)
{
    return reinterpret_cast<const char16_t*>(static_cast<const char*>(record) + offset);
}

}  // namespace

CCustomerEditor::CCustomerEditor(const Layout& layout, QWidget* parent) : QDialog(parent), m_layout(layout)
{
    platform::SetControlId(this, layout.idd);
    setWindowTitle(QStringLiteral("客户通讯录用户信息"));
    auto* outer = new QVBoxLayout(this);
    // One grid of label and field pairs, two pairs a row, per section.
    std::vector<QGridLayout*> grids;
    std::vector<int> cells;
    auto* main = new QGridLayout;
    outer->addLayout(main);
    grids.push_back(main);
    for (const QString& title : layout.sections) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout(box);
        outer->addWidget(box);
        grids.push_back(grid);
    }
    cells.assign(grids.size(), 0);
    const auto place = [&](int section, const char16_t* label, QWidget* control) {
        const int cell = cells[size_t(section)]++;
        QGridLayout* grid = grids[size_t(section)];
        grid->addWidget(new QLabel(QString::fromUtf16(label), this), cell / 2, (cell % 2) * 2);
        grid->addWidget(control, cell / 2, (cell % 2) * 2 + 1);
    };
    for (const TextSlot& s : layout.texts) {
        auto* edit = new QLineEdit(this);
        platform::SetControlId(edit, s.id);
        edit->setMaxLength(s.limit);
        if (s.digits)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        m_edits[s.id] = edit;
        if (!s.hint) {
            place(s.section, s.label, edit);
            continue;
        }
        auto* holder = new QWidget(this);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(edit);
        row->addWidget(new QLabel(QString::fromUtf16(s.hint), holder));
        place(s.section, s.label, holder);
    }
    for (const DateSlot& s : layout.dates) {
        QDateEdit* date = books::MakeOptionalDateEdit(this);
        platform::SetControlId(date, s.id);
        m_dates[s.id] = date;
        place(s.section, s.label, date);
    }
    auto* bottom = new QGridLayout;
    outer->addLayout(bottom);
    m_bz = books::MakeLimitedTextEdit(this, layout.remarkLimit);
    platform::SetControlId(m_bz, layout.remarkId);
    m_bz->setFixedHeight(48);
    bottom->addWidget(new QLabel(QString::fromUtf16(layout.remarkLabel), this), 0, 0);
    bottom->addWidget(m_bz, 0, 1);
    m_pathLabel = new QLabel(QStringLiteral("位置"), this);
    m_pathEdit = new QLineEdit(this);
    platform::SetControlId(m_pathEdit, layout.pathId);
    m_pathEdit->setReadOnly(true);
    bottom->addWidget(m_pathLabel, 1, 0);
    bottom->addWidget(m_pathEdit, 1, 1);
    m_thisList = new QRadioButton(QStringLiteral("本列表"), this);
    m_wholeBookButton = new QRadioButton(QStringLiteral("整个通讯录"), this);
    platform::SetControlId(m_thisList, layout.thisListId);
    platform::SetControlId(m_wholeBookButton, layout.wholeBookId);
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
    outer->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QLineEdit* CCustomerEditor::Edit(int id) const
{
    const auto it = m_edits.find(id);
    return it == m_edits.end() ? nullptr : it->second;
}

QDateEdit* CCustomerEditor::Date(int id) const
{
    const auto it = m_dates.find(id);
    return it == m_dates.end() ? nullptr : it->second;
}

void CCustomerEditor::Fill(const void* record, const QString& path, bool add, bool find)
{
    m_add = add;
    m_find = find;
    for (const TextSlot& s : m_layout.texts)
        m_edits[s.id]->setText(shell::GetWide(TextAt(record, s.offset), s.chars));
    for (const DateSlot& s : m_layout.dates) {
        SYSTEMTIME date;
        std::memcpy(&date, static_cast<const char*>(record) + s.offset, sizeof date);
        books::SetOptionalDate(m_dates[s.id], date);
    }
    m_bz->setPlainText(shell::GetWide(TextAt(record, m_layout.remarkOffset), m_layout.remarkChars));
    m_pathEdit->setText(path);
    m_ok->setText(find ? QStringLiteral("查 找") : add ? QStringLiteral("添 加") : QStringLiteral("确 定"));
    setWindowTitle(find ? QStringLiteral("查找客户资料") : QStringLiteral("客户通讯录用户信息"));
    m_pathEdit->setVisible(!find);
    m_pathLabel->setVisible(!find);
    m_thisList->setVisible(find);
    m_wholeBookButton->setVisible(find);
    m_thisList->setChecked(true);
}

void CCustomerEditor::Take(void* record)
{
    for (const TextSlot& s : m_layout.texts)
        shell::SetWide(TextAt(record, s.offset), s.chars, m_edits[s.id]->text());
    for (const DateSlot& s : m_layout.dates) {
        const SYSTEMTIME date = books::OptionalDate(m_dates[s.id]);
        std::memcpy(static_cast<char*>(record) + s.offset, &date, sizeof date);
    }
    shell::SetWide(TextAt(record, m_layout.remarkOffset), m_layout.remarkChars, m_bz->toPlainText());
}

bool CCustomerEditor::PassChecks(const std::vector<custbook::EditorCheck>& checks)
{
    for (const custbook::EditorCheck& check : checks) {
        if (auto* control = platform::GetDlgItem<QWidget>(this, check.control))
            control->setFocus();
        if (check.question) {
            if (Prompts::MessageBox(this, check.text, QStringLiteral("提问"),
                                    platform::MB_YESNO | platform::MB_ICONQUESTION) != platform::IDYES)
                return false;
            continue;
        }
        Prompts::MessageBox(this, check.text, QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONWARNING);
        return false;
    }
    return true;
}

void CCustomerEditor::ReadyForNext(int nameId, int mobileId, int birthdayId)
{
    m_edits[nameId]->clear();
    m_edits[mobileId]->clear();
    books::ClearOptionalDate(m_dates[birthdayId]);
    m_edits[nameId]->setFocus();
}

void CCustomerEditor::EndFind()
{
    m_wholeBook = m_wholeBookButton->isChecked();
    QDialog::accept();
}
