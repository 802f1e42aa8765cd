// The phone-box state the main frame holds, and the call rows of the lists.
#include "devices/phonebox/PhoneBoxState.h"
#include "devices/phonebox/ui/CallRecordList.h"
#include "platform/ControlId.h"
#include "shell/ShellCommands.h"
#include "shell/ui/CMainFrame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QToolBar>

#include <thread>

namespace {

// Checks the phone-box state and call pop-ups kept by the main frame, and the rows that call
// records become in a report list. The state test finds the toolbar button by its control id, sets
// states from the UI thread and from another one, and compares the button's icon with the frame's
// toolbar images. The list test builds records by hand and reads the finished cells back.
QAction* PhoneButton(CMainFrame& frame)
{
    for (QAction* a : frame.ToolBar()->actions())
        if (platform::GetControlId(a) == static_cast<int>(shell::cmd::ID_TB_PHONE))
            return a;
    return nullptr;
}

}  // namespace

TEST(PhoneBoxFrame, TheButtonShowsTheBoxStateAlsoWhenSetFromAnotherThread)
{
    QPointer<CMainFrame> frame = new CMainFrame;
    ASSERT_EQ(frame->Create(), 0);
    // Stops timer 1 before qWaitFor below starts to process events, so its ticks cannot interfere
    // with the state under test.
    frame->KillTimer(1);
    QAction* button = PhoneButton(*frame);
    ASSERT_TRUE(button);
    EXPECT_EQ(frame->m_nPhoneBoxState, 0);

    for (int state = 0; state <= 4; ++state) {
        EXPECT_TRUE(frame->SetPhoneBoxState(state));
        // State n uses toolbar image n + 6, so states 0 to 4 take images 6 to 10. Equal cache keys
        // mean that both icons share the same contents.
        EXPECT_EQ(button->icon().cacheKey(), frame->ToolbarImages().value(state + 6).cacheKey()) << state;
    }
    // Out of range: nothing changes.
    EXPECT_FALSE(frame->SetPhoneBoxState(5));
    EXPECT_EQ(frame->m_nPhoneBoxState, 4);

    // From the library's thread the state is stored at once, the button changes on the UI thread.
    std::thread([&] { frame->SetPhoneBoxState(3); }).join();
    EXPECT_EQ(frame->m_nPhoneBoxState, 3);
    // The join ends the thread but runs no events here, so the button still has image 10 from
    // state 4. Image 9 appears once qWaitFor lets the event loop run.
    EXPECT_NE(button->icon().cacheKey(), frame->ToolbarImages().value(9).cacheKey());
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->icon().cacheKey() == frame->ToolbarImages().value(9).cacheKey(); }, 5000));

    frame->Settings().PhoneBoxEnabled = 0;
    EXPECT_FALSE(frame->IsPhoneBoxEnabled());
    frame->Settings().PhoneBoxEnabled = 1;
    EXPECT_TRUE(frame->IsPhoneBoxEnabled());
    delete frame.data();
}

TEST(PhoneBoxFrame, RemovingACallPopupForgetsOnlyThatOne)
{
    CMainFrame frame;   // not created: the pop-up list needs nothing else
    QWidget first, second, stranger;
    frame.m_callPopups = {&first, &second};
    frame.m_pCurrentCallPopup = &second;

    frame.RemoveCallPopup(&stranger);
    EXPECT_EQ(frame.m_callPopups, (QList<QPointer<QWidget>>{&first, &second}));
    EXPECT_TRUE(frame.m_pCurrentCallPopup == &second);

    // Removing a pop-up that is not the current one shortens the list and leaves the current one
    // alone. Removing the current one below also clears that pointer.
    frame.RemoveCallPopup(&first);
    EXPECT_EQ(frame.m_callPopups, (QList<QPointer<QWidget>>{&second}));
    EXPECT_TRUE(frame.m_pCurrentCallPopup == &second);

    frame.RemoveCallPopup(&second);
    EXPECT_TRUE(frame.m_callPopups.isEmpty());
    EXPECT_TRUE(frame.m_pCurrentCallPopup.isNull());
}

TEST(CallRecordList, RowsCarryTheirPositionImageTextsAndValue)
{
    CReportCtrl list;
    phonebox::SetUpCallList(list);
    // The position column comes before the eleven texts of CallRowTexts, so text 1, the direction,
    // is found in column 2.
    ASSERT_EQ(list.GetColumnCount(), 12);
    EXPECT_EQ(list.GetColumnTitle(0), QStringLiteral("序号"));
    EXPECT_EQ(list.GetColumnTitle(11), QStringLiteral("备注"));

    // Answered stays zero from ZeroRecord, so with direction 1 this row gets image 3. The copy
    // below, with direction 0 and answered, gets image 0.
    auto missed = platform::ZeroRecord<phonebox::_ANS_UBox_CallLog>();
    missed.Direction = 1;
    missed.Duration = 86400;
    missed.CallTime = SYSTEMTIME{2026, 12, 1, 14, 5, 9, 0, 0};
    platform::WriteWide(reinterpret_cast<char*>(&missed) + offsetof(phonebox::_ANS_UBox_CallLog, Number), 32,
                        QStringLiteral("02161234567"));
    auto answered = missed;
    answered.Direction = 0;
    answered.Answered = 1;

    // AppendCallRow returns the row's index from 0, while the first column counts from 1. Its last
    // argument is kept as the row's data.
    EXPECT_EQ(phonebox::AppendCallRow(list, missed, 7), 0);
    EXPECT_EQ(phonebox::AppendCallRow(list, answered, 0), 1);
    ASSERT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("2"));
    EXPECT_EQ(list.GetItemImage(0), 3);
    EXPECT_EQ(list.GetItemImage(1), 0);
    EXPECT_EQ(list.GetItemText(0, 2), QStringLiteral("呼出"));
    EXPECT_EQ(list.GetItemText(0, 3), QStringLiteral("未接"));
    EXPECT_EQ(list.GetItemText(0, 4), QStringLiteral("02161234567"));
    EXPECT_EQ(list.GetItemText(0, 6), QStringLiteral("2026.12.14 05:09"));
    EXPECT_EQ(list.GetItemText(0, 7), QStringLiteral("00:00:00"));
    EXPECT_EQ(list.GetItemData(0), 7u);
    EXPECT_EQ(list.GetItemData(1), 0u);

    // Four distinct 16 x 16 images.
    const QList<QIcon> images = phonebox::CallImages();
    ASSERT_EQ(images.size(), 4);
    QSet<QByteArray> distinct;
    for (const QIcon& icon : images) {
        const QImage image = icon.pixmap(16, 16).toImage();
        EXPECT_EQ(image.size(), QSize(16, 16));
        // The pixels are copied because the image ends with this turn of the loop. Two identical
        // images would fall together and leave fewer than four entries.
        distinct.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
    }
    EXPECT_EQ(distinct.size(), 4);
}
