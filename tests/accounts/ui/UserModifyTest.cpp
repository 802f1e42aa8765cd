/*
 * Exercises the account editor against a real table of users: loading a record, validating it,
 * enciphering the password, limiting rights to those of the operator, and adding accounts in a
 * row. The fixture seeds four accounts whose names and numbers the cases collide with on purpose.
 * A test opens the dialog on a record, works its controls by id, calls accept() or reject(), and
 * compares GetUser() with what went in. Message boxes are scripted, so their answers are queued
 * before the call that asks.
 */
#include "accounts/AccountsFixture.h"

#include "accounts/AccountRequests.h"
#include "accounts/ui/DLG_User_Modify.h"
#include "accounts/ui/DLG_UserSelect.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "shell/login/Rights.h"
#include "ui/NextModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

using platform::Prompts;
using namespace localtest;

namespace {

// This id is both the operator passed to SetUser and a seeded account, which lets a test open the
// operator's own record.
constexpr int kOperatorId = 1;
const QString kServer = QStringLiteral("sms.example.cn");

// Bits of the rights boxes by control id.
constexpr std::pair<int, int> kBoxes[] = {
    {1033, 0x1},     {1056, 0x2},     {1057, 0x4},      {1060, 0x8},      {1061, 0x10},     {1059, 0x20},
    {1073, 0x40},    {1035, 0x80},    {1038, 0x100},    {1041, 0x200},    {1043, 0x400},    {1044, 0x1000},
    {1045, 0x2000},  {1063, 0x4000},  {1065, 0x8000},   {1067, 0x10000},  {1069, 0x20000},  {1071, 0x40000},
    {1047, 0x80000}, {1072, 0x100000}, {1068, 0x200000},
};

using accountstest::Account;

// The dialog gets the fixture's connection, so uniqueness checks and number proposals see the rows
// added in SetUp as well as those a test adds itself.
class UserModify : public accountstest::AccountsDb {
public:
    void SetUp() override
    {
        // The base class comes first because the Add calls below need its database.
        AccountsDb::SetUp();
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        Add(Account(kOperatorId, QStringLiteral("admin"), QStringLiteral("管理员")));
        // Later cases depend on these values: the mixed case of "WangWu" tests comparison without
        // regard to case, and the numbers 123 and 7 block others that share a beginning with them.
        Add(Account(7, QStringLiteral("WangWu"), QStringLiteral("Wang Wu"), QStringLiteral("123")));
        Add(Account(8, QStringLiteral("zhao"), QStringLiteral("赵六"), QStringLiteral("7")));
        Add(Edited());
    }
    void TearDown() override { Prompts::ResetScript(); }

    // The account being edited: 李四, login lisi, number 55, password "Secret12".
    static UserRecord Edited()
    {
        UserRecord r = Account(5, QStringLiteral("lisi"), QStringLiteral("李四"), QStringLiteral("55"));
        // The login name takes part in the cipher, so this stored text yields "Secret12" only
        // together with "lisi". Changing the login name in a test therefore calls for a new stored
        // text.
        PRAVLEN_SET_WIDE(r, UserRecord, Passwd, accounts::EncipherPassword(QStringLiteral("Secret12"), QStringLiteral("lisi")));
        r.PurviewType = 2;
        r.Purview = 0x1 | 0x2 | 0x80 | 0x400;
        return r;
    }

    // The default rights, 0x3FF7FF, are exactly the union of the bits in kBoxes: 0x7FF for the low
    // eleven boxes plus 0x3FF000 for the other ten. Bit 0x800 has no box and is left out. A box
    // added to the table needs its bit here too.
    void Open(const UserRecord& record, int role = 0, int rights = 0x3FF7FF, int addMode = 0)
    {
        // Assigning a new dialog destroys the one before, so a test may call Open repeatedly and
        // start from fresh controls. Pointers to controls of the earlier dialog are invalid from
        // here on.
        dialog = std::make_unique<DLG_User_Modify>(&connection);
        dialog->SetAccountTier(3);
        dialog->SetUser(record, role, rights, kCorp, kOperatorId, kServer, QStringLiteral("帐号管理\\销售部"), addMode);
        dialog->show();
    }

    template <typename T>
    T* Item(int id)
    {
        // ASSERT_TRUE cannot be used in a function that returns a value, so a missing control is
        // reported with its id and the null pointer is still returned.
        T* item = platform::GetDlgItem<T>(dialog.get(), id);
        EXPECT_TRUE(item) << id;
        return item;
    }
    QLineEdit* Edit(int id) { return Item<QLineEdit>(id); }
    QCheckBox* Box(int id) { return Item<QCheckBox>(id); }
    QPushButton* Button(int id) { return Item<QPushButton>(id); }
    QComboBox* Role() { return Item<QComboBox>(DLG_User_Modify::IDC_ROLE); }
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user. Emitting it by hand runs the role handling as a real choice would.
    void ChooseRole(int index)
    {
        Role()->setCurrentIndex(index);
        emit Role()->activated(index);
    }
    // Rebuilds a rights mask from the check boxes, so that tests can compare the whole panel with
    // one number. Bits without an entry in kBoxes cannot appear in the result.
    int CheckedBits()
    {
        int bits = 0;
        for (auto [id, bit] : kBoxes)
            bits |= Box(id)->isChecked() ? bit : 0;
        return bits;
    }

    std::unique_ptr<DLG_User_Modify> dialog;
};

TEST_F(UserModify, ShowsTheRecordAndHandsItBackWithOnlyTheBoxedRights)
{
    UserRecord r = Edited();
    PRAVLEN_SET_WIDE(r, UserRecord, Sex, QStringLiteral("女"));
    PRAVLEN_SET_SYSTEMTIME(r, UserRecord, Birthday, platform::ToSystemTime(QDateTime(QDate(1990, 3, 4), QTime())));
    PRAVLEN_SET_SYSTEMTIME(r, UserRecord, CreateTime, platform::ToSystemTime(QDateTime(QDate(2024, 1, 5), QTime(9, 8))));
    // -100 is the stored form of an unlimited quota and is shown as a word, while 500 below is
    // shown as a plain number.
    r.SMSUsed = -100;
    r.MmsUsed = 500;
    r.SMSSendAll = 42;
    // The record now holds 0x440C83. Of the added bits only 0x40000 has a box, so 0x40483 is
    // expected both in the boxes and in the saved record.
    r.Purview |= 0x800 | 0x400000 | 0x40000;   // bits without a box are not kept
    Open(r);

    EXPECT_EQ(Item<QComboBox>(DLG_User_Modify::IDC_SMS_QUOTA)->currentText(), QStringLiteral("无限制"));
    EXPECT_EQ(Item<QComboBox>(DLG_User_Modify::IDC_MMS_QUOTA)->currentText(), QStringLiteral("500"));
    EXPECT_EQ(Item<QComboBox>(DLG_User_Modify::IDC_SEX)->currentText(), QStringLiteral("女"));
    EXPECT_EQ(Role()->currentText(), QStringLiteral("一般员工"));
    EXPECT_EQ(Item<QLabel>(DLG_User_Modify::IDC_CREATE_TIME)->text(), QStringLiteral("2024.01.05"));
    EXPECT_EQ(Item<QLabel>(DLG_User_Modify::IDC_SMS_SENT)->text(), QStringLiteral("42"));
    EXPECT_EQ(Edit(DLG_User_Modify::IDC_GROUP_PATH)->text(), QStringLiteral("帐号管理\\销售部"));
    EXPECT_EQ(Edit(DLG_User_Modify::IDC_ACCESS_GROUP)->text(), QStringLiteral("所有用户组"));
    // The password line shows asterisks as long as no reset has produced a new password to
    // display.
    EXPECT_EQ(dialog->LoginText(),
              QStringLiteral("服务器地址:sms.example.cn\r\n企业ID:100000\r\n登录用户:lisi\r\n密码:******\r\n"));
    EXPECT_EQ(CheckedBits(), 0x1 | 0x2 | 0x80 | 0x400 | 0x40000);

    Edit(DLG_User_Modify::IDC_MOBILE)->setText(QStringLiteral("13800000000"));
    dialog->accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const UserRecord out = dialog->GetUser();
    // Packed fields are compared by value (+): a reference to one may be misaligned.
    EXPECT_EQ(+out.Purview, 0x1 | 0x2 | 0x80 | 0x400 | 0x40000);
    EXPECT_EQ(+out.SMSUsed, -100);
    EXPECT_EQ(+out.MmsUsed, 500);
    EXPECT_EQ(PRAVLEN_WIDE(out, UserRecord, Sex), QStringLiteral("女"));
    EXPECT_EQ(PRAVLEN_WIDE(out, UserRecord, Mobile), QStringLiteral("13800000000"));
    EXPECT_EQ(PRAVLEN_SYSTEMTIME(out, UserRecord, Birthday).wDay, 4);
    // Neither the password nor the login name changed: the stored text stays as it was.
    EXPECT_EQ(PRAVLEN_WIDE(out, UserRecord, Passwd), PRAVLEN_WIDE(r, UserRecord, Passwd));
}

// Surrounding blanks are ignored, a negative number becomes the unlimited value -100, and an empty
// text becomes 0. In the group quota dialog an empty box means "no change" instead.
TEST_F(UserModify, QuotaTextsBecomeNumbers)
{
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("无限制"), -100}, {QStringLiteral("-5"), -100},     {QStringLiteral(" 500"), 500},
        {QStringLiteral("1200"), 1200},  {QStringLiteral(""), 0},
    };
    for (const auto& [text, value] : cases) {
        Open(Edited());
        Item<QComboBox>(DLG_User_Modify::IDC_SMS_QUOTA)->setEditText(text);
        dialog->accept();
        EXPECT_EQ(+dialog->GetUser().SMSUsed, value) << qPrintable(text);
    }
}

TEST_F(UserModify, ChecksRefuseInOrderAndKeepTheDialogOpen)
{
    // One row is one edit to a freshly opened record. The message and the control that should
    // receive the focus describe the refusal; both are unused when focus is 0.
    struct Case {
        const char* what;
        std::function<void(UserModify&)> edit;
        QString message;
        int focus;   // 0: accepted
    };
    // The returned lambda keeps only the pointer to the text. That works because the rows pass
    // string literals, which live as long as the program; a temporary buffer would dangle by the
    // time the edit runs.
    const auto set = [](int id, const char16_t* text) {
        return [id, text](UserModify& t) { t.Edit(id)->setText(QString::fromUtf16(text)); };
    };
    // Numbers conflict when either one begins with the other. 12 is refused because 123 begins
    // with it, and 71 because it begins with 7, whereas 13 shares no such beginning with 123 or 7.
    // The row "LISI" shows that the account being edited does not collide with itself.
    const Case cases[] = {
        {"empty name before empty login name",
         [](UserModify& t) {
             // Both fields are emptied at once, so the message that appears shows which check runs
             // first.
             t.Edit(DLG_User_Modify::IDC_NAME)->clear();
             t.Edit(DLG_User_Modify::IDC_LOGIN_NAME)->clear();
         },
         QStringLiteral("用户姓名不能为空，请重新输入!"), DLG_User_Modify::IDC_NAME},
        {"name of another account, other case", set(DLG_User_Modify::IDC_NAME, u"wang wu"),
         QStringLiteral("此姓名已使用，请重新输入!"), DLG_User_Modify::IDC_NAME},
        {"empty login name", set(DLG_User_Modify::IDC_LOGIN_NAME, u""), QStringLiteral("登录名不能为空，请重新输入!"),
         DLG_User_Modify::IDC_LOGIN_NAME},
        {"login name of another account, other case", set(DLG_User_Modify::IDC_LOGIN_NAME, u"wangwu"),
         QStringLiteral("此登录名已使用，请重新输入!"), DLG_User_Modify::IDC_LOGIN_NAME},
        {"private SMS without a number", set(DLG_User_Modify::IDC_SMS_NUMBER, u""),
         QStringLiteral("因为此用户有发送或接收短信的权限，你必须为其分配一个特服号!"), DLG_User_Modify::IDC_SMS_NUMBER},
        {"a number another begins with", set(DLG_User_Modify::IDC_SMS_NUMBER, u"12"),
         QStringLiteral("此特服号段已使用，请重新输入!"), DLG_User_Modify::IDC_SMS_NUMBER},
        {"a number that begins with another", set(DLG_User_Modify::IDC_SMS_NUMBER, u"71"),
         QStringLiteral("此特服号段已使用，请重新输入!"), DLG_User_Modify::IDC_SMS_NUMBER},
        {"a free number", set(DLG_User_Modify::IDC_SMS_NUMBER, u"13"), QString(), 0},
        {"own login name in other case", set(DLG_User_Modify::IDC_LOGIN_NAME, u"LISI"), QString(), 0},
        {"no login: the login checks are left out",
         [](UserModify& t) {
             // The record starts with bit 0x1 set, so this click unchecks the login box. An empty
             // login name and number are then accepted.
             t.Box(1033)->click();
             t.Edit(DLG_User_Modify::IDC_LOGIN_NAME)->clear();
             t.Edit(DLG_User_Modify::IDC_SMS_NUMBER)->clear();
         },
         QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prompts::ResetScript();
        Open(Edited());
        c.edit(*this);
        dialog->accept();
        if (!c.focus) {
            EXPECT_TRUE(Prompts::Recorded().isEmpty());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            continue;
        }
        ASSERT_EQ(Prompts::Recorded().size(), 1);
        EXPECT_EQ(Prompts::Recorded()[0].text, c.message);
        EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
        EXPECT_EQ(Prompts::Recorded()[0].type, unsigned(platform::MB_ICONWARNING));
        EXPECT_TRUE(dialog->isVisible());
        // The focus has to land on the field at fault, so the user can correct it straight away.
        EXPECT_EQ(platform::GetControlId(dialog->focusWidget()), c.focus);
        // GetUser() must still return the old name after a refusal, because the checks come before
        // the controls are copied into the record.
        const UserRecord kept = dialog->GetUser();
        EXPECT_EQ(PRAVLEN_WIDE(kept, UserRecord, Name), QStringLiteral("李四")) << "nothing stored";
    }
}

TEST_F(UserModify, PasswordIsEncipheredWithTheLoginNameItIsSavedUnder)
{
    // Only the login name changes: the existing password is enciphered again under the new name.
    Open(Edited());
    // The password itself is not touched, yet the old stored text would no longer decipher under
    // "lisi2". Saving has to recover the password with the old name and encipher it with the new
    // one.
    Edit(DLG_User_Modify::IDC_LOGIN_NAME)->setText(QStringLiteral("lisi2"));
    dialog->accept();
    const UserRecord renamed = dialog->GetUser();
    const QString stored = PRAVLEN_WIDE(renamed, UserRecord, Passwd);
    EXPECT_EQ(stored, stored.toUpper());
    EXPECT_EQ(accounts::DecipherPassword(stored, QStringLiteral("lisi2")), QStringLiteral("Secret12"));

    // A reset shows the new password in the button and the login text, and saves it.
    Open(Edited());
    QPushButton* reset = Button(DLG_User_Modify::IDC_RESET_PASSWORD);
    EXPECT_EQ(reset->toolTip(), QStringLiteral("重置的新密码必须要确认后才生效！"));
    // Tool tips are global to the application, so an earlier one is hidden first; otherwise the
    // check after the click could see stale text.
    QToolTip::hideText();
    reset->click();
    EXPECT_EQ(QToolTip::text(), QStringLiteral("重置密码成功，确认退出此窗口后生效！"));
    // The button's own label carries the new password, so it is read here, before accept(), to
    // compare with what gets saved.
    const QString password = reset->text();
    EXPECT_EQ(password.size(), 8);
    EXPECT_NE(password, QStringLiteral("重置密码"));
    EXPECT_TRUE(dialog->LoginText().endsWith(QStringLiteral("登录用户:lisi\r\n密码:") + password + QStringLiteral("\r\n")));
    dialog->accept();
    const UserRecord saved = dialog->GetUser();
    EXPECT_EQ(accounts::DecipherPassword(PRAVLEN_WIDE(saved, UserRecord, Passwd), QStringLiteral("lisi")), password);
}

// Without a reset the dialog closes silently. After one, answering No keeps it open with the new
// password still pending, and a second reject() asks again.
TEST_F(UserModify, CancelAfterAResetAsksFirst)
{
    Open(Edited());
    dialog->reject();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_FALSE(dialog->isVisible());

    Open(Edited());
    Button(DLG_User_Modify::IDC_RESET_PASSWORD)->click();
    Prompts::QueueAnswer(platform::IDNO);
    dialog->reject();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    const platform::PromptRecord asked = Prompts::Recorded()[0];
    EXPECT_EQ(asked.text, QStringLiteral("你已重置密码，取消后新密码不会生效！\r\n是否继续取消？"));
    EXPECT_EQ(asked.caption, QStringLiteral("提示"));
    EXPECT_EQ(asked.type, unsigned(platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2));
    EXPECT_TRUE(dialog->isVisible());
    Prompts::QueueAnswer(platform::IDYES);
    dialog->reject();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UserModify, OwnAccountCannotBeResetAndLoginStateGovernsTheAccountFields)
{
    Open(Account(kOperatorId, QStringLiteral("admin"), QStringLiteral("管理员")));
    // setChecked() does not emit clicked(), but click() does. Unchecking first makes the click end
    // in the checked state, so the click handling runs with login allowed and must still leave the
    // reset button disabled for the operator's own account.
    Box(1033)->setChecked(false);
    Box(1033)->click();   // checked again
    EXPECT_TRUE(Edit(DLG_User_Modify::IDC_LOGIN_NAME)->isEnabled());
    EXPECT_FALSE(Button(DLG_User_Modify::IDC_RESET_PASSWORD)->isEnabled());

    Open(Edited());
    EXPECT_TRUE(Button(DLG_User_Modify::IDC_RESET_PASSWORD)->isEnabled());
    Box(1033)->click();
    for (int id : {int(DLG_User_Modify::IDC_LOGIN_NAME), int(DLG_User_Modify::IDC_RESET_PASSWORD),
                   int(DLG_User_Modify::IDC_SMS_NUMBER), int(DLG_User_Modify::IDC_SMS_QUOTA),
                   int(DLG_User_Modify::IDC_MMS_QUOTA)})
        EXPECT_FALSE(Item<QWidget>(id)->isEnabled()) << id;
}

TEST_F(UserModify, NameBecomesTheEmptyLoginName)
{
    Open(Account(5, QString(), QString()));
    Box(1033)->setChecked(true);
    Edit(DLG_User_Modify::IDC_NAME)->setText(QStringLiteral("zhangsan"));
    // Sending the event directly runs the focus-out handling at once, without depending on the
    // window system to move the focus.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(Edit(DLG_User_Modify::IDC_NAME), &out);
    EXPECT_EQ(Edit(DLG_User_Modify::IDC_LOGIN_NAME)->text(), QStringLiteral("zhangsan"));
    EXPECT_TRUE(dialog->LoginText().contains(QStringLiteral("登录用户:zhangsan\r\n")));

    // A login name already typed is left alone.
    Edit(DLG_User_Modify::IDC_NAME)->setText(QStringLiteral("other"));
    QCoreApplication::sendEvent(Edit(DLG_User_Modify::IDC_NAME), &out);
    EXPECT_EQ(Edit(DLG_User_Modify::IDC_LOGIN_NAME)->text(), QStringLiteral("zhangsan"));
}

TEST_F(UserModify, RolesAndRightsStayWithinTheOperatorsOwn)
{
    // A customer-service operator (role 1) lacking "允许添加" and "允许接收私有短信".
    const int operatorRights = 0x1 | 0x2 | 0x4 | 0x80 | 0x100;
    UserRecord r = Edited();
    r.Purview = 0x1 | 0x8 | 0x400 | 0x40000;
    Open(r, 1, operatorRights);
    for (auto [id, bit] : kBoxes) {
        // This box is left out of the comparison because its state does not follow the operator's
        // mask: the operator lacks the bit, yet it stays checked below.
        if (bit == 0x40000)
            continue;
        EXPECT_EQ(Box(id)->isEnabled(), (operatorRights & bit) != 0) << id;
    }
    EXPECT_EQ(CheckedBits(), 0x1 | 0x40000) << "rights the operator lacks are cleared, the hidden-number box kept";

    // Role 0 ranks above the operator's role 1, so the choice is refused with a message and the
    // list returns to index 2, the role of the record.
    ChooseRole(0);
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("你不能分配比你权限更大的用户!"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(Prompts::Recorded()[0].type, unsigned(platform::MB_ICONWARNING));
    EXPECT_EQ(Role()->currentIndex(), 2) << "back to the role shown before";

    ChooseRole(3);   // defaults 0x1 0x2 0x4 0x8, of which the operator lacks 0x8
    // The role's defaults 0xF masked with 0x187 leave 0x7. Bit 0x40000 was set before the change
    // of role and survives it, giving 0x40007.
    EXPECT_EQ(CheckedBits(), 0x1 | 0x2 | 0x4 | 0x40000);
    dialog->accept();
    EXPECT_EQ(+dialog->GetUser().PurviewType, 3);
    EXPECT_EQ(+dialog->GetUser().Purview, 0x1 | 0x2 | 0x4 | 0x40000);

    // An administrator operator gets a role's defaults limited to the bits he holds.
    Prompts::ResetScript();
    Open(Edited(), 0, 0x1 | 0x2 | 0x400);
    // This box stands for 0x8, which the operator lacks. For role 0 it is still enabled, unlike
    // for the role 1 operator above; the mask limits only the defaults that a role brings.
    EXPECT_TRUE(Box(1060)->isEnabled());
    ChooseRole(1);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(CheckedBits(), 0x1 | 0x2 | 0x400);
}

// The proposal is the lowest three-digit number that conflicts with none in use, again counting
// shared beginnings. A taken "0" blocks 000 to 099, so 100 is proposed. With 000 to 999 all taken,
// a message appears and the box stays empty.
TEST_F(UserModify, AutoProposesTheFirstFreeNumber)
{
    struct Case {
        QStringList taken;
        QString proposed;   // empty: refused as full
    };
    QStringList all;
    for (int i = 0; i < 1000; ++i)
        all << QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
    const Case cases[] = {
        {{QStringLiteral("000"), QStringLiteral("001"), QStringLiteral("1")}, QStringLiteral("002")},
        {{QStringLiteral("0")}, QStringLiteral("100")},
        {all, QString()},
    };
    for (const Case& c : cases) {
        Prompts::ResetScript();
        // Removes the accounts of the previous case and blanks the numbers of the seeded ones, so
        // that only the numbers listed in the case are in use.
        Query(connection, QStringLiteral("DELETE FROM users WHERE UserID>=10"));
        Query(connection, QStringLiteral("UPDATE users SET SMSNum=''"));
        int id = 10;
        // One transaction covers the inserts, of which the last case needs a thousand.
        connection.BeginTrans();
        for (const QString& number : c.taken) {
            Add(Account(id, QStringLiteral("l%1").arg(id), QStringLiteral("n%1").arg(id), number));
            ++id;
        }
        connection.CommitTrans();
        Open(Edited());
        // Edited() is built in memory and still carries number 55 although the table was blanked.
        // Emptying the box makes sure the text checked below comes from the button.
        Edit(DLG_User_Modify::IDC_SMS_NUMBER)->clear();
        Button(DLG_User_Modify::IDC_AUTO_NUMBER)->click();
        if (c.proposed.isEmpty()) {
            ASSERT_EQ(Prompts::Recorded().size(), 1);
            EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("对不起，特服号分配已满，不能再分配!"));
            EXPECT_EQ(Edit(DLG_User_Modify::IDC_SMS_NUMBER)->text(), QString());
        } else {
            EXPECT_TRUE(Prompts::Recorded().isEmpty());
            EXPECT_EQ(Edit(DLG_User_Modify::IDC_SMS_NUMBER)->text(), c.proposed);
        }
    }
}

TEST_F(UserModify, AddModeSendsEachAccountAndPreparesTheNext)
{
    UserRecord fresh = EmptyUserRecord();
    fresh.CorpID = kCorp;
    PRAVLEN_SET_WIDE(fresh, UserRecord, UserType, QStringLiteral("1"));
    fresh.PurviewType = 2;
    fresh.Purview = int(UserRights::kNewAccountRights);
    QList<UserRecord> sent;
    dialog = std::make_unique<DLG_User_Modify>(&connection);
    dialog->SetAccountTier(3);
    // The sender only collects records and writes nothing to the table. The dialog hands it one
    // account per press of the OK button and stays open.
    dialog->SetAddSender([&](const UserRecord& r) { sent << r; });
    dialog->SetUser(fresh, 0, 0x3FF7FF, kCorp, kOperatorId, kServer, QStringLiteral("帐号管理"), 1);
    QToolTip::hideText();
    dialog->show();

    QPushButton* ok = Button(DLG_User_Modify::IDOK_BUTTON);
    QPushButton* reset = Button(DLG_User_Modify::IDC_RESET_PASSWORD);
    // The wait keeps the event loop running until the button shows its add label; the number and
    // the password are read only after that.
    QTRY_COMPARE_WITH_TIMEOUT(ok->text(), QStringLiteral("添 加"), 10000);
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
    EXPECT_EQ(QToolTip::text(), QString()) << "the first password is made without a pop-up";
    EXPECT_EQ(Edit(DLG_User_Modify::IDC_SMS_NUMBER)->text(), QStringLiteral("000"));   // 123 and 7 are taken
    const QString first = reset->text();
    EXPECT_EQ(first.size(), 8);

    for (const char16_t* name : {u"张三", u"王二"}) {
        Edit(DLG_User_Modify::IDC_NAME)->setText(QString::fromUtf16(name));
        Edit(DLG_User_Modify::IDC_LOGIN_NAME)->setText(QString::fromUtf16(name) + u'x');
        Edit(DLG_User_Modify::IDC_MOBILE)->setText(QStringLiteral("13900000000"));
        // Read before the click, because adding the account replaces it with the password for the
        // next one.
        const QString password = reset->text();
        ok->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Edit(DLG_User_Modify::IDC_NAME)->text(), QString());
        EXPECT_EQ(Edit(DLG_User_Modify::IDC_MOBILE)->text(), QString());
        EXPECT_NE(reset->text(), password) << "a new password for the next account";
        ASSERT_FALSE(sent.isEmpty());
        const UserRecord& r = sent.last();
        EXPECT_EQ(PRAVLEN_WIDE(r, UserRecord, Name), QString::fromUtf16(name));
        EXPECT_EQ(accounts::DecipherPassword(PRAVLEN_WIDE(r, UserRecord, Passwd), QString::fromUtf16(name) + u'x'),
                  password);
    }
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(PRAVLEN_WIDE(sent[0], UserRecord, SMSNum), QStringLiteral("000"));
    // The first account never reached the table, so the dialog has to account for numbers it has
    // already handed out when it proposes the next: 000, then 001, then 002.
    EXPECT_EQ(PRAVLEN_WIDE(sent[1], UserRecord, SMSNum), QStringLiteral("001"));
    EXPECT_EQ(Edit(DLG_User_Modify::IDC_SMS_NUMBER)->text(), QStringLiteral("002"));
}

TEST_F(UserModify, AddModeChecksANameAgainAfterItWasAdded)
{
    // The record still holds the account added last: its name must not slip past the check.
    UserRecord fresh = Account(0, QString(), QStringLiteral("Wang Wu"));
    dialog = std::make_unique<DLG_User_Modify>(&connection);
    dialog->SetAccountTier(3);
    int sent = 0;
    dialog->SetAddSender([&](const UserRecord&) { ++sent; });
    dialog->SetUser(fresh, 0, 0x3FF7FF, kCorp, kOperatorId, kServer, QString(), 1);
    dialog->show();
    // With login off, the login name and number checks do not apply, so the duplicate name is the
    // only reason left to refuse.
    Box(1033)->setChecked(false);
    Edit(DLG_User_Modify::IDC_NAME)->setText(QStringLiteral("Wang Wu"));
    dialog->accept();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("此姓名已使用，请重新输入!"));
    EXPECT_EQ(sent, 0);
}

TEST_F(UserModify, AccessGroupIsPickedFromThePublicBookGroups)
{
    // Both rows share GroupID "A" and differ in UserType: the "0" row is offered as a group, while
    // the "1" row is a contact that must not show up in the picker.
    ASSERT_TRUE(connection.Execute(QStringLiteral("insert into gaddress (UserID, UserType, GroupID, Name) values (?, ?, ?, ?)"),
                                   {30, QStringLiteral("0"), QStringLiteral("A"), QStringLiteral("总部")}));
    ASSERT_TRUE(connection.Execute(QStringLiteral("insert into gaddress (UserID, UserType, GroupID, Name) values (?, ?, ?, ?)"),
                                   {31, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("联系人")}));
    Open(Edited());
    EXPECT_EQ(Edit(DLG_User_Modify::IDC_ACCESS_GROUP)->text(), QStringLiteral("所有用户组"));
    QStringList offered;
    // The handler is installed before the click because the picker is modal: the click does not
    // return until the handler has closed it. A failed ASSERT inside leaves only the lambda, not
    // the test.
    testui::OnNextModal([&](QDialog* d) {
        auto* picker = qobject_cast<DLG_UserSelect*>(d);
        ASSERT_TRUE(picker);
        QTreeWidgetItem* root = picker->Tree()->topLevelItem(0);
        offered << root->text(0);
        for (int i = 0; i < root->childCount(); ++i)
            offered << root->child(i)->text(0);
        picker->Tree()->setCurrentItem(root->child(0));
        picker->accept();
    });
    Button(DLG_User_Modify::IDC_PICK_ACCESS_GROUP)->click();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("所有用户组"), QStringLiteral("总部")})) << "groups only";
    EXPECT_TRUE(Edit(DLG_User_Modify::IDC_ACCESS_GROUP)->text().endsWith(QStringLiteral("总部")));
    dialog->accept();
    // The account stores the UserID of the chosen group row, 30, and not its GroupID "A". Opening
    // a record with that value turns it back into the name.
    EXPECT_EQ(+dialog->GetUser().AccessGroup, 30);

    UserRecord restricted = Edited();
    restricted.AccessGroup = 30;
    Open(restricted);
    EXPECT_EQ(Edit(DLG_User_Modify::IDC_ACCESS_GROUP)->text(), QStringLiteral("总部"));
}

TEST_F(UserModify, AdvancedButtonWidensTheDialogForTheRights)
{
    Open(Edited());
    QPushButton* toggle = Button(DLG_User_Modify::IDC_RIGHTS_TOGGLE);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->width() > 0, 5000);
    // The closed width is measured rather than fixed, since it depends on fonts and style. Opening
    // must add more than 100 pixels and closing must restore exactly this width.
    const int narrow = dialog->width();
    EXPECT_EQ(toggle->text(), QStringLiteral("高级 >>"));
    EXPECT_FALSE(Item<QWidget>(DLG_User_Modify::IDC_RIGHTS_GROUP)->isVisible());
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("高级 <<"));
    EXPECT_TRUE(Item<QWidget>(DLG_User_Modify::IDC_RIGHTS_GROUP)->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->width() > narrow + 100, 5000);
    toggle->click();
    EXPECT_EQ(toggle->text(), QStringLiteral("高级 >>"));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->width(), narrow, 5000);
}

}  // namespace

// Pictures of the editor with the rights panel closed and open (only when PRAVLEN_SHOT_DIR
// names a folder).
TEST_F(UserModify, Pictures)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    // An unset variable and an empty one both give an empty string, so either skips the test.
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    UserRecord r = Edited();
    PRAVLEN_SET_WIDE(r, UserRecord, Sex, QStringLiteral("男"));
    PRAVLEN_SET_WIDE(r, UserRecord, Mobile, QStringLiteral("13800138000"));
    PRAVLEN_SET_WIDE(r, UserRecord, Job, QStringLiteral("销售经理"));
    PRAVLEN_SET_WIDE(r, UserRecord, BZ, QStringLiteral("华北区负责人"));
    PRAVLEN_SET_WIDE(r, UserRecord, CreateUser, QStringLiteral("管理员"));
    PRAVLEN_SET_SYSTEMTIME(r, UserRecord, CreateTime, platform::ToSystemTime(QDateTime(QDate(2024, 1, 5), QTime(9, 8))));
    r.SMSUsed = -100;
    r.MmsUsed = 500;
    r.SMSSendAll = 1234;
    r.LoginCount = 56;
    Open(r);
    // Resetting first puts a generated password into the button, so the pictures show that state.
    Button(DLG_User_Modify::IDC_RESET_PASSWORD)->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_TRUE(dialog->grab().save(dir + QStringLiteral("/user_modify_closed.png")));
    const int narrow = dialog->width();
    Button(DLG_User_Modify::IDC_RIGHTS_TOGGLE)->click();
    // The new width may take effect only once events are processed, so the second picture waits
    // for it.
    QTRY_VERIFY_WITH_TIMEOUT(dialog->width() > narrow, 5000);
    EXPECT_TRUE(dialog->grab().save(dir + QStringLiteral("/user_modify_open.png")));
}
