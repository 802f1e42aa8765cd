/*
 * Edits one contact of the personal or the public book, held in m_record between SetContact and
 * accept. Fill loads the controls from the record and TakeFields writes them back. In edit mode
 * accept only updates the record and closes; in add mode it passes the record to the page the
 * dialog was made for, then clears part of the form and stays open for the next contact. m_public
 * decides both which table is searched for a repeated mobile number and which kind of page takes
 * the new contact.
 */
#include "books/ui/DLG_User_ModifyP.h"

#include "platform/ui/DialogButtons.h"
#include "books/ui/CFGAddress2.h"
#include "books/ui/CFPAddress.h"
#include "books/ui/EditorFields.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Returns the control with its own type, so that creating it, giving it its ID and assigning it
// fit in one expression. The template is defined here, so only code in this source can instantiate
// it.
template <typename T>
T* DLG_User_ModifyP::Tagged(T* control, int id)
{
    platform::SetControlId(control, id);
    return control;
}

// The page doubles as the parent when none is given. It may be null: the number check is then
// skipped and an added contact is not taken.
DLG_User_ModifyP::DLG_User_ModifyP(CBookPage* page, QWidget* parent) : QDialog(parent ? parent : page), m_page(page)
{
    setWindowTitle(QStringLiteral("通讯录用户信息"));
    setModal(true);
    // Gives Fill at the end of the constructor a defined record to show before SetContact is
    // called.
    m_record = books::EmptyPAddress();

    auto line = [this](int id, int chars) {
        auto* edit = Tagged(new QLineEdit(this), id);
        platform::LimitText(edit, chars);
        return edit;
    };
    m_name = line(IDC_NAME, kNameChars);
    m_nick = line(IDC_NICKNAME, kNameChars);
    m_sex = Tagged(books::MakeSexList(this), IDC_SEX);
    m_birthday = Tagged(books::MakeOptionalDateEdit(this), IDC_BIRTHDAY);
    m_ltd = line(IDC_LTD, kLtdChars);
    m_job = line(IDC_JOB, kJobChars);
    m_addr = line(IDC_ADDR, kAddrChars);
    m_bz = Tagged(books::MakeLimitedTextEdit(this, kBzChars), IDC_BZ);
    m_mobile = line(IDC_MOBILE, kNumberChars);
    m_tel = line(IDC_TEL, kNumberChars);
    m_fax = line(IDC_FAX, kNumberChars);
    m_email = line(IDC_EMAIL, kEmailChars);
    m_qq = line(IDC_QQ, kNumberChars);
    m_pathEdit = Tagged(new QLineEdit(this), IDC_PATH);
    m_pathEdit->setReadOnly(true);
    m_region = line(IDC_REGION, kRegionChars);
    m_regionLabel = Tagged(new QLabel(QStringLiteral("归属地"), this), IDC_REGION_LABEL);

    m_pointsBox = Tagged(new QGroupBox(QStringLiteral("会员积分"), this), IDC_POINTS_BOX);
    m_pointsLabel = Tagged(new QLabel(QStringLiteral("积分"), m_pointsBox), IDC_POINTS_LABEL);
    m_points = Tagged(new QSpinBox(m_pointsBox), IDC_POINTS);
    // A QSpinBox starts with the range 0 to 99 and would clamp anything outside it.
    m_points->setRange(-99999999, 99999999);
    auto* pointsRow = new QHBoxLayout(m_pointsBox);
    pointsRow->addWidget(m_pointsLabel);
    pointsRow->addWidget(m_points);

    auto* grid = new QGridLayout;
    // Each logical column takes two grid columns, label then field: column 1 uses grid columns 2
    // and 3. The wide rows below put their field at grid column 1 and span three.
    auto add = [&](int row, int column, const QString& label, QWidget* field) {
        grid->addWidget(new QLabel(label, this), row, column * 2);
        grid->addWidget(field, row, column * 2 + 1);
    };
    add(0, 0, QStringLiteral("姓  名"), m_name);
    add(0, 1, QStringLiteral("昵  称"), m_nick);
    add(1, 0, QStringLiteral("性  别"), m_sex);
    add(1, 1, QStringLiteral("生  日"), m_birthday);
    add(2, 0, QStringLiteral("手  机"), m_mobile);
    add(2, 1, QStringLiteral("电  话"), m_tel);
    add(3, 0, QStringLiteral("传  真"), m_fax);
    add(3, 1, QStringLiteral("QQ号码"), m_qq);
    add(4, 0, QStringLiteral("Email"), m_email);
    add(4, 1, QStringLiteral("职  务"), m_job);
    grid->addWidget(new QLabel(QStringLiteral("公  司"), this), 5, 0);
    grid->addWidget(m_ltd, 5, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("地  址"), this), 6, 0);
    grid->addWidget(m_addr, 6, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("备  注"), this), 7, 0, Qt::AlignTop);
    grid->addWidget(m_bz, 7, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("位  置"), this), 8, 0);
    grid->addWidget(m_pathEdit, 8, 1, 1, 3);
    grid->addWidget(m_regionLabel, 9, 0);
    grid->addWidget(m_region, 9, 1);
    grid->addWidget(m_pointsBox, 9, 2, 1, 2);
    m_bz->setFixedHeight(m_bz->fontMetrics().lineSpacing() * 4 + 10);

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON, Qt::Horizontal, &m_ok);
    // The region belongs to the number it was looked up for.
    connect(m_mobile, &QLineEdit::textChanged, m_region, &QLineEdit::clear);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // Hidden from the start and never shown: the points and the region.
    m_regionLabel->hide();
    m_region->hide();
    m_pointsBox->hide();
    m_pointsLabel->hide();
    m_points->hide();
    // Room for 14 full-width characters, measured in the field's own font.
    const int wide = m_name->fontMetrics().horizontalAdvance(QString(14, QChar(0x4E00)));
    m_name->setMinimumWidth(wide);
    m_nick->setMinimumWidth(wide);
    Fill();
}

DLG_User_ModifyP::~DLG_User_ModifyP() = default;

// The record is taken by value and kept whole, so members without a control here come through an
// edit with the values they had.
void DLG_User_ModifyP::SetContact(_PAddress record, const QString& path, bool add, bool publicBook)
{
    m_record = record;
    m_path = path;
    m_add = add;
    m_public = publicBook;
    Fill();
}

// Setting a different mobile number also clears the region field through the textChanged
// connection, so a region text would have to be set after it.
void DLG_User_ModifyP::Fill()
{
    m_name->setText(shell::GetWide(m_record.Name));
    m_nick->setText(shell::GetWide(m_record.NickName));
    m_sex->setCurrentIndex(books::SexIndex(shell::GetWide(m_record.Sex)));
    books::SetOptionalDate(m_birthday, m_record.Birthday);
    m_ltd->setText(shell::GetWide(m_record.Ltd));
    m_job->setText(shell::GetWide(m_record.Job));
    m_addr->setText(shell::GetWide(m_record.Addr));
    m_bz->setPlainText(shell::GetWide(m_record.BZ));
    m_mobile->setText(shell::GetWide(m_record.Mobile));
    m_tel->setText(shell::GetWide(m_record.Tel));
    m_fax->setText(shell::GetWide(m_record.Fax));
    m_email->setText(shell::GetWide(m_record.Email));
    m_qq->setText(shell::GetWide(m_record.QQ));
    // The whole path is kept; the field shows what fits and the rest on hover.
    m_pathEdit->setText(m_path);
    // setText leaves the cursor at the end, which would scroll a long path to its tail; this shows
    // its beginning.
    m_pathEdit->setCursorPosition(0);
    m_pathEdit->setToolTip(m_path);
    m_points->setValue(0);
    m_ok->setText(m_add ? QStringLiteral("添 加") : QStringLiteral("确 定"));
}

// Looks through the whole table of the book in use, not just the group on show. No page, no
// connection or a failed query all count as not taken.
bool DLG_User_ModifyP::MobileTaken(const QString& mobile)
{
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    if (!db)
        return false;
    CAdoRecordSet rs(db);
    // UserType='1' keeps group rows out of the paddress search, as those carry '0'. The number is
    // bound to the placeholder, so quotes in it need no escaping.
    const QString sql = m_public ? QStringLiteral("select UserID from gaddress where Mobile=? and UserType='1' limit 1")
                                 : QStringLiteral("select UserID from paddress where Mobile=? and UserType='1' limit 1");
    return rs.OpenWith(sql, {CAdoVariant(mobile)}) && !rs.IsEOF();
}

// Only the members listed here are overwritten. Points and region are not read back, so nothing in
// their hidden controls reaches the record.
void DLG_User_ModifyP::TakeFields()
{
    shell::SetWide(m_record.Name, m_name->text());
    shell::SetWide(m_record.NickName, m_nick->text());
    shell::SetWide(m_record.Sex, books::SexText(m_sex->currentIndex()));
    shell::SetWide(m_record.Ltd, m_ltd->text());
    shell::SetWide(m_record.Addr, m_addr->text());
    shell::SetWide(m_record.Job, m_job->text());
    shell::SetWide(m_record.Tel, m_tel->text());
    shell::SetWide(m_record.Fax, m_fax->text());
    shell::SetWide(m_record.Mobile, m_mobile->text());
    shell::SetWide(m_record.Email, m_email->text());
    shell::SetWide(m_record.QQ, m_qq->text());
    // Caps the remark at kBzChars UTF-16 units, whatever the control holds.
    shell::SetWide(m_record.BZ, m_bz->toPlainText().left(kBzChars));
    m_record.Birthday = books::OptionalDate(m_birthday);
}

void DLG_User_ModifyP::accept()
{
    if (m_name->text().isEmpty()) {
        m_name->setFocus();
        platform::Prompts::MessageBox(this, kEmptyNameText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    const QString mobile = m_mobile->text();
    // An empty number is not looked up, and neither is the one already stored, because in edit
    // mode the contact's own row would match it. A repeated number is only a question: Yes goes
    // on, any other answer returns to the field.
    if (!mobile.isEmpty() && mobile != shell::GetWide(m_record.Mobile) && MobileTaken(mobile)) {
        m_mobile->setFocus();
        if (platform::Prompts::MessageBox(this, kDuplicateText, QStringLiteral("提问"),
                                          platform::MB_YESNO | platform::MB_ICONQUESTION)
            != platform::IDYES)
            return;
    }
    // Kept for a failed add. With the typed number left in m_record, the next try would take it
    // for the stored one and skip the duplicate question.
    const _PAddress before = m_record;
    TakeFields();
    // Edit mode stores nothing itself; the new values are left in m_record.
    if (!m_add) {
        QDialog::accept();
        return;
    }

    bool handed = false;
    // The page must be of the kind that fits the book. When the cast fails, handed stays false and
    // the contact is treated as not taken.
    if (m_public) {
        if (auto* page = dynamic_cast<CFGAddress2*>(m_page))
            handed = page->AddContact(books::ToGAddress(m_record));
    } else if (auto* page = dynamic_cast<CFPAddress*>(m_page)) {
        // true makes the page append a list row for the contact as well as store it.
        handed = page->InsertContact(m_record, true);
    }
    if (!handed) {
        // Nothing was stored or sent: what was typed stays for another try.
        m_record = before;
        return;
    }
    // The personal fields go; company, position, address, telephone, fax, remark and sex stay.
    shell::SetWide(m_record.Name, u"");
    shell::SetWide(m_record.Mobile, u"");
    m_name->clear();
    m_nick->clear();
    m_mobile->clear();
    m_email->clear();
    m_qq->clear();
    books::ClearOptionalDate(m_birthday);
    // Brings m_record in line with the cleared form. Its number is now empty, so typing the same
    // mobile again for the next contact triggers the lookup.
    TakeFields();
    m_name->setFocus();
}
