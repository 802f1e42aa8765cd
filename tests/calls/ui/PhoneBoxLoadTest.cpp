// Loading the box's library: the errors the user sees and whether the upload pump runs.
#include "CallsFixture.h"
#include "TestPaths.h"

#include "devices/phonebox/UBoxLibrary.h"
#include "shell/ShellCommands.h"

#include <QTest>

namespace {

struct LoadCase {
    const char* library;
    int error;            // 0: none
    int state;            // the box state afterwards
    bool pump;            // the upload pump runs
};

}  // namespace

// The load stops at the first stage that fails and names it by number. The pump depends on how far
// the load got, not only on success, so state and pump are checked separately.
TEST(PhoneBoxLoad, EachFailureShowsItsTextAndOnlyAnOpenBoxOrAFailedOpenStartsThePump)
{
    const LoadCase cases[] = {
        {"/nonexistent/phonic_ubox.so", 1, 0, false},
        {FAKE_UBOX_NO_RECORD_STREAM_LIB, 2, 0, false},
        {FAKE_UBOX_OPEN_FAILS_LIB, 3, 0, true},
        {FAKE_UBOX_FULL, 0, 1, true},
    };
    for (const LoadCase& lc : cases) {
        SCOPED_TRACE(lc.library);
        // Each case gets its own frame, deleted at the end of the round, so no box state carries
        // over to the next.
        QPointer<CMainFrame> frame = new CMainFrame;
        ASSERT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        calls::CallCentre* centre = calls::RegisterCalls(frame);
        // Set before LoadPhoneBox, which takes the library's name from this setting.
        platform::Config::Set(QStringLiteral("PhoneBoxLibrary"), QString::fromUtf8(lc.library));
        // Clears the prompts of the previous round; otherwise the count of one below would be
        // wrong from the second failure on.
        platform::Prompts::ResetScript();
        bool pump = false;
        EXPECT_EQ(centre->LoadPhoneBox(&pump), lc.state);
        EXPECT_EQ(frame->m_nPhoneBoxState.load(), lc.state);
        EXPECT_EQ(pump, lc.pump);
        const auto prompts = platform::Prompts::Recorded();
        if (lc.error == 0) {
            EXPECT_TRUE(prompts.isEmpty());
            EXPECT_TRUE(frame->m_pPhoneBox->IsLoaded());
        } else {
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts[0].text, QStringLiteral("Kestuva外置设备初始化错误%1，请检查！").arg(lc.error));
            EXPECT_EQ(prompts[0].caption, QStringLiteral("错误"));
            EXPECT_EQ(prompts[0].type & platform::MB_ICONMASK, platform::MB_ICONWARNING);
            // After a failure the box object may be absent or present but not loaded; both count
            // as not loaded.
            EXPECT_FALSE(frame->m_pPhoneBox && frame->m_pPhoneBox->IsLoaded());
        }
        delete frame.data();
    }
}

// Steps through the box's states with device 7: its first event gives state 2 and stores the
// handle, lifting the handset gives 4, and the driver error falls back to 1.
TEST(PhoneBoxLoad, TheFrameLoadsAfterLoginAndTheBoxEventsDriveStateAndMessages)
{
    callstest::CallsClient c;
    ASSERT_TRUE(c.Start());   // state 1, upload pump armed
    c.frame->Settings().PopupOnOffHook = 1;
    c.frame->Settings().HideOnHangUp = 1;
    DLG_UBox_Dial* pad = c.centre->DialPad();
    ASSERT_FALSE(pad->isVisible());

    c.fake.Fire(7, 1);
    CALLS_WAIT_EQ(c.frame->m_nPhoneBoxState.load(), 2);
    EXPECT_EQ(c.frame->m_hPhoneBoxDevice.load(), 7);
    // Lifting the handset outside a call shows the pad; hanging up hides it.
    c.fake.Fire(7, 12);
    CALLS_WAIT(pad->isVisible());
    EXPECT_EQ(c.frame->m_nPhoneBoxState.load(), 4);
    c.fake.Fire(7, 30);
    CALLS_WAIT(!pad->isVisible());
    // Lifting it to answer a ringing call does not.
    c.fake.Fire(7, 11);
    c.fake.Fire(7, 12);
    // Nothing should happen here, so the test lets the box finish and waits a little before it
    // looks at the pad.
    ASSERT_TRUE(c.fake.WaitIdle());
    QTest::qWait(200);
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(c.frame->m_bPhoneOffHook.load(), 1);

    platform::Prompts::ResetScript();
    c.fake.Fire(7, 3);
    CALLS_WAIT_EQ(platform::Prompts::Recorded().size(), 1);
    EXPECT_EQ(platform::Prompts::Recorded()[0].text, QStringLiteral("Linvora硬件驱动出错，建议重新启动计算机后重试！"));
    EXPECT_EQ(platform::Prompts::Recorded()[0].caption, QStringLiteral("错误"));
    // The error also clears the off-hook flag, which was still set by the answered call.
    EXPECT_EQ(c.frame->m_nPhoneBoxState.load(), 1);
    EXPECT_EQ(c.frame->m_bPhoneOffHook.load(), 0);

    // Command 32817 shows the pad.
    c.frame->OnCommand(shell::cmd::ID_TB_PHONE);
    EXPECT_TRUE(pad->isVisible());
}
