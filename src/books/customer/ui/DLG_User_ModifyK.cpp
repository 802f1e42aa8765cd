#include "books/customer/ui/DLG_User_ModifyK.h"

#include "books/customer/ui/CFKAddress.h"
#include "books/ui/EditorFields.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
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

#include <cstring>

namespace {

using platform::Prompts;

struct TextSlot {
    int id;
    const char16_t* label;
    int limit;
    size_t offset;
    size_t chars;
    bool digits;
};
#define PRAVLEN_SLOT(id, label, limit, member, digits) \
    TextSlot{id, label, limit, offsetof(KAddressRecord, member), std::size(KAddressRecord{}.member), digits}
const TextSlot kTexts[] = {
    PRAVLEN_SLOT(1373, u"姓  名", 31, Name, false),        PRAVLEN_SLOT(1376, u"车  牌", 8, CarNum, false),
    PRAVLEN_SLOT(1161, u"省  份", 6, Province, false),     PRAVLEN_SLOT(1384, u"手机", 11, Mobile, true),
    PRAVLEN_SLOT(1385, u"电话", 19, Tel, false),           PRAVLEN_SLOT(1170, u"身份证号", 18, SFZ, false),
    PRAVLEN_SLOT(1386, u"地址", 49, Addr, false),          PRAVLEN_SLOT(1392, u"单位", 49, Corp, false),
    PRAVLEN_SLOT(1387, u"邮编", 6, Postcode, true),        PRAVLEN_SLOT(1183, u"购车省份", 6, BuyProvince, false),
    PRAVLEN_SLOT(1184, u"购车城市", 15, BuyCity, false),   PRAVLEN_SLOT(1185, u"车  型", 15, CarType, false),
    PRAVLEN_SLOT(1187, u"发动机号", 8, FDJNum, false),     PRAVLEN_SLOT(1188, u"底盘号", 17, DPNum, false),
    PRAVLEN_SLOT(1190, u"生产编码", 6, SCNum, false),      PRAVLEN_SLOT(1177, u"服务站代码", 5, FWNum, false),
    PRAVLEN_SLOT(1180, u"服务站名称", 12, FWName, false)};
#undef PRAVLEN_SLOT
struct DateSlot {
    int id;
    const char16_t* label;
    size_t offset;
};
const DateSlot kDates[] = {{1380, u"生  日", offsetof(KAddressRecord, Birthday)},
                           {1172, u"购车日期", offsetof(KAddressRecord, BuyDate)},
                           {1175, u"登记日期", offsetof(KAddressRecord, RegDate)},
                           {1193, u"生产日期", offsetof(KAddressRecord, SCDate)}};

char16_t* TextAt(KAddressRecord& r, const TextSlot& s)
{
    return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(&r) + s.offset);
}
SYSTEMTIME* DateAt(KAddressRecord& r, size_t offset)
{
    return reinterpret_cast<SYSTEMTIME*>(reinterpret_cast<char*>(&r) + offset);
}

}  // namespace

DLG_User_ModifyK::DLG_User_ModifyK(CFKAddress* page, QWidget* parent) : QDialog(parent ? parent : page), m_page(page)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("客户通讯录用户信息"));
    auto* grid = new QGridLayout(this);
    int row = 0, column = 0;
    const auto place = [&](const char16_t* label, QWidget* control) {
        grid->addWidget(new QLabel(QString::fromUtf16(label), this), row, column * 2);
        grid->addWidget(control, row, column * 2 + 1);
        if (++column == 2) {
            column = 0;
            ++row;
        }
    };
    for (const TextSlot& s : kTexts) {
        auto* edit = new QLineEdit(this);
        platform::SetControlId(edit, s.id);
        edit->setMaxLength(s.limit);
        if (s.digits)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        m_edits[s.id] = edit;
        place(s.label, edit);
    }
    for (const DateSlot& s : kDates) {
        QDateEdit* date = books::MakeOptionalDateEdit(this);
        platform::SetControlId(date, s.id);
        m_dates[s.id] = date;
        place(s.label, date);
    }
    if (column)
        ++row;
    m_bz = books::MakeLimitedTextEdit(this, 49);
    platform::SetControlId(m_bz, IDC_BZ);
    m_bz->setFixedHeight(48);
    grid->addWidget(new QLabel(QStringLiteral("备注"), this), row, 0);
    grid->addWidget(m_bz, row++, 1, 1, 3);
    m_pathLabel = new QLabel(QStringLiteral("位置"), this);
    m_pathEdit = new QLineEdit(this);
    platform::SetControlId(m_pathEdit, IDC_PATH);
    m_pathEdit->setReadOnly(true);
    grid->addWidget(m_pathLabel, row, 0);
    grid->addWidget(m_pathEdit, row++, 1, 1, 3);
    m_thisList = new QRadioButton(QStringLiteral("本列表"), this);
    m_wholeBookButton = new QRadioButton(QStringLiteral("整个通讯录"), this);
    platform::SetControlId(m_thisList, IDC_THIS_LIST);
    platform::SetControlId(m_wholeBookButton, IDC_WHOLE_BOOK);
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
    grid->addLayout(buttons, row, 0, 1, 4);
    connect(m_ok, &QPushButton::clicked, this, &DLG_User_ModifyK::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    Fill();
}

QLineEdit* DLG_User_ModifyK::Edit(int id) const
{
    const auto it = m_edits.find(id);
    return it == m_edits.end() ? nullptr : it->second;
}

QDateEdit* DLG_User_ModifyK::Date(int id) const
{
    const auto it = m_dates.find(id);
    return it == m_dates.end() ? nullptr : it->second;
}

void DLG_User_ModifyK::SetContact(const KAddressRecord& record, const QString& path, bool add, bool find)
{
    m_record = record;
    m_originalMobile = shell::GetWide(record.Mobile, std::size(record.Mobile));
    m_path = path;
    m_add = add;
    m_find = find;
    Fill();
}

void DLG_User_ModifyK::Fill()
{
    for (const TextSlot& s : kTexts)
        m_edits[s.id]->setText(shell::GetWide(TextAt(m_record, s), s.chars));
    for (const DateSlot& s : kDates)
        books::SetOptionalDate(m_dates[s.id], *DateAt(m_record, s.offset));
    m_bz->setPlainText(shell::GetWide(m_record.BZ, std::size(m_record.BZ)));
    m_pathEdit->setText(m_path);
    m_ok->setText(m_find ? QStringLiteral("查 找") : m_add ? QStringLiteral("添 加") : QStringLiteral("确 定"));
    setWindowTitle(m_find ? QStringLiteral("查找客户资料") : QStringLiteral("客户通讯录用户信息"));
    m_pathEdit->setVisible(!m_find);
    m_pathLabel->setVisible(!m_find);
    m_thisList->setVisible(m_find);
    m_wholeBookButton->setVisible(m_find);
    m_thisList->setChecked(true);
}

void DLG_User_ModifyK::TakeFields()
{
    for (const TextSlot& s : kTexts)
        shell::SetWide(TextAt(m_record, s), s.chars, m_edits[s.id]->text());
    for (const DateSlot& s : kDates)
        *DateAt(m_record, s.offset) = books::OptionalDate(m_dates[s.id]);
    shell::SetWide(m_record.BZ, m_bz->toPlainText());
}

void DLG_User_ModifyK::accept()
{
    TakeFields();
    if (m_find) {
        m_wholeBook = m_wholeBookButton->isChecked();
        QDialog::accept();
        return;
    }
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    const bool taken = db && custbook::MobileNeedsCheck(m_record, m_originalMobile) &&
                       custbook::MobileTaken(*db, QStringLiteral("kaddress"),
                                             shell::GetWide(m_record.Mobile, std::size(m_record.Mobile)));
    for (const custbook::EditorCheck& check : custbook::DealerChecks(m_record, taken)) {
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
    if (!m_add) {
        QDialog::accept();
        return;
    }
    if (m_page)
        m_page->InsertContact(m_record, true);
    // Ready for the next contact of the same car data.
    shell::SetWide(m_record.Name, u"");
    shell::SetWide(m_record.Mobile, u"");
    m_record.Birthday = SYSTEMTIME{};
    m_originalMobile.clear();
    m_edits[IDC_NAME]->clear();
    m_edits[IDC_MOBILE]->clear();
    books::ClearOptionalDate(m_dates[IDC_BIRTHDAY]);
    m_edits[IDC_NAME]->setFocus();
}
