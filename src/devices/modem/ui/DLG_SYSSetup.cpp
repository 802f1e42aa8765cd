/*
 * Shows the modem and auto-reply part of a settings record and writes the user's choices back into
 * the dialog's own copy. The constructor builds the controls, SetSettings stores the record and
 * has Fill show it, and accept reads the controls back, closing the dialog only when the choices
 * fit together. Fields without a control pass through unchanged. Because accept stores most values
 * before its last checks, a refused OK has already changed the copy, so GetSettings is meant for
 * use after an accepted dialog.
 */
#include "devices/modem/ui/DLG_SYSSetup.h"

#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One chooser shared by all instances of the dialog; it stays empty until SetGroupChooser installs
// one.
DLG_SYSSetup::GroupChooser& Chooser()
{
    static DLG_SYSSetup::GroupChooser chooser;
    return chooser;
}

using platform::Tagged;

int ReadNumber(const QString& text)
{
    // Leading digits, as the platform's text-to-number reads them; 0 when there are none.
    const QString t = text.trimmed();
    // Counts an optional sign and the ASCII digits after it: "12ab" gives 12, while an empty text,
    // a lone sign or a number too large for int gives 0. The test against 128 is needed because
    // isDigit also accepts other scripts' digits, such as full-width ones.
    qsizetype n = 0;
    if (n < t.size() && (t[n] == u'-' || t[n] == u'+'))
        ++n;
    while (n < t.size() && t[n].isDigit() && t[n].unicode() < 128)
        ++n;
    return t.left(n).toInt();
}

// Fill finds the stored rate by its decimal text, so these entries must be spelled exactly as
// QString::number writes them.
const char* const kBauds[] = {"2400", "4800", "9600", "19200", "38400", "57600", "115200"};

}  // namespace

void DLG_SYSSetup::SetGroupChooser(GroupChooser chooser)
{
    Chooser() = std::move(chooser);
}

DLG_SYSSetup::DLG_SYSSetup(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("系统设置  (需要重新启动程序才生效)"));
    setModal(true);

    // Auxiliary reception.
    m_receive = Tagged(new QCheckBox(QStringLiteral("启用手机辅助接收"), this), IDC_RECEIVE);
    m_phoneType = Tagged(new QComboBox(this), IDC_PHONE_TYPE);
    // The row is the stored ModemPhoneType: 0 for standard GSM, 1 for Nokia. UpdateInfraredItem,
    // OnPhoneTypeChanged and accept test these numbers, so the order must stay.
    m_phoneType->addItems({QStringLiteral("标准GSM"), QStringLiteral("诺基亚")});
    m_port = Tagged(new QComboBox(this), IDC_PORT);
    // Infrared takes row 0 so that each row number equals the stored port: COM3 sits in row 3 and
    // is saved as ModemPort 3.
    m_port->addItem(QStringLiteral("红外线"));
    for (int n = 1; n <= kPortCount; ++n)
        m_port->addItem(QStringLiteral("COM%1").arg(n));
    m_port->setMaxVisibleItems(16);
    m_baud = Tagged(new QComboBox(this), IDC_BAUD);
    for (const char* baud : kBauds)
        m_baud->addItem(QString::fromLatin1(baud));
    m_readAndClear = Tagged(new QCheckBox(QStringLiteral("连接后自动读取SIM卡短信并清空"), this), IDC_READ_AND_CLEAR);
    m_deleteOnReceive = Tagged(new QCheckBox(QStringLiteral("收到短信自动从SIM卡中删除"), this), IDC_DELETE_ON_RECEIVE);
    m_clearEvery = Tagged(new QLineEdit(this), IDC_CLEAR_EVERY);
    m_clearEvery->setFixedWidth(m_clearEvery->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    // A count of two digits: the dialog never stores a longer one.
    platform::LimitText(m_clearEvery, kClearEveryChars);

    auto* modemBox = new QGroupBox(this);
    auto* grid = new QGridLayout;
    grid->addWidget(m_receive, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("手机类型"), this), 1, 0);
    grid->addWidget(m_phoneType, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("串口"), this), 1, 2);
    grid->addWidget(m_port, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("波特率"), this), 2, 0);
    grid->addWidget(m_baud, 2, 1);
    grid->addWidget(m_readAndClear, 3, 0, 1, 4);
    grid->addWidget(m_deleteOnReceive, 4, 0, 1, 4);
    auto* clearRow = new QHBoxLayout;
    clearRow->addWidget(new QLabel(QStringLiteral("清空SIM卡间隔"), this));
    clearRow->addWidget(m_clearEvery);
    clearRow->addWidget(new QLabel(QStringLiteral("条短信,0为禁用"), this));
    clearRow->addStretch(1);
    grid->addLayout(clearRow, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    modemBox->setLayout(grid);

    // Answers to received messages.
    m_autoReply = Tagged(new QCheckBox(QStringLiteral("收到固定内容自动回复"), this), IDC_AUTO_REPLY);
    m_trigger = Tagged(new QLineEdit(this), IDC_TRIGGER);
    // A stored trigger longer than the limit is shown whole, and OK refuses it.
    platform::LimitText(m_trigger, kTriggerChars, QStringLiteral("固定内容"));
    m_replyText = Tagged(new QPlainTextEdit(this), IDC_REPLY_TEXT);
    m_replyText->setTabChangesFocus(true);
    m_replyText->setMinimumHeight(m_replyText->fontMetrics().lineSpacing() * 4 + 12);
    platform::LimitText(m_replyText, kReplyChars, QStringLiteral("回复内容"));
    m_skipDuplicates = Tagged(new QCheckBox(QStringLiteral("排除重复"), this), IDC_SKIP_DUPLICATES);
    m_autoRecord = Tagged(new QCheckBox(QStringLiteral("自动记录到用户组"), this), IDC_AUTO_RECORD);
    m_groupName = Tagged(new QLineEdit(this), IDC_GROUP_NAME);
    // The name can't be typed; it comes from the stored settings or from the group chooser.
    m_groupName->setReadOnly(true);
    auto* choose = Tagged(new QPushButton(QStringLiteral("..."), this), IDC_CHOOSE_GROUP);
    choose->setFixedWidth(choose->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    connect(choose, &QPushButton::clicked, this, &DLG_SYSSetup::OnChooseGroup);

    auto* replyBox = new QGroupBox(this);
    auto* replyGrid = new QGridLayout;
    replyGrid->addWidget(m_autoReply, 0, 0);
    replyGrid->addWidget(m_trigger, 0, 1, 1, 2);
    replyGrid->addWidget(m_replyText, 1, 0, 1, 3);
    replyGrid->addWidget(m_skipDuplicates, 2, 0);
    replyGrid->addWidget(m_autoRecord, 3, 0);
    replyGrid->addWidget(m_groupName, 3, 1);
    replyGrid->addWidget(choose, 3, 2);
    replyGrid->setColumnStretch(1, 1);
    replyBox->setLayout(replyGrid);

    // The activated signal comes only from a choice by the user, not from setCurrentIndex. With
    // currentIndexChanged, Fill would trigger the handler too, and the handler picks a default
    // baud rate.
    connect(m_phoneType, &QComboBox::activated, this, [this] { OnPhoneTypeChanged(); });

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(modemBox);
    layout->addWidget(replyBox);
    layout->addWidget(buttons);
    // Wide enough for 30 full-width characters in the dialog's font.
    setMinimumWidth(fontMetrics().horizontalAdvance(QString(30, QChar(0x4E00))));
}

DLG_SYSSetup::~DLG_SYSSetup() = default;

void DLG_SYSSetup::SetSettings(ConnectionSettings settings)
{
    m_settings = settings;
    Fill();
}

void DLG_SYSSetup::Fill()
{
    const ConnectionSettings& s = m_settings;
    // A stored type outside the list selects no row instead of a wrong one; the port below is
    // handled the same way.
    m_phoneType->setCurrentIndex(s.ModemPhoneType >= 0 && s.ModemPhoneType < m_phoneType->count() ? s.ModemPhoneType : -1);
    // A rate of 0 or less shows as 19200. A positive rate missing from kBauds is not found, and
    // index -1 leaves the box blank.
    m_baud->setCurrentIndex(m_baud->findText(s.ModemBaud > 0 ? QString::number(s.ModemBaud) : QStringLiteral("19200")));
    m_receive->setChecked(s.ModemReceive != 0);
    // Has to follow the phone type, whose current row it reads. Setting that row in code does not
    // run OnPhoneTypeChanged, so the call is made here.
    UpdateInfraredItem();
    m_port->setCurrentIndex(s.ModemPort >= 0 && s.ModemPort < m_port->count() ? s.ModemPort : -1);
    m_readAndClear->setChecked(s.ModemReadAndClear != 0);
    m_deleteOnReceive->setChecked(s.ModemDeleteOnReceive != 0);
    m_clearEvery->setText(QString::number(s.ModemClearEvery));
    m_autoReply->setChecked(s.AutoReply != 0);
    m_replyText->setPlainText(shell::GetWide(s.AutoReplyText).left(kReplyChars));
    m_trigger->setText(shell::GetWide(s.AutoReplyTrigger));
    m_skipDuplicates->setChecked(s.RegisterSkipDuplicates != 0);
    m_autoRecord->setChecked(s.RegisterIntoGroup != 0);
    m_groupName->setText(shell::GetWide(s.RegisterGroup));
}

void DLG_SYSSetup::UpdateInfraredItem()
{
    // For other types than Nokia the infrared row is blanked rather than removed: removing it
    // would shift every COM row down by one and break the match between row and port number.
    m_port->setItemText(0, m_phoneType->currentIndex() == 1 ? QStringLiteral("红外线") : QStringLiteral("   "));
}

void DLG_SYSSetup::OnPhoneTypeChanged()
{
    // Each choice of a type replaces the baud rate with that type's default, even if the user had
    // picked another rate before.
    m_baud->setCurrentIndex(m_baud->findText(m_phoneType->currentIndex() == 1 ? QStringLiteral("115200")
                                                                              : QStringLiteral("19200")));
    UpdateInfraredItem();
}

void DLG_SYSSetup::OnChooseGroup()
{
    // Calling an empty std::function would throw, so the button does nothing until a chooser is
    // installed.
    if (!Chooser())
        return;
    QString name;
    // The group shown changes only when the chooser reports a choice; a cancelled picker leaves
    // the old name.
    if (!Chooser()(this, &name))
        return;
    m_groupName->setText(name);
}

void DLG_SYSSetup::accept()
{
    const QString trigger = m_trigger->text();
    // Checked before anything is stored, so this refusal leaves m_settings untouched. A trigger of
    // 22 characters passes, one of 23 is refused.
    if (trigger.size() > kTriggerChars) {
        platform::AfxMessageBox(QStringLiteral("请输入不超过 %1 个字符。").arg(kTriggerChars), platform::MB_ICONEXCLAMATION);
        m_trigger->setFocus();
        return;
    }
    ConnectionSettings& s = m_settings;
    s.ModemReceive = m_receive->isChecked() ? 1 : 0;
    s.ModemPort = m_port->currentIndex();
    s.ModemPhoneType = m_phoneType->currentIndex();
    // With no row selected the text is empty and 0 is stored, which Fill shows as 19200 next time.
    s.ModemBaud = ReadNumber(m_baud->currentText());
    s.ModemReadAndClear = m_readAndClear->isChecked() ? 1 : 0;
    s.ModemDeleteOnReceive = m_deleteOnReceive->isChecked() ? 1 : 0;
    s.ModemClearEvery = ReadNumber(m_clearEvery->text());
    s.AutoReply = m_autoReply->isChecked() ? 1 : 0;
    // Cut to the same 231 characters that Fill shows; the emptiness check below looks at this cut
    // text.
    const QString reply = m_replyText->toPlainText().left(kReplyChars);
    shell::SetWide(s.AutoReplyText, reply);
    shell::SetWide(s.AutoReplyTrigger, trigger);
    s.RegisterSkipDuplicates = m_skipDuplicates->isChecked() ? 1 : 0;
    s.RegisterIntoGroup = m_autoRecord->isChecked() ? 1 : 0;
    const QString group = m_groupName->text();
    shell::SetWide(s.RegisterGroup, group);

    QString refusal;
    // Standard GSM needs a real COM port, so both row 0 and no selection (-1) are refused, while
    // Nokia may keep row 0, infrared. The tests form one chain, so only the first problem is
    // reported, and the dialog stays open for correction.
    if (s.ModemPhoneType == 0 && s.ModemPort <= 0)
        refusal = QStringLiteral("串口选择错误，请重新选择!");
    else if (s.AutoReply && reply.isEmpty())
        refusal = QStringLiteral("你选择了自动回复信息，但没有设置回复内容，请选择!");
    else if (s.RegisterIntoGroup && group.isEmpty())
        refusal = QStringLiteral("你选择了自动记录来信号码，但没有设置记录的用户组，请选择!");
    if (!refusal.isEmpty()) {
        platform::Prompts::MessageBox(this, refusal, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return;
    }
    QDialog::accept();
}
