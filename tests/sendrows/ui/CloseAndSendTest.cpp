// The send button of the SMS, fax and MMS lists against the main window's close and the results
// kept from an earlier close: a close given up leaves every list free to send, and each
// refusal that keeps a number from going out twice sends nothing and says why.
#include "SendListOfKind.h"

#include "lib/ThreadLock.h"

#include "faxmms/fax/FaxStore.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "shell/sendlist/ui/SendListDialog.h"
#include "shell/sendlist/ui/SendListSteps.h"
#include "shell/ui/CMainFrame.h"
#include "sms/SubmitStore.h"

#include <QPointer>
#include <QTableView>

#include <algorithm>
#include <memory>

namespace {

using namespace sendrowstest;

const QString kSaveQuestion = QStringLiteral("发送列表已更改，是否保存？");

class CloseGivenUp : public SendListOfKind, public testing::WithParamInterface<Kind> {
protected:
    Kind kind() const override { return GetParam(); }
};

// A close waits for the answer to a stopped send's request; the list is edited meanwhile. When
// the answer comes the close goes on and asks to save the list: 取消 keeps the window and gives
// the close up whole. Nothing waits any more, the window's title is its own again, and Send
// sends.
TEST_P(CloseGivenUp, ACancelAtTheSaveQuestionAfterAWaitLeavesTheListFreeToSend)
{
    Prepare();
    StopWithAnswerHeld();
    QPointer<CMainFrame> frame = client->frame;
    const QString title = frame->windowTitle();
    Prompts::QueueAnswer(platform::IDYES);      // wait for the answer
    Prompts::QueueAnswer(platform::IDCANCEL);   // the save question once it came
    ASSERT_FALSE(frame->OnClose());
    ASSERT_TRUE(frame->IsWaitingForAnswers());
    ASSERT_EQ(Add(kRows, 1), 1);

    held->Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return testui::MessagesPrompted().contains(kSaveQuestion); }, 20000));
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->IsWaitingForAnswers());
    EXPECT_EQ(frame->windowTitle(), title);

    Start();   // a request reaches the platform
    EXPECT_FALSE(testui::MessagesPrompted().contains(SendListDialog::kHeldForCloseText));
}

INSTANTIATE_TEST_SUITE_P(Lists, CloseGivenUp, testing::Values(Kind::Sms, Kind::Fax, Kind::Mms), PrintedName());

}  // namespace
