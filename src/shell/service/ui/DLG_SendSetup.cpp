/*
 * Shows the connection settings as editable controls and gives back a changed copy. The owner
 * calls SetSettings before running the dialog; that stores the copy and Fill spreads it over the
 * controls. Accepting runs TakeValues, which checks the three number boxes and writes the controls
 * back into the copy, and the dialog closes only if that succeeds. The owner then fetches the
 * result and does the saving, clean-up and add-in registration itself. Cancelling skips
 * TakeValues, so the owner's settings stay as they were.
 */
#include "shell/service/ui/DLG_SendSetup.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/ui/CMainFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

using platform::Tagged;

// Sets no validator, so the box accepts any text; RangedNumber does the checking when the values
// are taken.
QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = Tagged(new QLineEdit(parent), id);
    edit->setMaximumWidth(90);
    return edit;
}

// The number in an edit, checked against its range as the dialog's data exchange does: a
// refusal tells the range and puts the focus on the edit.
std::optional<int32_t> RangedNumber(QLineEdit* edit, int min, int max)
{
    bool ok = false;
    // Parsed as 64 bits so that a number too big for int32_t still reaches the range test:
    // 3000000000 gets the message with the range and does not wrap. Empty text, letters and
    // numbers beyond 64 bits fail the parse and get the other message.
    const long long value = edit->text().trimmed().toLongLong(&ok);
    if (!ok) {
        platform::AfxMessageBox(QStringLiteral("请输入一个整数。"), platform::MB_ICONEXCLAMATION);
    } else if (value < min || value > max) {
        platform::AfxMessageBox(QStringLiteral("请输入一个介于 %1 和 %2 之间的整数。").arg(min).arg(max),
                                platform::MB_ICONEXCLAMATION);
        ok = false;
    }
    if (!ok) {
        edit->setFocus();
        edit->selectAll();
        return std::nullopt;
    }
    // The cast loses nothing, because value lies between two int limits here.
    return static_cast<int32_t>(value);
}

// Gives the 0 or 1 to store. `inverted` serves settings that record the opposite of their box: a
// ticked pop-up box gives NoPopup 0, a cleared one gives 1.
int32_t Ticked(const QCheckBox* box, bool inverted = false)
{
    return box->isChecked() != inverted ? 1 : 0;
}

}  // namespace

DLG_SendSetup::DLG_SendSetup(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("系统设置"));
    setModal(true);

    // Sending.
    m_speed = Tagged(new QComboBox(this), IDC_SUBMIT_SPEED);
    // The item's index is the stored SubmitSpeed, 0 for the slowest to 7 for the fastest, so
    // reordering or inserting items changes what saved settings mean.
    m_speed->addItems({QStringLiteral("极慢"), QStringLiteral("较慢"), QStringLiteral("慢"), QStringLiteral("中"),
                       QStringLiteral("较快"), QStringLiteral("快"), QStringLiteral("极快"), QStringLiteral("超快")});
    m_resend = Tagged(new QCheckBox(QStringLiteral("提交超时自动重发"), this), IDC_RESEND);
    m_name = Tagged(new QLineEdit(this), IDC_DEFAULT_NAME);
    m_nickName = Tagged(new QLineEdit(this), IDC_DEFAULT_NICKNAME);
    m_memo = Tagged(new QLineEdit(this), IDC_DEFAULT_MEMO);
    // This limits what can be typed; TakeValues cuts the text again to the stored length.
    for (QLineEdit* e : {m_name, m_nickName, m_memo})
        platform::LimitText(e, kNameChars);
    m_autoMatch = Tagged(new QCheckBox(QStringLiteral("发送列表自动匹配姓名"), this), IDC_AUTO_MATCH);
    m_signaturePos = Tagged(new QComboBox(this), IDC_SIGNATURE_POS);
    // Stored by index as well: 0 default, 1 in front, 2 behind.
    m_signaturePos->addItems({QStringLiteral("默认"), QStringLiteral("前置"), QStringLiteral("后置")});

    auto* sendBox = new QGroupBox(QStringLiteral("发送设置"), this);
    auto* send = new QGridLayout(sendBox);
    send->addWidget(new QLabel(QStringLiteral("提交速度"), this), 0, 0);
    send->addWidget(m_speed, 0, 1);
    send->addWidget(m_resend, 0, 2);
    auto* defaultsBox = new QGroupBox(QStringLiteral("发送默认变量"), this);
    auto* defaults = new QGridLayout(defaultsBox);
    const std::pair<const char16_t*, QLineEdit*> names[] = {{u"姓名", m_name}, {u"昵称", m_nickName}, {u"备注", m_memo}};
    int column = 0;
    // Labels and edits share one row and alternate: labels land in columns 0, 2 and 4, their edits
    // in 1, 3 and 5.
    for (const auto& [label, edit] : names) {
        defaults->addWidget(new QLabel(QString::fromUtf16(label), this), 0, column++);
        defaults->addWidget(edit, 0, column++);
    }
    send->addWidget(defaultsBox, 1, 0, 1, 3);
    send->addWidget(m_autoMatch, 2, 0, 1, 2);
    auto* signatureRow = new QHBoxLayout;
    signatureRow->addWidget(new QLabel(QStringLiteral("短信后缀实名位置"), this));
    signatureRow->addWidget(m_signaturePos);
    signatureRow->addStretch(1);
    send->addLayout(signatureRow, 3, 0, 1, 3);

    // Clean-up.
    m_cleanInterval = NumberEdit(this, IDC_CLEAN_INTERVAL);
    m_autoDelete = NumberEdit(this, IDC_AUTO_DELETE);
    m_cleanUnsent = Tagged(new QCheckBox(QStringLiteral("未发短信"), this), IDC_CLEAN_UNSENT);
    m_cleanSent = Tagged(new QCheckBox(QStringLiteral("已发短信"), this), IDC_CLEAN_SENT);
    m_cleanReceived = Tagged(new QCheckBox(QStringLiteral("接收短信"), this), IDC_CLEAN_RECEIVED);
    m_cleanSendLog = Tagged(new QCheckBox(QStringLiteral("发送日志"), this), IDC_CLEAN_SENDLOG);
    auto* cleanNow = Tagged(new QPushButton(QStringLiteral("立即优化"), this), IDC_CLEAN_NOW);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in an
    // edit could start the clean-up.
    cleanNow->setAutoDefault(false);
    connect(cleanNow, &QPushButton::clicked, this, &DLG_SendSetup::OnCleanNow);

    auto* cleanBox = new QGroupBox(QStringLiteral("数据优化"), this);
    auto* clean = new QGridLayout(cleanBox);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(new QLabel(QStringLiteral("优化间隔"), this));
    intervalRow->addWidget(m_cleanInterval);
    intervalRow->addWidget(new QLabel(QStringLiteral("天(0为禁用)"), this));
    intervalRow->addStretch(1);
    intervalRow->addWidget(cleanNow);
    // The two rows of numbers span four columns, to match the four check boxes in the row below.
    clean->addLayout(intervalRow, 0, 0, 1, 4);
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addWidget(new QLabel(QStringLiteral("自动删除"), this));
    deleteRow->addWidget(m_autoDelete);
    deleteRow->addWidget(new QLabel(QStringLiteral("天前的数据"), this));
    deleteRow->addStretch(1);
    clean->addLayout(deleteRow, 1, 0, 1, 4);
    clean->addWidget(m_cleanUnsent, 2, 0);
    clean->addWidget(m_cleanSent, 2, 1);
    clean->addWidget(m_cleanReceived, 2, 2);
    clean->addWidget(m_cleanSendLog, 2, 3);

    // Other options; the add-in boxes and the feedback button stay hidden.
    m_previewRows = NumberEdit(this, IDC_PREVIEW_ROWS);
    m_beep = Tagged(new QCheckBox(QStringLiteral("收到短信时响声"), this), IDC_BEEP);
    m_popup = Tagged(new QCheckBox(QStringLiteral("弹窗"), this), IDC_POPUP);
    m_autoUpdate = Tagged(new QCheckBox(QStringLiteral("启用自动升级"), this), IDC_AUTO_UPDATE);
    m_addin = Tagged(new QCheckBox(QStringLiteral("启用Excel插件"), this), IDC_ADDIN);
    m_addinMenu = Tagged(new QCheckBox(QStringLiteral("菜单"), this), IDC_ADDIN_MENU);
    m_addinToolbar = Tagged(new QCheckBox(QStringLiteral("工具栏"), this), IDC_ADDIN_TOOLBAR);
    auto* feedback = Tagged(new QPushButton(QStringLiteral("意见反馈"), this), IDC_FEEDBACK);
    feedback->setAutoDefault(false);
    connect(feedback, &QPushButton::clicked, this, &DLG_SendSetup::OnFeedback);
    // clicked fires for the user's clicks but not for setChecked, which is why Fill calls
    // OnAddinSwitch itself.
    connect(m_addin, &QCheckBox::clicked, this, &DLG_SendSetup::OnAddinSwitch);
    // The hidden boxes still take part in Fill and TakeValues, so the stored add-in choices come
    // through an accepted dialog unchanged in meaning.
    for (QWidget* hidden : std::initializer_list<QWidget*>{m_addin, m_addinMenu, m_addinToolbar, feedback})
        hidden->hide();

    auto* otherBox = new QGroupBox(QStringLiteral("其它设置"), this);
    auto* other = new QGridLayout(otherBox);
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(new QLabel(QStringLiteral("预览记录数"), this));
    previewRow->addWidget(m_previewRows);
    previewRow->addWidget(new QLabel(QStringLiteral("(0为所有)"), this));
    previewRow->addStretch(1);
    other->addLayout(previewRow, 0, 0, 1, 3);
    other->addWidget(m_beep, 1, 0);
    other->addWidget(m_popup, 1, 1);
    other->addWidget(m_autoUpdate, 1, 2);
    other->addWidget(m_addin, 2, 0);
    other->addWidget(m_addinMenu, 2, 1);
    other->addWidget(m_addinToolbar, 2, 2);
    other->addWidget(feedback, 3, 0);

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sendBox);
    layout->addWidget(cleanBox);
    layout->addWidget(otherBox);
    layout->addWidget(buttons);
}

DLG_SendSetup::~DLG_SendSetup() = default;

// Must come before the dialog is shown, since the constructor leaves the controls without any
// settings. The extension only decides whether the signature position can be changed.
void DLG_SendSetup::SetSettings(const ConnectionSettings& settings, const LoginExtension& extension)
{
    m_settings = settings;
    m_extension = extension;
    Fill();
}

void DLG_SendSetup::Fill()
{
    const ConnectionSettings& s = m_settings;
    // A stored speed outside the list, such as 8 or -1, leaves the box with nothing selected.
    // TakeValues reads that as no choice and keeps the stored number.
    m_speed->setCurrentIndex(s.SubmitSpeed >= 0 && s.SubmitSpeed < m_speed->count() ? s.SubmitSpeed : -1);
    m_resend->setChecked(s.ResendOnTimeout != 0);
    m_name->setText(shell::GetWide(s.DefaultName));
    m_nickName->setText(shell::GetWide(s.DefaultNickName));
    m_memo->setText(shell::GetWide(s.DefaultMemo));
    m_autoMatch->setChecked(s.AutoMatchNames != 0);
    // Same rule as for the speed: an unknown position shows as no selection and survives unless
    // the user picks one.
    m_signaturePos->setCurrentIndex(s.SignaturePosition >= 0 && s.SignaturePosition < m_signaturePos->count()
                                        ? s.SignaturePosition
                                        : -1);
    // When the login extension does not allow local placement, the position is still shown but
    // cannot be changed, and TakeValues writes the same index back.
    m_signaturePos->setEnabled(m_extension.LocalPlacementAllowed != 0);
    m_cleanInterval->setText(QString::number(s.CleanupIntervalDays));
    m_autoDelete->setText(QString::number(s.AutoDeleteDays));
    m_cleanUnsent->setChecked(s.CleanUnsent != 0);
    m_cleanSent->setChecked(s.CleanSent != 0);
    m_cleanReceived->setChecked(s.CleanReceived != 0);
    m_cleanSendLog->setChecked(s.CleanSendLog != 0);
    m_previewRows->setText(QString::number(s.PreviewRows));
    m_beep->setChecked(s.BeepOnReceive != 0);
    // This setting and the three add-in ones below are stored as "off" flags, so 0 means ticked.
    // TakeValues has to invert the same four.
    m_popup->setChecked(s.NoPopup == 0);
    m_autoUpdate->setChecked(s.AutoUpdateCheck != 0);
    m_addin->setChecked(s.AddinOff == 0);
    m_addinMenu->setChecked(s.AddinMenuOff == 0);
    m_addinToolbar->setChecked(s.AddinToolbarOff == 0);
    // Needed after the boxes are set, because setChecked does not emit clicked and the two
    // dependent boxes would keep their earlier enabled state.
    OnAddinSwitch();
}

// The menu and toolbar boxes can be changed only while the add-in is ticked. Disabling them leaves
// their ticks alone, so their values are still stored and come back when it is ticked again.
void DLG_SendSetup::OnAddinSwitch()
{
    m_addinMenu->setEnabled(m_addin->isChecked());
    m_addinToolbar->setEnabled(m_addin->isChecked());
}

// Checks the three numbers before writing anything, so a refusal leaves m_settings exactly as it
// was. It stops at the first bad number, so the user gets one message at a time with the focus on
// that edit. Fields without a control keep the values given to SetSettings, because the copy is
// updated in place.
bool DLG_SendSetup::TakeValues()
{
    const auto interval = RangedNumber(m_cleanInterval, 0, kMaxDays);
    if (!interval)
        return false;
    const auto autoDelete = RangedNumber(m_autoDelete, 0, kMaxDays);
    if (!autoDelete)
        return false;
    const auto previewRows = RangedNumber(m_previewRows, 0, kMaxPreviewRows);
    if (!previewRows)
        return false;

    ConnectionSettings& s = m_settings;
    // An index of -1 means that Fill found no matching item and the user chose none; writing it
    // would replace the stored number.
    if (m_speed->currentIndex() >= 0)
        s.SubmitSpeed = m_speed->currentIndex();
    // Flags come back as exactly 0 or 1, whatever non-zero value was loaded.
    s.ResendOnTimeout = Ticked(m_resend);
    s.AutoMatchNames = Ticked(m_autoMatch);
    if (m_signaturePos->currentIndex() >= 0)
        s.SignaturePosition = m_signaturePos->currentIndex();
    s.CleanupIntervalDays = *interval;
    s.AutoDeleteDays = *autoDelete;
    s.CleanUnsent = Ticked(m_cleanUnsent);
    s.CleanSent = Ticked(m_cleanSent);
    s.CleanReceived = Ticked(m_cleanReceived);
    s.CleanSendLog = Ticked(m_cleanSendLog);
    s.PreviewRows = *previewRows;
    s.BeepOnReceive = Ticked(m_beep);
    // Inverted to mirror Fill: a ticked box is stored as 0.
    s.NoPopup = Ticked(m_popup, true);
    s.AutoUpdateCheck = Ticked(m_autoUpdate);
    s.AddinOff = Ticked(m_addin, true);
    s.AddinMenuOff = Ticked(m_addinMenu, true);
    s.AddinToolbarOff = Ticked(m_addinToolbar, true);
    // Cut to kStoredNameChars before being written to the fixed-size field.
    shell::SetWide(s.DefaultName, m_name->text().left(kStoredNameChars));
    shell::SetWide(s.DefaultNickName, m_nickName->text().left(kStoredNameChars));
    shell::SetWide(s.DefaultMemo, m_memo->text().left(kStoredNameChars));
    return true;
}

// Overrides QDialog's slot so that closing with success depends on the checks; after a refusal the
// dialog stays open for correction.
void DLG_SendSetup::accept()
{
    if (!TakeValues())
        return;
    QDialog::accept();
}

void DLG_SendSetup::OnCleanNow()
{
    m_bCleanNow = true;
    // Goes through accept() and not straight to closing, so the numbers are checked and taken here
    // too. The clean-up itself is run by the owner after the dialog has ended.
    accept();
}

void DLG_SendSetup::OnFeedback()
{
    // The main frame owns the feedback form and its five-minute limit between submissions; without
    // a main frame the click does nothing.
    if (g_pMainFrame)
        g_pMainFrame->SubmitFeedback(QStringLiteral("申请改发送设置"));
}
