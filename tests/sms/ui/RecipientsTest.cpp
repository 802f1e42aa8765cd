// Recipients of the SMS send list: bulk adds, task mode, typed and pasted numbers, drops,
// the editor, the duplicate check, the blacklist, name matching and the list's menu and keys.
#include "sms/ui/SendListFixture.h"

#include "shell/sendlist/UserDragMime.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace sendlisttest;
using platform::Prompts;

namespace {

// Consecutive numbers, so a batch has no duplicates and record i carries first + i; tests work out
// the expected numbers from that. The 64-bit type is needed because an eleven-digit number does
// not fit in 32 bits.
std::vector<RecipientRecord> Mobiles(int count, qint64 first = 13900000000)
{
    std::vector<RecipientRecord> r;
    for (int i = 0; i < count; ++i)
        r.push_back(MakeRecipient(QStringLiteral("用户%1").arg(i), {}, QString::number(first + i), {}, {}));
    return r;
}

// The context menu as it would open: items in order, "-" for separators, greyed ones marked.
QString MenuItems(DLG_Send& list)
{
    // The caller owns the menu, which is only inspected and never opened, so nothing blocks. The
    // list may also return no menu at all.
    std::unique_ptr<QMenu> menu(list.BuildContextMenu());
    if (!menu)
        return QStringLiteral("<none>");
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : "(grey)"));
    return items.join(QLatin1Char('|'));
}

const QString kCapText = QStringLiteral(
    "当前为任务模式，最多只允许添加100个号码，超出的将会被丢弃！\r\n如需发送私人通讯录数据，建议使用普通模式。");

}  // namespace

TEST_F(SendList, TaskModeKeepsTheFirstRecordsUpToAHundredRowsAndWarnsOnce)
{
    // Added before task mode is switched on, so that the limit is shown to count the rows already
    // there.
    Add(Mobiles(30, 13700000000));
    Item<QAbstractButton>(DLG_Send::IDC_TASK_MODE)->click();
    ASSERT_TRUE(list->IsTaskMode());
    Prompts::ResetScript();
    Add(Mobiles(150));
    EXPECT_EQ(Prompted(), QStringList{kCapText});
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("警告"));
    // 30 rows leave room for 70 of the 150: row 30 takes the first new number and row 99 the
    // seventieth, 13900000000 + 69. The other 80 are dropped with a single warning.
    ASSERT_EQ(list->RowCount(), 100);
    EXPECT_EQ(list->List()->GetItemText(30, 2), QStringLiteral("13900000000"));
    EXPECT_EQ(list->List()->GetItemText(99, 2), QStringLiteral("13900000069"));
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有100条记录"));
    // Ticking task mode on a full list is refused.
    Item<QAbstractButton>(DLG_Send::IDC_TASK_MODE)->click();
    // The click before only switched task mode off; this one tries to switch it on with 100 rows
    // in the list and has no effect.
    Item<QAbstractButton>(DLG_Send::IDC_TASK_MODE)->click();
    EXPECT_FALSE(list->IsTaskMode());
}

TEST_F(SendList, ABulkAddOfMoreThan2000AsksWhetherToCheckDuplicates)
{
    // 2001 is the smallest count that brings up the question.
    auto records = Mobiles(2001);
    // The last record repeats the first. With the duplicate check turned off by the answer No, it
    // stays in, so all 2001 rows are expected.
    records[2000] = records[0];
    Add(records);   // no answer queued: No, the default
    EXPECT_FALSE(Item<QAbstractButton>(DLG_Send::IDC_DUPLICATES)->isChecked());
    EXPECT_EQ(list->RowCount(), 2001);
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("信息"));
    // The second button is the default, so a user who just presses Enter answers No.
    EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_DEFMASK, unsigned(platform::MB_DEFBUTTON2));
    EXPECT_EQ(Prompts::Recorded().value(0).type & platform::MB_ICONMASK, unsigned(platform::MB_ICONQUESTION));
}

TEST_F(SendList, TypedNumbers)
{
    auto* edit = Item<QLineEdit>(DLG_Send::IDC_NUMBERS);
    // Full-width digits with a full-width plus and the country code: the typed text is brought to
    // plain digits and the 86 is removed before the number is added.
    edit->setText(QStringLiteral("＋８６１３８００１３８０００"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Numbers(), QStringList{QStringLiteral("13800138000")});
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有1条记录"));
    EXPECT_TRUE(list->isHidden());   // Enter never closes the window, it was never shown

    Prompts::ResetScript();
    edit->setText(QStringLiteral("138-0013-8000"));
    Item<QAbstractButton>(DLG_Send::IDC_ADD_NUMBERS)->click();
    // Emptied here so that the second press finds nothing to add and brings up the other message.
    edit->clear();
    Item<QAbstractButton>(DLG_Send::IDC_ADD_NUMBERS)->click();
    EXPECT_EQ(Prompted(), (QStringList{QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！"),
                                       QStringLiteral("请先输入要添加的手机号码!")}));
    // A fixed-line number passes the typed check but not the list's own.
    Prompts::ResetScript();
    // The number is dropped without a prompt, and the count stays at the one row from before.
    edit->setText(QStringLiteral("02188886666"));
    Item<QAbstractButton>(DLG_Send::IDC_ADD_NUMBERS)->click();
    EXPECT_TRUE(Prompted().isEmpty());
    EXPECT_EQ(list->RowCount(), 1);
}

TEST_F(SendList, PastedNumbersOnReleaseOfV)
{
    QTableView* view = list->List()->View();
    // The full-width comma separates numbers too, not only the semicolon the prompt mentions.
    QGuiApplication::clipboard()->setText(QStringLiteral("13800138000，13900139000"));
    QTest::keyPress(view, Qt::Key_V);
    // Pressing the key must not paste yet; if both press and release did, each number would be
    // offered twice.
    EXPECT_EQ(list->RowCount(), 0);
    QTest::keyRelease(view, Qt::Key_V);
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("13800138000"), QStringLiteral("13900139000")}));
    // The same malformed text that brings up a message when typed is passed over silently when
    // pasted.
    QGuiApplication::clipboard()->setText(QStringLiteral("138-0013-8000"));
    QTest::keyRelease(view, Qt::Key_V);
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_TRUE(Prompted().isEmpty());
}

TEST_F(SendList, WithoutTheSendRightTheMenuGreysAndTheKeysDoNothing)
{
    Add(Mobiles(2));
    // Make sets the list up again with the given rights, so the rows have to be added once more
    // afterwards.
    Make(UserRights::RIGHT_TASKS);
    // Records added from code go in even without the right to send; the right governs what the
    // user can do through the menu, the edit and the keys.
    Add(Mobiles(2));
    // With a row selected, a greyed 修改 can only come from the missing right.
    list->List()->SelectItem(0);
    // Deleting, clearing, exporting and refreshing stay available; adding, pasting, modifying and
    // importing are greyed.
    EXPECT_EQ(MenuItems(*list),
              QStringLiteral(" 添加用户 (grey)| 粘贴用户 (grey)|-| 修 改 (grey)| 删 除 |-| 清 空 |-| 导入列表 (grey)| 导出列表 |-| 刷新状态 "));
    EXPECT_FALSE(Item(DLG_Send::IDC_NUMBERS)->isEnabled());
    QGuiApplication::clipboard()->setText(QStringLiteral("13800138000"));
    QTest::keyRelease(list->List()->View(), Qt::Key_V);
    QTest::keyClick(list->List()->View(), Qt::Key_I);
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_TRUE(Prompted().isEmpty());
    // With the right, nothing is greyed while a row is selected.
    Make(kAllRights);
    Add(Mobiles(1));
    list->List()->SelectItem(0);
    EXPECT_FALSE(MenuItems(*list).contains(QStringLiteral("(grey)")));
}

TEST_F(SendList, DroppedPublicGroupAddsItsContactsOrInTaskModeOnlyItsEntry)
{
    // The block puts the group's entry first and its contacts behind it, so one drop serves both
    // modes: normal mode takes the two contacts and leaves the entry out, task mode does the
    // reverse.
    std::vector<RecipientRecord> block = {MakeTaskGroupEntry(QStringLiteral("销售部"), 2, QStringLiteral("("))};
    block.push_back(MakeRecipient(QStringLiteral("张伟"), {}, QStringLiteral("13800138001"), kPublicBookSource, {}));
    block.push_back(MakeRecipient(QStringLiteral("王芳"), {}, QStringLiteral("13800138002"), kPublicBookSource, {}));
    const QByteArray bytes = EncodeUserDragData(block.data(), block.size());
    // The data is fetched through the callback when it is asked for, so `bytes` must live as long
    // as `drop`, which is used twice.
    CUserDragMime drop([&] { return bytes; });
    EXPECT_TRUE(list->OnUserDrop(&drop));
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("13800138001"), QStringLiteral("13800138002")}));
    EXPECT_FALSE(list->IsTaskMode());

    Make(kAllRights);
    // Task mode has to be on before the drop, since the mode decides which part of the block is
    // used.
    Item<QAbstractButton>(DLG_Send::IDC_TASK_MODE)->click();
    EXPECT_TRUE(list->OnUserDrop(&drop));
    ASSERT_EQ(list->RowCount(), 1);
    const RecipientRecord entry = list->GetRecipientAt(0);
    EXPECT_EQ(shell::GetWide(entry.NickName), QStringLiteral("任务号码组"));
    // In a group's entry the number field holds the count of its contacts, here 2, not a phone
    // number.
    EXPECT_EQ(shell::GetWide(entry.Mobile), QStringLiteral("2"));
    EXPECT_EQ(shell::GetWide(entry.BZ), QStringLiteral("("));
    // While a group's entry is in the list the mode cannot be switched.
    EXPECT_FALSE(Item(DLG_Send::IDC_TASK_MODE)->isEnabled());
    // The caption counts rows, so a group of two contacts counts as one.
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有1条记录"));
}

TEST_F(SendList, DamagedDropsAreIgnored)
{
    auto block = Mobiles(2);
    QByteArray bytes = EncodeUserDragData(block.data(), block.size());
    const QByteArray shortBlock = bytes.left(bytes.size() - 1);   // the count says more than is there
    QByteArray negative = bytes;
    const int32_t minusOne = -1;
    // The record count is kept in the first four bytes of the block, so this claims -1 records
    // while the rest stays intact.
    std::memcpy(negative.data(), &minusOne, 4);
    for (const QByteArray& damaged : {shortBlock, negative}) {
        CUserDragMime drop([&] { return damaged; });
        // The drop still counts as handled; the damage shows only in that no row is added.
        EXPECT_TRUE(list->OnUserDrop(&drop));
    }
    EXPECT_EQ(list->RowCount(), 0);
}

TEST_F(SendList, ModifyingToAListedNumberAsksEvenWithoutTheDuplicateCheck)
{
    Add({Person(QStringLiteral("甲"), QStringLiteral("13800000001")), Person(QStringLiteral("乙"), QStringLiteral("13800000002"))});
    // The box is ticked at the start, so this click turns the duplicate check off.
    Item<QAbstractButton>(DLG_Send::IDC_DUPLICATES)->click();
    ASSERT_FALSE(Item<QAbstractButton>(DLG_Send::IDC_DUPLICATES)->isChecked());
    list->List()->SelectItem(1);
    ModalScript script;
    // Dialogs are answered in the order queued: the editor opens first, and its OK brings up the
    // warning on top of it.
    script.Then([](QDialog* editor) {
        EXPECT_EQ(editor->windowTitle(), QStringLiteral("用户资料"));
        platform::GetDlgItem<QLineEdit>(editor, DLG_Send_User::IDC_MOBILE)->setText(QStringLiteral("13800000001"));
        Click(editor, 1);
    });
    script.Then([](QDialog* warning) { Click(warning, 1); });   // 不允许 is chosen when it opens
    QTest::keyClick(list->List()->View(), Qt::Key_Space);
    // Index 1 is the warning, as the editor was index 0. It names the contact with the new number,
    // not the old one.
    EXPECT_EQ(script.Captions().value(1), QStringLiteral("发送列表中有号码重复 [乙,13800000001]"));
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000002")}));

    // Allowed this time: the old number is freed, the new one counted twice.
    script.Then([](QDialog* editor) {
        platform::GetDlgItem<QLineEdit>(editor, DLG_Send_User::IDC_MOBILE)->setText(QStringLiteral("13800000001"));
        Click(editor, 1);
    });
    script.Then([](QDialog* warning) {
        Click(warning, DLG_AddWarning::IDC_ALLOW);
        Click(warning, 1);
    });
    // The same edit through the menu command; the space key above leads to the same editor.
    list->OnCommand(DLG_Send::ID_MODIFY);
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000001")}));
    // Without freeing the old number, a later add of 13800000002 would wrongly be taken for a
    // duplicate.
    EXPECT_EQ(list->NumberCount(QStringLiteral("13800000002")), 0);
    EXPECT_EQ(list->NumberCount(QStringLiteral("13800000001")), 2);
    // Deleting one of the two keeps the other counted, so a new duplicate is still caught.
    list->List()->UnselectAll();
    list->List()->SelectItem(0);
    QTest::keyClick(list->List()->View(), Qt::Key_Delete);
    EXPECT_EQ(list->NumberCount(QStringLiteral("13800000001")), 1);
    Item<QAbstractButton>(DLG_Send::IDC_DUPLICATES)->click();   // ticked again: answers back to asking
    script.Then([](QDialog* warning) {
        Click(warning, DLG_AddWarning::IDC_DONT_ASK);
        Click(warning, 1);
    });
    Add({Person({}, QStringLiteral("13800000001")), Person({}, QStringLiteral("13800000001"))});
    // Two dialogs for each of the two edits make four, and the add brings the fifth.
    EXPECT_EQ(script.Handled(), 5);   // asked once; the second is dropped without asking
    EXPECT_EQ(list->RowCount(), 1);
}

TEST_F(SendList, AWarningClosedWithoutOkKeepsThePreviousAnswers)
{
    // Duplicates are allowed and the question still comes, so there is an earlier answer to keep
    // when the warning is dismissed.
    list->SetDuplicateAnswers(true, true);
    Add({Person({}, QStringLiteral("13800000001"))});
    ModalScript script;
    script.Then([](QDialog* warning) {
        Click(warning, DLG_AddWarning::IDC_DONT_ASK);
        // Closes the warning as Cancel would, after a choice was already made in it; that choice
        // must be thrown away.
        warning->reject();
    });
    Add({Person({}, QStringLiteral("13800000001"))});
    EXPECT_EQ(script.Handled(), 1);
    EXPECT_EQ(list->RowCount(), 2);   // still allowed, as before the question
}

TEST_F(SendList, SentRowsCannotBeModifiedOrDeleted)
{
    auto sent = Person(QStringLiteral("甲"), QStringLiteral("13800000001"));
    // Status 1 marks a number already sent and shows as 提交成功 in the status column.
    shell::SetWide(sent.Status, u"1");
    auto task = MakeTaskGroupEntry(QStringLiteral("组"), 5, QStringLiteral("("));
    // Switched on before the add, because a group's entry belongs to task mode.
    Item<QAbstractButton>(DLG_Send::IDC_TASK_MODE)->click();
    Add({sent, Person(QStringLiteral("乙"), QStringLiteral("13800000002")), task});
    ASSERT_EQ(list->RowCount(), 3);
    list->List()->SelectItem(0);
    list->OnCommand(DLG_Send::ID_MODIFY);
    // Clears the selection so that the command acts on the group's entry alone.
    list->List()->UnselectAll();
    list->List()->SelectItem(2);
    list->OnCommand(DLG_Send::ID_MODIFY);
    EXPECT_EQ(Prompted(), (QStringList{QStringLiteral("因为此号码已成功发送短信，所以不能修改!"), QStringLiteral("任务号码组，无法修改!")}));
    list->List()->SelectAll();
    // With all three rows selected only the sent one stays: the group's entry cannot be modified,
    // but it can be deleted.
    list->OnCommand(DLG_Send::ID_DELETE);
    EXPECT_EQ(Numbers(), QStringList{QStringLiteral("13800000001")});
    EXPECT_EQ(list->List()->GetItemText(0, 3), QStringLiteral("提交成功"));
}

TEST_F(SendList, BlacklistedNumbersFollowTheQuestionsAnswers)
{
    Blacklist(QStringLiteral("13800000001"));
    Blacklist(QStringLiteral("13800000002"));
    Blacklist(QStringLiteral("13800000003"), 0);   // disabled: not blacklisted
    ModalScript script;
    // The first answer allows this one number but leaves the asking on, so the next blacklisted
    // number brings the question up again. The second answer refuses and also ends the asking.
    script.Then([](QDialog* q) {
        EXPECT_EQ(q->windowTitle(), QStringLiteral("准备添加黑名单号码 [甲,13800000001]"));
        Click(q, DLG_AddBack::IDC_ALLOW);
        Click(q, 1);
    });
    script.Then([](QDialog* q) {
        Click(q, DLG_AddBack::IDC_DONT_ASK);
        Click(q, 1);   // not allowed
    });
    Add({Person(QStringLiteral("甲"), QStringLiteral("13800000001"))});
    // 13800000002 is dropped by the second answer, while 13800000003 goes in without a question.
    Add({Person(QStringLiteral("乙"), QStringLiteral("13800000002")), Person({}, QStringLiteral("13800000003"))});
    Add({Person({}, QStringLiteral("13800000001"))});   // no more questions: dropped
    EXPECT_EQ(script.Handled(), 2);
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("13800000001"), QStringLiteral("13800000003")}));
    // A bulk add reads the table once and follows the same answers (duplicates dropped unasked).
    list->SetDuplicateAnswers(false, false);
    // Runs from 13800000001 to 13800000100 and so meets the two blocked numbers as well as the one
    // already listed.
    Add(Mobiles(100, 13800000001));
    EXPECT_EQ(script.Handled(), 2);
    EXPECT_EQ(list->RowCount(), 2 + 97);   // 001 and 002 blacklisted, 003 already there
}

TEST_F(SendList, ABulkAddSeesBlacklistChangesMadeSinceTheLastOne)
{
    // The list's own connection, and a second one writing to the same file.
    const QString path = testenv::Path(QStringLiteral("blacklist-changes.dat"));
    CAdoConnection mine, other;
    ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
    ASSERT_TRUE(mine.ConnectAccess(path, QStringLiteral("pw")));
    ASSERT_TRUE(other.ConnectAccess(path, QStringLiteral("pw")));
    // The record set lives for one statement only, so nothing stays open on either connection
    // between the steps.
    auto run = [](CAdoConnection& db, const QString& sql, const AdoParams& params = {}) {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    };
    // Built from the program's own table description, so the columns are those the list queries.
    ASSERT_TRUE(run(mine, dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("Back")))));
    list->SetDatabase(&mine);
    // Blacklisted numbers are dropped without a question, so the row count alone shows what the
    // list has read.
    list->SetBlacklistAnswers(false, false);
    list->SetDuplicateAnswers(false, true);
    const auto batch = Mobiles(100);
    // Reads the blacklist while it is still empty; a copy kept from here would leave the later
    // counts at 100.
    Add(batch);
    EXPECT_EQ(list->RowCount(), 100);
    // Written on the list's connection, then by another connection: each is seen at once.
    ASSERT_TRUE(run(mine, QStringLiteral("insert into Back (Status, Mobile) values (1, '13900000001')")));
    // Without clearing, the whole batch would be duplicates of the rows from the last round.
    list->OnCommand(DLG_Send::ID_CLEAR);
    Add(batch);
    EXPECT_EQ(list->RowCount(), 99);
    // A change from another connection cannot be noticed by watching the list's own one, so this
    // step catches a copy refreshed only after local writes.
    ASSERT_TRUE(run(other, QStringLiteral("insert into Back (Status, Mobile) values (1, '13900000002')")));
    list->OnCommand(DLG_Send::ID_CLEAR);
    Add(batch);
    // Both numbers lie within the batch, 13900000000 to 13900000099, so each insert costs one row:
    // 100, 99, 98.
    EXPECT_EQ(list->RowCount(), 98);
    EXPECT_FALSE(Numbers().contains(QStringLiteral("13900000002")));
}
