// The MMS list kept as an MMS box: one mmsbox row with the MMS blob, its size and the mode,
// an mmsitem row per recipient; loading it back (a damaged MMS still loads its rows), the
// save question, resending a sent box, and the MMS surviving a hidden, unchanged list.
#include "mmslist/ui/MmsListFixture.h"

#include "platform/Clock.h"

#include <QDateEdit>
#include <QLabel>
#include <QTimeEdit>

using namespace mmslisttest;

namespace {

// Adds a fixed set of three recipients and a way to save them as a new box, so the tests can
// compare mmsitem with kSavedItems position by position.
class MmsBoxes : public MmsList {
protected:
    // The second and third recipients leave some fields empty, so that empty values are also
    // followed into the database and back.
    void AddRows()
    {
        std::vector<RecipientRecord> r{
            MakeRecipient(QStringLiteral("张三"), QStringLiteral("老张"), QStringLiteral("13800000001"),
                          QStringLiteral("客户"), QStringLiteral("周一回访")),
            MakeRecipient(QStringLiteral("李四"), {}, QStringLiteral("13800000002"), {}, {}),
            MakeRecipient(QStringLiteral("王五"), {}, QStringLiteral("13800000003"), QStringLiteral("同事"), {})};
        list->AddRecipients(int(r.size()), r.data());
    }
    // FinishItemsSave has to come before mmsitem is read, since SaveList alone does not promise
    // that the recipient rows are written. The checks here are not fatal; a caller that depends on
    // the box asserts the id itself.
    int SaveNew()
    {
        AddRows();
        FillMms(3000);
        EXPECT_EQ(list->SaveList(1), 1);
        list->FinishItemsSave();
        return list->GetLoadedBoxId();
    }
    // Ordering by ItemID returns the rows in the order they were saved, which the comparisons rely
    // on.
    QList<QStringList> Items()
    {
        return Rows(QStringLiteral("select Name, NikeName, mmsNum, GroupID, Status, BZ from mmsitem order by ItemID"));
    }
};

// Columns follow the select in Items(). Status is "0" for rows not yet sent, and empty fields read
// back as empty strings.
const QList<QStringList> kSavedItems{
    {QStringLiteral("张三"), QStringLiteral("老张"), QStringLiteral("13800000001"), QStringLiteral("客户"), "0",
     QStringLiteral("周一回访")},
    {QStringLiteral("李四"), "", QStringLiteral("13800000002"), "", "0", ""},
    {QStringLiteral("王五"), "", QStringLiteral("13800000003"), QStringLiteral("同事"), "0", ""}};

}  // namespace

TEST_F(MmsBoxes, SavedListStoresTheMmsAndRowsAndLoadsBack)
{
    const int box = SaveNew();
    ASSERT_GT(box, 0);
    const QByteArray blob = list->Mms().Blob();
    ASSERT_FALSE(blob.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("select BoxType, MmsUpID, Title, mmSize, Task, Timer from mmsbox")),
              (QList<QStringList>{{"0", "0", QStringLiteral("新品发布"), QString::number(list->Mms().Header().TotalMedia),
                                   "0", ""}}));
    EXPECT_EQ(StoredMms(box), blob);
    EXPECT_EQ(Items(), kSavedItems);
    // After the save the rows in the list must carry the ids the database gave them.
    const QList<QStringList> ids = Rows(QStringLiteral("select ItemID from mmsitem order by ItemID"));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(list->ReadRow(r).ItemID, ids[r][0].toInt());
    EXPECT_FALSE(list->IsListChanged());

    // Nothing changed: a new list asks nothing; loading brings everything back in order.
    ASSERT_EQ(list->NewList(), 1);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(list->Mms().Header().TotalMedia, 0);
    ASSERT_EQ(list->LoadList(box), 1);
    // Neither NewList nor LoadList asked to save, because the save had cleared the change marks.
    EXPECT_EQ(Prompted(), QStringList());
    EXPECT_EQ(Column(2), (QStringList{"13800000001", "13800000002", "13800000003"}));
    EXPECT_EQ(Column(1)[0], QStringLiteral("老张"));
    EXPECT_EQ(Column(5)[0], QStringLiteral("周一回访"));
    EXPECT_EQ(Item<QLineEdit>(DLG_SendMms::IDC_TITLE)->text(), QStringLiteral("新品发布"));
    EXPECT_EQ(Item<QLabel>(DLG_SendMms::IDC_MMS_ID)->text(), QStringLiteral("MMS ID:0"));
    EXPECT_EQ(list->Mms().Frame(0).Text(), QStringLiteral("欢迎光临"));
    EXPECT_EQ(list->ReadRow(0).ItemID, ids[0][0].toInt());
    EXPECT_FALSE(list->IsListChanged());
    EXPECT_FALSE(list->IsContentChanged());
    EXPECT_EQ(list->GetLoadedBoxId(), box);

    // An unchanged loaded list writes nothing unless forced; a changed one replaces its rows.
    books.Run(QStringLiteral("update mmsbox set Title='x'"));
    ASSERT_EQ(list->SaveList(0), 1);
    // The title put in behind the list's back is still there, which proves that the unforced save
    // wrote nothing.
    EXPECT_EQ(Rows(QStringLiteral("select Title from mmsbox"))[0][0], QStringLiteral("x"));
    // Deleting the middle recipient marks the list as changed, so the same SaveList(0) now writes.
    list->List()->SelectItem(1);
    list->OnListCommand(DLG_SendMms::ID_DELETE_ROWS);
    ASSERT_EQ(list->SaveList(0), 1);
    list->FinishItemsSave();
    EXPECT_EQ(Items(), (QList<QStringList>{kSavedItems[0], kSavedItems[2]}));
    // The box row is written again along with the recipients, so the title from the dialog
    // replaces 'x'.
    EXPECT_EQ(Rows(QStringLiteral("select Title from mmsbox"))[0][0], QStringLiteral("新品发布"));
}

TEST_F(MmsBoxes, DamagedMmsLoadsTheRowsAndOneEmptyFrame)
{
    const int box = SaveNew();
    // Gives the MMS in memory a different text and a second frame after the save. The single empty
    // frame found later must therefore come from the load and cannot be a leftover.
    list->Mms().Frame(0).SetText(QStringLiteral("第二帧"));
    ASSERT_TRUE(list->Mms().Append());
    ASSERT_TRUE(books.Run(QStringLiteral("update mmsbox set mm=? where BoxID=?"),
                          {CAdoVariant(QByteArray("\x01\x02\x03", 3)), CAdoVariant(int32_t(box))}));
    // Clears the change marks so that LoadList has nothing to ask about; no answer is queued.
    list->SetChanged(false, false);
    // Three bytes are no readable MMS, yet the load still reports success because the recipients
    // are intact.
    ASSERT_EQ(list->LoadList(box), 1);
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->Mms().FrameCount(), 1);
    EXPECT_EQ(list->Mms().Header().TotalMedia, 0);
    EXPECT_EQ(list->Mms().Frame(0).Text(), QString());
}

TEST_F(MmsBoxes, HidingAnUnchangedLoadedListKeepsItsMms)
{
    const int box = SaveNew();
    const QByteArray stored = StoredMms(box);
    ASSERT_EQ(list->NewList(), 1);
    ASSERT_EQ(list->LoadList(box), 1);
    list->show();
    list->close();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(Prompted(), QStringList());
    // The forced save writes the MMS from memory again. Had closing the window emptied it, the
    // stored blob would now differ from the copy taken earlier.
    ASSERT_EQ(list->SaveList(1), 1);
    EXPECT_EQ(StoredMms(box), stored);
    EXPECT_EQ(list->RowCount(), 3);
}

TEST_F(MmsBoxes, SaveQuestionAnswers)
{
    AddRows();
    FillMms(100);
    // Cancel keeps everything and stops the close.
    Prompts::QueueAnswer(platform::IDCANCEL);
    // The window has to be visible first, so that staying visible after close() shows that the
    // close was stopped.
    list->show();
    list->close();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("发送列表已更改，是否保存？")});
    // No empties the list and its MMS.
    Prompts::QueueAnswer(platform::IDNO);
    // "No" also returns 1, meaning the caller may go on; the list is emptied without a box being
    // written.
    EXPECT_EQ(list->QuerySaveList(), 1);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(list->Mms().Header().TotalMedia, 0);
    EXPECT_EQ(Item<QLineEdit>(DLG_SendMms::IDC_TITLE)->text(), QString());
    EXPECT_FALSE(list->IsListChanged());
    EXPECT_EQ(Rows(QStringLiteral("select BoxID from mmsbox")).size(), 0);
    // Yes saves.
    AddRows();
    // The "No" above emptied the rows, the title and the MMS, so all of them are filled in again
    // before the "Yes" case.
    FillMms(100);
    Prompts::QueueAnswer(platform::IDYES);
    EXPECT_EQ(list->QuerySaveList(), 1);
    list->FinishItemsSave();
    EXPECT_EQ(Rows(QStringLiteral("select BoxID from mmsbox")).size(), 1);
    EXPECT_EQ(Items(), kSavedItems);
    list->hide();
}

// Takes the reasons for refusal one at a time: each step repairs the previous fault before
// bringing in the next, so the three prompts must appear in this order.
TEST_F(MmsBoxes, RefusalsOfASave)
{
    AddRows();
    FillMms(100, QString());
    EXPECT_EQ(list->SaveList(1), 0);
    // One byte above the account's limit: 200 * 1024 + 1 = 204801.
    FillMms(kMaxKb * 1024 + 1);
    EXPECT_EQ(list->SaveList(1), 0);
    FillMms(100);
    Item<QAbstractButton>(DLG_SendMms::IDC_SCHEDULE)->click();
    // The schedule is kept to the minute, so two minutes back lies in the past whatever the
    // current second is.
    const QDateTime past = QDateTime::currentDateTime().addSecs(-120);
    Item<QDateEdit>(DLG_SendMms::IDC_DATE)->setDate(past.date());
    Item<QTimeEdit>(DLG_SendMms::IDC_TIME)->setTime(past.time());
    EXPECT_EQ(list->SaveList(1), 0);
    EXPECT_EQ(Prompted(), (QStringList{QStringLiteral("输入的彩信标题不能为空!"),
                                       QStringLiteral("所编辑的彩信超出最大限制容量，请缩减素材后重试!"),
                                       QStringLiteral("定时时间不能小于当前时间，请调整!")}));
    // None of the three refusals may leave a box behind.
    EXPECT_EQ(Rows(QStringLiteral("select BoxID from mmsbox")).size(), 0);
    // An hour ahead is kept as the schedule, to the minute.
    const QDateTime ahead = QDateTime::currentDateTime().addSecs(3600);
    Item<QDateEdit>(DLG_SendMms::IDC_DATE)->setDate(ahead.date());
    Item<QTimeEdit>(DLG_SendMms::IDC_TIME)->setTime(ahead.time());
    ASSERT_EQ(list->SaveList(1), 1);
    CAdoRecordSet rs(&books.db);
    ASSERT_TRUE(rs.Open(QStringLiteral("select Timer from mmsbox")));
    COleDateTime timer;
    ASSERT_TRUE(rs.GetCollect(0, timer));
    // The seconds are dropped on both sides: 14:30:45 is stored as 14:30:00.
    EXPECT_EQ(timer.ToQDateTime(), QDateTime(ahead.date(), QTime(ahead.time().hour(), ahead.time().minute())));
}

TEST_F(MmsBoxes, TaskModeIsStoredFromTheFirstSave)
{
    AddRows();
    FillMms(100);
    Item<QCheckBox>(DLG_SendMms::IDC_TASK)->click();
    ASSERT_TRUE(list->IsTaskMode());
    ASSERT_EQ(list->SaveList(1), 1);
    const int box = list->GetLoadedBoxId();
    EXPECT_EQ(Rows(QStringLiteral("select Task from mmsbox"))[0][0], QStringLiteral("1"));
    Prompts::QueueAnswer(platform::IDNO);
    ASSERT_EQ(list->NewList(), 1);
    // The new list has to leave task mode first; otherwise the check after LoadList could not show
    // that the mode comes from the stored Task column.
    EXPECT_FALSE(list->IsTaskMode());
    ASSERT_EQ(list->LoadList(box), 1);
    EXPECT_TRUE(list->IsTaskMode());
    EXPECT_FALSE(Item(DLG_SendMms::IDC_LOG)->isEnabled());
}

TEST_F(MmsBoxes, SentBoxOpensReadOnlyAndResendsAsANewBoxKeepingTheFileId)
{
    const int box = SaveNew();
    // Turns the saved box into a sent one directly in the database, with a file id of 4321, so no
    // platform is needed.
    ASSERT_TRUE(books.Run(QStringLiteral("update mmsbox set BoxType='1', MmsUpID=4321")));
    ASSERT_TRUE(books.Run(QStringLiteral("update mmsitem set Status='1'")));
    ASSERT_EQ(list->LoadList(box), 1);
    EXPECT_TRUE(list->IsSent());
    EXPECT_FALSE(Item(DLG_SendMms::IDC_SEND)->isEnabled());
    EXPECT_FALSE(Item(DLG_SendMms::IDC_TITLE)->isEnabled());
    EXPECT_TRUE(Item(DLG_SendMms::IDC_RESEND)->isEnabled());
    EXPECT_TRUE(Item(DLG_SendMms::IDC_NEW)->isEnabled());
    // Status 1 in mmsitem is shown as submitted; after the resend the same column must read as not
    // sent.
    EXPECT_EQ(Column(3), (QStringList{"提交成功", "提交成功", "提交成功"}));
    EXPECT_EQ(list->BuildContextMenu(), nullptr);

    // The box id falls to 0, so the next save inserts a box instead of overwriting the sent one.
    // The list counts as changed but its content does not, and the file id stays in use.
    ASSERT_EQ(list->ResendList(box), 1);
    EXPECT_EQ(list->GetLoadedBoxId(), 0);
    EXPECT_FALSE(list->IsSent());
    EXPECT_TRUE(list->IsListChanged());
    EXPECT_FALSE(list->IsContentChanged());
    EXPECT_EQ(list->FileId(), 4321);
    EXPECT_TRUE(Item(DLG_SendMms::IDC_SEND)->isEnabled());
    EXPECT_EQ(Column(3), (QStringList{"未发", "未发", "未发"}));
    ASSERT_EQ(list->SaveList(0), 1);
    list->FinishItemsSave();
    // The sent box keeps its row, and the new one follows it with type 0 and the same file id.
    EXPECT_EQ(Rows(QStringLiteral("select BoxType, MmsUpID from mmsbox order by BoxID")),
              (QList<QStringList>{{"1", "4321"}, {"0", "4321"}}));
    // Three rows belong to the new box; those of the sent box still have status 1.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from mmsitem where Status='0'"))[0][0], QStringLiteral("3"));
}
