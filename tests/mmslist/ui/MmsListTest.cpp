// The recipient half of the MMS list: what typed numbers, drops and the tree's entries put
// into the rows and the mirror table, the task mode and its cap, and what the user is told.
#include "faxmms/ui/FaxListFixture.h"

#include "faxmms/mms/ui/DLG_SendMms.h"
#include "foundation/ui/CReportCtrl.h"
#include "shell/sendlist/UserDragMime.h"

#include <QGroupBox>
#include <QMimeData>

using platform::Prompts;

namespace {

const QString kBadTyped = QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！");
const QString kTaskLimit = QStringLiteral(
    "当前为任务模式，最多只允许添加100个号码，超出的将会被丢弃！\r\n如需发送私人通讯录数据，建议使用普通模式。");

class MmsList : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        for (const char* table : {"Back", "mmssendtemp", "mmsbox", "mmsitem", "mmslog"})
            EXPECT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        frame->m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_TASKS);
        list = std::make_unique<DLG_SendMms>();
        list->SetDatabase(&books.db);
        list->SetMainFrame(frame.get());
    }
    void TearDown() override
    {
        list.reset();
        frame.reset();
        Prompts::ResetScript();
    }
    template <typename T = QWidget>
    T* Item(int id) const
    {
        return platform::GetDlgItem<T>(list.get(), id);
    }
    QStringList Column(int c) const
    {
        QStringList n;
        for (int r = 0; r < list->RowCount(); ++r)
            n << list->List()->GetItemText(r, c);
        return n;
    }
    QStringList Mirror()
    {
        QStringList n;
        CAdoRecordSet rs(&books.db);
        EXPECT_TRUE(rs.Open(QStringLiteral("select Mobile from mmssendtemp order by Mobile")));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString v;
            rs.GetValueString(0, v);
            n << v;
        }
        return n;
    }
    QStringList Prompted() const
    {
        QStringList texts;
        for (const platform::PromptRecord& p : Prompts::Recorded())
            texts << p.text;
        return texts;
    }
    void Type(const QString& text)
    {
        Item<QLineEdit>(DLG_SendMms::IDC_NUMBERS)->setText(text);
        list->OnAddNumbers();
    }
    QString Caption() const { return Item<QGroupBox>(DLG_SendMms::IDC_LIST_GROUP)->title(); }
    void AddNumbers(int n, int from = 0)
    {
        std::vector<RecipientRecord> r;
        for (int i = 0; i < n; ++i)
            r.push_back(MakeRecipient(QStringLiteral("人%1").arg(i), {}, QStringLiteral("139%1").arg(from + i, 8, 10, QChar('0')),
                                      {}, {}));
        list->AddRecipients(int(r.size()), r.data());
    }

    grouptest::Books books;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<DLG_SendMms> list;
};

}  // namespace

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

    list->NewList();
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
