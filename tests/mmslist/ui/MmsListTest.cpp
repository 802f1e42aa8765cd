// The recipient half of the MMS list: what typed numbers, drops and the tree's entries put
// into the rows and the mirror table, the task mode and its cap, and what the user is told.
#include "mmslist/ui/MmsListFixture.h"

#include "shell/sendlist/UserDragMime.h"

#include <QMimeData>

using namespace mmslisttest;

TEST_F(MmsList, TypedNumbersAreRunsOfDigitsAndOnlyNoRunIsReported)
{
    Type(QStringLiteral("138 0013 8000"));
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(Prompted(), QStringList{kBadTyped});
    Type(QStringLiteral("１３８００１３８０００"));
    Type(QStringLiteral("13900139000;+8613700137000"));
    EXPECT_EQ(Column(2), (QStringList{"13800138000", "13900139000", "13700137000"}));
    EXPECT_EQ(Column(3), (QStringList{"未发", "未发", "未发"}));
    EXPECT_EQ(Mirror(), (QStringList{"13700137000", "13800138000", "13900139000"}));
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有3条记录"));
    EXPECT_EQ(Prompted().size(), 1);
    EXPECT_TRUE(list->IsListChanged());
}

TEST_F(MmsList, TaskModeCapsTheListAtHundredRows)
{
    AddNumbers(101);
    auto* task = Item<QCheckBox>(DLG_SendMms::IDC_TASK);
    task->click();
    EXPECT_FALSE(task->isChecked());
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("号码数超100，不能启用任务方式，请删除部分号码后重试!")});
    list->List()->SelectItem(100);
    list->OnListCommand(DLG_SendMms::ID_DELETE_ROWS);
    ASSERT_EQ(list->RowCount(), 100);
    task->click();
    EXPECT_TRUE(task->isChecked());
    EXPECT_FALSE(Item(DLG_SendMms::IDC_LOG)->isEnabled());
    Prompts::ResetScript();
    Type(QStringLiteral("13600136000"));
    EXPECT_EQ(list->RowCount(), 100);
    EXPECT_EQ(Prompted(), QStringList{kTaskLimit});
}

TEST_F(MmsList, TaskEntriesSwitchTaskModeOnAndManyAreCut)
{
    AddNumbers(97);
    const RecipientRecord group = MakeTaskGroupEntry(QStringLiteral("销售部"), 320, QStringLiteral("G7"));
    std::vector<RecipientRecord> r{group};
    for (int i = 0; i < 4; ++i)
        r.push_back(MakeRecipient({}, {}, QStringLiteral("1370000000%1").arg(i), {}, {}));
    list->AddRecipients(int(r.size()), r.data());
    auto* task = Item<QCheckBox>(DLG_SendMms::IDC_TASK);
    EXPECT_TRUE(task->isChecked());
    EXPECT_FALSE(task->isEnabled());
    ASSERT_EQ(list->RowCount(), 100);
    EXPECT_EQ(list->List()->GetItemText(97, 1), kTaskGroupNickName);
    EXPECT_EQ(list->List()->GetItemText(97, 2), QStringLiteral("320"));
    EXPECT_EQ(list->List()->GetItemText(97, 5), QStringLiteral("G7"));
    // Task mode came on during the add: each of the two rows past the cap is warned about.
    EXPECT_EQ(Prompted(), (QStringList{kTaskLimit, kTaskLimit}));
}

// A task-group entry after a plain number, on a list already past the cap: the warning comes
// in the middle of the add's batch, with nothing of it left open on the connection (the test
// programs' check fails the test otherwise); the rows on either side of it are kept and mirrored.
TEST_F(MmsList, TaskModeRefusedInTheMiddleOfABulkAddIsAskedOutsideItsBatch)
{
    AddNumbers(101);
    Prompts::ResetScript();
    std::vector<RecipientRecord> r{MakeRecipient({}, {}, QStringLiteral("13700000001"), {}, {}),
                                   MakeTaskGroupEntry(QStringLiteral("销售部"), 320, QStringLiteral("G7")),
                                   MakeRecipient({}, {}, QStringLiteral("13700000002"), {}, {})};
    list->AddRecipients(int(r.size()), r.data());
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("号码数超100，不能启用任务方式，请删除部分号码后重试!")});
    EXPECT_FALSE(list->IsTaskMode());
    ASSERT_EQ(list->RowCount(), 103);
    EXPECT_EQ(Column(2).mid(101), (QStringList{"13700000001", "13700000002"}));
    const QStringList mirrored = Mirror();
    EXPECT_EQ(mirrored.size(), 103);
    EXPECT_TRUE(mirrored.contains(QStringLiteral("13700000001")) && mirrored.contains(QStringLiteral("13700000002")));
}

TEST_F(MmsList, DroppedPublicGroupAloneInTaskModeSkippedOutsideIt)
{
    std::vector<RecipientRecord> drop{MakeTaskGroupEntry(QStringLiteral("全体"), 2, QStringLiteral("G1")),
                                      MakeRecipient(QStringLiteral("甲"), {}, QStringLiteral("13800000001"), kPublicBookSource, {}),
                                      MakeRecipient(QStringLiteral("乙"), {}, QStringLiteral("13800000002"), kPublicBookSource, {})};
    QMimeData data;
    data.setData(kUserDragMimeType, EncodeUserDragData(drop.data(), drop.size()));
    list->OnDropRecipients(&data);
    EXPECT_EQ(Column(2), (QStringList{"13800000001", "13800000002"}));
    EXPECT_FALSE(list->IsTaskMode());

    // The changed list is let go without saving.
    Prompts::QueueAnswer(platform::IDNO);
    ASSERT_EQ(list->NewList(), 1);
    Item<QCheckBox>(DLG_SendMms::IDC_TASK)->click();
    list->OnDropRecipients(&data);
    EXPECT_EQ(Column(0), QStringList{QStringLiteral("全体")});
}

TEST_F(MmsList, ClearKeepsSubmittedRowsAndChangesAreRefusedWhileSending)
{
    AddNumbers(3);
    list->SetStateText(1, QStringLiteral("提交成功"));
    list->OnListCommand(DLG_SendMms::ID_CLEAR_ROWS);
    EXPECT_EQ(Column(2), QStringList{"13900000001"});
    EXPECT_EQ(Mirror(), QStringList{"13900000001"});
    list->SetSending(true);
    Type(QStringLiteral("13800138000"));
    AddNumbers(1, 50);
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_EQ(Prompted(), (QStringList{"正在发送短信中，此操作无效!", "正在发送短信中，此操作无效!"}));
    list->SetSending(false);
}
