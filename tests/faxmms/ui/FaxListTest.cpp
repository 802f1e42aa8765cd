// The fax send list: typed numbers, the blacklist and duplicate questions, drops, bulk adds,
// attachments, the row commands and the mirror table.
#include "FaxListFixture.h"

#include "platform/CodePage.h"
#include "platform/ui/PromptUi.h"
#include "platform/ui/TextLimit.h"
#include "shell/sendlist/UserDragMime.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QThread>
#include <QtTest/QTest>

namespace {

using faxtest::Answer;
using faxtest::FaxList;
using faxtest::ModalScript;
using platform::Prompts;

// Expected when the typed text holds no valid number at all; one valid number among bad ones is
// enough to keep it away.
const QString kBadTyped = QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！");

// Numbers are 0755 and the index padded to eight digits, so Faxes(1, 7) gives 075500000007.
// Different indexes never clash in the duplicate check.
std::vector<RecipientRecord> Faxes(int n, int from = 0)
{
    std::vector<RecipientRecord> out;
    for (int i = from; i < from + n; ++i)
        out.push_back(MakeRecipient(QStringLiteral("n%1").arg(i), {}, QStringLiteral("0755%1").arg(i, 8, 10, QLatin1Char('0')),
                                    QStringLiteral("g"), {}));
    return out;
}

TEST_F(FaxList, TypedNumbersGoOnTopAndOnlyAllInvalidIsReported)
{
    Type(QStringLiteral("075512345678;abc;01012345678"));
    // The numbers go in one after another, each on top, so the last one typed stands first. The
    // invalid abc between them is dropped without a word.
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("01012345678"), QStringLiteral("075512345678")}));
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(list->List()->GetItemText(0, 2), QStringLiteral("未发"));
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有2条记录"));
    EXPECT_TRUE(Item<QLineEdit>(DLG_SendFax::IDC_NUMBERS)->text().isEmpty());
    EXPECT_EQ(Mirror(), (QStringList{QStringLiteral("01012345678"), QStringLiteral("075512345678")}));

    // A field over 63 characters is no number, whatever it holds.
    Type(QStringLiteral("abc;13800138000;") + QString(64, u'0'));
    Type(QString());
    // The first text has no valid field, 13800138000 included, and gives the format message. The
    // empty box gives a message of its own.
    EXPECT_EQ(Prompted(), (QStringList{kBadTyped, QStringLiteral("请先输入要添加的传真号码!")}));
    EXPECT_EQ(list->RowCount(), 2);
}

TEST_F(FaxList, BlacklistQuestionAndItsRememberedAnswer)
{
    Blacklist(QStringLiteral("075512345678"));
    Blacklist(QStringLiteral("075512345679"));
    Blacklist(QStringLiteral("075512345670"), 0);   // disabled: not asked
    {
        ModalScript script;
        QString caption;
        // Closed without OK: not added, and asked again.
        script.Then([](QDialog* d) { d->reject(); });
        // Allows the number and remembers it, so 075512345679 further down is added without a
        // third dialog.
        script.Then(Answer(true, true, &caption));
        Type(QStringLiteral("075512345678"));
        EXPECT_EQ(list->RowCount(), 0);
        Type(QStringLiteral("075512345678"));
        // The brackets hold name and number with a comma between them. A typed number has no name,
        // hence the leading comma.
        EXPECT_EQ(caption, QStringLiteral("准备添加黑名单号码 [,075512345678]"));
        Type(QStringLiteral("075512345679;075512345670"));
        EXPECT_EQ(script.Handled(), 2);
    }
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("075512345670"), QStringLiteral("075512345679"),
                                      QStringLiteral("075512345678")}));

    // Refused without asking again: every later blacklisted number is dropped silently.
    Make(UserRights::RIGHT_SEND);
    // The new list does not know the answer remembered above, so its first blacklisted number asks
    // again.
    ModalScript refuse;
    refuse.Then(Answer(false, true));
    // The temporary vector lives until the end of the whole statement, so the pointer from data()
    // is valid during the call.
    list->AddRecipients(2, std::vector<RecipientRecord>{MakeRecipient(QStringLiteral("甲"), {}, QStringLiteral("075512345678"), {}, {}),
                                                        MakeRecipient({}, {}, QStringLiteral("075512345679"), {}, {})}
                               .data());
    EXPECT_EQ(refuse.Handled(), 1);
    EXPECT_EQ(refuse.Captions(), QStringList{QStringLiteral("准备添加黑名单号码 [甲,075512345678]")});
    EXPECT_EQ(list->RowCount(), 0);
}

TEST_F(FaxList, DuplicatesAskOnlyWhileTheCheckIsOn)
{
    Type(QStringLiteral("075512345678"));
    ModalScript script;
    // Refuses this one number without remembering the answer.
    script.Then(Answer(false, false));
    // Blanks are taken out of an entry's number before the checks.
    const RecipientRecord spaced = MakeRecipient({}, {}, QStringLiteral("0755 1234\t5678"), {}, {});
    // Without its space and tab the number is 075512345678, the one already listed, so the
    // question comes up and the refusal leaves one row.
    list->AddRecipients(1, &spaced);
    EXPECT_EQ(script.Handled(), 1);
    EXPECT_EQ(list->RowCount(), 1);
    // Unticking the box takes effect at the next add. The number then goes in a second time
    // without a question, into the mirror as well as the list.
    Item<QCheckBox>(DLG_SendFax::IDC_DUPLICATES)->setChecked(false);
    Type(QStringLiteral("075512345678"));
    EXPECT_EQ(script.Handled(), 1);
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("075512345678"), QStringLiteral("075512345678")}));
    EXPECT_EQ(Mirror(), (QStringList{QStringLiteral("075512345678"), QStringLiteral("075512345678")}));
}

// Return in the numbers box adds what it holds. The question or message it raises takes the
// focus, and the box has it back only once the list is active again: once answered, the list
// stays on show. Return anywhere else hides the window.
TEST_F(FaxList, ReturnInTheNumbersBoxKeepsTheListShownAfterItsMessage)
{
    list->show();
    list->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    auto* numbers = Item<QLineEdit>(DLG_SendFax::IDC_NUMBERS);
    Type(QStringLiteral("075512345678"));
    ASSERT_EQ(list->RowCount(), 1);
    // Types a text, presses Return and lets the answer close the one dialog that must come up. The
    // list is made active again before the next round, since the box takes key input only in an
    // active window.
    const auto returnIn = [&](const QString& typed, std::function<void(QDialog*)> answer) {
        ModalScript script;
        script.Then(std::move(answer));
        numbers->setFocus();
        numbers->setText(typed);
        QTest::keyClick(numbers, Qt::Key_Return);
        EXPECT_EQ(script.Handled(), 1) << typed.toStdString();
        EXPECT_TRUE(list->isVisible()) << typed.toStdString();
        list->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(list.get()));
    };
    returnIn(QStringLiteral("075512345678"), Answer(false, false));   // the duplicate question
    {
        // With scripting off, the message is a real dialog that the modal script can answer.
        platform::QtPromptBackend boxes;   // the message box on a bad number, shown for real
        Prompts::SetBackend(&boxes);
        Prompts::SetScripted(false);
        returnIn(QStringLiteral("12345"), [](QDialog* box) {
            EXPECT_TRUE(box->findChildren<QLabel*>().size() > 0);
            box->accept();
        });
        // Scripting is restored and the backend taken out before this block ends, because boxes is
        // a local object and the prompts would otherwise keep a pointer to it after it is gone.
        Prompts::SetScripted(true);
        Prompts::SetBackend(nullptr);
    }
    EXPECT_EQ(list->RowCount(), 1);

    auto* title = Item<QLineEdit>(DLG_SendFax::IDC_TITLE);
    title->setFocus();
    // Return in the title box is not taken as an add, so it hides the window.
    QTest::keyClick(title, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(FaxList, DroppedBlockAddsInReverseOnTopAndIsRefusedWhenSentOrSending)
{
    Type(QStringLiteral("01012345678"));
    const std::vector<RecipientRecord> block = Faxes(3);
    const QByteArray bytes = EncodeUserDragData(block.data(), block.size());
    // The block is a 4-byte head followed by 2260 bytes for each record, here 6784 bytes. A change
    // in the record's layout shows up at this line.
    ASSERT_EQ(bytes.size(), 4 + 3 * 2260);
    CUserDragMime drop([&] { return bytes; });
    EXPECT_TRUE(list->OnUserDrop(&drop));
    // Each entry goes on top in turn, so the block ends up reversed, above the row that was there
    // before.
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("075500000002"), QStringLiteral("075500000001"),
                                      QStringLiteral("075500000000"), QStringLiteral("01012345678")}));
    EXPECT_EQ(list->List()->GetItemText(0, 0), QStringLiteral("n2"));
    EXPECT_EQ(list->List()->GetItemText(0, 3), QStringLiteral("g"));
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有4条记录"));

    // While sending, all four ways to change the list are refused, each with its own prompt: the
    // drop, AddRecipients, a typed number and the Delete key.
    list->SetSending(true);
    EXPECT_FALSE(list->OnUserDrop(&drop));
    // A refused call returns 0; the bulk add in the next test returns 1.
    EXPECT_EQ(list->AddRecipients(3, block.data()), 0);
    Type(QStringLiteral("01012345679"));
    list->OnListKey(Qt::Key_Delete);
    list->SetSending(false);
    list->SetSent(true);
    EXPECT_FALSE(list->OnUserDrop(&drop));
    EXPECT_EQ(list->RowCount(), 4);
    // Four prompts from the sending state, then one from the drop on the sent list, which has a
    // different text.
    EXPECT_EQ(Prompted(), QStringList(4, QStringLiteral("正在发送短信中，此操作无效!"))
                             << QStringLiteral("对不起，已发的列表不能再添加发送号码!"));
    // A sent list has no context menu at all, so callers must be ready for null.
    EXPECT_EQ(list->BuildContextMenu(), nullptr);
    EXPECT_FALSE(Item(DLG_SendFax::IDC_NUMBERS)->isEnabled());
}

TEST_F(FaxList, ManyEntriesAskAboutTheDuplicateCheckOnceAndGoInOneTransaction)
{
    const std::vector<RecipientRecord> many = Faxes(2001);
    // Answering No unticks the duplicate check for this list, which is why the second bulk add
    // below raises no prompt.
    Prompts::QueueAnswer(platform::IDNO);
    EXPECT_EQ(list->AddRecipients(int(many.size()), many.data()), 1);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("信息"));
    EXPECT_FALSE(Item<QCheckBox>(DLG_SendFax::IDC_DUPLICATES)->isChecked());
    EXPECT_EQ(list->RowCount(), 2001);
    // The last of the 2001 entries has index 2000 and stands on top.
    EXPECT_EQ(list->List()->GetItemText(0, 1), QStringLiteral("075500002000"));
    EXPECT_EQ(Mirror().size(), 2001);
    // Unchecked, the check stays off: the same entries again are added without a question.
    list->AddRecipients(int(many.size()), many.data());
    EXPECT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(list->RowCount(), 4002);
}

TEST_F(FaxList, AttachmentsUpToFourMegabytes)
{
    const QString exact = testenv::Path(QStringLiteral("exact.doc")), over = testenv::Path(QStringLiteral("over.doc"));
    // 4194304 is 4 * 1024 * 1024 bytes, the largest size accepted; the second file is one byte
    // over it. Resizing sets the length without writing any contents.
    for (const auto& [path, size] : {std::pair{exact, qint64(4194304)}, {over, qint64(4194305)}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    // Each queued path answers one file prompt, so it must be queued before the call that opens
    // the prompt.
    Prompts::QueuePath(exact);
    list->OnChooseAttachment(2);
    EXPECT_EQ(list->AttachmentPath(2), exact);
    // Attachment indexes count from 0 and are added to IDC_FILE1. The box shows only the file
    // name, while AttachmentPath keeps the full path.
    EXPECT_EQ(Item<QLineEdit>(DLG_SendFax::IDC_FILE1 + 2)->text(), QStringLiteral("exact.doc"));
    EXPECT_TRUE(list->AttachmentsChanged());
    EXPECT_TRUE(list->IsChanged());
    Prompts::QueuePath(over);
    list->OnChooseAttachment(2);
    Prompts::QueuePath(testenv::Path(QStringLiteral("missing.doc")));
    list->OnChooseAttachment(3);
    // A refused file leaves the earlier choice for the same place as it was.
    EXPECT_EQ(list->AttachmentPath(2), exact);
    EXPECT_TRUE(list->AttachmentPath(3).isEmpty());
    const QList<platform::PromptRecord> prompts = Prompts::Recorded();
    // Three file prompts and two messages in order: records 0, 1 and 3 are the file prompts,
    // record 2 is the size message and record 4 the one for the missing file.
    ASSERT_EQ(prompts.size(), 5);
    EXPECT_EQ(prompts[0].caption, QStringLiteral("传真附件"));
    EXPECT_EQ(prompts[0].text, QStringLiteral("Address.txt"));
    EXPECT_EQ(prompts[2].text, QStringLiteral("传真附件过大，请重新选择!"));
    EXPECT_EQ(prompts[4].text, QStringLiteral("打开文件错误，无法做为传真附件!"));
}

TEST_F(FaxList, DeleteAndClearKeepSubmittedRowsAndTheirMirror)
{
    std::vector<RecipientRecord> entries = Faxes(4);
    // Status 1 marks the entry as already submitted. It is entry 1 of 4, and since each goes on
    // top it ends up in row 2.
    shell::SetWide(entries[1].Status, u"1");
    list->AddRecipients(int(entries.size()), entries.data());
    // Rows: 3, 2, 1 (submitted), 0.
    EXPECT_EQ(list->List()->GetItemText(2, 2), QStringLiteral("提交成功"));
    // The submitted row is selected too, so it is the delete command itself that passes over it,
    // in the list and in the mirror.
    list->List()->SelectAll();
    list->OnCommand(DLG_SendFax::ID_DELETE);
    EXPECT_EQ(Numbers(), QStringList{QStringLiteral("075500000001")});
    EXPECT_EQ(Mirror(), QStringList{QStringLiteral("075500000001")});
    list->AddRecipients(1, Faxes(1, 7).data());
    // The C key clears the list. The new row goes, while the submitted one stays, just as it does
    // with delete.
    list->OnListKey(Qt::Key_C);
    EXPECT_EQ(Numbers(), QStringList{QStringLiteral("075500000001")});
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有1条记录"));
    // The S and R keys and 刷新状态 do nothing.
    list->OnListKey(Qt::Key_S);
    list->OnListKey(Qt::Key_R);
    EXPECT_EQ(list->RowCount(), 1);
}

TEST_F(FaxList, RowMenuAndTheRightToSend)
{
    list->AddRecipients(1, Faxes(1).data());
    // Turns a menu into its texts, with a dash for a separator and (grey) for a disabled entry. It
    // deletes the menu, so each one may be passed only once and must not be null.
    auto texts = [](QMenu* menu) {
        QStringList t;
        for (QAction* a : menu->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral("(grey)")));
        delete menu;
        return t;
    };
    // A row exists but none is selected, so modify and delete are grey while clear is not.
    EXPECT_EQ(texts(list->BuildContextMenu()),
              (QStringList{QStringLiteral(" 添加用户 "), QStringLiteral("-"), QStringLiteral(" 修 改 (grey)"),
                           QStringLiteral(" 删 除 (grey)"), QStringLiteral("-"), QStringLiteral(" 清 空 "),
                           QStringLiteral("-"), QStringLiteral(" 导入列表 "), QStringLiteral(" 导出列表 "),
                           QStringLiteral("-"), QStringLiteral(" 刷新状态 ")}));
    // A list without the right to send. AddRecipients still fills it and a selected row can still
    // be deleted, but adding and modifying are grey.
    Make(0);
    list->AddRecipients(1, Faxes(1).data());
    list->List()->SelectItem(0);
    EXPECT_EQ(texts(list->BuildContextMenu()).mid(0, 4),
              (QStringList{QStringLiteral(" 添加用户 (grey)"), QStringLiteral("-"), QStringLiteral(" 修 改 (grey)"),
                           QStringLiteral(" 删 除 ")}));
    EXPECT_FALSE(Item(DLG_SendFax::IDC_NUMBERS)->isEnabled());
    // Without the right the keys open nothing either.
    ModalScript script;
    // The row is still selected here, so it is the missing right, not a missing selection, that
    // keeps Space from opening the editor.
    for (int key : {Qt::Key_I, Qt::Key_Insert, Qt::Key_Space})
        list->OnListKey(key);
    EXPECT_EQ(script.Handled(), 0);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST_F(FaxList, EditorChangesARowAndItsMirrorButNotASubmittedOne)
{
    std::vector<RecipientRecord> entries = Faxes(2);
    // Entry 0 is submitted and lands in row 1, below the editable entry 1 in row 0.
    shell::SetWide(entries[0].Status, u"1");
    list->AddRecipients(2, entries.data());
    // Rows: 1, 0 (submitted).
    ModalScript script;
    script.Then([](QDialog* d) {
        // The cast proves that the dialog is the row editor before its number box is used.
        auto* editor = qobject_cast<DLG_Send_User*>(d);
        ASSERT_NE(editor, nullptr);
        platform::GetDlgItem<QLineEdit>(d, DLG_Send_User::IDC_MOBILE)->setText(QStringLiteral("02087654321"));
        d->accept();
    });
    list->List()->SelectItem(0);
    list->OnListKey(Qt::Key_Space);
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("02087654321"), QStringLiteral("075500000000")}));
    // The old number is gone from the mirror, so the edit replaced the mirror row and did not add
    // another.
    EXPECT_EQ(Mirror(), (QStringList{QStringLiteral("02087654321"), QStringLiteral("075500000000")}));
    // Takes row 0 out of the selection, so that the modify command finds only the submitted row.
    list->List()->UnselectAll();
    list->List()->SelectItem(1);
    list->OnCommand(DLG_SendFax::ID_MODIFY);
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("因为此号码已成功发送传真，所以不能修改!")});
    // Still 1 after the second command: the submitted row gives a message and the editor is not
    // opened.
    EXPECT_EQ(script.Handled(), 1);
}

TEST_F(FaxList, ScheduleAndEditing)
{
    EXPECT_FALSE(Item(DLG_SendFax::IDC_DATE)->isEnabled());
    Item<QAbstractButton>(DLG_SendFax::IDC_SCHEDULE)->click();
    EXPECT_TRUE(Item(DLG_SendFax::IDC_DATE)->isEnabled());
    EXPECT_TRUE(Item(DLG_SendFax::IDC_TIME)->isEnabled());
    list->SetEditing(false);
    // The casts give the list one element type, as IDC_BROWSE1 + 8 is already an int while the
    // other ids are enumerators.
    for (int id : {int(DLG_SendFax::IDC_SCHEDULE), int(DLG_SendFax::IDC_TITLE), int(DLG_SendFax::IDC_SEND), DLG_SendFax::IDC_BROWSE1 + 8,
                   int(DLG_SendFax::IDC_NUMBERS)})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    list->SetEditing(true);
    // The schedule tick survives the lock, so unlocking enables the date again. Without the tick
    // it would stay disabled, as the last click shows.
    EXPECT_TRUE(Item(DLG_SendFax::IDC_DATE)->isEnabled());
    Item<QAbstractButton>(DLG_SendFax::IDC_SCHEDULE)->click();
    EXPECT_FALSE(Item(DLG_SendFax::IDC_DATE)->isEnabled());
    EXPECT_EQ(platform::TextLimitOf(Item<QLineEdit>(DLG_SendFax::IDC_TITLE)), 60);
}

}  // namespace

namespace {

TEST_F(FaxList, ImportThroughTheWizardAsksOnTheListsThread)
{
    const QString path = testenv::Path(QStringLiteral("fax.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written in the ANSI code page. The third number has a country prefix and blanks, and the
        // list must end up with 02012345678 for it.
        file.write(platform::ToAnsi(QStringLiteral("张三,075512345678\r\n李四,01012345678\r\n王五,+86 020 1234 5678\r\n")));
    }
    Blacklist(QStringLiteral("01012345678"));
    Prompts::QueueAnswer(platform::IDYES);   // keep the duplicate check
    ModalScript script;
    int target = -1;
    QStringList titles;
    Qt::HANDLE questionThread = nullptr;
    // The handler returns with the wizard still open; the wizard is closed by the timer set at its
    // end.
    script.ThenKeepOpen([&](QDialog* dialog) {
        auto* wizard = qobject_cast<DLG_User_InportP2*>(dialog);
        ASSERT_NE(wizard, nullptr);
        target = wizard->Target();
        for (int i = 0; i < wizard->FieldCount(); ++i)
            titles << shell::GetWide(wizard->Field(i).title) + QString::number(wizard->Field(i).fieldId);
        ASSERT_TRUE(wizard->PreviewFile(path));
        // A click on a column picks it, and the menu entry then assigns a field to it: column 0
        // gets the first field, the name, and column 1 the second, the fax number.
        for (int column : {0, 1}) {
            wizard->OnColumnClick(column);
            platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + column)->trigger();
        }
        // Runs once control is back in the event loop, after this handler has returned. With the
        // wizard as context the call is dropped if the wizard is destroyed first.
        QTimer::singleShot(0, wizard, [wizard] { wizard->accept(); });
    });
    // The progress window ends itself (and may come and go before a watch could see it): the
    // modal watch lets it run. The question is the next answer dialog, whenever it comes.
    int questions = 0;
    // Has to be set up before the import command, which may not return until the question has been
    // answered.
    testui::ExpectModal(testui::NextOf<CAnswerDialog>(
        [&](CAnswerDialog* dialog) {
            ++questions;
            questionThread = QThread::currentThreadId();
            Answer(true, false)(dialog);
        },
        QStringLiteral("FaxList"), 20000));
    list->OnCommand(DLG_SendFax::ID_IMPORT);
    EXPECT_EQ(questions, 1);
    // Qt widgets may be used only on the thread of the application's windows, so the question must
    // come up on the thread this test runs on.
    EXPECT_EQ(questionThread, QThread::currentThreadId());
    EXPECT_EQ(target, IMPORT_FAX_LIST);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("姓名0"), QStringLiteral("传真号码7")}));
    // The last line of the file stands on top. The blacklisted 01012345678 is there because the
    // question was answered with allow.
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("02012345678"), QStringLiteral("01012345678"),
                                      QStringLiteral("075512345678")}));
    EXPECT_EQ(list->List()->GetItemText(2, 0), QStringLiteral("张三"));
    EXPECT_TRUE(Item<QCheckBox>(DLG_SendFax::IDC_DUPLICATES)->isChecked());
    EXPECT_EQ(Caption(), QStringLiteral("发送列表 共有3条记录"));
    EXPECT_TRUE(list->List()->isVisibleTo(list.get()));
}

}  // namespace

namespace {

TEST_F(FaxList, TheTreesFaxListIsThisWindow)
{
    // After this call CreateSendList can make the fax list for ISendList::FAX.
    faxmms::RegisterFaxSendList();
    std::unique_ptr<ISendList> made(sendlist::CreateSendList(ISendList::FAX, nullptr));
    // Takes the registration back at once, so that it does not reach other tests; the list already
    // made is not affected.
    sendlist::ClearSendListRegistrations();
    // The cast gives null for any other kind of list, and the assertion then ends the test before
    // the pointer is used.
    auto* fax = dynamic_cast<DLG_SendFax*>(made.get());
    ASSERT_NE(fax, nullptr);
    EXPECT_EQ(fax->windowTitle(), QStringLiteral("传真发送列表(可直接从地址本拖入要发送的组或号码)"));
    EXPECT_FALSE(fax->isVisible());
    EXPECT_TRUE(fax->RunFlag());
    // Clears the run flag, which is set from construction on.
    fax->StopThreads();
    EXPECT_FALSE(fax->RunFlag());
}

}  // namespace
