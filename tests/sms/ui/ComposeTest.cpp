// The SMS send list's text side and window: counters, long SMS and split marks, placeholders,
// the text checks, the window's set-up, enabling, dated mode, resizing and the row records.
#include "sms/ui/SendListFixture.h"

#include "platform/RecordBytes.h"
#include "shell/KeywordEntry.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

#include <cstring>

using namespace sendlisttest;
using platform::Prompts;

namespace {

// Drives the send list window as a user would, by clicks, keys and commands, and reads the outcome
// from its controls, its getters and the recorded prompts. The text tests set a message and
// compare the counter labels, which the helper below collects in the order characters, parts, 小灵通.
// TextToSend is read only after CheckTextBeforeSend has passed. Rights and login settings live in
// the frame and act when Make builds a list, so tests that need others change them first and then
// call Make. The row tests add records and read back the grid cells or whole records.
QStringList Counters(const DLG_Send& list)
{
    QStringList c;
    for (int id : {DLG_Send::IDC_CHARS, DLG_Send::IDC_PARTS, DLG_Send::IDC_PHS})
        c << platform::GetDlgItem<QLabel>(&list, id)->text();
    return c;
}

}  // namespace

TEST_F(SendList, CountersFollowTheTextAndTheOptions)
{
    auto* longSms = Item<QAbstractButton>(DLG_Send::IDC_LONG_SMS);
    auto* split = Item<QAbstractButton>(DLG_Send::IDC_SPLIT_MARKS);
    EXPECT_TRUE(longSms->isChecked());
    EXPECT_FALSE(split->isChecked());
    list->SetMessageText(QString(70, QLatin1Char('a')));
    // 70 characters are the most that fit in one part; the 71 used further down make two.
    EXPECT_EQ(Counters(*list), (QStringList{"字数:70", "条数:1", "小灵通:2"}));
    // Split marks: asked; No leaves them off, Yes turns long SMS off.
    Prompts::QueueAnswer(platform::IDNO);
    split->click();
    EXPECT_FALSE(split->isChecked());
    // value(0) yields an empty entry if nothing was asked, so a missing prompt fails the
    // comparison instead of crashing the test.
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("提问"));
    EXPECT_TRUE(Prompts::Recorded().value(0).text.startsWith(QStringLiteral("将要设置加入分段标志,")));
    Prompts::QueueAnswer(platform::IDYES);
    split->click();
    EXPECT_TRUE(split->isChecked());
    EXPECT_FALSE(longSms->isChecked());
    EXPECT_EQ(Counters(*list), (QStringList{"字数:70", "条数:1", "小灵通:2"}));
    list->SetMessageText(QString(71, QLatin1Char('a')));
    EXPECT_EQ(Counters(*list).value(1), QStringLiteral("条数:2"));
    // Long SMS with a signature of 10: 150 characters in parts of 77.
    shell::SetWide(frame->m_loginExt.Signature, u"【星辰贸易有限公司】");
    // The two options exclude each other: turning long SMS on clears the split marks, as their Yes
    // above cleared long SMS.
    longSms->click();
    EXPECT_FALSE(split->isChecked());
    list->SetMessageText(QString(150, QLatin1Char('a')));
    // The signature counts towards the parts but not towards the characters: 150 + 10 = 160 is
    // more than the 154 that two parts hold, so there are 3, while the first counter stays at 150.
    EXPECT_EQ(Counters(*list), (QStringList{"字数:150", "条数:3", "小灵通:3"}));
    EXPECT_TRUE(list->IsModified());
}

// A text the program sets (a forwarded message) is held to the limit as one typed is: what the
// counters show is what is sent.
TEST_F(SendList, EditorTakesAtMost990CharactersTypedOrSetByTheProgram)
{
    auto* editor = Item<QPlainTextEdit>(DLG_Send::IDC_TEXT);
    list->SetMessageText(QString(989, QLatin1Char('a')));
    // Typing goes in at the caret, so it is moved behind the 989 characters first.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("bcd"));
    // Only one place is left, so b is taken and c and d are dropped.
    EXPECT_EQ(list->MessageText(), QString(989, QLatin1Char('a')) + QLatin1Char('b'));
    list->SetMessageText(QString(1200, QLatin1Char('x')));
    EXPECT_EQ(list->MessageText(), QString(990, QLatin1Char('x')));
    EXPECT_EQ(Counters(*list).value(0), QStringLiteral("字数:990"));
}

// A tab is never wanted in an SMS: Tab and Shift+Tab leave the text, Ctrl+Tab types nothing.
TEST_F(SendList, TabLeavesTheTextAndCtrlTabTypesNoTabInIt)
{
    list->show();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks below need an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
    auto* editor = Item<QPlainTextEdit>(DLG_Send::IDC_TEXT);
    editor->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(editor, QStringLiteral("hello"));
    QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), editor);
    // Sent to whichever widget Tab reached, since stepping back must start there. Qt reports
    // Shift+Tab as Key_Backtab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), editor);
    EXPECT_EQ(list->MessageText(), QStringLiteral("hello"));
    EXPECT_EQ(Counters(*list).value(0), QStringLiteral("字数:5"));
}

TEST_F(SendList, PlaceholdersGoInWithTheirQuotes)
{
    list->SetMessageText(QStringLiteral("你好"));
    // The buttons insert at the caret, so it has to stand behind the greeting for the expected
    // order.
    Item<QPlainTextEdit>(DLG_Send::IDC_TEXT)->moveCursor(QTextCursor::End);
    Item<QAbstractButton>(DLG_Send::IDC_INSERT_NAME)->click();
    Item<QAbstractButton>(DLG_Send::IDC_INSERT_NICKNAME)->click();
    Item<QAbstractButton>(DLG_Send::IDC_INSERT_MEMO)->click();
    // The quotes belong to each placeholder, so two in a row leave a pair of quotes between them.
    EXPECT_EQ(list->MessageText(), QStringLiteral("你好\"%Name%\"\"%NickName%\"\"%Memo%\""));
    EXPECT_TRUE(Item(DLG_Send::IDC_INSERT_NAME)->toolTip().startsWith(QStringLiteral("插入姓名,发送时")));
    // isHidden() tells of an explicit hide and works although the window is never shown;
    // isVisible() would be false for every control here.
    EXPECT_TRUE(Item(DLG_Send::IDC_BLINK)->isHidden());
    EXPECT_TRUE(Item(DLG_Send::IDC_BUS_MESSAGE)->isHidden());
}

TEST_F(SendList, TextChecksBeforeASend)
{
    // A new list starts with an empty text, so the check refuses at once and needs no answer.
    EXPECT_FALSE(list->CheckTextBeforeSend());
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("输入的短信内容不能为空!")});

    // Two characters are listed but the text holds only €, so the question must name that one
    // alone.
    frame->m_unsupportedChars = {QStringLiteral("☆"), QStringLiteral("€")};
    list->SetMessageText(QStringLiteral("价格5€"));
    Prompts::ResetScript();
    // No makes the check fail, so the send would stop here.
    Prompts::QueueAnswer(platform::IDNO);
    EXPECT_FALSE(list->CheckTextBeforeSend());
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral(
                              "短信内容含有部分手机或地区不支持的字符：€。\r\n建议修改或先单发测试！是否继续发送？")});

    // Several parts without long SMS or split marks: asked about the charge.
    Item<QAbstractButton>(DLG_Send::IDC_LONG_SMS)->click();
    // One character more than a single part takes, which makes the message two parts.
    list->SetMessageText(QString(71, QLatin1Char('a')));
    Prompts::ResetScript();
    Prompts::QueueAnswer(platform::IDYES);
    EXPECT_TRUE(list->CheckTextBeforeSend());
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("短信内容将要被拆分多段发送，需按实际条数进行扣费，是否继续？")});
    EXPECT_EQ(list->TextToSend(), QString(71, QLatin1Char('a')));
}

TEST_F(SendList, KeywordCheckHitsAndFlags)
{
    auto entry = platform::ZeroRecord<KeywordEntry>();
    shell::SetWide(entry.Keyword, u"发票");
    entry.Mode = u'0';
    // The smallest number of recipients at which a hit also raises the flag.
    entry.MinRecipients = 3;
    frame->m_keywords = {entry};
    Add({Person({}, QStringLiteral("13800000001")), Person({}, QStringLiteral("13800000002"))});
    list->SetMessageText(QStringLiteral("代开发票"));
    ASSERT_TRUE(list->CheckTextBeforeSend());
    // -1 stands for the list's own row count, 2 here. The return value reports the keyword whether
    // or not the flag is raised.
    EXPECT_EQ(list->CheckKeywords(list->TextToSend(), -1), 1);
    EXPECT_FALSE(list->KeywordHitFlag());   // 2 rows: the entry needs 3
    // An explicit count replaces that of the rows; 3 meets the minimum exactly, so the limit is
    // inclusive.
    EXPECT_EQ(list->CheckKeywords(list->TextToSend(), 3), 1);
    EXPECT_TRUE(list->KeywordHitFlag());
    EXPECT_EQ(list->KeywordFound(), QStringLiteral("发票"));
}

TEST_F(SendList, WindowSetUpAndEnabling)
{
    EXPECT_EQ(list->windowTitle(), QStringLiteral("短信发送列表(可直接从地址本拖入要发送的组或号码)"));
    EXPECT_TRUE(Item<QAbstractButton>(DLG_Send::IDC_DUPLICATES)->isChecked());
    EXPECT_TRUE(Item<QAbstractButton>(DLG_Send::IDC_LOG)->isChecked());
    EXPECT_FALSE(Item(DLG_Send::IDC_DATE)->isEnabled());
    EXPECT_FALSE(Item(DLG_Send::IDC_TIME)->isEnabled());
    EXPECT_FALSE(list->IsModified());
    CReportCtrl* rows = list->List();
    // The order of these titles fixes the column indexes used throughout the tests: 0 name, 1
    // nickname, 2 number, 3 state, 4 group, 5 memo.
    QStringList titles;
    for (int c = 0; c < rows->GetColumnCount(); ++c)
        titles << rows->GetColumnTitle(c);
    EXPECT_EQ(titles, (QStringList{"  姓 名", " 昵 称", "手机号码", " 状 态", " 用户组", "  备 注"}));
    EXPECT_EQ(rows->View()->palette().color(QPalette::Base), QColor(237, 238, 188));

    // Ticking the schedule is what unlocks the date, which was disabled at the start.
    Item<QAbstractButton>(DLG_Send::IDC_SCHEDULE)->click();
    EXPECT_TRUE(Item(DLG_Send::IDC_DATE)->isEnabled());
    list->EnableEditing(false);
    EXPECT_TRUE(Item<QPlainTextEdit>(DLG_Send::IDC_TEXT)->isReadOnly());
    for (int id : {DLG_Send::IDC_SEND, DLG_Send::IDC_NUMBERS, DLG_Send::IDC_TASK_MODE, DLG_Send::IDC_LONG_SMS})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    list->EnableEditing(true);
    EXPECT_TRUE(Item(DLG_Send::IDC_TASK_MODE)->isEnabled());

    // Without the task right task mode stays off; with long-SMS mode 1 the boxes stay fixed.
    frame->m_loginExt.LongSmsMode = 1;
    Make(UserRights::RIGHT_SEND);
    EXPECT_FALSE(Item(DLG_Send::IDC_TASK_MODE)->isEnabled());
    // EnableEditing(true) may give back only what the rights and the long SMS mode allow; it must
    // not unlock controls that were off from the start.
    list->EnableEditing(true);
    EXPECT_FALSE(Item(DLG_Send::IDC_TASK_MODE)->isEnabled());
    EXPECT_FALSE(Item(DLG_Send::IDC_LONG_SMS)->isEnabled());
    EXPECT_FALSE(Item(DLG_Send::IDC_SPLIT_MARKS)->isEnabled());
}

TEST_F(SendList, HiddenNumbersNarrowTheColumnAndLockTheHeader)
{
    // The restriction comes on top of all other rights and still wins.
    Make(kAllRights | UserRights::RIGHT_RESTRICT_VIEW);
    ASSERT_TRUE(frame->IsNumberHidden());
    EXPECT_EQ(list->List()->GetColumnWidth(2), 70);
    EXPECT_FALSE(list->List()->View()->horizontalHeader()->isEnabled());
    Add({Person({}, QStringLiteral("13800000001"))});
    // A row is selected so that the command has something to act on; with no selection, nothing
    // happening would prove little.
    list->List()->SelectItem(0);
    list->OnCommand(DLG_Send::ID_MODIFY);   // ignored: no editor opens
    EXPECT_EQ(list->RowCount(), 1);
}

TEST_F(SendList, DatedModeMemoSendAndResize)
{
    // Dated mode hides the date and sets a fixed one, ticks the schedule and thereby leaves the
    // time open for editing.
    list->SetDatedMode(1);
    EXPECT_TRUE(Item(DLG_Send::IDC_DATE)->isHidden());
    EXPECT_EQ(Item<QDateEdit>(DLG_Send::IDC_DATE)->date(), QDate(1979, 7, 31));
    EXPECT_EQ(Item<QTimeEdit>(DLG_Send::IDC_TIME)->time(), QTime(10, 7, 31, 10));
    EXPECT_TRUE(Item<QAbstractButton>(DLG_Send::IDC_SCHEDULE)->isChecked());
    EXPECT_TRUE(Item(DLG_Send::IDC_TIME)->isEnabled());
    list->SetDatedMode(0);
    EXPECT_FALSE(Item(DLG_Send::IDC_DATE)->isHidden());

    list->SetMessageText(QStringLiteral("旧内容"));
    // Replaces the whole text by the memo placeholder, so each recipient gets the memo of the own
    // row, and sets the two options for it.
    list->PrepareMemoSend();
    EXPECT_EQ(list->MessageText(), QStringLiteral("\"%Memo%\""));
    EXPECT_TRUE(Item<QAbstractButton>(DLG_Send::IDC_LONG_SMS)->isChecked());
    EXPECT_FALSE(Item<QAbstractButton>(DLG_Send::IDC_DUPLICATES)->isChecked());

    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->resize(1100, 700);
    // Handles the pending resize and layout events; the geometries read below would otherwise be
    // the old ones.
    QCoreApplication::processEvents();
    const QRect rows = Item(DLG_Send::IDC_LIST)->geometry();
    // x + width is used because QRect::right() is one pixel less. The checks fix the distance to
    // the right and bottom edges, which must stay the same at any larger size.
    EXPECT_EQ(1100 - (rows.x() + rows.width()), 17);
    EXPECT_EQ(700 - (rows.y() + rows.height()), 17);
    const QRect group = Item(DLG_Send::IDC_LIST_GROUP)->geometry();
    EXPECT_EQ(1100 - (group.x() + group.width()), 10);
    const QRect text = Item(DLG_Send::IDC_TEXT)->geometry();
    EXPECT_EQ(700 - (text.y() + text.height()), 39);
    EXPECT_EQ(Item(DLG_Send::IDC_SIGNATURE)->y(), 700 - 34);
    // Below 200 x 150 nothing moves.
    list->resize(190, 140);
    QCoreApplication::processEvents();
    // Compared with the geometry at 1100 x 700: under the minimum the controls keep their last
    // places instead of being squeezed.
    EXPECT_EQ(Item(DLG_Send::IDC_LIST)->geometry(), rows);
}

TEST_F(SendList, EnterKeepsTheWindowAndEscHidesIt)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_TRUE(list->isVisible());
    // Esc only hides the window. The list object lives on and can still be asked.
    QTest::keyClick(list.get(), Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(SendList, RowsReadBackAsRecords)
{
    auto r = MakeRecipient(QStringLiteral("张伟"), QStringLiteral("小张"), QStringLiteral("13800138000"),
                           QStringLiteral("销售部"), QString(1023, QChar(u'备')));
    shell::SetWide(r.Status, u"3");
    r.ItemID = 77;
    r.SendID = 5;
    Add({r});
    const RecipientRecord back = list->GetRecipientAt(0);
    // The grid shows a state as words, and reading the row turns the words back into the code: "3"
    // becomes 已提交 and then "3" again.
    EXPECT_EQ(list->List()->GetItemText(0, 3), QStringLiteral("已提交"));
    EXPECT_EQ(shell::GetWide(back.Status), QStringLiteral("3"));
    EXPECT_EQ(back.ItemID, 77);
    // The SendID is not taken over from an added record, so 5 reads back as 0, whereas the ItemID
    // is kept.
    EXPECT_EQ(back.SendID, 0);
    EXPECT_EQ(shell::GetWide(back.GroupID), QStringLiteral("销售部"));
    // A memo longer than the field reads back cut to 1023; an unknown state text reads as "0".
    list->List()->SetItemText(0, 5, QString(1500, QChar(u'长')));
    // The cells are changed directly, which shows that GetRecipientAt builds the record from what
    // the grid holds now.
    list->List()->SetItemText(0, 3, QStringLiteral("其他"));
    const RecipientRecord cut = list->GetRecipientAt(0);
    EXPECT_EQ(shell::GetWide(cut.BZ), QString(1023, QChar(u'长')));
    EXPECT_EQ(shell::GetWide(cut.Status), QStringLiteral("0"));
}

TEST_F(SendList, NameMatchingTakesTheFirstContactWhoseNumberEndsWithIt)
{
    frame->Settings().AutoMatchNames = 1;
    // This number ends with 13800000001 in spite of its +86, and the contact comes before the
    // exact match with id 2, so its name wins.
    books.Contact("paddress", QStringLiteral("("), QStringLiteral("先到"), 1, QStringLiteral("+8613800000001"), {},
                  QStringLiteral("小先"), QStringLiteral("备注一"));
    books.Contact("paddress", QStringLiteral("("), QStringLiteral("后到"), 2, QStringLiteral("13800000001"));
    // Must not match: the contact's number has to end with the row's, not the other way round.
    // 13800000002 is therefore left to the public book.
    books.Contact("paddress", QStringLiteral("("), QStringLiteral("短号"), 3, QStringLiteral("0000002"));
    books.Contact("gaddress", QStringLiteral("("), QStringLiteral("公用"), 4, QStringLiteral("13800000002"));
    std::vector<RecipientRecord> many;
    for (const char* n : {"13800000001", "13800000002", "13800000003"})
        many.push_back(Person({}, QString::fromLatin1(n)));
    // 70 more rows make 73 in one call, enough for the bulk way of matching. They have names
    // already, which must not be replaced.
    for (int i = 0; i < 70; ++i)
        many.push_back(Person(QStringLiteral("有名"), QString::number(13900000000 + i)));
    auto names = [&] {
        QStringList n;
        for (int r = 0; r < 4; ++r)
            n << list->List()->GetItemText(r, 0) + QLatin1Char('/') + list->List()->GetItemText(r, 1) + QLatin1Char('/')
                     + list->List()->GetItemText(r, 5);
        return n;
    };
    // In order: the first personal contact, the public one, a number in neither book, and a row
    // that brought its own name.
    const QStringList expected{"先到/小先/备注一", "公用//", "//", "有名//"};
    // One at a time (a bound query each) and in bulk (the books read once): the same names.
    for (int i = 0; i < 4; ++i)
        Add({many[size_t(i)]});
    EXPECT_EQ(names(), expected);
    // Empties the list so that rows 0 to 3 come from the bulk call alone.
    list->OnCommand(DLG_Send::ID_CLEAR);
    Add(many);
    EXPECT_EQ(names(), expected);
    // Without the personal-book right only the public book is asked.
    Make(UserRights::RIGHT_SEND | UserRights::RIGHT_PUBLIC_BOOK);
    Add({many[0], many[1]});
    EXPECT_EQ(list->List()->GetItemText(0, 0), QString());
    EXPECT_EQ(list->List()->GetItemText(1, 0), QStringLiteral("公用"));
}
