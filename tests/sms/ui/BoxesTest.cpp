// Saved lists: the save refusals, the save question, loading, resending and starting lists,
// and the workers that write the rows and the submit results.
#include "SendListFixture.h"

#include "platform/Clock.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "sms/SubmitStore.h"
#include "ui/Paste.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimeEdit>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using platform::Prompts;

namespace sendlisttest {
namespace {

// Saves, loads, resends and deletes nothing but what a scratch database holds, then reads its
// tables back with SQL. Rows go in through the list window, SaveBox stores the box and
// FinishItemsSave must follow before smsitem is read. LoadList takes the way back. Other tests
// write smsbox and smsitem directly, or hand submit results to the list's ResultWriter and call
// StopThreads before looking at the tables. Prompts plays the user: an answer is queued before the
// call that asks, and the recorded texts are checked afterwards. The fixture class adds the three
// tables and the helpers that fill, save and query.
class Boxes : public SendList {
protected:
    // The base SetUp comes first because books and list are used right after it. The tables are
    // created before the list is given the database, so it never works on one without them.
    void SetUp() override
    {
        SendList::SetUp();
        for (const char* table : {"smsbox", "smsitem", "smslog"})
            EXPECT_TRUE(books.Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        list->SetDatabase(&books.db, QStringLiteral("pw"));
    }
    // Returns one string for each row with the columns joined by '|', so a whole result compares
    // with a plain list: three numbers come back as "5000|1500|5000", and a lone count as a list
    // of one string.
    QStringList Query(const QString& sql)
    {
        QStringList out;
        CAdoRecordSet rs(&books.db);
        EXPECT_TRUE(rs.Open(sql));
        while (!rs.IsEOF()) {
            QStringList row;
            for (long c = 0; c < rs.GetFieldsCount(); ++c) {
                CAdoVariant v;
                rs.GetCollect(int(c), v);
                // Only VT_BSTR is taken as text; a value of another type goes through Integer(),
                // so queries should select texts and whole numbers.
                row << (v.vt() == VT_BSTR ? v.Text() : QString::number(v.Integer()));
            }
            out << row.join(QLatin1Char('|'));
            rs.MoveNext();
        }
        return out;
    }
    // Adds n rows that differ in name, number and memo. The counter is padded to four digits, so i
    // = 2 gives 13900000002; the numbers keep their 11 digits up to i = 9999. Each call starts
    // again at 0, so a second call on a filled list repeats its numbers.
    void AddNumbers(int n)
    {
        std::vector<RecipientRecord> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back(Person(QStringLiteral("客户%1").arg(i), QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0')),
                                  QStringLiteral("备注%1").arg(i)));
        Add(rows);
    }
    // Leaves a stored box of three rows open in the list and returns its id. FinishItemsSave
    // completes the writing of the rows, so callers may query smsitem at once.
    int SaveThree()
    {
        AddNumbers(3);
        list->SetMessageText(QStringLiteral("你好"));
        EXPECT_EQ(list->SaveBox(1), 1);
        list->FinishItemsSave();
        return list->GetBoxId();
    }
};

TEST_F(Boxes, RefusedSavesTellWhyAndStoreNothing)
{
    struct Case {
        const char* name;
        bool text, rows, pastSchedule, dated;
        // A null message marks the case that must save without a prompt.
        const char16_t* message;
    } cases[] = {
        {"empty text", false, true, false, false, u"输入的短信内容不能为空!"},
        {"no rows", true, false, false, false, u"列表里没输入要发送的目标号码!"},
        {"past schedule", true, true, true, false, u"定时时间不能小于当前时间，请调整!"},
        {"dated mode", true, true, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Make gives each case a new list, which has to be given the database again; the database
        // itself is shared by all cases.
        Make(kAllRights);
        list->SetDatabase(&books.db, QStringLiteral("pw"));
        Prompts::ResetScript();
        if (c.rows)
            AddNumbers(1);
        if (c.text)
            list->SetMessageText(QStringLiteral("你好"));
        if (c.pastSchedule) {
            Item<QCheckBox>(DLG_Send::IDC_SCHEDULE)->click();
            // Yesterday is past whatever time the time field holds, so the case does not depend on
            // the hour of the run.
            Item<QDateEdit>(DLG_Send::IDC_DATE)->setDate(QDate::currentDate().addDays(-1));
        }
        // Same past schedule as the case before, plus dated mode: the check against the current
        // time must not apply to it.
        if (c.dated)
            list->SetDatedMode(1);
        const int saved = list->SaveBox(1);
        list->FinishItemsSave();
        if (c.message) {
            EXPECT_EQ(saved, 0);
            ASSERT_FALSE(Prompted().isEmpty());
            EXPECT_EQ(Prompted().last(), QString::fromUtf16(c.message));
            // The count can be 0 only while no earlier case has stored a box, so the one case that
            // saves has to stay last in the table.
            EXPECT_EQ(Query(QStringLiteral("select count(*) from smsbox")), QStringList{QStringLiteral("0")});
        } else {
            EXPECT_EQ(saved, 1);
            EXPECT_TRUE(Prompted().isEmpty());
        }
    }
}

TEST_F(Boxes, ASavedListLoadsBackAsItWas)
{
    const int box = SaveThree();
    ASSERT_GT(box, 0);
    // ItemID is the first column, so section(0, 0) of a stored row gives its id. Ordering by it
    // makes stored[i] the counterpart of list row i.
    const QStringList stored = Query(QStringLiteral("select ItemID, Name, Mobile, BZ, Status from smsitem order by ItemID"));
    ASSERT_EQ(stored.size(), 3);
    // Saving also puts the new database ids into the rows of the open list, not only into the
    // table.
    EXPECT_EQ(list->GetRecipientAt(1).ItemID, stored[1].section(QLatin1Char('|'), 0, 0).toInt());
    // Unchanged: nothing asked, nothing written again.
    EXPECT_EQ(list->SaveBox(0), 1);
    list->FinishItemsSave();
    // Compared with the id read before the second save: rows deleted and inserted again under new
    // ids would show here.
    EXPECT_EQ(Query(QStringLiteral("select ItemID from smsitem order by ItemID")).first(),
              stored[0].section(QLatin1Char('|'), 0, 0));

    ASSERT_EQ(list->NewList(), 1);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(list->MessageText(), QString());
    // Clears what was recorded so far, so that the empty list of prompts below speaks for LoadList
    // alone.
    Prompts::ResetScript();
    ASSERT_EQ(list->LoadList(box), 1);
    EXPECT_TRUE(Prompted().isEmpty());
    EXPECT_EQ(list->MessageText(), QStringLiteral("你好"));
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("13900000000"), QStringLiteral("13900000001"), QStringLiteral("13900000002")}));
    EXPECT_EQ(list->GetRecipientAt(2).ItemID, stored[2].section(QLatin1Char('|'), 0, 0).toInt());
    EXPECT_EQ(list->List()->GetItemText(1, 5), QStringLiteral("备注1"));
    EXPECT_FALSE(list->IsModified());
    // A box that is gone: the list stays.
    EXPECT_EQ(list->LoadList(box + 100), 0);
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->GetBoxId(), box);
    // The same box again: nothing asked even when changed.
    list->SetMessageText(QStringLiteral("改了"));
    EXPECT_EQ(list->LoadList(box), 1);
    EXPECT_TRUE(Prompted().isEmpty());
}

TEST_F(Boxes, TheSaveQuestionSavesDropsOrKeeps)
{
    AddNumbers(2);
    list->SetMessageText(QStringLiteral("你好"));
    // Cancel is the one answer that returns 0, and the list keeps its rows. Both No and Yes return
    // 1.
    Prompts::QueueAnswer(platform::IDCANCEL);
    EXPECT_EQ(list->QuerySaveList(), 0);
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_EQ(Prompts::Recorded().last().text, QStringLiteral("发送列表已更改，是否保存？"));
    EXPECT_EQ(Prompts::Recorded().last().caption, QStringLiteral("保存"));

    // No empties the list and its text and stores nothing, which is why the same two numbers can
    // be added again below.
    Prompts::QueueAnswer(platform::IDNO);
    EXPECT_EQ(list->QuerySaveList(), 1);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(list->MessageText(), QString());
    EXPECT_EQ(Query(QStringLiteral("select count(*) from smsbox")), QStringList{QStringLiteral("0")});

    AddNumbers(2);
    list->SetMessageText(QStringLiteral("再见"));
    Prompts::QueueAnswer(platform::IDYES);
    EXPECT_EQ(list->QuerySaveList(), 1);
    list->FinishItemsSave();
    // One row only, with the second text: the list dropped with No has left no box behind.
    EXPECT_EQ(Query(QStringLiteral("select BoxType, Msg from smsbox")), QStringList{QStringLiteral("0|再见")});
    EXPECT_EQ(Query(QStringLiteral("select count(*) from smsitem")), QStringList{QStringLiteral("2")});
}

TEST_F(Boxes, ASentBoxOpensReadOnlyAndResendsAsANewList)
{
    const int box = SaveThree();
    // Makes the box look sent by changing the tables directly. No where clause is needed, as
    // SaveThree stored the only box.
    EXPECT_TRUE(books.Run(QStringLiteral("update smsbox set BoxType='1'")));
    EXPECT_TRUE(books.Run(QStringLiteral("update smsitem set Status='1'")));
    // Lets go of the list still open from the save, so that LoadList starts from an empty window
    // and shows the changed rows.
    list->NewList();
    ASSERT_EQ(list->LoadList(box), 1);
    EXPECT_TRUE(Item<QPlainTextEdit>(DLG_Send::IDC_TEXT)->isReadOnly());
    EXPECT_TRUE(Item(DLG_Send::IDC_NEW)->isEnabled());
    EXPECT_TRUE(Item(DLG_Send::IDC_RESEND)->isEnabled());
    EXPECT_FALSE(Item(DLG_Send::IDC_SEND)->isEnabled());
    EXPECT_EQ(list->List()->GetItemText(0, 3), QStringLiteral("提交成功"));

    Prompts::QueueAnswer(platform::IDYES);
    Item<QAbstractButton>(DLG_Send::IDC_RESEND)->click();
    EXPECT_EQ(Prompts::Recorded().last().text,
              QStringLiteral("你选择的是\"重新发送\"，本任务中所有短信将会被再次重新发送！\r\n是否继续？"));
    // Resending cuts the tie to the stored box: id and type go back to 0 and the list counts as
    // modified. Without that the next save could overwrite the record of what was sent.
    EXPECT_EQ(list->GetBoxId(), 0);
    EXPECT_EQ(list->GetBoxType(), 0);
    EXPECT_TRUE(list->IsModified());
    EXPECT_FALSE(Item<QPlainTextEdit>(DLG_Send::IDC_TEXT)->isReadOnly());
    EXPECT_EQ(list->List()->GetItemText(2, 3), QStringLiteral("未发"));
    // Saving it makes a second box.
    EXPECT_EQ(list->SaveBox(1), 1);
    list->FinishItemsSave();
    // The old box keeps type 1 and the new one, with the higher id, has type 0.
    EXPECT_EQ(Query(QStringLiteral("select BoxType from smsbox order by BoxID")),
              (QStringList{QStringLiteral("1"), QStringLiteral("0")}));
}

TEST_F(Boxes, ADatedListReopensInDatedMode)
{
    AddNumbers(1);
    list->SetMessageText(QStringLiteral("生日快乐"));
    list->SetDatedMode(1);
    // Set after SetDatedMode, which puts a time of its own into the field and would replace 9:05.
    Item<QTimeEdit>(DLG_Send::IDC_TIME)->setTime(QTime(9, 5));
    ASSERT_EQ(list->SaveBox(1), 1);
    // The id is known as soon as SaveBox returns; only the rows may still be on their way. They
    // are finished before NewList clears the window.
    const int box = list->GetBoxId();
    list->FinishItemsSave();
    list->NewList();
    EXPECT_FALSE(list->IsDatedMode());
    ASSERT_EQ(list->LoadList(box), 1);
    EXPECT_TRUE(list->IsDatedMode());
    EXPECT_EQ(Item<QTimeEdit>(DLG_Send::IDC_TIME)->time(), QTime(9, 5));
    // Its schedule lies in the past, yet it saves.
    list->SetModified(true);
    EXPECT_EQ(list->SaveBox(1), 1);
}

// A paste the text cannot hold is cut at its end, once told: the counters show the text that
// is stored and sent. A character the cut would split (an emoji, two UTF-16 units) is left out
// whole, so that no half of it reaches the box or a recipient as U+FFFD.
TEST_F(Boxes, APastedTextIsCutToWhatTheCountersShowTheBoxStoresAndTheSendTakes)
{
    AddNumbers(1);
    const struct {
        const char* name;
        QString before;
        int caret;
        QString pasted;
        int units;   // what is kept
    } cases[] = {
        {"2,000 characters into an empty text", {}, 0, QString(2000, QChar(u'短')), 990},
        {"lines into the middle of a text", QStringLiteral("开头\n结尾"), 2, testui::TextWithLines(), 990},
        {"an emoji at the cut", {}, 0, QString(989, QChar(u'短')) + QStringLiteral("😀") + QString(1010, QChar(u'短')), 989},
    };
    auto* editor = Item<QPlainTextEdit>(DLG_Send::IDC_TEXT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetMessageText(c.before);
        Prompts::ResetScript();
        testui::PasteAt(editor, c.caret, c.pasted);
        EXPECT_EQ(Prompted(), QStringList{QStringLiteral("短信内容最多990个字，超出部分已删除。")});
        // The expected text is built as the editor should do it: the text around the caret stays
        // whole and only the paste loses its end.
        const QString kept =
            c.before.left(c.caret) + c.pasted.left(c.units - c.before.size()) + c.before.mid(c.caret);
        EXPECT_EQ(list->MessageText(), kept);
        EXPECT_EQ(Item<QLabel>(DLG_Send::IDC_CHARS)->text(), QStringLiteral("字数:%1").arg(c.units));
        ASSERT_EQ(list->SaveBox(1), 1);
        list->FinishItemsSave();
        // Still a single row in the second and third case: the list stays open between them, so
        // SaveBox updates its box instead of adding one.
        EXPECT_EQ(Query(QStringLiteral("select Msg from smsbox")), QStringList{kept});
        // Yes is ready in case the check asks something about so long a text; what it asks is not
        // tested here.
        Prompts::QueueAnswer(platform::IDYES);
        ASSERT_TRUE(list->CheckTextBeforeSend());
        EXPECT_EQ(list->TextToSend(), kept);
        EXPECT_EQ(list->LastCount().chars, c.units);
    }
}

// A text the program puts in is held to the limit too, and told: a list an older build saved
// with more opens with what will be sent.
TEST_F(Boxes, ALongerSavedTextOpensCutAndTold)
{
    const QString saved = QString(1000, QChar(u'旧'));
    // Written straight to the table, because a text set through the list would be cut before it
    // could be saved.
    EXPECT_TRUE(books.Run(QStringLiteral("insert into smsbox (BoxID, BoxType, Msg) values (9, '0', ?)"), {CAdoVariant(saved)}));
    ASSERT_EQ(list->LoadList(9), 1);
    // Delivers calls queued for later, which Qt posts as MetaCall events. No event loop runs here,
    // so without this the notice would not be recorded yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(list->MessageText(), saved.left(990));
    EXPECT_EQ(list->LastCount().chars, 990);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("短信内容最多990个字，超出部分已删除。")});
}

TEST_F(Boxes, ALargeBoxAsksWhetherToCheckDuplicates)
{
    std::vector<sms::BoxItemRow> rows(2500);
    // The numbers run from 13800000000 to 13800002499 without a repeat, so the row count at the
    // end is 2500.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = {QString(), QString(), QString(), QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')), QString(),
                   QStringLiteral("0")};
    EXPECT_TRUE(books.Run(QStringLiteral("insert into smsbox (BoxID, BoxType, Msg) values (9, '0', 'x')")));
    ASSERT_TRUE(sms::WriteBoxItems(books.db, 9, rows, false).has_value());
    Prompts::QueueAnswer(platform::IDNO);
    ASSERT_EQ(list->LoadList(9), 1);
    EXPECT_EQ(Prompts::Recorded().first().text,
              QStringLiteral("准备读取的记录数过大，是否需要判断重复号码？\r\n注:如果需要判断，则读取速度较慢，但可以排除重复号码。"));
    EXPECT_EQ(Prompts::Recorded().first().type & platform::MB_ICONMASK, unsigned(platform::MB_ICONQUESTION));
    // Answering No also clears the duplicates box in the window.
    EXPECT_FALSE(Item<QCheckBox>(DLG_Send::IDC_DUPLICATES)->isChecked());
    EXPECT_EQ(list->RowCount(), 2500);
}

TEST_F(Boxes, ClosingWritesEveryQueuedResult)
{
    std::vector<sms::SaveItemStatus> results(5000);
    for (size_t i = 0; i < results.size(); ++i) {
        results[i].sendId = int32_t(i + 1);
        results[i].state = QStringLiteral("1");
        // Length and apostrophe are chosen to fail if the text were cut to a field size or a name
        // were pasted into the SQL without quoting.
        results[i].text = QString(1500, QLatin1Char('x'));   // longer than any fixed field
        results[i].name = QStringLiteral("O'Neil");
        results[i].log = true;
    }
    sms::ResultWriter& writer = list->Results();
    // The writer gets path and password rather than the open connection.
    ASSERT_TRUE(writer.Start({books.db.Object()->Path(), QStringLiteral("pw")}));
    writer.Push(std::move(results));
    // Called straight after Push, while results may still be waiting: stopping has to write out
    // the queue before it returns.
    list->StopThreads();
    EXPECT_EQ(Query(QStringLiteral("select count(*), min(length(Msg)), max(SendID) from smslog")),
              QStringList{QStringLiteral("5000|1500|5000")});
    EXPECT_EQ(Query(QStringLiteral("select distinct Recver from smslog")), QStringList{QStringLiteral("O'Neil")});
}

TEST_F(Boxes, RepliesQueuedAtOnceAreAllWrittenInTheirOrder)
{
    // More results than one transaction takes, all queued before the status thread wakes.
    constexpr int kRows = 30000;
    std::vector<sms::BoxItemRow> saved(kRows, {QStringLiteral("g"), QStringLiteral("客户"), {}, QStringLiteral("13800000000"), {}, QStringLiteral("0")});
    EXPECT_TRUE(books.Run(QStringLiteral("insert into smsbox (BoxID, BoxType, Msg) values (1, '1', 'x')")));
    const std::optional<std::vector<int32_t>> ids = sms::WriteBoxItems(books.db, 1, saved, false);
    ASSERT_TRUE(ids.has_value());
    sms::ResultWriter& writer = list->Results();
    for (int reply = 0; reply < kRows / 200; ++reply) {
        std::vector<sms::SaveItemStatus> results(200);
        for (int i = 0; i < 200; ++i) {
            const int row = reply * 200 + i;
            results[size_t(i)].sendId = 1000 + row;
            // Every seventh row fails. As 200 is no multiple of 7, the pattern shifts from reply
            // to reply, and results credited to the wrong reply would show.
            results[size_t(i)].state = row % 7 == 0 ? QStringLiteral("2") : QStringLiteral("1");
            results[size_t(i)].itemId = (*ids)[size_t(row)];
            results[size_t(i)].log = true;
        }
        // The writer is not started yet, so Push only has to keep the results, in order, until
        // Start.
        writer.Push(std::move(results));
    }
    ASSERT_TRUE(writer.Start({books.db.Object()->Path(), QStringLiteral("pw")}));
    list->StopThreads();

    // Every row of the reloaded list shows its own result.
    Prompts::QueueAnswer(platform::IDNO);
    ASSERT_EQ(list->LoadList(1), 1);
    ASSERT_EQ(list->RowCount(), kRows);
    int wrong = 0;
    for (int row = 0; row < kRows; ++row)
        wrong += list->List()->GetItemText(row, 3) != (row % 7 == 0 ? QStringLiteral("提交失败") : QStringLiteral("提交成功"));
    EXPECT_EQ(wrong, 0);
    // Row n was sent as 1000 + n and has the item id ids[0] + n, so both differences equal n. A
    // row that took another row's result breaks the equation and is counted.
    EXPECT_EQ(Query(QStringLiteral("select count(*) from smsitem where SendID - 1000 <> ItemID - %1").arg((*ids)[0])),
              QStringList{QStringLiteral("0")});
    // The log holds one row per result, in the order the replies came.
    EXPECT_EQ(Query(QStringLiteral("select count(*), count(distinct SendID), min(SendID), max(SendID) from smslog")),
              QStringList{QStringLiteral("30000|30000|1000|30999")});
    // Joins each log row to the one with the next SmsID and counts the pairs whose SendID does not
    // rise by exactly 1.
    EXPECT_EQ(Query(QStringLiteral("select count(*) from smslog a join smslog b on b.SmsID = a.SmsID + 1 "
                                   "where b.SendID <> a.SendID + 1")),
              QStringList{QStringLiteral("0")});
}

TEST_F(Boxes, AKilledSaveLeavesTheOldRowsOrTheNew)
{
    const QString path = books.db.Object()->Path();
    std::vector<sms::BoxItemRow> old(50, {QStringLiteral("g"), QStringLiteral("旧"), {}, QStringLiteral("13800000000"), {}, QStringLiteral("0")});
    ASSERT_TRUE(sms::WriteBoxItems(books.db, 1, old, false).has_value());
    // Closed before the fork, so that the child inherits no open connection; parent and child each
    // open their own.
    books.db.Close();
    // The delays aim at different stages of the save. The outcome is not fixed for any of them, so
    // both valid end states are accepted below.
    for (int delayMs : {5, 40, 150}) {
        SCOPED_TRACE(delayMs);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CAdoConnection db;
            // _exit ends the child without running the test program's exit handlers, which belong
            // to the parent.
            if (!db.ConnectAccess(path, QStringLiteral("pw")))
                _exit(2);
            std::vector<sms::BoxItemRow> fresh(200000, {QStringLiteral("g"), QStringLiteral("新"), {}, QStringLiteral("13900000000"), {}, QStringLiteral("0")});
            // With true as last argument the new rows replace the box's old ones, so deleting and
            // inserting must take effect together.
            sms::WriteBoxItems(db, 1, fresh, true);
            _exit(0);
        }
        usleep(useconds_t(delayMs * 1000));
        // SIGKILL cannot be caught, so the child gets no chance to roll back or close anything.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone before the file is opened again. A child that
        // finished early stays until this call, so the kill before it hits no other process.
        waitpid(child, &status, 0);
        CAdoConnection db;
        ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        CAdoRecordSet rs(&db);
        ASSERT_TRUE(rs.Open(QStringLiteral("select count(*), count(distinct Name) from smsitem where BoxID=1")));
        CAdoVariant count, names;
        rs.GetCollect(0, count);
        rs.GetCollect(1, names);
        // Any other count would be a save that took effect in part. The single name below rules
        // out a mixture of old and new rows.
        EXPECT_TRUE(count.Integer() == 50 || count.Integer() == 200000) << count.Integer();
        EXPECT_EQ(names.Integer(), 1);
    }
}

}  // namespace
}  // namespace sendlisttest
