// The fax list kept as a fax box: saving (its refusals, the schedule against the program
// clock, one faxbox row and a faxitem row per recipient), loading (rows reversed, a sent box
// read-only), resending, the save question and values wider than their columns.
#include "faxmms/ui/FaxListFixture.h"

#include "platform/Clock.h"
#include "public/ado/AdoRecordSet.h"

#include <QDateEdit>
#include <QFile>
#include <QTimeEdit>

using platform::Prompts;

namespace {

// Tests of the list against the database in books. Fill builds a list that can be saved, Schedule
// sets its time, and Rows, Count and States read back what was stored or shown. FinishItemsSave is
// called after SaveList wherever faxitem is read next, as the rows are finished separately from
// the box.
class FaxBoxes : public faxtest::FaxList {
protected:
    void TearDown() override
    {
        // The frozen clock is shared by the whole process, so it is released here, or later tests
        // would run at the frozen time.
        platform::Clock::UseSystem();
        faxtest::FaxList::TearDown();
    }
    // A list ready to save: title, one attachment and `numbers` typed in this order.
    void Fill(const QStringList& numbers, const QString& title = QStringLiteral("季度报价"))
    {
        // With no numbers the list stays without rows, and an empty title is passed on as it is;
        // the refusal cases use both.
        for (const QString& n : numbers)
            Type(n);
        Item<QLineEdit>(DLG_SendFax::IDC_TITLE)->setText(title);
        Attach(1, QStringLiteral("报价单.doc"));
    }
    void Attach(int k, const QString& name)
    {
        const QString path = testenv::Path(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("fax");
        f.close();
        // The path must be queued before the choice asks for it. testenv::Path gives the expected
        // path again later, so the tests compare by name.
        Prompts::QueuePath(path);
        list->OnChooseAttachment(k);
    }
    int Count(const QString& sql)
    {
        CAdoRecordSet rs(&books.db);
        EXPECT_TRUE(rs.Open(sql));
        CAdoVariant v;
        // Reads the first column of the first row, so the query has to return a row, as count(*)
        // does even when nothing matches.
        rs.GetCollect(0, v);
        return int(v.Integer());
    }
    QList<QStringList> Rows(const QString& sql) { return readback::Rows(&books.db, sql); }
    QStringList States() const
    {
        QStringList s;
        for (int r = 0; r < list->RowCount(); ++r)
            s << list->List()->GetItemText(r, 2);
        return s;
    }
    void Schedule(const QDateTime& at)
    {
        // The click toggles the tick, so a second call on the same list would unschedule it again.
        Item<QAbstractButton>(DLG_SendFax::IDC_SCHEDULE)->click();
        Item<QDateEdit>(DLG_SendFax::IDC_DATE)->setDate(at.date());
        Item<QTimeEdit>(DLG_SendFax::IDC_TIME)->setTime(at.time());
    }
};

TEST_F(FaxBoxes, SavedListLoadsBackReversedAndTheLoadedBoxAsksNothing)
{
    Fill({QStringLiteral("01011111111"), QStringLiteral("02022222222"), QStringLiteral("075533333333")});
    ASSERT_EQ(list->SaveList(1), 1);
    list->FinishItemsSave();
    const int box = list->GetLoadedBoxId();
    ASSERT_GT(box, 0);
    // A box never sent has BoxType 0 and, with nothing uploaded, FaxUpID 0. The unused second
    // attachment and the null Timer both read back as empty strings.
    EXPECT_EQ(Rows(QStringLiteral("select BoxType, FaxUpID, Title, FileName1, FileName2, Timer from faxbox")),
              (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("季度报价"),
                                   testenv::Path(QStringLiteral("报价单.doc")), QString(), QString()}}));
    // Written from the top row down; every row holds the ItemID it was saved under.
    const QList<QStringList> items =
        Rows(QStringLiteral("select ItemID, FaxNum, Status, BoxID from faxitem order by ItemID"));
    ASSERT_EQ(items.size(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(items[r][1], Numbers()[r]);
        EXPECT_EQ(items[r][3], QString::number(box));
        // The row in memory takes over the ItemID given by the database, which ties later results
        // to the stored row.
        EXPECT_EQ(list->ReadRow(r).ItemID, items[r][0].toInt());
    }
    // Forced again unchanged: the box row only.
    ASSERT_EQ(list->SaveList(1), 1);
    list->FinishItemsSave();
    EXPECT_EQ(Rows(QStringLiteral("select ItemID from faxitem order by ItemID")).size(), 3);
    // The same first ItemID shows that the rows were left alone, not deleted and written anew; a
    // count of 3 alone could not tell.
    EXPECT_EQ(Rows(QStringLiteral("select ItemID from faxitem order by ItemID"))[0][0], items[0][0]);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxbox")), 1);

    const QStringList saved = Numbers();
    ASSERT_EQ(list->NewList(), 1);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(Mirror(), QStringList());
    // A new list keeps the attachments.
    EXPECT_EQ(list->AttachmentPath(1), testenv::Path(QStringLiteral("报价单.doc")));
    // From here on any prompt counts: the check at the end expects none from either load.
    Prompts::ResetScript();
    ASSERT_EQ(list->LoadList(box), 1);
    // Rows are saved from the top down with rising ItemIDs and load in the opposite order: A, B, C
    // come back as C, B, A.
    QStringList reversed(saved.crbegin(), saved.crend());
    EXPECT_EQ(Numbers(), reversed);
    EXPECT_EQ(Item<QLineEdit>(DLG_SendFax::IDC_TITLE)->text(), QStringLiteral("季度报价"));
    EXPECT_EQ(Item<QLineEdit>(DLG_SendFax::IDC_FILE1)->text(), QStringLiteral("报价单.doc"));
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有3条记录"));
    EXPECT_EQ(Mirror().size(), 3);
    // Filling the title, attachment and rows during a load must not count as an edit, or leaving
    // the list would raise the save question.
    EXPECT_FALSE(list->IsChanged());
    // Changed, then the loaded box again: nothing asked, nothing changed.
    Type(QStringLiteral("01044444444"));
    EXPECT_EQ(list->LoadList(box), 1);
    // Four rows, the typed one included, show that the box was not read again; a real load would
    // have brought back three.
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(Prompted(), QStringList());
}

TEST_F(FaxBoxes, RefusalsNameTheirCauseAndWriteNothing)
{
    // The 20 seconds matter. Scheduling for the present minute gives 10:30:00, which is before
    // 10:30:20 and refused; 60 seconds later gives 10:31:20, cut to 10:31:00, which is accepted.
    const QDateTime now(QDate(2026, 5, 4), QTime(10, 30, 20));
    platform::Clock::Freeze(now);
    struct Case {
        const char* name;
        // Run inside the loop, after Make, because the lambdas work on the fixture's current list.
        // Each one leaves out or spoils a single thing, so only one refusal can apply.
        std::function<void()> prepare;
        QString message;
    } cases[] = {
        {"no title", [&] { Fill({QStringLiteral("01011111111")}, {}); }, QStringLiteral("输入的传真说明不能为空!")},
        {"no rows", [&] { Fill({}); }, QStringLiteral("列表里没输入要发送的目标号码!")},
        {"no attachment",
         [&] {
             Type(QStringLiteral("01011111111"));
             Item<QLineEdit>(DLG_SendFax::IDC_TITLE)->setText(QStringLiteral("t"));
         },
         QStringLiteral("至少需要一份传真附件!")},
        {"a minute ago",
         [&] {
             Fill({QStringLiteral("01011111111")});
             Schedule(now.addSecs(-60));
         },
         QStringLiteral("定时时间不能小于当前时间，请调整!")},
        // Seconds are taken as 0: the present minute lies before now.
        {"this minute",
         [&] {
             Fill({QStringLiteral("01011111111")});
             Schedule(now);
         },
         QStringLiteral("定时时间不能小于当前时间，请调整!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(UserRights::RIGHT_SEND);
        c.prepare();
        // Clears the prompts of the preparation, leaving only the message from SaveList.
        Prompts::ResetScript();
        EXPECT_EQ(list->SaveList(1), 0);
        EXPECT_EQ(Prompted(), QStringList{c.message});
        EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("错误"));
        // A refusal comes before anything is written: no box id is taken and faxbox stays empty
        // through all the cases.
        EXPECT_EQ(list->GetLoadedBoxId(), 0);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from faxbox")), 0);
    }
    // The next minute is accepted and stored; loading it ticks the schedule again.
    Make(UserRights::RIGHT_SEND);
    Fill({QStringLiteral("01011111111")});
    Schedule(now.addSecs(60));
    ASSERT_EQ(list->SaveList(1), 1);
    EXPECT_EQ(Rows(QStringLiteral("select Timer from faxbox"))[0][0], QStringLiteral("2026-05-04 10:31:00"));
    const int scheduled = list->GetLoadedBoxId();
    // Unscheduled: Timer is null, and loading shows the present time unticked.
    ASSERT_EQ(list->NewList(), 1);
    // Fill does not touch the schedule, so the null Timer checked below also shows that NewList
    // cleared the tick left by the scheduled box.
    Fill({QStringLiteral("01022222222")});
    ASSERT_EQ(list->SaveList(1), 1);
    const int plain = list->GetLoadedBoxId();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxbox where Timer is null")), 1);
    ASSERT_EQ(list->LoadList(scheduled), 1);
    EXPECT_TRUE(Item<QAbstractButton>(DLG_SendFax::IDC_SCHEDULE)->isChecked());
    EXPECT_EQ(Item<QTimeEdit>(DLG_SendFax::IDC_TIME)->time(), QTime(10, 31));
    // Moves the clock from 10:30:20 to 11:30:20. The time field still shows 10:31 from the
    // scheduled box, so hour 11 can only come from reading the clock anew on load.
    platform::Clock::Advance(3600 * 1000);
    ASSERT_EQ(list->LoadList(plain), 1);
    EXPECT_FALSE(Item<QAbstractButton>(DLG_SendFax::IDC_SCHEDULE)->isChecked());
    EXPECT_FALSE(Item(DLG_SendFax::IDC_DATE)->isEnabled());
    EXPECT_EQ(Item<QTimeEdit>(DLG_SendFax::IDC_TIME)->time().hour(), 11);
}

TEST_F(FaxBoxes, SaveQuestionYesNoCancel)
{
    // Yes saves and empties the list, No empties it without saving, and Cancel makes NewList
    // return 0 with the row still there.
    struct Case {
        int answer;
        int result;
        int boxes;
        int rowsLeft;
    } cases[] = {{platform::IDYES, 1, 1, 0}, {platform::IDNO, 1, 0, 0}, {platform::IDCANCEL, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Only faxbox is emptied between cases, so the item count below is limited to rows whose
        // box still exists.
        ASSERT_TRUE(books.Run(QStringLiteral("delete from faxbox")));
        Make(UserRights::RIGHT_SEND);
        Fill({QStringLiteral("01011111111")});
        Prompts::ResetScript();
        Prompts::QueueAnswer(c.answer);
        EXPECT_EQ(list->NewList(), c.result);
        list->FinishItemsSave();
        EXPECT_EQ(Prompted(), QStringList{QStringLiteral("发送列表已更改，是否保存？")});
        EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("保存"));
        // The mask leaves only the button set, so an icon flag does not disturb the comparison.
        EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_TYPEMASK, unsigned(platform::MB_YESNOCANCEL));
        EXPECT_EQ(Count(QStringLiteral("select count(*) from faxbox")), c.boxes);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from faxitem where BoxID in (select BoxID from faxbox)")),
                  c.boxes);
        EXPECT_EQ(list->RowCount(), c.rowsLeft);
        EXPECT_EQ(Item<QLineEdit>(DLG_SendFax::IDC_TITLE)->text().isEmpty(), c.rowsLeft == 0);
    }
    // The close box asks too: Cancel keeps the window, No hides it.
    Make(UserRights::RIGHT_SEND);
    Fill({QStringLiteral("01011111111")});
    list->show();
    // Cancel leaves the list changed, so the second close asks again and takes the next queued
    // answer.
    Prompts::QueueAnswer(platform::IDCANCEL);
    list->close();
    EXPECT_TRUE(list->isVisible());
    Prompts::QueueAnswer(platform::IDNO);
    list->close();
    EXPECT_FALSE(list->isVisible());
}

TEST_F(FaxBoxes, SentBoxIsReadOnlyAndResendMakesANewUnsentList)
{
    Fill({QStringLiteral("01011111111"), QStringLiteral("02022222222")});
    ASSERT_EQ(list->SaveList(1), 1);
    list->FinishItemsSave();
    const int box = list->GetLoadedBoxId();
    // Marks the box as sent directly in the database, which spares the test a whole run; 7001
    // stands for the file id such a run would have left.
    ASSERT_TRUE(books.Run(QStringLiteral("update faxbox set BoxType='1', FaxUpID=7001 where BoxID=?"),
                          {CAdoVariant(int32_t(box))}));
    ASSERT_TRUE(books.Run(QStringLiteral("update faxitem set Status='1'")));
    // Loading the box that is already loaded does nothing, so the list has to let go of it first
    // for the altered rows to be read.
    ASSERT_EQ(list->NewList(), 1);
    ASSERT_EQ(list->LoadList(box), 1);
    EXPECT_TRUE(list->IsSent());
    EXPECT_EQ(States(), QStringList(2, QStringLiteral("提交成功")));
    for (int id : {int(DLG_SendFax::IDC_SEND), int(DLG_SendFax::IDC_SAVE), int(DLG_SendFax::IDC_TITLE),
                   int(DLG_SendFax::IDC_BROWSE1)})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    EXPECT_TRUE(Item(DLG_SendFax::IDC_NEW)->isEnabled());
    EXPECT_TRUE(Item(DLG_SendFax::IDC_RESEND)->isEnabled());

    // Resend through its button: the question, then every row unsent; title, attachments and
    // the file id stay, and the next save writes a new box.
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    Item<QAbstractButton>(DLG_SendFax::IDC_RESEND)->click();
    EXPECT_EQ(Prompted(),
              QStringList{QStringLiteral("你选择的是\"重新发送\"，本任务中所有传真将会被再次重新发送！\r\n是否继续？")});
    EXPECT_FALSE(list->IsSent());
    EXPECT_EQ(States(), QStringList(2, QStringLiteral("未发")));
    // With the box id back at 0 the next save inserts a box instead of updating the sent one,
    // while the kept file id still points to the earlier upload.
    EXPECT_EQ(list->GetLoadedBoxId(), 0);
    EXPECT_EQ(list->FaxFileId(), 7001);
    EXPECT_TRUE(Item(DLG_SendFax::IDC_SEND)->isEnabled());
    EXPECT_EQ(Item<QLineEdit>(DLG_SendFax::IDC_TITLE)->text(), QStringLiteral("季度报价"));
    ASSERT_EQ(list->SaveList(1), 1);
    list->FinishItemsSave();
    EXPECT_NE(list->GetLoadedBoxId(), box);
    // Rows takes no parameters, so the box id is put into the text of the query.
    EXPECT_EQ(Rows(QStringLiteral("select FaxUpID, BoxType from faxbox where BoxID=?").replace(
                  QLatin1String("?"), QString::number(list->GetLoadedBoxId()))),
              (QList<QStringList>{{QStringLiteral("7001"), QStringLiteral("0")}}));
    // These two are the new box's rows; those of the sent box keep Status 1, so the resend has not
    // rewritten them.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from faxitem where Status='0'")), 2);
}

TEST_F(FaxBoxes, ValuesWiderThanTheirColumnsAreStoredWhole)
{
    const QString name = QStringLiteral("北京星辰国际贸易有限公司华北区销售部主任助理");   // 22 > 20
    const QString group = QStringLiteral("公用通讯录/华北区/北京/朝阳/客户");   // 18 > 16
    RecipientRecord r = MakeRecipient(name, {}, QStringLiteral("01011111111"), group, {});
    list->AddRecipients(1, &r);
    Item<QLineEdit>(DLG_SendFax::IDC_TITLE)->setText(QStringLiteral("t"));
    // The name alone has 74 characters, so the path passes 64 whatever directory it lies in.
    const QString longName = QString(70, u'长') + QStringLiteral(".doc");   // the path exceeds 64
    Attach(2, longName);
    ASSERT_EQ(list->SaveList(1), 1);
    list->FinishItemsSave();
    const int box = list->GetLoadedBoxId();
    ASSERT_EQ(list->NewList(), 1);
    ASSERT_EQ(list->LoadList(box), 1);
    EXPECT_EQ(list->List()->GetItemText(0, 0), name);
    EXPECT_EQ(list->List()->GetItemText(0, 3), group);
    EXPECT_EQ(list->AttachmentPath(2), testenv::Path(longName));
    // Slot 1 shows its name in IDC_FILE1 and slot 2 in IDC_FILE1 + 2, so the control ids advance
    // by two per slot. The field shows the bare file name, while AttachmentPath returns the full
    // path.
    EXPECT_EQ(Item<QLineEdit>(DLG_SendFax::IDC_FILE1 + 2)->text(), longName);
}

}  // namespace
