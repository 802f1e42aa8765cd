// The account-information dialog, the entry editor and the personal-settings dialog on
// reply bodies, checked on what the user sees and on the request body OK hands back.
#include "ui/Shot.h"
#include "support/BodyFields.h"
#include "ui/NextModal.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "selfservice/PersonalSettings.h"
#include "selfservice/UserInfo.h"
#include "selfservice/ui/DLG_MsgSetup.h"
#include "selfservice/ui/DLG_MsgSetup2.h"
#include "selfservice/ui/DLG_ZFUser.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>


using namespace selfservice;
using platform::Prompts;

namespace {

// Bits 0x80 and 0x100 together open the enterprise's list and 0x400 opens the menu of the personal
// list. The rights test below takes these bits away one by one.
constexpr uint32_t kAllRights = 0x80 | 0x100 | 0x400;

// `at` counts bytes while `chars` counts 16-bit characters, so WideAt(body, 12, 30) reads the 60
// bytes from 12 to 71. The length of the body is not checked here, which is why callers assert it
// before reading.
QString WideAt(const QByteArray& body, int at, int chars)
{
    return platform::ReadWide(body.constData() + at, size_t(chars));
}

// Reply 37: E = 2, P = 1, user balances -100, an expiry that is no date.
QByteArray Reply37(int32_t forwardFlags = 0, bool withTail = true)
{
    // Starting from zeroes keeps each field that is not set below at 0, so the bytes of the reply
    // are the same on every call and two calls can be compared.
    UserInfoHead h = platform::ZeroRecord<UserInfoHead>();
    h.CorpID = 100000;
    PRAVLEN_SET_WIDE(h, UserInfoHead, CorpName, QStringLiteral("星辰贸易有限公司"));
    PRAVLEN_SET_WIDE(h, UserInfoHead, CorpServiceNumber, QStringLiteral("1065"));
    // The same -100 stands here and in UserSmsBalance on purpose. The enterprise's balance is
    // shown as the plain number "-100条", while the user's is shown as "无限制".
    h.CorpMmsBalance = -100;
    h.CorpSmsBalance = 9000;
    h.UserID = 1002;
    PRAVLEN_SET_WIDE(h, UserInfoHead, LoginName, QStringLiteral("staff"));
    PRAVLEN_SET_WIDE(h, UserInfoHead, UserName, QStringLiteral("演示员工"));
    // Two characters longer than the enterprise's "1065". Forwarding to the personal list depends
    // on this difference, so shortening the number breaks the tests that expect forwarding to be
    // allowed.
    PRAVLEN_SET_WIDE(h, UserInfoHead, UserServiceNumber, QStringLiteral("106588"));
    h.UserMmsBalance = 12;
    h.UserSmsBalance = -100;
    h.SignatureOn = 1;
    PRAVLEN_SET_WIDE(h, UserInfoHead, Signature, QStringLiteral("【星辰】"));
    h.ForwardToCorpList = 1;
    h.ForwardFlags = forwardFlags;
    // The counts are the only thing that tells the two lists apart, since the entries follow each
    // other without a separator. They must match the records appended below: two for the
    // enterprise, then one personal.
    h.CorpEntryCount = 2;
    h.PersonalEntryCount = 1;
    QByteArray body = platform::RecordBytes(h);
    body += platform::RecordBytes(MakeForwardUser(QStringLiteral("张伟"), QStringLiteral("13800138001")));
    body += platform::RecordBytes(MakeForwardUser(QStringLiteral("王芳"), QStringLiteral("13800138002")));
    body += platform::RecordBytes(MakeForwardUser(QStringLiteral("赵磊"), QStringLiteral("13600136006")));
    if (withTail) {
        UserInfoTail t = platform::ZeroRecord<UserInfoTail>();
        // SYSTEMTIME holds year, month, weekday, day, so this is 30 February 2026. The dialog is
        // expected to show such a date as "无期限".
        t.Expiry = SYSTEMTIME{2026, 2, 0, 30, 0, 0, 0, 0};
        const char* lines[] = {"李经理", "电话 020-12345678", "手机 13900139000", "QQ 10001"};
        // Each line has 16 characters of room. The longest, the telephone line, takes 2 + 1 + 12 =
        // 15 and so still leaves one for the terminator.
        for (int i = 0; i < 4; ++i)
            platform::WriteWide(t.Manager[i], 16, QString::fromUtf8(lines[i]));
        body += platform::RecordBytes(t);
    }
    return body;
}

QString Text(QWidget* dialog, int id)
{
    return platform::GetDlgItem<QLineEdit>(dialog, id)->text();
}

// Column 0 is the running number, column 1 the name and column 2 the mobile, which is the order
// the expected lists below are written in.
QStringList Row(CReportCtrl* list, int row)
{
    return {list->GetItemText(row, 0), list->GetItemText(row, 1), list->GetItemText(row, 2)};
}

void Shot(QWidget* w, const QString& name)
{
    // The lists lay out their rows from the event loop.
    QCoreApplication::processEvents();
    testui::Shot(w, name);
}

// The prompt record is shared by the whole process, not held by a dialog. Clearing it before and
// after each test lets the tests count prompts from zero.
class SelfServiceDialogs : public testing::Test {
protected:
    void SetUp() override { Prompts::ResetScript(); }
    void TearDown() override { Prompts::ResetScript(); }
};

}  // namespace

TEST_F(SelfServiceDialogs, InformationShowsTheReplyAndOkSendsItBack)
{
    DLG_MsgSetup dialog(nullptr, 0, kAllRights);
    // SetInfo has to come before OnInitDialog, because the controls are filled from the reply it
    // takes in. OnInitDialog is called by hand since the dialog is never run modally here.
    ASSERT_TRUE(dialog.SetInfo(Reply37()));
    dialog.OnInitDialog();
    // Without show() the isVisible() checks below would be false for every control, whatever the
    // dialog had decided about it.
    dialog.show();
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_CORP_ID), QStringLiteral("100000"));
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_CORP_NAME), QStringLiteral("星辰贸易有限公司"));
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_EXPIRY), QStringLiteral("无期限"));
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_CORP_SMS), QStringLiteral("9000条"));
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_CORP_MMS), QStringLiteral("-100条"));
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_USER_SMS), QStringLiteral("无限制"));
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_USER_MMS), QStringLiteral("12条"));
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_LOGIN_NAME), QStringLiteral("staff/演示员工"));
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup::IDC_MANAGER3), QStringLiteral("手机 13900139000"));
    EXPECT_TRUE(platform::GetDlgItem<QWidget>(&dialog, DLG_MsgSetup::IDC_CORP_SMS)->isVisible());
    // The enterprise's settings lie outside the window.
    EXPECT_FALSE(platform::GetDlgItem<QWidget>(&dialog, DLG_MsgSetup::IDC_PUBLIC_GROUP)->isVisible());
    // Rows are indexed from 0 but numbered from 1, so row 1 carries the number "2".
    EXPECT_EQ(Row(dialog.CorpList(), 1), (QStringList{"2", QStringLiteral("王芳"), "13800138002"}));
    EXPECT_EQ(Row(dialog.PersonalList(), 0), (QStringList{"1", QStringLiteral("赵磊"), "13600136006"}));
    EXPECT_TRUE(platform::GetDlgItem<QLineEdit>(&dialog, DLG_MsgSetup::IDC_SIGNATURE)->isEnabled());
    Shot(&dialog, QStringLiteral("user-info.png"));

    // OnOK builds the body that Request() returns, so the request can be read only after it.
    dialog.OnOK();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const QByteArray body = dialog.Request();
    // The head takes 88 bytes and an entry 64, a name and a mobile of 16 wide characters each: 88
    // + 192 = 280 bytes.
    ASSERT_EQ(body.size(), 88 + 64 * 3);
    // The head holds the enterprise at 0, the user at 4, the signature switch at 8, its text at
    // 12, forwarding to the enterprise list at 72, the forwarding flags at 76 and the two entry
    // counts at 80 and 84.
    EXPECT_EQ(testbody::Int(body, 0), 100000);
    EXPECT_EQ(testbody::Int(body, 4), 1002);
    EXPECT_EQ(testbody::Int(body, 8), 1);
    EXPECT_EQ(WideAt(body, 12, 30), QStringLiteral("【星辰】"));
    EXPECT_EQ(testbody::Int(body, 72), 1);
    EXPECT_EQ(testbody::Int(body, 80), 2);
    EXPECT_EQ(testbody::Int(body, 84), 1);
    EXPECT_EQ(WideAt(body, 88, 16), QStringLiteral("张伟"));
    // The personal entry follows the two enterprise entries, at 88 + 2 * 64 = 216. Its mobile
    // starts 32 bytes later, after the name field.
    EXPECT_EQ(WideAt(body, 88 + 128, 16), QStringLiteral("赵磊"));
    EXPECT_EQ(WideAt(body, 88 + 128 + 32, 16), QStringLiteral("13600136006"));
}

TEST_F(SelfServiceDialogs, WithoutTheEnterpriseRightsTheListIsHiddenButSentBackUnchanged)
{
    bool shot = true;
    // The first set lacks 0x80, the second lacks 0x100 and the third has no rights. The first two
    // show that one of the enterprise bits alone is not enough.
    for (uint32_t rights : {0x100u | 0x400u, 0x80u | 0x400u, 0u}) {
        SCOPED_TRACE(rights);
        DLG_MsgSetup dialog(nullptr, 2, rights);
        ASSERT_TRUE(dialog.SetInfo(Reply37()));
        dialog.OnInitDialog();
        // The reply carries two entries, so an empty list here means that the dialog withholds
        // them.
        EXPECT_EQ(dialog.CorpList()->GetItemCount(), 0);
        EXPECT_FALSE(dialog.CorpList()->isEnabled());
        EXPECT_FALSE(platform::GetDlgItem<QWidget>(&dialog, DLG_MsgSetup::IDC_FORWARD_CORP)->isEnabled());
        EXPECT_EQ(dialog.ListMenu(DLG_MsgSetup::IDC_CORP_LIST), nullptr);
        // Role 2 never sees the enterprise's balances.
        dialog.show();
        for (int id : {DLG_MsgSetup::IDC_CORP_SMS, DLG_MsgSetup::IDC_CORP_SMS_LABEL, DLG_MsgSetup::IDC_CORP_MMS,
                       DLG_MsgSetup::IDC_CORP_MMS_LABEL})
            EXPECT_FALSE(platform::GetDlgItem<QWidget>(&dialog, id)->isVisible()) << id;
        EXPECT_TRUE(platform::GetDlgItem<QWidget>(&dialog, DLG_MsgSetup::IDC_USER_MMS_LABEL)->isVisible());
        if (shot && rights == 0) {
            Shot(&dialog, QStringLiteral("user-info-staff.png"));
            shot = false;
        }
        dialog.OnOK();
        const QByteArray body = dialog.Request();
        ASSERT_EQ(body.size(), 88 + 64 * 3);
        EXPECT_EQ(testbody::Int(body, 80), 2);
        // The entries start at 332 in the reply and at 88 in the request. The raw 2 * 64 = 128
        // bytes are compared because the list on screen is empty: a request built from the visible
        // rows would drop both entries from the stored list.
        EXPECT_EQ(body.mid(88, 128), Reply37().mid(332, 128));
        const bool personalRights = rights & 0x400;
        EXPECT_FALSE(dialog.PersonalList()->isEnabled());   // 1176 is off in this reply
        // The menu follows the 0x400 right alone. It is there in the first two rounds although the
        // list itself is disabled in all three.
        EXPECT_EQ(dialog.ListMenu(DLG_MsgSetup::IDC_PERSONAL_LIST) != nullptr, personalRights);
    }
}

TEST_F(SelfServiceDialogs, ForwardingToThePersonalListNeedsALongerServiceNumber)
{
    // Opening with the flag set but a user number as long as the enterprise's: refused at once.
    QByteArray reply = Reply37(FORWARD_PERSONAL | FORWARD_AS_LONG_SMS);
    // Byte 212 of the reply is the user's service number, a field of 16 characters. It now equals
    // the enterprise's "1065", so neither number is longer.
    platform::WriteWide(reply.data() + 212, 16, QStringLiteral("1065"));
    DLG_MsgSetup dialog(nullptr, 0, kAllRights);
    ASSERT_TRUE(dialog.SetInfo(reply));
    dialog.OnInitDialog();
    // The prompt comes from OnInitDialog itself, before the user has touched anything.
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text,
              QStringLiteral("此用户没有设置特服号，不能设置转发！\r\n请先在公用通讯录里修改此用户的特服号。"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("提示"));
    auto* box = platform::GetDlgItem<QCheckBox>(&dialog, DLG_MsgSetup::IDC_FORWARD_PERSONAL);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(dialog.PersonalList()->isEnabled());
    // The refused box is clear, so this click tries to tick it. The dialog prompts a second time
    // and takes the tick back.
    box->click();   // again refused
    EXPECT_EQ(Prompts::Recorded().size(), 2);
    EXPECT_FALSE(box->isChecked());
    dialog.OnOK();
    EXPECT_EQ(testbody::Int(dialog.Request(), 76), FORWARD_AS_LONG_SMS);

    // A longer user number enables the list.
    DLG_MsgSetup allowed(nullptr, 0, kAllRights);
    ASSERT_TRUE(allowed.SetInfo(Reply37(FORWARD_PERSONAL | FORWARD_LISTED_ONLY)));
    allowed.OnInitDialog();
    // The two prompts are those of the first dialog. An unchanged count shows that this one opened
    // without a complaint.
    EXPECT_EQ(Prompts::Recorded().size(), 2);
    EXPECT_TRUE(allowed.PersonalList()->isEnabled());
    allowed.OnOK();
    EXPECT_EQ(testbody::Int(allowed.Request(), 76), FORWARD_PERSONAL | FORWARD_LISTED_ONLY);
}

TEST_F(SelfServiceDialogs, SignatureMustNotBeEmptyAndMayFillItsField)
{
    DLG_MsgSetup dialog(nullptr, 0, kAllRights);
    // A reply may end after its entries. SetInfo still accepts it, and only the fields fed by the
    // tail stay empty.
    ASSERT_TRUE(dialog.SetInfo(Reply37(0, false)));
    dialog.OnInitDialog();
    EXPECT_TRUE(Text(&dialog, DLG_MsgSetup::IDC_EXPIRY).isEmpty());   // no tail
    auto* signature = platform::GetDlgItem<QLineEdit>(&dialog, DLG_MsgSetup::IDC_SIGNATURE);
    signature->clear();
    dialog.OnOK();
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("签名内容不能为空，请输入!"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("错误"));
    // A refused OK stops before the body is built, so a caller that finds an empty request has
    // nothing to send.
    EXPECT_TRUE(dialog.Request().isEmpty());

    // The signature field holds exactly 30 characters. 31 are entered and the last one must be
    // cut, as it would otherwise run into the forwarding switch at 72.
    const QString thirty = QString(30, QChar(u'签'));
    signature->setText(thirty + QStringLiteral("多"));
    dialog.OnOK();
    const QByteArray body = dialog.Request();
    ASSERT_FALSE(body.isEmpty());
    EXPECT_EQ(WideAt(body, 12, 30), thirty);
    // The field covers bytes 12 to 71, so its 30th character lies at 12 + 29 * 2 = 70. 签 is
    // U+7B7E, stored low byte first, which shows that the field has no terminator when full.
    EXPECT_EQ(body.mid(12 + 58, 2), QByteArray("\x7e\x7b", 2));   // the last character fills +70

    // Unticking the switch disables the edit and an empty text is fine then.
    platform::GetDlgItem<QCheckBox>(&dialog, DLG_MsgSetup::IDC_SIGNATURE_ON)->click();
    EXPECT_FALSE(signature->isEnabled());
}

TEST_F(SelfServiceDialogs, ListEditingRenumbersAndUsesTheEntryEditor)
{
    DLG_MsgSetup dialog(nullptr, 0, kAllRights);
    ASSERT_TRUE(dialog.SetInfo(Reply37()));
    dialog.OnInitDialog();
    CReportCtrl* list = dialog.CorpList();

    // Add a third row through the editor: a bad mobile first, then a good one.
    testui::OnNextModal([](QDialog* modal) {
        auto* editor = qobject_cast<DLG_ZFUser*>(modal);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->NameEdit()->text().isEmpty());
        editor->NameEdit()->setText(QStringLiteral("吴敏"));
        // Ten digits, one short of a mobile number. The editor prompts and stays open, so the same
        // handler can correct the number and press OK again.
        editor->MobileEdit()->setText(QStringLiteral("1350013500"));
        editor->OnOK();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(Prompts::Recorded().last().text, QStringLiteral("手机号码输入有误，请确认!"));
        editor->MobileEdit()->setText(QStringLiteral("13500135009"));
        editor->OnOK();
    });
    dialog.OnCommand(DLG_MsgSetup::ID_CORP_ADD);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Row(list, 2), (QStringList{"3", QStringLiteral("吴敏"), "13500135009"}));

    // The menu greys modify and delete without a selection.
    std::unique_ptr<QMenu> menu(dialog.ListMenu(DLG_MsgSetup::IDC_CORP_LIST));
    ASSERT_TRUE(menu);
    QStringList texts;
    QList<bool> enabled;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) {
            texts << a->text();
            enabled << a->isEnabled();
        }
    EXPECT_EQ(texts, (QStringList{QStringLiteral(" 添加号码 "), QStringLiteral(" 修 改 "), QStringLiteral(" 删 除 "),
                                  QStringLiteral(" 清空 ")}));
    // The order is add, modify, delete, clear. Clearing needs rows but no selection, so it is
    // enabled here with three rows and none selected.
    EXPECT_EQ(enabled, (QList<bool>{true, false, false, true}));

    // Modify the second row, then delete it: the rest are numbered 1 and 2.
    list->SelectItem(1);
    testui::OnNextModal([](QDialog* modal) {
        auto* editor = qobject_cast<DLG_ZFUser*>(modal);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->NameEdit()->text(), QStringLiteral("王芳"));
        EXPECT_EQ(editor->MobileEdit()->text(), QStringLiteral("13800138002"));
        editor->NameEdit()->setText(QStringLiteral("王芳芳"));
        editor->OnOK();
    });
    // A list's commands are numbered from its add command, and the CMD_ values are offsets from
    // there. The personal list uses the same offsets from ID_PERSONAL_ADD.
    dialog.OnCommand(DLG_MsgSetup::ID_CORP_ADD + int(ForwardUserList::CMD_MODIFY));
    EXPECT_EQ(list->GetItemText(1, 1), QStringLiteral("王芳芳"));
    dialog.OnCommand(DLG_MsgSetup::ID_CORP_ADD + int(ForwardUserList::CMD_DELETE));
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(Row(list, 0), (QStringList{"1", QStringLiteral("张伟"), "13800138001"}));
    // The added row was number 3 and becomes 2, since the numbers are given out again after a
    // deletion.
    EXPECT_EQ(Row(list, 1), (QStringList{"2", QStringLiteral("吴敏"), "13500135009"}));

    // Clearing the personal list leaves only the enterprise rows in the request.
    dialog.OnCommand(DLG_MsgSetup::ID_PERSONAL_ADD + int(ForwardUserList::CMD_CLEAR));
    dialog.OnOK();
    const QByteArray body = dialog.Request();
    ASSERT_EQ(body.size(), 88 + 64 * 2);
    EXPECT_EQ(testbody::Int(body, 80), 2);
    EXPECT_EQ(testbody::Int(body, 84), 0);
    // The second entry, at 88 + 64 = 152, is the one typed into the editor, so the request follows
    // the edited list and not the reply.
    EXPECT_EQ(WideAt(body, 88 + 64, 16), QStringLiteral("吴敏"));
}

namespace {

// Builds a settings reply with `entries` forwarding entries. Names count from 1 and mobiles from
// 0, so the second entry is "同事2" with 13900000001. Use at most ten entries: from the eleventh on
// the mobile would have 12 digits.
QByteArray Reply102(int entries)
{
    PersonalSettingsHead h = platform::ZeroRecord<PersonalSettingsHead>();
    h.CorpID = 100000;
    h.UserID = 1002;
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Name, QStringLiteral("演示员工"));
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Nickname, QStringLiteral("小演"));
    h.SmsBalance = 150;
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Phone, QStringLiteral("020-88886666"));
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Mobile, QStringLiteral("13800138000"));
    // The switch is off while a text is present, which lets the test check that the text is still
    // sent back.
    h.SignatureOn = 0;
    PRAVLEN_SET_WIDE(h, PersonalSettingsHead, Signature, QStringLiteral("【演示】"));
    h.ForwardOn = 1;
    h.EntryCount = entries;
    QByteArray body = platform::RecordBytes(h);
    for (int i = 0; i < entries; ++i)
        body += platform::RecordBytes(MakeForwardUser(QStringLiteral("同事%1").arg(i + 1), QStringLiteral("1390000000%1").arg(i)));
    return body;
}

}  // namespace

TEST_F(SelfServiceDialogs, PersonalSettingsKeepTheirFieldsTerminated)
{
    DLG_MsgSetup2 dialog;
    ASSERT_TRUE(dialog.SetInfo(Reply102(2)));
    dialog.OnInitDialog();
    dialog.show();
    EXPECT_EQ(Text(&dialog, DLG_MsgSetup2::IDC_BALANCE), QStringLiteral("150"));
    EXPECT_EQ(Row(dialog.List(), 1), (QStringList{"2", QStringLiteral("同事2"), "13900000001"}));
    // The phone number has no visible control, yet the request must return it unchanged, as
    // checked at offset 136 below.
    EXPECT_FALSE(platform::GetDlgItem<QWidget>(&dialog, DLG_MsgSetup2::IDC_PHONE)->isVisible());
    // The signature is editable although its switch is off, until the switch is clicked.
    auto* signature = platform::GetDlgItem<QLineEdit>(&dialog, DLG_MsgSetup2::IDC_SIGNATURE);
    EXPECT_TRUE(signature->isEnabled());
    Shot(&dialog, QStringLiteral("personal-settings.png"));
    auto* box = platform::GetDlgItem<QCheckBox>(&dialog, DLG_MsgSetup2::IDC_SIGNATURE_ON);
    // The first click turns the switch on and the second turns it off again. Only that second
    // change disables the edit, and it leaves the switch at the 0 expected in the request.
    box->click();
    EXPECT_TRUE(signature->isEnabled());
    box->click();
    EXPECT_FALSE(signature->isEnabled());

    // Eighteen digits typed: the field keeps 15 and its terminator.
    auto* mobile = platform::GetDlgItem<QLineEdit>(&dialog, DLG_MsgSetup2::IDC_MOBILE);
    mobile->clear();
    // The field has room for 16 characters. Of the 18 digits typed the edit takes the first 15,
    // which leaves the last place for the terminator.
    QTest::keyClicks(mobile, QStringLiteral("138001380001234567"));
    EXPECT_EQ(mobile->text(), QStringLiteral("138001380001234"));
    dialog.OnOK();
    const QByteArray body = dialog.Request();
    // This request has a head of 272 bytes, followed by the same 64-byte entries: 272 + 128 = 400.
    ASSERT_EQ(body.size(), 272 + 64 * 2);
    EXPECT_EQ(testbody::Int(body, 0), 100000);
    EXPECT_EQ(testbody::Int(body, 4), 1002);
    EXPECT_EQ(WideAt(body, 8, 32), QStringLiteral("演示员工"));
    EXPECT_EQ(WideAt(body, 136, 16), QStringLiteral("020-88886666"));
    EXPECT_EQ(WideAt(body, 168, 16), QStringLiteral("138001380001234"));
    // The mobile covers bytes 168 to 199, so its 16th character, the terminator, is at 168 + 30 =
    // 198.
    EXPECT_EQ(body.mid(168 + 30, 2), QByteArray(2, '\0'));
    EXPECT_EQ(testbody::Int(body, 200), 0);
    // The text goes out although the switch at 200 is 0, so switching the signature off does not
    // lose it.
    EXPECT_EQ(WideAt(body, 204, 30), QStringLiteral("【演示】"));
    EXPECT_EQ(testbody::Int(body, 264), 1);
    EXPECT_EQ(testbody::Int(body, 268), 2);
    EXPECT_EQ(WideAt(body, 272 + 64, 16), QStringLiteral("同事2"));

    // Switch on with an empty signature is refused.
    box->click();
    signature->clear();
    dialog.OnOK();
    EXPECT_EQ(Prompts::Recorded().last().text, QStringLiteral("签名内容不能为空，请输入!"));
}
