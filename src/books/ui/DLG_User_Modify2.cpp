/*
 * Edits the contact fields of one account record held in m_user. Fill copies the record into the
 * controls and TakeFields copies them back, so an editable field added to one needs its line in
 * the other. SetUser loads the record and decides whether OK works at all. In edit mode accept
 * closes the dialog and the caller reads the changed record; in add mode it hands the record to
 * the sender, clears some fields and stays open until cancelled.
 */
#include "books/ui/DLG_User_Modify2.h"

#include "platform/ui/DialogButtons.h"
#include "books/ui/EditorFields.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Both macros work on m_user, so they are usable only inside this class's member functions.
#define USER_TEXT(member) PRAVLEN_WIDE(m_user, UserRecord, member)
#define SET_USER_TEXT(member, text) PRAVLEN_SET_WIDE(m_user, UserRecord, member, text)

// Without a database given and without a main frame the connection is null; NameTaken allows for
// that.
DLG_User_Modify2::DLG_User_Modify2(QWidget* parent, CAdoConnection* database)
    : QDialog(parent), m_database(database ? database : (g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr))
{
    setWindowTitle(QStringLiteral("公用通讯录用户信息"));
    setModal(true);
    auto line = [this](int id, int chars) {
        auto* edit = new QLineEdit(this);
        platform::SetControlId(edit, id);
        platform::LimitText(edit, chars);
        return edit;
    };
    m_name = line(IDC_NAME, kShortChars);
    m_nick = line(IDC_NICKNAME, kShortChars);
    m_sex = books::MakeSexList(this);
    platform::SetControlId(m_sex, IDC_SEX);
    m_birthday = books::MakeOptionalDateEdit(this);
    platform::SetControlId(m_birthday, IDC_BIRTHDAY);
    m_job = line(IDC_JOB, kShortChars);
    m_bz = books::MakeLimitedTextEdit(this, kBzChars);
    platform::SetControlId(m_bz, IDC_BZ);
    m_mobile = line(IDC_MOBILE, kShortChars);
    m_tel = line(IDC_TEL, kShortChars);
    m_fax = line(IDC_FAX, kShortChars);
    m_email = line(IDC_EMAIL, kEmailChars);
    m_qq = line(IDC_QQ, kShortChars);
    m_pathEdit = new QLineEdit(this);
    platform::SetControlId(m_pathEdit, IDC_PATH);
    m_pathEdit->setReadOnly(true);

    auto* grid = new QGridLayout;
    // Each logical column takes two grid columns, label then field: column 1 uses grid columns 2
    // and 3.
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
    grid->addWidget(new QLabel(QStringLiteral("备  注"), this), 5, 0, Qt::AlignTop);
    grid->addWidget(m_bz, 5, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("位  置"), this), 6, 0);
    grid->addWidget(m_pathEdit, 6, 1, 1, 3);
    m_bz->setFixedHeight(m_bz->fontMetrics().lineSpacing() * 3 + 10);

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON, Qt::Horizontal, &m_ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    m_name->setMinimumWidth(m_name->fontMetrics().horizontalAdvance(QString(10, QChar(0x4E00))));
    // Runs on the zeroed record with m_enabled still false, so OK stays disabled until SetUser
    // grants it.
    Fill();
}

DLG_User_Modify2::~DLG_User_Modify2() = default;

void DLG_User_Modify2::SetUser(const UserRecord& user, uint32_t rightsWord, const QString& path, bool add)
{
    m_user = user;
    m_path = path;
    m_add = add;
    // Only the RIGHT_MODIFY bit counts; other bits in the word change nothing here.
    m_enabled = (rightsWord & UserRights::RIGHT_MODIFY) != 0;
    Fill();
}

void DLG_User_Modify2::Fill()
{
    m_name->setText(USER_TEXT(Name));
    m_nick->setText(USER_TEXT(NickName));
    m_sex->setCurrentIndex(books::SexIndex(USER_TEXT(Sex)));
    books::SetOptionalDate(m_birthday, PRAVLEN_SYSTEMTIME(m_user, UserRecord, Birthday));
    m_job->setText(USER_TEXT(Job));
    m_bz->setPlainText(USER_TEXT(BZ));
    m_mobile->setText(USER_TEXT(Mobile));
    m_tel->setText(USER_TEXT(Tel));
    m_fax->setText(USER_TEXT(Fax));
    m_email->setText(USER_TEXT(Email));
    m_qq->setText(USER_TEXT(QQ));
    m_pathEdit->setText(m_path);
    // Shows the start of a path too long for the field; the tooltip has all of it.
    m_pathEdit->setCursorPosition(0);
    m_pathEdit->setToolTip(m_path);
    m_ok->setText(m_add ? QStringLiteral("添 加") : QStringLiteral("确 定"));
    m_ok->setEnabled(m_enabled);
}

bool DLG_User_Modify2::NameTaken(const QString& name)
{
    if (!m_database)
        return false;
    CAdoRecordSet rs(m_database);
    // An exact match among the UserType '1' rows; one row is enough to know. A query that fails
    // counts as not taken, as does a missing connection.
    return rs.OpenWith(QStringLiteral("select UserID from users where Name=? and UserType='1' limit 1"),
                       {CAdoVariant(name)})
           && !rs.IsEOF();
}

void DLG_User_Modify2::TakeFields()
{
    SET_USER_TEXT(Name, m_name->text());
    SET_USER_TEXT(NickName, m_nick->text());
    SET_USER_TEXT(Sex, books::SexText(m_sex->currentIndex()));
    PRAVLEN_SET_SYSTEMTIME(m_user, UserRecord, Birthday, books::OptionalDate(m_birthday));
    SET_USER_TEXT(Job, m_job->text());
    // Caps the remark at 49 UTF-16 units whatever the control holds: 60 become 49.
    SET_USER_TEXT(BZ, m_bz->toPlainText().left(kBzChars));
    SET_USER_TEXT(Mobile, m_mobile->text());
    SET_USER_TEXT(Tel, m_tel->text());
    SET_USER_TEXT(Fax, m_fax->text());
    SET_USER_TEXT(Email, m_email->text());
    SET_USER_TEXT(QQ, m_qq->text());
}

void DLG_User_Modify2::accept()
{
    // accept is a public slot and can be called without the button, so disabling OK is not enough.
    if (!m_enabled)
        return;
    const QString name = m_name->text();
    // The stored name is let through without a lookup, since in edit mode the account's own row
    // would match it.
    if (name.isEmpty() || (name != USER_TEXT(Name) && NameTaken(name))) {
        m_name->setFocus();
        platform::Prompts::MessageBox(this,
                                      name.isEmpty() ? QStringLiteral("用户姓名不能为空，请重新输入!") : kNameTakenText,
                                      QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    TakeFields();
    if (!m_add) {
        QDialog::accept();
        return;
    }
    // With no sender, or when it returns false, the controls keep what was typed and the dialog
    // remains open.
    if (!m_send || !m_send(m_user))
        return;
    m_name->clear();
    m_nick->clear();
    books::ClearOptionalDate(m_birthday);
    m_mobile->clear();
    m_email->clear();
    m_qq->clear();
    // Writes the cleared controls into m_user too, so the next name is compared with an empty one
    // and looked up even when it repeats the last. Sex, position, remark, telephone and fax carry
    // over.
    TakeFields();
    m_name->setFocus();
}
