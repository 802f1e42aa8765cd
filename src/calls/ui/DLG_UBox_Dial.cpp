/*
 * Runs a phone dial pad on which a call can begin in two ways. Pad keys and handset keys both
 * build up m_number, and the edit field is refreshed from it. OnDial sends that number through the
 * phone box as tones, while keys pressed on the handset arm a timer that takes the number as
 * complete once no further key arrives. Both routes pass through OnCallStarted, whose m_inCall
 * flag blocks key input until OnCallEnded clears it together with the number. Dialling and setup
 * do nothing until SetMainFrame has supplied a frame.
 */
#include "calls/ui/DLG_UBox_Dial.h"

#include "calls/CallPackets.h"
#include "calls/ui/CallCentre.h"
#include "devices/phonebox/PhoneBoxState.h"
#include "devices/phonebox/UBoxLibrary.h"
#include "devices/phonebox/ui/CallRecordList.h"
#include "devices/phonebox/ui/DLG_UBox_Setup.h"
#include "foundation/TextHelpers.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/controls/CEditEx.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/WindowTimers.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/ui/CMainFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kEdgeMargin = 15;
// The position in this string is both the offset from IDC_KEY_FIRST and the place in the grid, so
// its order must match the control ids: index 10 is '0', control 1724, row 3, column 1.
const char16_t kKeys[] = u"123456789*0#";

class DigitsOnly : public CEditEx::CharFilter {
public:
    bool Accepts(char32_t ch) const override { return ch >= U'0' && ch <= U'9'; }
};

using platform::Tagged;

}  // namespace

DLG_UBox_Dial::DLG_UBox_Dial(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("Linvora"));
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });

    m_keys = new QWidget(this);
    m_numberEdit = Tagged(new CEditEx(m_keys), IDC_NUMBER);
    m_numberEdit->SetTextColor(QColor(255, 0, 0));
    m_numberEdit->SetTextFont(-24, 400, 0, QStringLiteral("MS Sans Serif"));
    platform::LimitText(m_numberEdit, kMaxNumberChars);
    m_numberEdit->SetCharFilter(std::make_unique<DigitsOnly>());
    m_status = Tagged(new QLabel(m_keys), IDC_STATUS);
    m_status->setMinimumHeight(m_status->fontMetrics().height() + 4);
    m_status->setWordWrap(true);

    auto* keys = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        auto* key = Tagged(new QPushButton(QString(QChar(kKeys[i])), m_keys), IDC_KEY_FIRST + i);
        // QDialog lets Enter click an auto-default button, so without this Enter could press a key
        // of the pad.
        key->setAutoDefault(false);
        key->setMinimumSize(52, 34);
        connect(key, &QPushButton::clicked, this, [this, i] { OnKey(IDC_KEY_FIRST + i); });
        keys->addWidget(key, i / 3, i % 3);
    }
    auto button = [this](const QString& text, int id, auto handler) {
        auto* b = Tagged(new QPushButton(text, m_keys), id);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    QPushButton* back = button(QStringLiteral("<--"), IDC_BACK, [this] { OnBack(); });
    m_toggle = button(QStringLiteral("记录 >>"), IDC_RECENT_TOGGLE, [this] { OnToggleRecent(); });
    QPushButton* setup = button(QStringLiteral("参数设置"), IDC_SETUP, [this] { OnSetup(); });
    QPushButton* dial = button(QStringLiteral("拨 号"), IDC_DIAL, [this] { OnDial(); });
    keys->addWidget(back, 4, 0);
    keys->addWidget(setup, 4, 1);
    keys->addWidget(m_toggle, 4, 2);
    keys->addWidget(dial, 5, 0, 1, 3);

    auto* left = new QVBoxLayout(m_keys);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_numberEdit);
    left->addWidget(m_status);
    left->addLayout(keys);
    left->addStretch(1);
    // Wide enough for the longest number in the large digits.
    const int numberWidth = m_numberEdit->fontMetrics().horizontalAdvance(QString(kMaxNumberChars, u'0')) + 16;
    m_keys->setFixedWidth(qMax(m_keys->sizeHint().width(), numberWidth));

    m_recent = Tagged(new CReportCtrl(this), IDC_RECENT);
    m_recent->SetImageList(phonebox::CallImages());
    m_recent->SetColumns(kRecentColumns);
    m_recent->SetGridLines(true);
    m_recent->setFixedWidth(230);
    connect(m_recent, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row >= 0 && row < m_recent->GetItemCount())
            SetDialNumber(m_recent->GetItemText(row, 0));
    });

    auto* layout = new QHBoxLayout(this);
    // The layout must not impose its own size limits, because OnToggleRecent sets the window width
    // by hand.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_keys);
    layout->addWidget(m_recent);
    layout->addStretch(1);
    setFixedHeight(qMax(sizeHint().height(), 300));
    // Comes last because it measures m_keys and m_recent and relabels m_toggle, which must exist
    // with their final widths by then.
    OnToggleRecent();
}

DLG_UBox_Dial::~DLG_UBox_Dial() = default;

void DLG_UBox_Dial::SetMainFrame(CMainFrame* frame)
{
    m_frame = frame;
}

bool DLG_UBox_Dial::event(QEvent* e)
{
    if (platform::DispatchMessageEvent(e, this))
        return true;
    return QDialog::event(e);
}

QString DLG_UBox_Dial::StatusText() const
{
    return m_status->text();
}

void DLG_UBox_Dial::ShowStatus(const QString& text)
{
    m_status->setText(text);
    m_timers->SetTimer(kTimerStatus, kStatusMs);
}

void DLG_UBox_Dial::ShowNumber()
{
    m_numberEdit->setText(m_number);
}

void DLG_UBox_Dial::AppendKey(QChar key)
{
    // Keeps the first 20 characters, so a 21st key leaves the number as it is.
    m_number = (m_number + key).left(kMaxNumberChars);
    ShowNumber();
}

void DLG_UBox_Dial::OnKey(int controlId)
{
    // The range check guards the index into kKeys: control 1723 gives 1723 - 1714 = 9, which is
    // '*'.
    if (m_inCall || controlId < IDC_KEY_FIRST || controlId > IDC_KEY_LAST)
        return;
    AppendKey(QChar(kKeys[controlId - IDC_KEY_FIRST]));
}

void DLG_UBox_Dial::OnBack()
{
    if (m_inCall || m_number.isEmpty())
        return;
    m_number.chop(1);
    ShowNumber();
}

void DLG_UBox_Dial::OnToggleRecent()
{
    const QMargins margins = layout()->contentsMargins();
    if (m_recentShown) {
        m_recent->hide();
        // The fixed width is the sum of the parts that stay visible, with kEdgeMargin standing in
        // for the layout's right margin. Showing the list adds the spacing and the list's own
        // width.
        setFixedWidth(margins.left() + m_keys->width() + kEdgeMargin);
        m_toggle->setText(QStringLiteral("记录 >>"));
    } else {
        m_recent->show();
        setFixedWidth(margins.left() + m_keys->width() + layout()->spacing() + m_recent->width() + kEdgeMargin);
        m_toggle->setText(QStringLiteral("记录 <<"));
    }
    m_recentShown = !m_recentShown;
}

void DLG_UBox_Dial::OnCallStarted()
{
    // A handset number still waiting for its delay must not be announced as another call once this
    // one has begun.
    m_timers->KillTimer(kTimerHandset);
    m_inCall = true;
}

void DLG_UBox_Dial::OnCallEnded()
{
    m_inCall = false;
    m_timers->KillTimer(kTimerHandset);
    if (!m_number.isEmpty()) {
        m_number.clear();
        ShowNumber();
    }
}

void DLG_UBox_Dial::SetDialNumber(const QString& number)
{
    show();
    raise();
    activateWindow();
    if (m_inCall)
        ShowStatus(QStringLiteral("通话结束后才能呼叫下一通电话！"));
    m_number = number.left(kMaxNumberChars);
    ShowNumber();
}

void DLG_UBox_Dial::AddRecentCall(const QString& number, int direction, int answered)
{
    // The record serves only to choose the row's icon, so direction and answered state are all it
    // needs.
    auto record = platform::ZeroRecord<phonebox::_ANS_UBox_CallLog>();
    record.Direction = direction;
    record.Answered = answered;
    const QTime now = platform::Clock::Now().time();
    // Row 0 puts the newest call on top; column 0 must hold the number, since a double click dials
    // from there.
    const int row = m_recent->InsertItem(0, number, phonebox::CallImage(record));
    m_recent->SetItemText(row, 1, QString::asprintf("%02d:%02d", now.hour(), now.minute()));
}

void DLG_UBox_Dial::OnDial()
{
    if (!m_frame)
        return;
    if (m_inCall) {
        ShowStatus(QStringLiteral("通话结束后才能呼叫下一通电话！"));
        return;
    }
    if (m_number.isEmpty()) {
        ShowStatus(QStringLiteral("请先输入电话号码再拨号！"));
        return;
    }
    if (!m_frame->m_bPhoneOffHook.load()) {
        ShowStatus(QStringLiteral("请先拿起话筒再拨号！"));
        return;
    }
    const ConnectionSettings& s = m_frame->Settings();
    // m_number stays as entered; the area code and prefix affect only the digits sent.
    const QString digits = calls::DialDigits(m_number, shell::GetWide(s.LocalAreaCode), shell::GetWide(s.OutgoingAddPrefix));
    OnCallStarted();
    if (m_frame->m_pPhoneBox)
        m_frame->m_pPhoneBox->SendDtmf(m_frame->m_hPhoneBoxDevice.load(), digits);
}

void DLG_UBox_Dial::OnHandsetKey(QChar key)
{
    // Keys pressed during a call, for a voice menu say, are not part of a number to dial.
    if (m_inCall)
        return;
    AppendKey(key);
    // The box gives no sign that a number is complete, so a pause decides it. Each key sets the
    // timer again; without a frame the pause is 7 seconds, or 7000 ms.
    const int delay = m_frame ? phonebox::EffectiveOutgoingDelay(m_frame->Settings()) : 7;
    m_timers->SetTimer(kTimerHandset, delay * 1000);
}

void DLG_UBox_Dial::OnSetup()
{
    if (!m_frame)
        return;
    DLG_UBox_Setup setup(this);
    setup.SetSettings(m_frame->Settings());
    // The modal dialog runs its own event loop, in which the frame can be destroyed; m_frame is a
    // QPointer and then reads null, hence the second test.
    if (setup.DoModal() != QDialog::Accepted || !m_frame)
        return;
    m_frame->Settings() = setup.Settings();
    m_frame->SaveSettings();
}

platform::LRESULT DLG_UBox_Dial::OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam)
{
    if (message != PhoneBoxEvent || int(wParam) != phonebox::PBE_KEY)
        return 0;
    // The low 16 bits of lParam carry the character, so 0x0035 is the key '5'.
    OnHandsetKey(QChar(char16_t(lParam & 0xFFFF)));
    return 1;
}

void DLG_UBox_Dial::OnTimer(unsigned id)
{
    if (id == kTimerStatus) {
        m_timers->KillTimer(kTimerStatus);
        m_status->clear();
        return;
    }
    if (id != kTimerHandset)
        return;
    // Killed on its first tick, so one pause yields one call.
    m_timers->KillTimer(kTimerHandset);
    OnCallStarted();
    if (!m_frame)
        return;
    // A prefix dialled by hand on the handset is taken off, so the popup gets the number without
    // it.
    const QString number = calls::StripCallPrefix(m_number, shell::GetWide(m_frame->Settings().OutgoingAddPrefix));
    if (calls::CallCentre* centre = calls::CallCentre::Of(m_frame))
        centre->ShowCallPopup(number, 1, 1);
}
