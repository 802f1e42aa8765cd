/*
 * Lets the user edit the name and remark of one group record and hands the record back with its
 * other fields untouched. The constructor builds the controls and fills them from an all-zero
 * record; SetGroupInfo then replaces record, path and table and fills them again, so it must run
 * before the dialog is shown. accept() writes to the record only after its checks pass, so a
 * cancelled dialog leaves it as given. The database serves the duplicate-name check alone.
 */
#include "shell/groups/ui/DLG_Group_Modify.h"

#include "platform/ui/DialogButtons.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/groups/GroupCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using platform::Tagged;

}  // namespace

// The connection is borrowed, not owned. With neither an argument nor a main frame it stays null,
// and accept() then skips the duplicate check.
DLG_Group_Modify::DLG_Group_Modify(QWidget* parent, CAdoConnection* database)
    : QDialog(parent), m_database(database ? database : (g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr))
{
    setWindowTitle(QStringLiteral("用户组信息"));
    setModal(true);

    m_name = Tagged(new QLineEdit(this), IDC_GROUP_NAME);
    // 15 characters leave room for the terminator in Name[16], as 49 do in BZ[50] for the remark.
    platform::LimitText(m_name, kMaxNameChars);
    m_remark = Tagged(new QLineEdit(this), IDC_GROUP_BZ);
    platform::LimitText(m_remark, kMaxRemarkChars);
    m_pathEdit = Tagged(new QLineEdit(this), IDC_GROUP_PATH);
    m_pathEdit->setReadOnly(true);
    m_creator = Tagged(new QLineEdit(this), IDC_CREATE_USER);
    m_creator->setReadOnly(true);
    m_time = Tagged(new QLineEdit(this), IDC_CREATE_TIME);
    m_time->setReadOnly(true);
    m_creatorLabel = Tagged(new QLabel(QStringLiteral("创建用户"), this), IDC_CREATE_USER_LABEL);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("所属目录"), m_pathEdit);
    form->addRow(QStringLiteral("组 名 称"), m_name);
    form->addRow(QStringLiteral("备    注"), m_remark);
    form->addRow(m_creatorLabel, m_creator);
    form->addRow(QStringLiteral("创建时间"), m_time);

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Wide enough for 30 full-width Chinese characters in the current font.
    m_pathEdit->setMinimumWidth(m_pathEdit->fontMetrics().horizontalAdvance(QString(30, QChar(0x4E00))));
    Fill();
}

DLG_Group_Modify::~DLG_Group_Modify() = default;

// Milliseconds and weekday are dropped. A zeroed time, as in a record not yet set, reads
// "0000.00.00 00:00:00".
QString DLG_Group_Modify::TimeText(const SYSTEMTIME& when)
{
    return QString::asprintf("%04d.%02d.%02d %02d:%02d:%02d", when.wYear, when.wMonth, when.wDay, when.wHour,
                             when.wMinute, when.wSecond);
}

void DLG_Group_Modify::SetGroupInfo(const GroupRecord& group, const QString& path, const QString& table)
{
    m_group = group;
    m_path = path.left(groups::kMaxPathChars);
    m_table = table.isEmpty() ? QStringLiteral("users") : table;
    Fill();
}

void DLG_Group_Modify::Fill()
{
    m_name->setText(platform::WholeCharacters(shell::GetWide(m_group.Name), kMaxNameChars));
    m_remark->setText(platform::WholeCharacters(shell::GetWide(m_group.BZ), kMaxRemarkChars));
    m_pathEdit->setText(m_path);
    m_creator->setText(shell::GetWide(m_group.CreateUser));
    m_time->setText(TimeText(m_group.CreateTime));
    // Who created a group is kept for the account groups only.
    const bool users = m_table == QLatin1String("users");
    m_creatorLabel->setVisible(users);
    m_creator->setVisible(users);
}

// Returning without calling QDialog::accept() keeps the dialog open, so each refusal puts the
// focus back on the name for another try.
void DLG_Group_Modify::accept()
{
    const QString name = m_name->text();
    const QString remark = m_remark->text();
    if (name.isEmpty()) {
        platform::Prompts::MessageBox(this, QStringLiteral("用户组名称不能为空，请输入!"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        m_name->setFocus();
        return;
    }
    // A new name must not be borne by another group under the same parent; keeping the name
    // needs no check.
    if (name != shell::GetWide(m_group.Name) && m_database) {
        const QString code = shell::GetWide(m_group.GroupID);
        // Dropping the last character gives the parent: "(*+" becomes "(*", and a top group "("
        // gives an empty code, meaning the book's top level. chopped(1) needs at least one
        // character, hence the test for an empty code.
        const QString parent = code.isEmpty() ? QString() : code.chopped(1);
        // Passing the group's own code keeps it from clashing with itself: changing "abc" to "ABC"
        // gets here, because the comparison above is case-sensitive, yet the column's comparison
        // ignores case. A query that cannot run counts as not taken.
        if (groups::SiblingNameTaken(*m_database, m_table, parent, name, code)) {
            m_name->setFocus();
            platform::Prompts::MessageBox(this, QStringLiteral("此用户组已使用，请重新输入!"), QStringLiteral("错误"),
                                          platform::MB_ICONWARNING);
            return;
        }
    }
    shell::SetWide(m_group.Name, name);
    shell::SetWide(m_group.BZ, remark);
    QDialog::accept();
}
