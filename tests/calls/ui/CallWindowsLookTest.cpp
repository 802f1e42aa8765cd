// What the call windows look like: the dial pad in both widths with its large red number, and a
// filled pop-up. With PRAVLEN_SHOTS set, the pictures are written there for a look.
#include "CallsFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/controls/CEditEx.h"

#include <QPushButton>

namespace {

// Without the folder variable no picture is written, but the wait still runs, so the checks after
// it see a settled window. A picture that cannot be saved fails the test.
void Shoot(QWidget* window, const char* name)
{
    const QString folder = qEnvironmentVariable("PRAVLEN_SHOTS");
    QTest::qWait(50);   // laid out and painted as on screen
    if (!folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(folder + u'/' + QString::fromUtf8(name)));
    }
}

}  // namespace

TEST(CallWindowsLook, TheDialPadOpensNarrowAndTheToggleShowsTheRecentCalls)
{
    // The fixture's constructor already registers the calls and with them the pad, so no login is
    // needed here.
    callstest::CallsClient c;
    DLG_UBox_Dial* pad = c.centre->DialPad();
    pad->AddRecentCall(QStringLiteral("13912345678"), 0, 1);
    pad->AddRecentCall(QStringLiteral("02588886666"), 1, 0);
    pad->SetDialNumber(QStringLiteral("075583001234"));
    EXPECT_EQ(pad->NumberField()->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(pad->NumberField()->font().pixelSize(), 24);

    auto* toggle = platform::GetDlgItem<QPushButton>(pad, DLG_UBox_Dial::IDC_RECENT_TOGGLE);
    EXPECT_EQ(toggle->text(), QStringLiteral("记录 >>"));
    EXPECT_FALSE(pad->Recent()->isVisible());
    // Kept before the toggle is pressed, so that both the growth and the exact return to this
    // width can be checked.
    const int narrow = pad->width();
    Shoot(pad, "dialpad-narrow.png");

    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("记录 <<"));
    EXPECT_TRUE(pad->Recent()->isVisible());
    // Taking 1 off makes this "at least": the window must grow by the full width of the list or
    // more.
    EXPECT_GT(pad->width(), narrow + pad->Recent()->width() - 1);
    // The newest call is on top, so the number added second is in row 0.
    EXPECT_EQ(pad->Recent()->GetItemText(0, 0), QStringLiteral("02588886666"));
    Shoot(pad, "dialpad-wide.png");

    toggle->click();
    EXPECT_EQ(pad->width(), narrow);
}

// Fills the pop-up from all its sources, local contact, region and stored history, so that the
// picture shows it complete.
TEST(CallWindowsLook, APopupWithItsCallerAndHistory)
{
    callstest::CallsClient c;
    ASSERT_TRUE(c.Start());
    c.AddPersonalGroup(QStringLiteral("A"), QStringLiteral("重要客户"));
    c.AddPersonalContact(QStringLiteral("A"), QStringLiteral("李雷"), QStringLiteral("13912345678"));
    calls::CallFields earlier;
    earlier.number = QStringLiteral("13912345678");
    earlier.loginName = QStringLiteral("staff");
    earlier.contactName = QStringLiteral("李雷");
    earlier.company = QStringLiteral("南京星河科技有限公司");
    earlier.notes = QStringLiteral("询问发票寄送地址");
    // 185 seconds are 3 minutes and 5 seconds.
    earlier.duration = 185;
    earlier.answered = 1;
    // SYSTEMTIME has the day of the week in third place, before the day of the month: the 2 means
    // Tuesday, the 10 is the day, and the time is 14:20:00.
    earlier.callTime = SYSTEMTIME{2026, 3, 2, 10, 14, 20, 0, 0};
    ASSERT_FALSE(c.calls->Store(calls::MakeCallRecord(earlier)).isEmpty());

    c.fake.FireText(1, 21, "13912345678");
    c.fake.Fire(1, 12);
    // The history arrives with the look-up's reply, so waiting for its one row makes sure the
    // picture is not taken of a half-filled window.
    CALLS_WAIT(c.Popup(0) && c.Popup(0)->History()->GetItemCount() == 1);
    DLG_UBoxPop* popup = c.Popup(0);
    CALLS_WAIT(popup->Answered() == 1);
    Shoot(popup, "popup.png");
    // Every label and button shows its whole text.
    for (QPushButton* b : popup->findChildren<QPushButton*>())
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
}
