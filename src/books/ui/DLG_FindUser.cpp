/*
 * Asks for a search text, the fields to look in and a scope, and keeps the answer for the caller
 * to read afterwards. m_flags holds the field choice between runs, in the order of Field; the
 * check boxes are only a working copy, loaded from it on each show and written back by accept once
 * both checks pass. Cancel therefore drops changed ticks, and the next show restores them from
 * m_flags. The scope works differently: each show sets it back to the list shown.
 */
#include "books/ui/DLG_FindUser.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Ties a field to its control ID and caption, so that the order on screen can differ from the
// order of Field, which indexes m_boxes and m_flags.
struct BoxInfo {
    DLG_FindUser::Field field;
    int id;
    const char16_t* text;
};
// In the order they stand in the group box.
constexpr BoxInfo kBoxes[] = {
    {DLG_FindUser::Name, DLG_FindUser::IDC_NAME, u"姓名"},       {DLG_FindUser::NickName, DLG_FindUser::IDC_NICKNAME, u"昵称"},
    {DLG_FindUser::Sex, DLG_FindUser::IDC_SEX, u"性别"},         {DLG_FindUser::Corp, DLG_FindUser::IDC_CORP, u"公司"},
    {DLG_FindUser::Job, DLG_FindUser::IDC_JOB, u"职位"},         {DLG_FindUser::Tel, DLG_FindUser::IDC_TEL, u"电话"},
    {DLG_FindUser::Mobile, DLG_FindUser::IDC_MOBILE, u"手机"},   {DLG_FindUser::Email, DLG_FindUser::IDC_EMAIL, u"Email"},
    {DLG_FindUser::BZ, DLG_FindUser::IDC_BZ, u"备注"},
};

}  // namespace

DLG_FindUser::DLG_FindUser(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找"));
    setModal(true);

    auto* textBox = new QGroupBox(QStringLiteral("查找内容"), this);
    m_edit = new QLineEdit(textBox);
    platform::SetControlId(m_edit, IDC_TEXT);
    platform::LimitText(m_edit, kMaxTextChars);
    (new QVBoxLayout(textBox))->addWidget(m_edit);

    auto* fieldBox = new QGroupBox(QStringLiteral("查找字段"), this);
    auto* grid = new QGridLayout(fieldBox);
    int at = 0;
    for (const BoxInfo& info : kBoxes) {
        auto* box = new QCheckBox(QString::fromUtf16(info.text), fieldBox);
        platform::SetControlId(box, info.id);
        // Stored by field, not by position: Job is the fifth box on screen but goes to slot 1.
        m_boxes[size_t(info.field)] = box;
        // Three boxes a row: at = 4 gives row 1, column 1.
        grid->addWidget(box, at / 3, at % 3);
        ++at;
    }
    auto* all = new QPushButton(QStringLiteral("全选"), this);
    auto* none = new QPushButton(QStringLiteral("清空"), this);
    platform::SetControlId(all, IDC_ALL);
    platform::SetControlId(none, IDC_NONE);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press one
    // of these when it has the focus; this leaves Enter to the search button.
    all->setAutoDefault(false);
    none->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { SetAll(false); });

    m_thisList = new QRadioButton(QStringLiteral("本列表"), this);
    m_wholeBook = new QRadioButton(QStringLiteral("整个通讯录"), this);
    platform::SetControlId(m_thisList, IDC_THIS_LIST);
    platform::SetControlId(m_wholeBook, IDC_WHOLE_BOOK);
    // Both radio buttons have the dialog as parent, so Qt makes them exclusive and checking one
    // clears the other.
    m_thisList->setChecked(true);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("查 找"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取 消"), QDialogButtonBox::RejectRole);
    platform::SetControlId(ok, IDOK_BUTTON);
    platform::SetControlId(cancel, IDCANCEL_BUTTON);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &DLG_FindUser::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DLG_FindUser::reject);

    auto* selection = new QHBoxLayout;
    selection->addWidget(all);
    selection->addWidget(none);
    selection->addStretch();
    selection->addWidget(m_thisList);
    selection->addWidget(m_wholeBook);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textBox);
    layout->addWidget(fieldBox);
    layout->addLayout(selection);
    layout->addWidget(buttons);
    for (int f = 0; f < FieldCount; ++f)
        m_boxes[size_t(f)]->setChecked(m_flags[size_t(f)] != 0);
}

DLG_FindUser::~DLG_FindUser() = default;

void DLG_FindUser::SetSearchFields(int email, int job, int mobile, int name, int nickName, int tel, int sex, int bz,
                                   int corp)
{
    // The values must stay in the order of Field, because each lands in the slot of its position:
    // name is the fourth and Name is 3.
    m_flags = {email, job, mobile, name, nickName, tel, sex, bz, corp};
    for (int f = 0; f < FieldCount; ++f)
        m_boxes[size_t(f)]->setChecked(m_flags[size_t(f)] != 0);
}

void DLG_FindUser::showEvent(QShowEvent* e)
{
    // Every search starts on the list shown, whatever the last one used.
    m_thisList->setChecked(true);
    m_scope = 0;
    // Ticks left from a cancelled run are overwritten here; the typed text is not touched.
    for (int f = 0; f < FieldCount; ++f)
        m_boxes[size_t(f)]->setChecked(m_flags[size_t(f)] != 0);
    QDialog::showEvent(e);
}

void DLG_FindUser::SetAll(bool checked)
{
    // The typed text stays as it is; only the boxes change.
    for (QCheckBox* box : m_boxes)
        box->setChecked(checked);
}

void DLG_FindUser::accept()
{
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        platform::Prompts::MessageBox(this, kEmptyTextText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        m_edit->setFocus();
        return;
    }
    bool any = false;
    for (QCheckBox* box : m_boxes)
        any = any || box->isChecked();
    if (!any) {
        platform::Prompts::MessageBox(this, kNoFieldText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        m_boxes[size_t(Name)]->setFocus();
        return;
    }
    // The answer changes only from here on, after both checks, so a refused search leaves the
    // earlier text and flags in place.
    m_text = text;
    m_scope = m_thisList->isChecked() ? 0 : 1;
    for (int f = 0; f < FieldCount; ++f)
        m_flags[size_t(f)] = m_boxes[size_t(f)]->isChecked() ? 1 : 0;
    QDialog::accept();
}
