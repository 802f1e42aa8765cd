// The group send dialog: what it writes into the message record the page sends, and what it
// refuses while staying open.
#include "groupdlg/ui/GroupDlgSupport.h"

#include "platform/Clock.h"
#include "platform/RecordBytes.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Send.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

using platform::Prompts;
using namespace groupdlg;

namespace {

// The program clock is frozen at this moment, and test times are worked out from it, so no result
// depends on when the tests run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 0, 0));

// Timer stays zero here, which the dialog takes as "no time set" and so opens with the schedule
// box clear.
WLMessageRecord Message()
{
    auto r = platform::ZeroRecord<WLMessageRecord>();
    PRAVLEN_SET_WIDE(r, WLMessageRecord, Sender, QStringLiteral("Admin"));
    PRAVLEN_SET_WIDE(r, WLMessageRecord, GroupName, QStringLiteral("远航销售群"));
    r.MobileAll = 450;
    r.SubTime = platform::ToSystemTime(kNow);
    return r;
}

// The prompt script and the clock are shared by the whole program, so both are reset around each
// test. Otherwise a queued path or a frozen time would leak into the next one.
class SendDialog : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::ResetScript();
        platform::Clock::Freeze(kNow);
    }
    void TearDown() override
    {
        platform::Clock::UseSystem();
        Prompts::ResetScript();
    }
    // The record must be in place before OnInitDialog, which fills the controls from it. The
    // dialog is not shown at this point.
    void Open(const WLMessageRecord& r, const QString& text = {})
    {
        dialog.SetMessage(r, text, 0);
        dialog.OnInitDialog();
    }
    // Sets the time through the controls, as a user would, so that OnOK has to read it back from
    // the form.
    void ScheduleAt(const QDateTime& when)
    {
        dialog.ScheduledBox()->setChecked(true);
        dialog.DateEdit()->setDate(when.date());
        dialog.TimeEdit()->setTime(when.time());
    }
    DLG_WLBox_Group_Send dialog;
};

TEST_F(SendDialog, ScheduledTimeMustLieAheadOfTheProgramClock)
{
    Open(Message());
    EXPECT_FALSE(dialog.ScheduledBox()->isChecked());
    dialog.Content()->setPlainText(QStringLiteral("通知"));
    // One minute back gives 09:59 against a clock at 10:00. OnOK answers 0 and leaves the dialog
    // usable, so the same instance is tried again below.
    ScheduleAt(kNow.addSecs(-60));
    EXPECT_EQ(dialog.OnOK(), 0);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("定时时间格式有误或小于当前时间！")});

    ScheduleAt(kNow.addDays(1));
    ASSERT_EQ(dialog.OnOK(), 1);
    EXPECT_EQ(platform::FromSystemTime(dialog.GetMessage().Timer), kNow.addDays(1));
    EXPECT_EQ(dialog.MessageText(), QStringLiteral("通知"));
    EXPECT_EQ(dialog.GetMessage().MsgDataType, 0);
}

TEST_F(SendDialog, AStoredTimerOpensScheduledAndTheFormShowsTheRecord)
{
    WLMessageRecord r = Message();
    // 3600 seconds after 10:00 is 11:00 on the same day, which is what the date and time fields
    // must show.
    r.Timer = platform::ToSystemTime(kNow.addSecs(3600));
    Open(r, QStringLiteral("稍后发送"));
    EXPECT_TRUE(dialog.ScheduledBox()->isChecked());
    EXPECT_EQ(dialog.DateEdit()->date(), kNow.date());
    EXPECT_EQ(dialog.TimeEdit()->time(), QTime(11, 0));
    EXPECT_EQ(dialog.Content()->toPlainText(), QStringLiteral("稍后发送"));
    // The read-only fields are found by scanning the child widgets, so the checks ask only whether
    // a text is present, not where or in what order.
    QStringList shown;
    for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
        if (e->isReadOnly() && !e->text().isEmpty())
            shown << e->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("2026.03.10 10:00")));
    EXPECT_TRUE(shown.contains(QStringLiteral("450")));
    EXPECT_TRUE(shown.contains(QStringLiteral("远航销售群")));
    dialog.show();
    Shot(&dialog, QStringLiteral("send-text.png"));
    // Without "定时" the record keeps the time it came with.
    dialog.ScheduledBox()->setChecked(false);
    ASSERT_EQ(dialog.OnOK(), 1);
    EXPECT_EQ(platform::FromSystemTime(dialog.GetMessage().Timer), kNow.addSecs(3600));
}

TEST_F(SendDialog, TextAndPictureChecks)
{
    Open(Message());
    EXPECT_EQ(dialog.OnOK(), 0);
    // One character over the limit: 1001 go in and the control keeps 1000.
    dialog.Content()->setPlainText(QString(1001, QLatin1Char('a')));
    EXPECT_EQ(dialog.Content()->toPlainText().size(), 1000);

    dialog.PictureType()->setChecked(true);
    // The dialog has not been shown, so isVisible would be false for both controls. isVisibleTo
    // tells whether each would appear along with the dialog.
    EXPECT_FALSE(dialog.Content()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.PictureEdit()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.OnOK(), 0);   // no picture chosen
    // The path has to be queued before OnBrowse, which takes it from the script instead of asking.
    // Ten bytes is below the accepted picture size.
    Prompts::QueuePath(WriteFile(QStringLiteral("tiny.jpg"), QByteArray(10, 'x')));
    dialog.OnBrowse();
    EXPECT_EQ(dialog.OnOK(), 0);
    // Prompts pile up in order: empty text, no picture, picture too small. The last two share one
    // wording.
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("请输入发送信息的内容!"),
                                       QStringLiteral("图片文件过小或过大，无法发送，请重新选择"),
                                       QStringLiteral("图片文件过小或过大，无法发送，请重新选择")}));
}

TEST_F(SendDialog, APictureWithALongPathKeepsItsFullPathForThePage)
{
    const QString folder = testenv::Path(QStringLiteral("一个很长的文件夹名称用来让图片的路径超过六十四个字符的限制以便检查"));
    QDir().mkpath(folder);
    const QString path = WriteFile(folder + QStringLiteral("/活动海报.jpg"), Jpeg());
    // Guards the test itself: with a path of 64 characters or fewer, the cut checked below would
    // prove nothing.
    ASSERT_GT(path.size(), 64);
    Open(Message());
    dialog.PictureType()->setChecked(true);
    Prompts::QueuePath(path);
    dialog.OnBrowse();
    ASSERT_EQ(dialog.OnOK(), 1);
    const WLMessageRecord r = dialog.GetMessage();
    EXPECT_EQ(r.MsgDataType, 1);
    // The record's name field holds just the first 64 characters, so a page that opens the file
    // must take the path from PicturePath.
    EXPECT_EQ(PRAVLEN_WIDE(r, WLMessageRecord, MsgImageName), path.left(64));
    EXPECT_EQ(dialog.PicturePath(), path);
    dialog.show();
    Shot(&dialog, QStringLiteral("send-picture.png"));
}

}  // namespace
