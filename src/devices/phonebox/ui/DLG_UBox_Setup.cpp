/*
 * Builds a modal dialog over a private copy of a ConnectionSettings record and moves values
 * between that copy and the controls. The constructor creates and lays out the controls without
 * values, so SetSettings has to run before the dialog is shown. On accept, the typed values are
 * checked one after another; the first bad one goes to Refuse, and the copy stays untouched. Once
 * all checks pass, the values are stored in the copy, where the caller reads them through
 * Settings.
 */
#include "devices/phonebox/ui/DLG_UBox_Setup.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <optional>

namespace {

using platform::Tagged;

// The width is measured in the edit's own font, four digits plus 14 pixels, so it follows the font
// size. Range checks are left to accept.
QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = Tagged(new QLineEdit(parent), id);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 14);
    platform::LimitText(edit, 4);
    return edit;
}

// Unlike NumberEdit this sets no length limit; accept refuses a text over kTextChars with a
// message instead.
QLineEdit* TextEdit(QWidget* parent, int id)
{
    auto* edit = Tagged(new QLineEdit(parent), id);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 14);
    return edit;
}

// A whole number, blanks around it allowed; nothing for anything else.
std::optional<int> ReadInteger(const QString& text)
{
    // The flag is needed because toInt returns 0 on failure, and 0 is an accepted number of
    // seconds. " 2 " gives 2, while "2.5", "abc" and a blank field give nothing.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Compares as true or false, not by number: a field holding 5 stays 5 while its box is checked,
// and becomes 0 only when the box is cleared.
void StoreCheck(int32_t& field, const QCheckBox* box)
{
    if ((field != 0) != box->isChecked())
        field = box->isChecked() ? 1 : 0;
}

// N is deduced from the array, so this takes record fields of any length but not a plain pointer.
// A text equal to the stored one leaves the array alone.
template <size_t N>
void StoreText(char16_t (&field)[N], const QString& text)
{
    if (shell::GetWide(field) != text)
        shell::SetWide(field, text);
}

// The closing stretch takes the spare width and keeps the widgets together at the left. The row
// has no parent yet; addLayout in the constructor gives it one and moves its widgets into the
// group box.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return row;
}

}  // namespace

// Controls are created in the order they are read on screen, which is also Qt's default tab order;
// moving a creation line changes how Tab walks the dialog. They start as children of the dialog
// and pass to their group box when its layout takes them in.
DLG_UBox_Setup::DLG_UBox_Setup(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("Linvora设置"));
    setModal(true);

    m_enabled = Tagged(new QCheckBox(QStringLiteral("启用来电管理(需重启)"), this), IDC_ENABLED);
    m_popupOnLift = Tagged(new QCheckBox(QStringLiteral("摘机弹出Linvora窗口"), this), IDC_POPUP_ON_LIFT);
    m_hideOnHangUp = Tagged(new QCheckBox(QStringLiteral("挂机隐藏Linvora窗口"), this), IDC_HIDE_ON_HANG_UP);
    m_popupIncoming = Tagged(new QCheckBox(QStringLiteral("来电自动弹屏"), this), IDC_POPUP_INCOMING);
    m_popupOutgoing = Tagged(new QCheckBox(QStringLiteral("去电自动弹屏"), this), IDC_POPUP_OUTGOING);
    auto* general = new QGroupBox(QStringLiteral("常规设置"), this);
    auto* generalGrid = new QGridLayout(general);
    generalGrid->addWidget(m_enabled, 0, 0, 1, 2);
    generalGrid->addWidget(m_popupOnLift, 1, 0);
    generalGrid->addWidget(m_hideOnHangUp, 1, 1);
    generalGrid->addWidget(m_popupIncoming, 2, 0);
    generalGrid->addWidget(m_popupOutgoing, 2, 1);

    m_autoRecord = Tagged(new QCheckBox(QStringLiteral("启用自动录音"), this), IDC_AUTO_RECORD);
    m_minRecordSeconds = NumberEdit(this, IDC_MIN_RECORD_SECONDS);
    auto* recording = new QGroupBox(QStringLiteral("录音设置"), this);
    auto* recordingLayout = new QVBoxLayout(recording);
    recordingLayout->addWidget(m_autoRecord);
    recordingLayout->addLayout(Row({new QLabel(QStringLiteral("删除小于"), this), m_minRecordSeconds,
                                    new QLabel(QStringLiteral("秒的录音"), this)}));

    m_localAreaCode = TextEdit(this, IDC_LOCAL_AREA_CODE);
    m_outgoingDelay = NumberEdit(this, IDC_OUTGOING_DELAY);
    auto* properties = new QGroupBox(QStringLiteral("属性设置"), this);
    auto* propertiesLayout = new QVBoxLayout(properties);
    propertiesLayout->addLayout(Row({new QLabel(QStringLiteral("本地区号"), this), m_localAreaCode}));
    propertiesLayout->addLayout(Row({new QLabel(QStringLiteral("呼出电话识别延时"), this), m_outgoingDelay,
                                     new QLabel(QStringLiteral("秒"), this)}));

    m_incomingPrefixes = TextEdit(this, IDC_INCOMING_PREFIXES);
    m_outgoingPrefixes = TextEdit(this, IDC_OUTGOING_PREFIXES);
    auto* exchange = new QGroupBox(QStringLiteral("交换机设置"), this);
    auto* exchangeLayout = new QVBoxLayout(exchange);
    exchangeLayout->addLayout(Row({new QLabel(QStringLiteral("来电去除前缀"), this), m_incomingPrefixes}));
    exchangeLayout->addLayout(Row({new QLabel(QStringLiteral("去电添加前缀"), this), m_outgoingPrefixes}));

    QDialogButtonBox* buttons = platform::OkCancelButtons(this, IDOK_BUTTON, IDCANCEL_BUTTON);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(general);
    layout->addWidget(recording);
    layout->addWidget(properties);
    layout->addWidget(exchange);
    layout->addWidget(buttons);
}

DLG_UBox_Setup::~DLG_UBox_Setup() = default;

// The whole record is copied, so fields without a control here come back from Settings as they
// went in.
void DLG_UBox_Setup::SetSettings(const ConnectionSettings& settings)
{
    m_settings = settings;
    const ConnectionSettings& s = m_settings;
    m_enabled->setChecked(s.PhoneBoxEnabled != 0);
    m_popupOnLift->setChecked(s.PopupOnOffHook != 0);
    m_hideOnHangUp->setChecked(s.HideOnHangUp != 0);
    m_popupIncoming->setChecked(s.PopupOnIncoming != 0);
    m_popupOutgoing->setChecked(s.PopupOnOutgoing != 0);
    m_autoRecord->setChecked(s.AutoRecord != 0);
    // Stored numbers are shown even when out of range. A stored delay of 0 appears as "0", and
    // accept then refuses it until the user enters at least 4.
    m_minRecordSeconds->setText(QString::number(s.MinRecordSeconds));
    m_localAreaCode->setText(shell::GetWide(s.LocalAreaCode));
    m_outgoingDelay->setText(QString::number(s.OutgoingDetectDelay));
    m_incomingPrefixes->setText(shell::GetWide(s.IncomingStripPrefix));
    m_outgoingPrefixes->setText(shell::GetWide(s.OutgoingAddPrefix));
}

// The message box comes first because it takes the focus while open; the edit gets it back
// afterwards, with its text selected so that typing replaces it. The result is always false, and
// accept has to return by itself after the call.
bool DLG_UBox_Setup::Refuse(QLineEdit* edit, const QString& text)
{
    platform::Prompts::MessageBox(this, text, QStringLiteral("Linvora设置"), platform::MB_ICONEXCLAMATION);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Works in two phases: every check comes before the first store, so a refused value never leaves
// the record half changed. Put a new check above the StoreCheck calls.
void DLG_UBox_Setup::accept()
{
    const std::optional<int> minSeconds = ReadInteger(m_minRecordSeconds->text());
    // The empty optional is tested first, as reading its value would be undefined. Both bounds are
    // accepted: 0 and 30 pass, -1 and 31 are refused.
    if (!minSeconds || *minSeconds < kMinRecordSeconds || *minSeconds > kMaxRecordSeconds) {
        Refuse(m_minRecordSeconds, QStringLiteral("录音的最短秒数请输入 %1 到 %2 之间的整数。")
                                       .arg(kMinRecordSeconds).arg(kMaxRecordSeconds));
        return;
    }
    // Texts are not trimmed, unlike the numbers, so blanks count towards the six characters and
    // are stored. The size is in UTF-16 units, the same units the record's char16_t arrays hold.
    const QString areaCode = m_localAreaCode->text();
    if (areaCode.size() > kTextChars) {
        Refuse(m_localAreaCode, QStringLiteral("本地区号最多 %1 个字符。").arg(kTextChars));
        return;
    }
    const std::optional<int> delay = ReadInteger(m_outgoingDelay->text());
    if (!delay || *delay < kMinOutgoingDelay || *delay > kMaxOutgoingDelay) {
        Refuse(m_outgoingDelay, QStringLiteral("呼出电话识别延时请输入 %1 到 %2 之间的整数(秒)。")
                                    .arg(kMinOutgoingDelay).arg(kMaxOutgoingDelay));
        return;
    }
    const QString incoming = m_incomingPrefixes->text();
    if (incoming.size() > kTextChars) {
        Refuse(m_incomingPrefixes, QStringLiteral("来电去除前缀最多 %1 个字符。").arg(kTextChars));
        return;
    }
    const QString outgoing = m_outgoingPrefixes->text();
    if (outgoing.size() > kTextChars) {
        Refuse(m_outgoingPrefixes, QStringLiteral("去电添加前缀最多 %1 个字符。").arg(kTextChars));
        return;
    }

    // Only what the user changed is written, so an untouched record keeps every byte.
    ConnectionSettings& s = m_settings;
    StoreCheck(s.PhoneBoxEnabled, m_enabled);
    StoreCheck(s.PopupOnOffHook, m_popupOnLift);
    StoreCheck(s.HideOnHangUp, m_hideOnHangUp);
    StoreCheck(s.PopupOnIncoming, m_popupIncoming);
    StoreCheck(s.PopupOnOutgoing, m_popupOutgoing);
    StoreCheck(s.AutoRecord, m_autoRecord);
    // The numbers need no comparison first: assigning an equal integer leaves the same bytes. The
    // parsed value is stored, so "007" becomes 7.
    s.MinRecordSeconds = *minSeconds;
    StoreText(s.LocalAreaCode, areaCode);
    s.OutgoingDetectDelay = *delay;
    StoreText(s.IncomingStripPrefix, incoming);
    StoreText(s.OutgoingAddPrefix, outgoing);
    // Closes the dialog with the accepted result, so it has to follow the last store; the early
    // returns above skip it and thereby keep the dialog open.
    QDialog::accept();
}
