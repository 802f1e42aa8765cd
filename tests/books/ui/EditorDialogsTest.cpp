// The contact editors, the search dialog and the group picker: what each refuses, what it
// asks, what it clears and keeps, and what it hands back.
#include "books/ui/BookTestUtil.h"

#include "books/ui/CFGAddress2.h"
#include "books/ui/CFPAddress.h"
#include "books/ui/DLG_FindUser.h"
#include "books/ui/DLG_GroupSelect.h"
#include "books/ui/DLG_User_Modify2.h"
#include "books/ui/DLG_User_ModifyP.h"
#include "books/ui/EditorFields.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "ui/Paste.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <functional>

using platform::GetDlgItem;
using platform::Prompts;

namespace {

QLineEdit* Edit(QWidget* dialog, int id)
{
    return GetDlgItem<QLineEdit>(dialog, id);
}

// The prompts as "caption|text", counted from the last ResetScript(). Tests reset just before the
// step they look at, so that comparing the whole list also shows that nothing else was said.
QStringList Told()
{
    QStringList texts;
    for (const platform::PromptRecord& r : Prompts::Recorded())
        texts << r.caption + QLatin1Char('|') + r.text;
    return texts;
}

// Asks through the conversion to a record date: an empty date box gives a SYSTEMTIME that
// IsValidDate() turns down.
bool DateSet(QWidget* dialog)
{
    return books::IsValidDate(books::OptionalDate(GetDlgItem<QDateEdit>(dialog, DLG_User_ModifyP::IDC_BIRTHDAY)));
}

// A contact with a name and a mobile; its other fields stay as EmptyPAddress() leaves them, apart
// from UserType.
_PAddress Contact(const QString& name, const QString& mobile)
{
    _PAddress c = books::EmptyPAddress();
    shell::SetWide(c.UserType, u"1");
    shell::SetWide(c.Name, name);
    shell::SetWide(c.Mobile, mobile);
    return c;
}

// Puts the personal and the public page on one database, each book holding one contact with a
// number of its own. A test can thus tell whether an editor searched the right book: 13900000001
// is known only to the personal one, 13900000002 only to the public one.
class ContactEditor : public testing::Test {
protected:
    void SetUp() override
    {
        personal.SetDatabase(&books.db);
        publicPage.SetDatabase(&books.db);
        books.Contact("paddress", QString(), QStringLiteral("已有"), 1, QStringLiteral("13900000001"));
        books.Contact("gaddress", QString(), QStringLiteral("公用"), 1, QStringLiteral("13900000002"));
        Prompts::ResetScript();
    }
    // Presses OK; true when the dialog closed with OK.
    static bool Ok(QDialog& dialog)
    {
        // The result of an earlier OK would otherwise still be there when this click is refused.
        dialog.setResult(0);
        // Clicks the real button, so that the dialog's own checks run. The account editor is
        // pressed through this helper too, so its OK button has to answer to the same id.
        GetDlgItem<QPushButton>(&dialog, DLG_User_ModifyP::IDOK_BUTTON)->click();
        return dialog.result() == QDialog::Accepted;
    }

    // Comes before the pages, which keep a pointer to its database and so have to be destroyed
    // first.
    grouptest::Books books;
    CFPAddress personal;
    CFGAddress2 publicPage;
};

TEST_F(ContactEditor, OpensWithTheRecordAndKeepsPointsAndRegionHidden)
{
    _PAddress c = Contact(QStringLiteral("张伟"), QStringLiteral("13800000000"));
    // A value the sex box does not offer. It is shown as entry 0 and must not survive saving.
    shell::SetWide(c.Sex, u"未知");
    // Exactly the memo's limit, so a single further character is already too many.
    shell::SetWide(c.BZ, QString(159, QLatin1Char('x')));
    DLG_User_ModifyP dialog(&personal);
    dialog.SetContact(c, QStringLiteral("私人通讯录\\销售部\\华北区\\北京分公司\\大客户组\\重点维护客户名单"), false, false);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("通讯录用户信息"));
    EXPECT_EQ(GetDlgItem<QPushButton>(&dialog, DLG_User_ModifyP::IDOK_BUTTON)->text(), QStringLiteral("确 定"));
    EXPECT_EQ(GetDlgItem<QComboBox>(&dialog, DLG_User_ModifyP::IDC_SEX)->currentIndex(), 0);
    EXPECT_FALSE(DateSet(&dialog));
    EXPECT_TRUE(Edit(&dialog, DLG_User_ModifyP::IDC_PATH)->isReadOnly());
    // Meaningful only after show(): until then isVisible() is false for each child, hidden on
    // purpose or not.
    for (int id : {int(DLG_User_ModifyP::IDC_POINTS), int(DLG_User_ModifyP::IDC_POINTS_LABEL),
                   int(DLG_User_ModifyP::IDC_POINTS_BOX), int(DLG_User_ModifyP::IDC_REGION),
                   int(DLG_User_ModifyP::IDC_REGION_LABEL)})
        EXPECT_FALSE(GetDlgItem<QWidget>(&dialog, id)->isVisible()) << id;

    // Each field takes no more than its limit.
    const struct {
        int id;
        int chars;
    } limits[] = {{DLG_User_ModifyP::IDC_NAME, 23}, {DLG_User_ModifyP::IDC_NICKNAME, 23}, {DLG_User_ModifyP::IDC_LTD, 49},
                  {DLG_User_ModifyP::IDC_JOB, 31},  {DLG_User_ModifyP::IDC_ADDR, 49},     {DLG_User_ModifyP::IDC_MOBILE, 31},
                  {DLG_User_ModifyP::IDC_TEL, 31},  {DLG_User_ModifyP::IDC_FAX, 31},      {DLG_User_ModifyP::IDC_EMAIL, 63},
                  {DLG_User_ModifyP::IDC_QQ, 31}};
    // Types five characters more than allowed and counts what stayed. For the name 28 keys are
    // pressed and 23 characters are left. Real key clicks are used because the limit has to hold
    // while the user types.
    for (const auto& l : limits) {
        QLineEdit* edit = Edit(&dialog, l.id);
        edit->clear();
        QTest::keyClicks(edit, QString(l.chars + 5, QLatin1Char('7')));
        EXPECT_EQ(edit->text().size(), l.chars) << l.id;
    }
    auto* bz = GetDlgItem<QPlainTextEdit>(&dialog, DLG_User_ModifyP::IDC_BZ);
    // Puts the cursor behind the text, so that the three extra characters would be appended; the
    // full memo has to ignore them.
    bz->moveCursor(QTextCursor::End);
    QTest::keyClicks(bz, QStringLiteral("yyy"));
    EXPECT_EQ(bz->toPlainText(), QString(159, QLatin1Char('x')));
    // The region belongs to one number: a new number empties it.
    Edit(&dialog, DLG_User_ModifyP::IDC_REGION)->setText(QStringLiteral("北京"));
    Edit(&dialog, DLG_User_ModifyP::IDC_MOBILE)->setText(QStringLiteral("139"));
    EXPECT_EQ(Edit(&dialog, DLG_User_ModifyP::IDC_REGION)->text(), QString());

    // The limit check left the fields full of sevens, so the record's own name and number are put
    // back before saving.
    Edit(&dialog, DLG_User_ModifyP::IDC_NAME)->setText(QStringLiteral("张伟"));
    Edit(&dialog, DLG_User_ModifyP::IDC_MOBILE)->setText(QStringLiteral("13800000000"));
    const struct {
        int id;
        const char* text;
    } shown[] = {{DLG_User_ModifyP::IDC_NICKNAME, "老张"},   {DLG_User_ModifyP::IDC_LTD, "北京星辰贸易有限公司"},
                 {DLG_User_ModifyP::IDC_JOB, "采购经理"},    {DLG_User_ModifyP::IDC_ADDR, "北京市朝阳区建国路88号"},
                 {DLG_User_ModifyP::IDC_TEL, "010-65001234"}, {DLG_User_ModifyP::IDC_FAX, "010-65001235"},
                 {DLG_User_ModifyP::IDC_EMAIL, "zhangwei@xingchen.cn"}, {DLG_User_ModifyP::IDC_QQ, "10001"}};
    for (const auto& f : shown)
        Edit(&dialog, f.id)->setText(QString::fromUtf8(f.text));
    bz->setPlainText(QStringLiteral("每月初联系，询问新品需求。"));
    booktest::Shot(&dialog, QStringLiteral("contact-editor-modify"));
    ASSERT_TRUE(Ok(dialog));
    const _PAddress back = dialog.GetContact();
    EXPECT_EQ(shell::GetWide(back.Sex), QString());   // neither 男 nor 女: saved empty
    // The date box was empty from the start and stays so: saving must not put in a default date.
    EXPECT_FALSE(books::IsValidDate(back.Birthday));
}

// A birthday once set is cleared with the keys a user tries, and saved empty.
TEST_F(ContactEditor, ASetBirthdayClearedWithTheKeysIsSavedEmpty)
{
    _PAddress c = Contact(QStringLiteral("张伟"), QStringLiteral("13800000000"));
    c.Birthday = platform::ToSystemTime(QDateTime(QDate(1985, 3, 12), QTime()));
    DLG_User_ModifyP dialog(&personal);
    dialog.SetContact(c, QStringLiteral("私人通讯录"), false, false);
    dialog.show();
    // Key clicks and focus changes need an active window; without one the Tab step would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_TRUE(DateSet(&dialog));
    auto* birthday = GetDlgItem<QDateEdit>(&dialog, DLG_User_ModifyP::IDC_BIRTHDAY);
    birthday->setFocus(Qt::TabFocusReason);
    QTest::keyClick(birthday, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(birthday, Qt::Key_Delete);
    // Leaving the box ends the edit, and that is when a spin box may correct its text. The date is
    // therefore checked only after Tab, as the old birthday could have returned at this point.
    QTest::keyClick(birthday, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), birthday);
    EXPECT_FALSE(DateSet(&dialog));
    ASSERT_TRUE(Ok(dialog));
    const _PAddress back = dialog.GetContact();
    EXPECT_FALSE(books::IsValidDate(back.Birthday));
    EXPECT_EQ(books::BirthdayText(back.Birthday), QString());
}

// A paste into the memo is cut at its end, the memo's old tail kept, and told once; OK saves
// the memo as shown.
TEST_F(ContactEditor, APasteIntoTheMemoIsCutAtItsEndAndSavedAsShown)
{
    // Once a single long run and once a text with line breaks. The second text must also have more
    // than 156 characters, or there would be no warning to find.
    for (const QString& pasted : {QString(2000, QChar(u'注')), testui::TextWithLines()}) {
        Prompts::ResetScript();
        _PAddress c = Contact(QStringLiteral("张伟"), QStringLiteral("13800000000"));
        shell::SetWide(c.BZ, u"老客户");
        DLG_User_ModifyP dialog(&personal);
        dialog.SetContact(c, QStringLiteral("私人通讯录"), false, false);
        auto* bz = GetDlgItem<QPlainTextEdit>(&dialog, DLG_User_ModifyP::IDC_BZ);
        testui::PasteAt(bz, 1, pasted);
        // The memo has 3 characters and room for 159, which leaves 156 for the paste. It goes in
        // after the first character, so the result is 1 + 156 + 2 = 159, with the old "客户" still
        // at the end. Simply cutting the finished text at 159 would have lost those two.
        const QString kept = QStringLiteral("老") + pasted.left(156) + QStringLiteral("客户");
        EXPECT_EQ(bz->toPlainText(), kept);
        EXPECT_EQ(Told(), QStringList{QStringLiteral("警告|备注最多159个字，超出部分已删除。")});
        ASSERT_TRUE(Ok(dialog));
        EXPECT_EQ(shell::GetWide(dialog.GetContact().BZ), kept);
    }
}

TEST_F(ContactEditor, EmptyNameIsRefused)
{
    // Both modes, since adding and modifying end differently after the check but share the
    // refusal.
    for (bool add : {false, true}) {
        DLG_User_ModifyP dialog(&personal);
        dialog.SetContact(Contact(QString(), QString()), QString(), add, false);
        dialog.show();
        Prompts::ResetScript();
        EXPECT_FALSE(Ok(dialog));
        EXPECT_EQ(Told(), QStringList(QStringLiteral("错误|用户姓名不能为空，请重新输入!")));
        // The cursor is put back into the field that has to be filled in.
        EXPECT_EQ(dialog.focusWidget(), Edit(&dialog, DLG_User_ModifyP::IDC_NAME));
        EXPECT_TRUE(dialog.isVisible());
    }
    // The fixture's own contact is still the only one: the refused add stored nothing.
    EXPECT_EQ(books.Rows("paddress").size(), 1);
}

TEST_F(ContactEditor, DuplicateMobileIsAskedOnlyWhenTheNumberChanged)
{
    // Each case gives the number the editor opens with and the one typed over it. A question is
    // due only if the typed number differs from the first, is not empty and exists in the editor's
    // own book. "No" keeps the editor open, "Yes" accepts the duplicate.
    const struct {
        bool publicBook;
        const char* recordMobile;
        const char* typed;
        int answer;           // 0: no question expected
        bool closes;
    } cases[] = {
        {false, "13900000001", "13900000001", 0, true},           // unchanged: no look-up
        {false, "13800000000", "13900000001", platform::IDNO, false},
        {false, "13800000000", "13900000001", platform::IDYES, true},
        {false, "13800000000", "13900000002", 0, true},           // only in the other book
        {true, "13800000000", "13900000002", platform::IDNO, false},
        {true, "13800000000", "", 0, true},                       // an empty number is not looked up
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        // The two pages have different types, so one is cast to the common base to give the
        // conditional expression a single type.
        DLG_User_ModifyP dialog(c.publicBook ? static_cast<CBookPage*>(&publicPage) : &personal);
        dialog.SetContact(Contact(QStringLiteral("张伟"), QString::fromLatin1(c.recordMobile)), QString(), false,
                          c.publicBook);
        dialog.show();
        Edit(&dialog, DLG_User_ModifyP::IDC_MOBILE)->setText(typed);
        Prompts::ResetScript();
        // An answer is queued only where a question is expected, so each case uses up its own
        // answer.
        if (c.answer)
            Prompts::QueueAnswer(c.answer);
        EXPECT_EQ(Ok(dialog), c.closes) << c.typed;
        const QList<platform::PromptRecord> told = Prompts::Recorded();
        // The count is asserted before told[0] is read.
        ASSERT_EQ(told.size(), c.answer ? 1 : 0) << c.typed;
        if (c.answer) {
            EXPECT_EQ(told[0].caption, QStringLiteral("提问"));
            EXPECT_EQ(told[0].text, QStringLiteral("此手机号码已有记录，是否继续？"));
            EXPECT_EQ(told[0].type, unsigned(platform::MB_YESNO | platform::MB_ICONQUESTION));
        }
        if (!c.closes) {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(Edit(&dialog, DLG_User_ModifyP::IDC_MOBILE)->text(), typed);
            // After "No" the box still shows the typed number, but GetContact() returns the one
            // the editor was opened with: a refused OK must not write half of the edit into the
            // record.
            EXPECT_EQ(shell::GetWide(dialog.GetContact().Mobile), QString::fromLatin1(c.recordMobile));
        } else {
            EXPECT_EQ(shell::GetWide(dialog.GetContact().Mobile), typed);
        }
    }
}

TEST_F(ContactEditor, AddModeStoresEachContactAndClearsOnlyThePersonalFields)
{
    // Loads the list first, with the fixture's contact as row 0. The contact added below is then
    // expected as row 1.
    ASSERT_TRUE(personal.ShowGroup(-1));
    DLG_User_ModifyP dialog(&personal);
    _PAddress start = books::EmptyPAddress();
    shell::SetWide(start.UserType, u"1");
    dialog.SetContact(start, QStringLiteral("私人通讯录"), true, false);
    dialog.show();
    EXPECT_EQ(GetDlgItem<QPushButton>(&dialog, DLG_User_ModifyP::IDOK_BUTTON)->text(), QStringLiteral("添 加"));

    // The last value tells whether a field outlives an add. Name, nickname, mobile, e-mail and QQ
    // are emptied for the next contact; company, job, address and both phone lines stay.
    const struct {
        int id;
        const char* text;
        bool kept;
    } fields[] = {
        {DLG_User_ModifyP::IDC_NAME, "王芳", false},      {DLG_User_ModifyP::IDC_NICKNAME, "小芳", false},
        {DLG_User_ModifyP::IDC_MOBILE, "13800138002", false}, {DLG_User_ModifyP::IDC_EMAIL, "w@x.cn", false},
        {DLG_User_ModifyP::IDC_QQ, "10001", false},        {DLG_User_ModifyP::IDC_LTD, "星辰贸易", true},
        {DLG_User_ModifyP::IDC_JOB, "经理", true},         {DLG_User_ModifyP::IDC_ADDR, "北京", true},
        {DLG_User_ModifyP::IDC_TEL, "010-1", true},        {DLG_User_ModifyP::IDC_FAX, "010-2", true},
    };
    for (const auto& f : fields)
        Edit(&dialog, f.id)->setText(QString::fromUtf8(f.text));
    GetDlgItem<QPlainTextEdit>(&dialog, DLG_User_ModifyP::IDC_BZ)->setPlainText(QStringLiteral("老客户"));
    GetDlgItem<QComboBox>(&dialog, DLG_User_ModifyP::IDC_SEX)->setCurrentIndex(2);
    GetDlgItem<QDateEdit>(&dialog, DLG_User_ModifyP::IDC_BIRTHDAY)->setDate(QDate(1990, 5, 6));
    booktest::Shot(&dialog, QStringLiteral("contact-editor-add"));

    // In add mode OK does not close the dialog even on success, so a false here is no refusal.
    // Success shows in the emptied fields and the missing prompt.
    EXPECT_FALSE(Ok(dialog));   // stays open for the next contact
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(Told().isEmpty());
    for (const auto& f : fields)
        EXPECT_EQ(Edit(&dialog, f.id)->text(), f.kept ? QString::fromUtf8(f.text) : QString()) << f.id;
    // Memo and sex stay as well, while the birthday goes with the personal fields.
    EXPECT_EQ(GetDlgItem<QPlainTextEdit>(&dialog, DLG_User_ModifyP::IDC_BZ)->toPlainText(), QStringLiteral("老客户"));
    EXPECT_EQ(GetDlgItem<QComboBox>(&dialog, DLG_User_ModifyP::IDC_SEX)->currentIndex(), 2);
    EXPECT_FALSE(DateSet(&dialog));
    EXPECT_EQ(dialog.focusWidget(), Edit(&dialog, DLG_User_ModifyP::IDC_NAME));

    // The contact went into the book and onto the list with its own key.
    ASSERT_EQ(personal.List()->GetItemCount(), 2);
    EXPECT_EQ(personal.List()->GetItemText(1, 1), QStringLiteral("王芳"));
    _PAddress stored{};
    // The list row carries the contact's key as item data, so this reads back the stored row and
    // not the text on the screen.
    ASSERT_TRUE(personal.ReadContact(stored, int(personal.List()->GetItemData(1))));
    EXPECT_EQ(shell::GetWide(stored.Mobile), QStringLiteral("13800138002"));
    // Entry 2 of the sex box.
    EXPECT_EQ(shell::GetWide(stored.Sex), QStringLiteral("女"));
    EXPECT_EQ(books::BirthdayText(stored.Birthday), QStringLiteral("1990.05.06"));
    EXPECT_EQ(shell::GetWide(stored.BZ), QStringLiteral("老客户"));

    // The same number typed again for the next contact is asked about.
    Edit(&dialog, DLG_User_ModifyP::IDC_NAME)->setText(QStringLiteral("王芳2"));
    Edit(&dialog, DLG_User_ModifyP::IDC_MOBILE)->setText(QStringLiteral("13800138002"));
    // The mobile box was emptied after the first add, so the same number counts as a change and is
    // looked up. It now finds the contact stored a moment ago.
    Prompts::QueueAnswer(platform::IDNO);
    EXPECT_FALSE(Ok(dialog));
    EXPECT_EQ(Told(), QStringList(QStringLiteral("提问|此手机号码已有记录，是否继续？")));
    EXPECT_EQ(Edit(&dialog, DLG_User_ModifyP::IDC_NAME)->text(), QStringLiteral("王芳2"));
    // "No" adds neither a row nor clears the name typed for it.
    EXPECT_EQ(personal.List()->GetItemCount(), 2);
}

TEST_F(ContactEditor, APublicContactTheBookRefusesKeepsItsFields)
{
    // 500 rows fill the default capacity.
    books.db.BeginTrans();
    // Starts at 2 because the fixture already stored UserID 1: 1 + 499 = 500 rows.
    for (int i = 2; i <= 500; ++i)
        books.Contact("gaddress", QStringLiteral("("), QStringLiteral("x"), i, QString());
    books.db.CommitTrans();

    std::vector<GAddressRecord> sent;
    // Set on the class, not on this page, and it captures a local vector by reference. It must be
    // taken off again before the test ends.
    CFGAddress2::SetContactSender([&](CFGAddress2&, const GAddressRecord& record) {
        sent.push_back(record);
        return true;
    });
    DLG_User_ModifyP dialog(&publicPage);
    dialog.SetContact(Contact(QString(), QString()), QStringLiteral("公用通讯录"), true, true);
    dialog.show();
    Edit(&dialog, DLG_User_ModifyP::IDC_NAME)->setText(QStringLiteral("赵磊"));
    Edit(&dialog, DLG_User_ModifyP::IDC_MOBILE)->setText(QStringLiteral("13600136006"));
    Edit(&dialog, DLG_User_ModifyP::IDC_EMAIL)->setText(QStringLiteral("z@l.cn"));
    // At the limit the refusal comes before the sender is called, and the typed fields stay, so
    // the user loses nothing.
    EXPECT_FALSE(Ok(dialog));
    EXPECT_EQ(Told(), QStringList(QStringLiteral("错误|你的公用通讯录容量已达上限，不能继续添加，请联系服务提供商！")));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(Edit(&dialog, DLG_User_ModifyP::IDC_NAME)->text(), QStringLiteral("赵磊"));
    EXPECT_EQ(Edit(&dialog, DLG_User_ModifyP::IDC_MOBILE)->text(), QStringLiteral("13600136006"));
    EXPECT_EQ(Edit(&dialog, DLG_User_ModifyP::IDC_EMAIL)->text(), QStringLiteral("z@l.cn"));

    // With room, the contact is handed to the sender moved into the public record.
    ASSERT_TRUE(books.Run(QStringLiteral("delete from gaddress where UserID=500")));
    Prompts::ResetScript();
    // Still false, because add mode stays open. What shows success is the record in sent and the
    // emptied name.
    EXPECT_FALSE(Ok(dialog));
    EXPECT_TRUE(Told().isEmpty());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(shell::GetWide(sent[0].Name), QStringLiteral("赵磊"));
    EXPECT_EQ(shell::GetWide(sent[0].Email), QStringLiteral("z@l.cn"));
    EXPECT_EQ(Edit(&dialog, DLG_User_ModifyP::IDC_NAME)->text(), QString());
    // Removes the reference to the local vector and sets up the next step, which runs without a
    // sender.
    CFGAddress2::SetContactSender({});

    // Without a sender nothing is sent and nothing is cleared.
    Edit(&dialog, DLG_User_ModifyP::IDC_NAME)->setText(QStringLiteral("孙丽"));
    EXPECT_FALSE(Ok(dialog));
    // The fields are cleared only after a contact was really handed over.
    EXPECT_EQ(Edit(&dialog, DLG_User_ModifyP::IDC_NAME)->text(), QStringLiteral("孙丽"));
}

// ---- the account-record editor

UserRecord Account(const QString& name)
{
    // Starts from zeros, so fields not set here, the key among them, are empty or 0.
    UserRecord u = platform::ZeroRecord<UserRecord>();
    PRAVLEN_SET_WIDE(u, UserRecord, Name, name);
    PRAVLEN_SET_WIDE(u, UserRecord, Mobile, QStringLiteral("13700000000"));
    PRAVLEN_SET_WIDE(u, UserRecord, Job, QStringLiteral("会计"));
    return u;
}

TEST_F(ContactEditor, AccountEditorChecksTheNameAndTheRight)
{
    // The row that makes 李娜 a name already in use.
    books.Run(QStringLiteral("insert into users (UserID, UserType, Name) values (7, '1', '李娜')"));
    const struct {
        const char* name;
        const char* typed;
        const char* told;   // nullptr: accepted
    } cases[] = {
        {"张伟", "", "错误|用户姓名不能为空，请重新输入!"},
        {"张伟", "李娜", "错误|此姓名已使用，请重新输入!"},
        {"李娜", "李娜", nullptr},   // its own name
        {"张伟", "王五", nullptr},
    };
    // The third case is the subtle one. Account() leaves the key at 0 while the stored row has 7,
    // so 李娜 is accepted because it is the name the editor was opened with, not because the keys
    // agree.
    for (const auto& c : cases) {
        DLG_User_Modify2 dialog(nullptr, &books.db);
        dialog.SetUser(Account(QString::fromUtf8(c.name)), UserRights::RIGHT_MODIFY, QStringLiteral("根"), false);
        dialog.show();
        Edit(&dialog, DLG_User_Modify2::IDC_NAME)->setText(QString::fromUtf8(c.typed));
        Prompts::ResetScript();
        // Without a message the dialog must close, with one it must stay open, so a single value
        // drives both checks.
        EXPECT_EQ(Ok(dialog), c.told == nullptr) << c.typed;
        EXPECT_EQ(Told(), c.told ? QStringList(QString::fromUtf8(c.told)) : QStringList()) << c.typed;
        const UserRecord back = dialog.GetUser();
        if (!c.told)
            EXPECT_EQ(PRAVLEN_WIDE(back, UserRecord, Name), QString::fromUtf8(c.typed));
        else
            EXPECT_EQ(dialog.focusWidget(), Edit(&dialog, DLG_User_Modify2::IDC_NAME));
    }

    DLG_User_Modify2 readOnly(nullptr, &books.db);
    // Opened to modify, but with the right to add only: the record can be looked at, and OK is
    // disabled.
    readOnly.SetUser(Account(QStringLiteral("张伟")), UserRights::RIGHT_ADD, QString(), false);
    EXPECT_EQ(readOnly.windowTitle(), QStringLiteral("公用通讯录用户信息"));
    EXPECT_FALSE(GetDlgItem<QPushButton>(&readOnly, DLG_User_Modify2::IDOK_BUTTON)->isEnabled());
}

TEST_F(ContactEditor, AccountEditorAddModeSendsAndClears)
{
    std::vector<UserRecord> sent;
    DLG_User_Modify2 dialog(nullptr, &books.db);
    // This sender belongs to the one dialog, so unlike the public page's it needs no removal at
    // the end.
    dialog.SetAddSender([&](const UserRecord& u) {
        sent.push_back(u);
        return true;
    });
    UserRecord start = Account(QString());
    // The starting record has a job and a mobile but no name. The last checks use that: the mobile
    // is emptied after sending and the job stays.
    dialog.SetUser(start, UserRights::RIGHT_MODIFY, QStringLiteral("根\\财务"), true);
    dialog.show();
    EXPECT_EQ(GetDlgItem<QPushButton>(&dialog, DLG_User_Modify2::IDOK_BUTTON)->text(), QStringLiteral("添 加"));
    Edit(&dialog, DLG_User_Modify2::IDC_NAME)->setText(QStringLiteral("周杰"));
    Edit(&dialog, DLG_User_Modify2::IDC_QQ)->setText(QStringLiteral("555"));
    booktest::Shot(&dialog, QStringLiteral("account-editor"));
    // False although the account was sent, as add mode waits for the next one.
    EXPECT_FALSE(Ok(dialog));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(PRAVLEN_WIDE(sent[0], UserRecord, Name), QStringLiteral("周杰"));
    EXPECT_EQ(PRAVLEN_WIDE(sent[0], UserRecord, QQ), QStringLiteral("555"));
    EXPECT_EQ(Edit(&dialog, DLG_User_Modify2::IDC_NAME)->text(), QString());
    EXPECT_EQ(Edit(&dialog, DLG_User_Modify2::IDC_QQ)->text(), QString());
    EXPECT_EQ(Edit(&dialog, DLG_User_Modify2::IDC_MOBILE)->text(), QString());
    EXPECT_EQ(Edit(&dialog, DLG_User_Modify2::IDC_JOB)->text(), QStringLiteral("会计"));
}

// ---- the search dialog

TEST(FindUser, RefusesAnEmptyTextAndNoFieldAndKeepsTheTextWhenBoxesChange)
{
    Prompts::ResetScript();
    DLG_FindUser dialog;
    dialog.show();
    auto* text = Edit(&dialog, DLG_FindUser::IDC_TEXT);
    EXPECT_EQ(platform::TextLimitOf(text), 32);
    auto* ok = GetDlgItem<QPushButton>(&dialog, DLG_FindUser::IDOK_BUTTON);

    ok->click();
    EXPECT_EQ(Told(), QStringList(QStringLiteral("错误|查找内容不能为空，请输入!")));
    EXPECT_EQ(dialog.focusWidget(), text);

    // Two blanks count as text, so the complaint about an empty text is out of the way and the
    // next click reaches the check for fields.
    text->setText(QStringLiteral("  "));
    GetDlgItem<QPushButton>(&dialog, DLG_FindUser::IDC_NONE)->click();
    // The buttons that set or clear all boxes must leave the text alone.
    EXPECT_EQ(text->text(), QStringLiteral("  "));
    Prompts::ResetScript();
    ok->click();
    EXPECT_EQ(Told(), QStringList(QStringLiteral("错误|你必须选择一个以上的查找字段!")));
    // The focus goes to a check box this time, because that is where the user has to act.
    EXPECT_EQ(dialog.focusWidget(), GetDlgItem<QCheckBox>(&dialog, DLG_FindUser::IDC_NAME));
    EXPECT_TRUE(dialog.isVisible());

    GetDlgItem<QPushButton>(&dialog, DLG_FindUser::IDC_ALL)->click();
    EXPECT_EQ(text->text(), QStringLiteral("  "));
    // Clears the result of the refused clicks, so that Accepted can only come from the next one.
    dialog.setResult(0);
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SearchText(), QStringLiteral("  "));   // blanks are searched as typed
    EXPECT_EQ(dialog.SearchFields(), (std::array<int, 9>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST(FindUser, FlagsGoInAndOutInTheirOrderAndTheScopeStartsOnThisList)
{
    // Each flag alone, in the order Email, Job, Mobile, Name, NickName, Tel, Sex, BZ, Corp.
    const int boxes[9] = {DLG_FindUser::IDC_EMAIL, DLG_FindUser::IDC_JOB,  DLG_FindUser::IDC_MOBILE,
                          DLG_FindUser::IDC_NAME,  DLG_FindUser::IDC_NICKNAME, DLG_FindUser::IDC_TEL,
                          DLG_FindUser::IDC_SEX,   DLG_FindUser::IDC_BZ,   DLG_FindUser::IDC_CORP};
    DLG_FindUser dialog;
    for (int flag = 0; flag < 9; ++flag) {
        std::array<int, 9> f{};
        f[size_t(flag)] = 1;
        dialog.SetSearchFields(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
        // The one dialog is used for all nine rounds, so each round also checks that nothing is
        // left over from the last.
        dialog.show();
        if (flag == 8)
            booktest::Shot(&dialog, QStringLiteral("find-dialog"));
        for (int b = 0; b < 9; ++b)
            EXPECT_EQ(GetDlgItem<QCheckBox>(&dialog, boxes[b])->isChecked(), b == flag) << flag << " " << b;
        Edit(&dialog, DLG_FindUser::IDC_TEXT)->setText(QStringLiteral("王"));
        // The previous round ended with the whole book chosen, so the scope has to return to this
        // list when the dialog is opened again.
        EXPECT_TRUE(GetDlgItem<QRadioButton>(&dialog, DLG_FindUser::IDC_THIS_LIST)->isChecked());
        GetDlgItem<QRadioButton>(&dialog, DLG_FindUser::IDC_WHOLE_BOOK)->setChecked(true);
        dialog.setResult(0);
        GetDlgItem<QPushButton>(&dialog, DLG_FindUser::IDOK_BUTTON)->click();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.SearchFields(), f);
        // Scope 1 is the whole book.
        EXPECT_EQ(dialog.Scope(), 1);
    }
    // Cancel gives back nothing new.
    dialog.show();
    GetDlgItem<QCheckBox>(&dialog, DLG_FindUser::IDC_NAME)->setChecked(true);
    GetDlgItem<QPushButton>(&dialog, DLG_FindUser::IDCANCEL_BUTTON)->click();
    // The last accepted round had only the ninth flag set. The name box ticked before Cancel must
    // not appear.
    EXPECT_EQ(dialog.SearchFields(), (std::array<int, 9>{0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

// ---- the group picker

TEST(GroupSelect, ListsTheGroupsDepthFirstAndRefusesRootAndNothing)
{
    grouptest::Books books;
    // A group's code is its parent's code plus one character: "(()" lies below "((", which lies
    // below "(". Depth and parent are read from the code alone, so the two groups of the same name
    // are kept apart by "((" and ")(".
    books.Group("paddress", QStringLiteral("("), QStringLiteral("销售部"), 10);
    books.Group("paddress", QStringLiteral(")"), QStringLiteral("技术部"), 11);
    books.Group("paddress", QStringLiteral("(("), QStringLiteral("华北区"), 12);
    books.Group("paddress", QStringLiteral(")("), QStringLiteral("华北区"), 13);   // the same name elsewhere
    books.Group("paddress", QStringLiteral("(()"), QStringLiteral("北京"), 14);
    books.Group("paddress", QStringLiteral("*("), QStringLiteral("孤儿"), 15);   // no parent row: unreachable
    // A contact has a GroupID as well, but must not turn up as a node of the tree.
    books.Contact("paddress", QStringLiteral("("), QStringLiteral("张伟"), 20, QStringLiteral("1"));
    Prompts::ResetScript();

    DLG_GroupSelect dialog;
    dialog.SetDatabase(&books.db);
    dialog.show();
    QTreeWidget* tree = GetDlgItem<QTreeWidget>(&dialog, DLG_GroupSelect::IDC_TREE);
    ASSERT_EQ(tree, dialog.Tree());
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(180, 213, 170));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    // The root is no row of the table; it is there even in a book without groups.
    EXPECT_EQ(root->text(0), QStringLiteral("私人通讯录"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(tree->currentItem(), root);
    QStringList walk;
    // A lambda can't call itself by name without a declared type, hence the std::function. It
    // visits each group before its subgroups and writes one dash per level, the root's children
    // having none.
    std::function<void(QTreeWidgetItem*, int)> visit = [&](QTreeWidgetItem* item, int depth) {
        for (int i = 0; i < item->childCount(); ++i) {
            walk << QString(depth, QLatin1Char('-')) + item->child(i)->text(0);
            visit(item->child(i), depth + 1);
        }
    };
    visit(root, 0);
    // Neither the contact nor the group without a parent is in the walk.
    EXPECT_EQ(walk, (QStringList{QStringLiteral("销售部"), QStringLiteral("-华北区"), QStringLiteral("--北京"),
                                 QStringLiteral("技术部"), QStringLiteral("-华北区")}));

    tree->expandAll();
    booktest::Shot(&dialog, QStringLiteral("group-picker"));
    auto* ok = GetDlgItem<QPushButton>(&dialog, DLG_GroupSelect::IDOK_BUTTON);
    // Nothing was clicked yet: the root is current from the start, so a bare OK is refused as
    // choosing the root.
    ok->click();
    EXPECT_EQ(Told(), QStringList(QStringLiteral("错误|你不能选择根目录做为保存组!")));
    tree->clearSelection();
    // Clearing the selection does not by itself clear the current item, so both are removed to
    // reach the "nothing chosen" message.
    tree->setCurrentItem(nullptr);
    Prompts::ResetScript();
    ok->click();
    EXPECT_EQ(Told(), QStringList(QStringLiteral("错误|你必须从左边的树状列表中选择一个查询对象!")));
    EXPECT_TRUE(dialog.isVisible());
    QString name = QStringLiteral("unchanged");
    // The refusal leaves a usable answer: the passed text is overwritten with the root's name, not
    // kept or emptied.
    ASSERT_TRUE(dialog.GetGroupName(name));
    EXPECT_EQ(name, QStringLiteral("私人通讯录"));

    // The 华北区 below 技术部, the second of that name. GetGroupName() returns the bare name, so from it
    // alone a caller can't tell which of the two was picked.
    tree->setCurrentItem(root->child(1)->child(0));
    dialog.setResult(0);
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.GetGroupName(name));
    EXPECT_EQ(name, QStringLiteral("华北区"));
}

TEST(GroupSelect, ABookWithoutGroupsOffersOnlyTheRoot)
{
    grouptest::Books books;
    Prompts::ResetScript();
    DLG_GroupSelect dialog;
    dialog.SetDatabase(&books.db);
    dialog.show();
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->childCount(), 0);
    dialog.setResult(0);
    // Sends the tree's signal directly instead of aiming a mouse click. A double click counts as
    // OK and must pass the same check, so the root is refused here too.
    emit dialog.Tree()->itemDoubleClicked(dialog.Tree()->topLevelItem(0), 0);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Told(), QStringList(QStringLiteral("错误|你不能选择根目录做为保存组!")));
}

}  // namespace
