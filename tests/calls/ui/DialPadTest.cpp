// The dial pad: keys, dialling through the box, the handset's own dialling, the width toggle.
#include "CallsFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/controls/CEditEx.h"

#include <QPushButton>
#include <QTest>

using callstest::CallsClient;

namespace {

// A failed ASSERT leaves only this helper, not the calling test, so the id is printed to show
// which button was missing.
void Click(QWidget* window, int id)
{
    auto* button = platform::GetDlgItem<QPushButton>(window, id);
    ASSERT_TRUE(button) << id;
    button->click();
}

// A key's place in the string is its offset from IDC_KEY_FIRST: '1' gives 0, '*' 9, '0' 10 and '#'
// 11. Other characters give -1 and so a wrong id.
void Type(QWidget* pad, const QString& digits)
{
    static const QString keys = QStringLiteral("123456789*0#");
    for (QChar ch : digits)
        Click(pad, DLG_UBox_Dial::IDC_KEY_FIRST + int(keys.indexOf(ch)));
}

}  // namespace

TEST(DialPad, KeysBuildANumberOfAtMostTwentyCharacters)
{
    CallsClient c;
    DLG_UBox_Dial* pad = c.centre->DialPad();
    ASSERT_TRUE(pad);
    Type(pad, QStringLiteral("12345678901234567890"));
    EXPECT_EQ(pad->Number(), QStringLiteral("12345678901234567890"));
    // A 21st character is dropped; the twenty already there stay as they are.
    Type(pad, QStringLiteral("#"));
    EXPECT_EQ(pad->Number(), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(pad->NumberField()->text(), pad->Number());
    Click(pad, DLG_UBox_Dial::IDC_BACK);
    EXPECT_EQ(pad->Number(), QStringLiteral("1234567890123456789"));
    // Keys change nothing during a call; a number given from outside replaces it with a word.
    pad->OnCallStarted();
    Type(pad, QStringLiteral("5"));
    Click(pad, DLG_UBox_Dial::IDC_BACK);
    EXPECT_EQ(pad->Number(), QStringLiteral("1234567890123456789"));
    // During a call the pad shows itself and refuses to dial, yet it takes over the new number,
    // until the end of the call empties it.
    calls::DialNumber(QStringLiteral("02161234567"));
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->StatusText(), QStringLiteral("通话结束后才能呼叫下一通电话！"));
    EXPECT_EQ(pad->Number(), QStringLiteral("02161234567"));
    pad->OnCallEnded();
    EXPECT_EQ(pad->Number(), QString());
}

// Checks the refusals in turn, no number, handset down and call running, and that only the one
// permitted attempt sends tones.
TEST(DialPad, DiallingNeedsTheHandsetAndSendsTheNumberWithoutAreaCodeBehindThePrefix)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    shell::SetWide(c.frame->Settings().LocalAreaCode, u"0755");
    shell::SetWide(c.frame->Settings().OutgoingAddPrefix, u"9");
    DLG_UBox_Dial* pad = c.centre->DialPad();

    Click(pad, DLG_UBox_Dial::IDC_DIAL);
    EXPECT_EQ(pad->StatusText(), QStringLiteral("请先输入电话号码再拨号！"));
    // The local area code 0755 is cut from 075583001234, leaving 83001234, and the prefix 9 is put
    // in front, so the box dials 983001234.
    Type(pad, QStringLiteral("075583001234"));
    Click(pad, DLG_UBox_Dial::IDC_DIAL);
    EXPECT_EQ(pad->StatusText(), QStringLiteral("请先拿起话筒再拨号！"));
    EXPECT_EQ(c.fake.Count(FAKE_UBOX_DTMF), 0);
    // The status line empties itself after two seconds.
    EXPECT_EQ(pad->Timers().Interval(DLG_UBox_Dial::kTimerStatus), 2000);
    platform::Clock::Advance(2000);
    pad->Timers().FireDue();
    EXPECT_EQ(pad->StatusText(), QString());

    c.fake.Fire(1, 12);
    // The off-hook flag is set through the box's event, so dialling before it arrives would be
    // refused again.
    CALLS_WAIT(c.frame->m_bPhoneOffHook.load() == 1);
    Click(pad, DLG_UBox_Dial::IDC_DIAL);
    ASSERT_EQ(c.fake.Count(FAKE_UBOX_DTMF), 1);
    EXPECT_EQ(c.fake.Text(FAKE_UBOX_DTMF, 0), QStringLiteral("983001234"));
    EXPECT_TRUE(pad->InCall());
    Click(pad, DLG_UBox_Dial::IDC_DIAL);
    EXPECT_EQ(pad->StatusText(), QStringLiteral("通话结束后才能呼叫下一通电话！"));
    EXPECT_EQ(c.fake.Count(FAKE_UBOX_DTMF), 1);

    // The box's outgoing event opens the pop-up with the number as typed.
    c.fake.Fire(1, 28);
    CALLS_WAIT(c.Popup(0));
    // The pop-up takes the number from the pad, not from the tones, so it shows neither the prefix
    // nor the missing area code.
    EXPECT_EQ(c.Popup(0)->Number(), QStringLiteral("075583001234"));
    EXPECT_EQ(c.Popup(0)->Direction(), 1);
}

// No event announces this call: the pad collects the keys pressed on the handset and takes the
// number as complete when the delay has passed.
TEST(DialPad, DigitsDialledOnTheHandsetOpenAnOutgoingPopupAfterTheRecognitionDelay)
{
    CallsClient c;
    ASSERT_TRUE(c.Start());
    c.frame->Settings().OutgoingDetectDelay = 5;   // out of range: seven seconds
    shell::SetWide(c.frame->Settings().OutgoingAddPrefix, u"9");
    DLG_UBox_Dial* pad = c.centre->DialPad();

    c.fake.Fire(1, 12);
    for (char key : QByteArray("913912345678"))
        c.fake.Fire(1, 22, key);
    // The pad must hold all twelve digits before the clock is moved, or the delay could run out on
    // part of the number.
    CALLS_WAIT_EQ(pad->Number(), QStringLiteral("913912345678"));
    // One millisecond short of 7000 nothing may open; the next millisecond makes the timer due.
    // This pins the replacement delay exactly.
    platform::Clock::Advance(6999);
    pad->Timers().FireDue();
    EXPECT_TRUE(c.frame->m_callPopups.isEmpty());
    platform::Clock::Advance(1);
    pad->Timers().FireDue();
    ASSERT_EQ(c.frame->m_callPopups.size(), 1);
    DLG_UBoxPop* popup = c.Popup(0);
    // The pad shows what was pressed, 913912345678, while the pop-up drops the outgoing prefix 9.
    EXPECT_EQ(popup->Number(), QStringLiteral("13912345678"));
    EXPECT_EQ(popup->Direction(), 1);
    EXPECT_TRUE(pad->InCall());
    // Recognised from the handset: the call counts as started one second later.
    platform::Clock::Advance(999);
    popup->Timers().FireDue();
    EXPECT_EQ(popup->Answered(), 0);
    platform::Clock::Advance(1);
    popup->Timers().FireDue();
    EXPECT_EQ(popup->Answered(), 1);
}
