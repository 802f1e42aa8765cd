// Replies that end a fax run: too short for the fields read, or refusing, at each step; the
// run stops with that step's text and the list is idle again.
#include "faxmms/ui/FaxListFixture.h"

#include "faxmms/fax/FaxRecords.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"

#include <QFile>

using platform::Prompts;

namespace {

using Reply = std::pair<uint32_t, QByteArray>;

// Body of a 2021 reply, all zero but for two fields. Upload decides the next step: with 1 the run
// goes on to upload (2022), with 0 it goes straight to the submit (2023), as the case table relies
// on.
QByteArray FileId(int upload, int id)
{
    auto r = platform::ZeroRecord<faxmms::FaxFileIdReply>();
    r.Upload = upload;
    r.FileID = id;
    return platform::RecordBytes(r);
}

// Start brings a list to the point where it waits for its file id, and Deliver then hands it
// replies directly, with no connection in between. A test can so cut or alter any reply and look
// at the list right after it.
class FaxReplies : public faxtest::FaxList {
protected:
    void Start()
    {
        Type(QStringLiteral("01011111111"));
        Item<QLineEdit>(DLG_SendFax::IDC_TITLE)->setText(QStringLiteral("t"));
        const QString path = testenv::Path(QStringLiteral("r.txt"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 40000 bytes is more than the 30720 the 2022 reply below reports as held, so the upload
        // is still unfinished at that point.
        f.write(QByteArray(40000, 'r'));
        f.close();
        Prompts::QueuePath(path);
        list->OnChooseAttachment(1);
        list->OnSendButton();
        ASSERT_TRUE(list->IsSending());
        // The start timer is fired by hand, so the test need not wait for it in an event loop.
        list->OnTimer(DLG_SendFax::TIMER_START);
    }
    void Deliver(const Reply& r)
    {
        dispatch::ReplyBlock block;
        block.Code = int32_t(r.first);
        // The length follows the bytes really given: a body cut with left(12) is announced as 12,
        // not as the full record.
        block.BodyLength = int32_t(r.second.size());
        list->OnServerReply(block, r.second);
    }
};

TEST_F(FaxReplies, ShortOrRefusingRepliesStopTheRunWithTheirStepsText)
{
    // The lengths are plausible for a first chunk, and the field that reports success stays zero.
    // The same record serves both 2022 cases, once cut to 24 bytes and once whole.
    auto upload = platform::ZeroRecord<faxmms::FaxUploadReply>();
    upload.FileLength = 40000;
    upload.Held = 30720;
    auto submit = platform::ZeroRecord<faxmms::FaxSubmitReplyHeader>();
    submit.Error = 5;
    const QString fileIdFailed = QStringLiteral("取传真文件ID失败，无法发送传真！");
    const QString uploadFailed = QStringLiteral("上传附件失败，无法发送传真！");
    const struct {
        const char* name;
        // Replies that must succeed to reach the step under test; the 2021 cases need none.
        std::vector<Reply> before;
        Reply last;
        QString text;
    } cases[] = {
        {"2021 short", {}, {CMD_FAX_FILE_ID, FileId(1, 9).left(12)}, fileIdFailed},
        {"2021 id 0", {}, {CMD_FAX_FILE_ID, FileId(1, 0)}, fileIdFailed},
        {"2022 short", {{CMD_FAX_FILE_ID, FileId(1, 9)}}, {CMD_FAX_UPLOAD, platform::RecordBytes(upload).left(24)}, uploadFailed},
        {"2022 not ok", {{CMD_FAX_FILE_ID, FileId(1, 9)}}, {CMD_FAX_UPLOAD, platform::RecordBytes(upload)}, uploadFailed},
        {"2023 short", {{CMD_FAX_FILE_ID, FileId(0, 9)}}, {CMD_FAX_SUBMIT, QByteArray(275, '\0')},
         QStringLiteral("传真提交出错,未知原因!")},
        {"2023 refused", {{CMD_FAX_FILE_ID, FileId(0, 9)}}, {CMD_FAX_SUBMIT, platform::RecordBytes(submit)},
         QStringLiteral("传真提交出错,错误代码5。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make(UserRights::RIGHT_SEND);
        Start();
        for (const Reply& r : c.before)
            Deliver(r);
        // Drops what was recorded while the list was being set up, so the comparison below sees
        // only the text caused by the last reply. The check after it proves that the earlier
        // replies did not already end the run.
        Prompts::ResetScript();
        ASSERT_TRUE(list->IsSending());
        Deliver(c.last);
        EXPECT_EQ(Prompted(), QStringList{c.text});
        EXPECT_FALSE(list->IsSending());
        // A time-out timer left armed would later fire on an idle list.
        EXPECT_FALSE(list->Timers().IsArmed(DLG_SendFax::TIMER_TIMEOUT));
        EXPECT_EQ(list->windowTitle(), QStringLiteral("传真发送列表"));
        EXPECT_TRUE(Item(DLG_SendFax::IDC_TITLE)->isEnabled());
    }
}

TEST_F(FaxReplies, TimeOutWithoutResendStopsWithItsText)
{
    frame->Settings().ResendOnTimeout = 0;
    Start();
    ASSERT_EQ(list->Timers().Interval(DLG_SendFax::TIMER_TIMEOUT), std::optional<int>(60000));
    Prompts::ResetScript();
    list->OnTimer(DLG_SendFax::TIMER_TIMEOUT);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("提交传真超时，请检查网络连接!")});
    EXPECT_FALSE(list->IsSending());
    EXPECT_FALSE(list->Timers().IsArmed(DLG_SendFax::TIMER_RESEND));
    // A late answer to the request that timed out moves nothing.
    Deliver({CMD_FAX_FILE_ID, FileId(1, 9)});
    // The late reply carries id 9, so an id still at 0 shows that it was ignored.
    EXPECT_EQ(list->FaxFileId(), 0);
    EXPECT_FALSE(list->IsSending());
}

}  // namespace
