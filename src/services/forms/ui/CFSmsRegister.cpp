/*
 * Edits the message-registration fields of the main frame's settings record. Load copies the
 * record into the widgets whenever the page is shown, and OnSave copies the widgets back and has
 * the main frame write the settings file. The group name comes from a selection dialog and reaches
 * the record only through OnSave. Without a main frame both directions do nothing.
 */
#include "services/forms/ui/CFSmsRegister.h"

#include "books/ui/DLG_GroupSelect.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "services/forms/ServiceApplication.h"
#include "services/forms/ui/RecordTextEdit.h"
#include "shell/WideField.h"
#include "shell/ui/CMainFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using platform::Prompts;

CFSmsRegister::CFSmsRegister(QWidget* parent) : CPage(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFSmsRegister"));
    m_box = new QGroupBox(QStringLiteral("会员自动注册设置"), this);
    platform::SetControlId(m_box, IDC_BOX);

    m_autoReply = new QCheckBox(QStringLiteral("收到固定内容自动回复"), m_box);
    platform::SetControlId(m_autoReply, IDC_AUTO_REPLY);
    m_keyword = new QLineEdit(m_box);
    platform::SetControlId(m_keyword, IDC_KEYWORD);
    // The limit has to act while typing, because OnSave passes the text on without a length check
    // of its own.
    platform::LimitText(m_keyword, kKeywordChars);
    m_replyText = forms::MakeRecordTextEdit(m_box, kReplyChars, QStringLiteral("回复内容"));
    platform::SetControlId(m_replyText, IDC_REPLY_TEXT);
    m_skipRepeats = new QCheckBox(QStringLiteral("排除重复"), m_box);
    platform::SetControlId(m_skipRepeats, IDC_SKIP_REPEATS);
    m_intoGroup = new QCheckBox(QStringLiteral("自动记录到用户组"), m_box);
    platform::SetControlId(m_intoGroup, IDC_INTO_GROUP);
    m_group = new QLineEdit(m_box);
    platform::SetControlId(m_group, IDC_GROUP);
    // Read-only to the user, but setText still works, so the name comes from the settings or the
    // group dialog and cannot be mistyped.
    m_group->setReadOnly(true);
    auto* choose = new QPushButton(QStringLiteral("..."), m_box);
    platform::SetControlId(choose, IDC_CHOOSE_GROUP);
    choose->setFixedWidth(32);
    connect(choose, &QPushButton::clicked, this, &CFSmsRegister::OnChooseGroup);
    auto* save = new QPushButton(QStringLiteral("保  存"), m_box);
    platform::SetControlId(save, IDC_SAVE);
    connect(save, &QPushButton::clicked, this, &CFSmsRegister::OnSave);

    auto* grid = new QGridLayout(m_box);
    grid->addWidget(m_autoReply, 0, 0);
    grid->addWidget(m_keyword, 0, 1, 1, 2);
    grid->addWidget(m_replyText, 1, 0, 1, 3);
    grid->addWidget(m_skipRepeats, 2, 0);
    grid->addWidget(m_intoGroup, 3, 0);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(m_group);
    groupRow->addWidget(choose);
    grid->addLayout(groupRow, 3, 1, 1, 2);
    grid->addWidget(save, 4, 0, 1, 3, Qt::AlignHCenter);
    // The box keeps this size; Layout only moves it.
    m_box->resize(460, 300);
    // Layout returns early until this is set, so a resize event during construction cannot place a
    // half-built page.
    m_initialised = true;
    Layout();
}

// The argument is ignored: the widgets are reloaded either way, and edits not saved before the
// page was left are replaced.
bool CFSmsRegister::ShowPage(bool)
{
    show();
    Load();
    return true;
}

bool CFSmsRegister::HidePage()
{
    hide();
    return true;
}

void CFSmsRegister::Load()
{
    if (!g_pMainFrame)
        return;
    const ConnectionSettings& s = g_pMainFrame->Settings();
    // Any nonzero flag shows as checked, while OnSave writes only 0 or 1: a stored 2 would come
    // back as 1.
    m_autoReply->setChecked(s.AutoReply != 0);
    forms::SetRecordText(m_replyText, shell::GetWide(s.AutoReplyText));
    m_keyword->setText(shell::GetWide(s.AutoReplyTrigger));
    m_skipRepeats->setChecked(s.RegisterSkipDuplicates != 0);
    m_intoGroup->setChecked(s.RegisterIntoGroup != 0);
    m_group->setText(shell::GetWide(s.RegisterGroup));
}

void CFSmsRegister::OnChooseGroup()
{
    DLG_GroupSelect dialog(this);
    dialog.SetMainFrame(g_pMainFrame);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    QString name;
    // When no name can be had from the dialog, the field keeps the previous group.
    if (dialog.GetGroupName(name))
        m_group->setText(name);
}

void CFSmsRegister::OnSave()
{
    if (!g_pMainFrame)
        return;
    // A reference, not a copy: the assignments change the main frame's own record, which is why
    // SaveSettings takes no argument.
    ConnectionSettings& s = g_pMainFrame->Settings();
    const QString reply = forms::RecordText(m_replyText);
    shell::SetWide(s.AutoReplyTrigger, m_keyword->text());
    s.RegisterSkipDuplicates = m_skipRepeats->isChecked() ? 1 : 0;
    s.RegisterIntoGroup = m_intoGroup->isChecked() ? 1 : 0;
    shell::SetWide(s.RegisterGroup, m_group->text());
    s.AutoReply = m_autoReply->isChecked() ? 1 : 0;
    // The text ends where the default contact name begins: 231 characters and the terminator.
    shell::SetWide(s.AutoReplyText, reply);
    // Empty text is refused only while the automatic reply is on. The checks run in turn and each
    // one returns, so the user sees one message at a time and the file is written only after both
    // pass.
    if (s.AutoReply && reply.isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("你选择了自动回复信息，但没有设置回复内容，请选择!"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return;
    }
    if (s.RegisterIntoGroup && m_group->text().isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("你选择了自动记录来信号码，但没有设置记录的用户组，请选择!"),
                            QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    if (!g_pMainFrame->SaveSettings()) {
        // A file that could not be written is not reported as saved.
        Prompts::MessageBox(this, QStringLiteral("设置文件写入失败，设置未能保存！"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return;
    }
    Prompts::MessageBox(this, QStringLiteral("设置已保存，下次启动本软件后生效！"), QStringLiteral("信息"),
                        platform::MB_ICONINFORMATION);
}

void CFSmsRegister::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    Layout();
}

// A page without an area yet has no position to work out, so the box stays where it is until a
// later resize.
void CFSmsRegister::Layout()
{
    if (!m_initialised || width() <= 0 || height() <= 0)
        return;
    m_box->move(forms::GroupBoxOrigin(size(), m_box->size()));
}
