// The subscription columns page, the member-registration settings page and the website-bridge
// numbers page against the stand-in: the list and its rows, the menus, the viewer's results,
// replies that name a row the list no longer has, the settings file, and pictures of the pages.
#include "forms/ui/FormsFixture.h"
#include "ui/NextModal.h"

#include "books/ui/DLG_GroupSelect.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoRecordSet.h"
#include "services/forms/SpColumns.h"
#include "services/forms/ui/CFLMRMobile.h"
#include "services/forms/ui/CFSmsRegister.h"
#include "services/forms/ui/CFSmsSP.h"
#include "services/sp/ui/DLG_SP_See.h"
#include "shell/dispatch/ReplyRouter.h"
#include "standin/StandinForms.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using formstest::Boxes;
using formstest::Entries;
using formstest::Int;
using platform::Prompts;

namespace {

// Gives each test a fresh desk of three columns behind page 6. Tests steer the server through the
// desk and read the results from the list cells, the message boxes and the requests sent.
class SpPage : public formstest::Session {
protected:
    void Serve(standin::StandIn& server) override { standin::InstallSpColumns(server, desk); }
    void SetUp() override
    {
        Session::SetUp();
        // The frame exists only once Session::SetUp has made the client, so the number cannot be
        // set earlier.
        client->frame->m_strOwnMobile = QStringLiteral("13800000000");
    }
    CFSmsSP* Sp() const { return Page<CFSmsSP>(6); }
    QString Cell(int row, int column) const { return Sp()->List()->GetItemText(row, column); }
    // The list arrives in a later reply. Tests address rows 0 to 2 by number, so they must wait
    // for both the page's listed state and the full three rows.
    bool Listed() const
    {
        return testlink::WaitUntil([this] { return Sp()->IsListed() && Sp()->List()->GetItemCount() == 3; });
    }
    void Select(int row) const
    {
        // SelectItem adds to the selection, so the old one is cleared first; otherwise the menu
        // and the commands would act on more than one row.
        Sp()->List()->UnselectAll();
        Sp()->List()->SelectItem(row);
    }

    std::shared_ptr<standin::SpDesk> desk = std::make_shared<standin::SpDesk>();
};

TEST_F(SpPage, TheListShowsEachColumnWithItsDaysAndTheMenuFitsTheRow)
{
    Show(6);
    ASSERT_TRUE(Listed());
    ASSERT_EQ(Sent(CMD_LIST_SP).size(), 1);
    EXPECT_EQ(Sent(CMD_LIST_SP)[0].size(), 8);
    EXPECT_EQ(Sp()->MobileNote()->text(), QStringLiteral("<!!注意:你的手机号码是:13800000000，请核对，需要修改请联系管理员!!>"));
    // The second row shows the ordinal "2", counted from 1, while its cells are addressed as row
    // 1.
    EXPECT_EQ((QStringList{Cell(1, 0), Cell(1, 1), Cell(1, 2), Cell(1, 5), Cell(1, 6)}),
              (QStringList{"2", "健康生活", "", "  否", "一、三、五"}));
    EXPECT_EQ((QStringList{Cell(0, 5), Cell(0, 6)}), (QStringList{"  是", ""}));
    // The row keeps the server's ID, 12, apart from its ordinal, 2. Requests must carry the ID.
    EXPECT_EQ(Sp()->RowId(1), 12);

    // With no row selected the menu offers both subscribing and unsubscribing, greyed, and only
    // refresh works. With an ordinary row selected just the one that fits its state is listed.
    // Entries deletes the menu it reads, so each check builds a new one.
    EXPECT_EQ(Entries(Sp()->BuildContextMenu()),
              (QStringList{" 查 看 (off)", " 订 阅  (off)", " 取消订阅 (off)", "-", " 演示信息 (off)", "-", " 刷 新 "}));
    Select(1);
    EXPECT_EQ(Entries(Sp()->BuildContextMenu()), (QStringList{" 查 看 ", " 订 阅 ", "-", " 演示信息 ", "-", " 刷 新 "}));
    Select(2);   // the childcare column: only through the viewer
    EXPECT_EQ(Entries(Sp()->BuildContextMenu()), (QStringList{" 查 看 ", "-", " 刷 新 "}));

    // Shown again: the list is not asked for a second time.
    Show(29);
    Show(6);
    // Still one request after leaving the page and coming back: the rows already received are
    // kept.
    EXPECT_EQ(Sent(CMD_LIST_SP).size(), 1);
}

TEST_F(SpPage, TheViewerSubscribesTheChildcareColumnWithTheBirthday)
{
    Show(6);
    ASSERT_TRUE(Listed());
    Select(2);
    // Has to be set before the command, because ID_VIEW opens a modal dialog and does not return
    // until it closes. The birthday is set before the click, which is what sends it.
    testui::OnNextModal([](QDialog* d) {
        EXPECT_EQ(platform::GetDlgItem<QLineEdit>(d, DLG_SP_See::IDC_FREQUENCY)->text(), QStringLiteral("每天发送"));
        platform::GetDlgItem<QDateEdit>(d, DLG_SP_See::IDC_BIRTH)->setDate(QDate(2025, 10, 1));
        platform::GetDlgItem<QPushButton>(d, DLG_SP_See::IDC_SUBSCRIBE)->click();
    });
    Sp()->OnCommand(CFSmsSP::ID_VIEW);
    ASSERT_TRUE(Told());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("提示|订阅育儿短信成功，明天起你将会收到来自平台的育儿短消息!")});
    ASSERT_EQ(Sent(CMD_SUBSCRIBE_SP_CHILDCARE).size(), 1);
    const QByteArray body = Sent(CMD_SUBSCRIBE_SP_CHILDCARE)[0];
    ASSERT_EQ(body.size(), 288);
    // Column ID 13, list row 2, then the login number and the user's ID. The row goes along so
    // that the reply can name the row to change.
    EXPECT_EQ((std::vector<int32_t>{Int(body, 0), Int(body, 4), Int(body, 8), Int(body, 12)}),
              (std::vector<int32_t>{13, 2, 100000, 1001}));
    SYSTEMTIME birthday{};
    std::memcpy(&birthday, body.constData() + 16, sizeof birthday);
    EXPECT_EQ(QDate(birthday.wYear, birthday.wMonth, birthday.wDay), QDate(2025, 10, 1));
    EXPECT_EQ(Cell(2, forms::SP_SUBSCRIBED), QStringLiteral(" 是"));
    EXPECT_EQ(Cell(2, forms::SP_BIRTHDAY), QStringLiteral("2025-10-01"));
    // Childcare has a request code of its own; the ordinary subscription must not go out beside
    // it.
    EXPECT_TRUE(Sent(CMD_SUBSCRIBE_SP).isEmpty());
}

TEST_F(SpPage, RepliesPatchOnlyARowTheListHasAndFailuresChangeNothing)
{
    Show(6);
    ASSERT_TRUE(Listed());
    // The server names a row beyond the list: the success is told, no row changes.
    desk->SetEchoRow(7);
    Select(0);
    Sp()->OnCommand(CFSmsSP::ID_SUBSCRIBE);
    ASSERT_TRUE(Told());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("提示|订阅实用短信成功，明天起你将会收到来自平台的娱乐短消息!")});
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Cell(row, forms::SP_SUBSCRIBED), QString()) << row;

    // A refused unsubscription leaves the row.
    desk->SetEchoRow(std::nullopt);
    // A reply made by hand: the first byte sets the result to 1, and the zeros at +16 name row 0.
    // It marks that row as subscribed, so the refused unsubscription that follows has a mark it
    // could wrongly remove.
    Sp()->OnServerReply({CMD_SUBSCRIBE_SP, nullptr, [] {
                             QByteArray r(36, '\0');
                             r[0] = 1;
                             return r;
                         }()});
    EXPECT_EQ(Cell(0, forms::SP_SUBSCRIBED), QStringLiteral(" 是"));
    Prompts::ResetScript();
    desk->SetDone(false);
    // Row 0 is still selected from the subscription above.
    Sp()->OnCommand(CFSmsSP::ID_UNSUBSCRIBE);
    ASSERT_TRUE(Told());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("错误|取消订阅实用短信失败，请与管理员联系!")});
    EXPECT_EQ(Cell(0, forms::SP_SUBSCRIBED), QStringLiteral(" 是"));

    // The demonstration carries the row's counts and the mobile.
    Prompts::ResetScript();
    desk->SetDone(true);
    Select(1);
    Sp()->OnCommand(CFSmsSP::ID_DEMO);
    ASSERT_TRUE(Told());
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("提示|演示信息发送成功，请留意查看手机的短消息!")});
    // value(0) gives an empty body when nothing was sent, so the size check fails cleanly where an
    // index would run off the list.
    const QByteArray demo = Sent(CMD_SP_DEMO).value(0);
    ASSERT_EQ(demo.size(), 88);
    // Column ID 12 and row 1 at the front, and the row's two counts, 1 and 2, at +16 and +20.
    EXPECT_EQ((std::vector<int32_t>{Int(demo, 0), Int(demo, 4), Int(demo, 16), Int(demo, 20)}),
              (std::vector<int32_t>{12, 1, 1, 2}));
    EXPECT_EQ(platform::ReadWide(demo.constData() + 24, 32), QStringLiteral("13800000000"));
}

TEST_F(SpPage, WithoutAMobileNumberOnlyUnsubscribingGoes)
{
    // The number is kept in two places, the frame and the Users table, and both are emptied so
    // that neither can supply it. The braces close the recordset before the page is shown.
    client->frame->m_strOwnMobile.clear();
    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("update Users set Mobile='' where UserID=?"), {CAdoVariant(1001)}));
    }
    Show(6);
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Sp()->MobileNote()->text(), QStringLiteral("<!!注意:你的手机号码是:，请核对，需要修改请联系管理员!!>"));
    Select(1);
    Sp()->OnCommand(CFSmsSP::ID_SUBSCRIBE);
    Sp()->OnCommand(CFSmsSP::ID_DEMO);
    // Both commands are refused in the client without asking the server, so the boxes are there at
    // once and no wait is needed.
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("错误|手机号码有误，请联系管理员修改你的资料！"),
                                    QStringLiteral("错误|手机号码有误，请联系管理员修改你的资料！")}));
    Prompts::ResetScript();
    // Unsubscribing needs no mobile number, so it goes to the server even now.
    Sp()->OnCommand(CFSmsSP::ID_UNSUBSCRIBE);
    ASSERT_TRUE(Told());
    // Checked only after the unsubscription has been answered, which gives a wrongly sent earlier
    // request time to show up.
    EXPECT_TRUE(Sent(CMD_SUBSCRIBE_SP).isEmpty());
    EXPECT_TRUE(Sent(CMD_SP_DEMO).isEmpty());
    EXPECT_EQ(Sent(CMD_UNSUBSCRIBE_SP).size(), 1);
}

TEST_F(SpPage, PicturesOfTheSubscriptionAndApplicationPages)
{
    Show(6);
    ASSERT_TRUE(Listed());
    CFSmsSP* sp = Sp();
    sp->resize(900, 420);
    // The list leaves 50 pixels below it for the two centred notes.
    EXPECT_EQ(sp->List()->geometry(), QRect(0, 0, 900, 370));
    auto* price = platform::GetDlgItem<QLabel>(sp, CFSmsSP::IDC_PRICE_NOTE);
    EXPECT_EQ(price->y(), 380);
    EXPECT_EQ(sp->MobileNote()->y(), 400);
    // One pixel of play, because a note whose width does not split evenly cannot be centred
    // exactly.
    EXPECT_NEAR(price->geometry().center().x(), 450, 1);
    formstest::Shot(sp, "page06-sp.png");

    Show(29);
    auto* form = Page<CServiceForm>(29);
    form->SetForm({QStringLiteral("李明"), QStringLiteral("0755-8888"), QStringLiteral("13800138000"),
                   QStringLiteral("li@example.cn"), QStringLiteral("零售"), QStringLiteral("会员查询")});
    form->resize(900, 700);
    formstest::Shot(form, "page29-query-form.png");
}

// ---- member registration ----------------------------------------------------------------

class RegisterPage : public formstest::Session {
protected:
    CFSmsRegister* Reg() const { return Page<CFSmsRegister>(32); }
    template <typename T>
    T* Item(int id) const
    {
        return platform::GetDlgItem<T>(Reg(), id);
    }
    // Returns the whole settings file, or nothing when it cannot be opened. The size check on the
    // first read keeps an empty result from passing as a match later.
    QByteArray File() const
    {
        QFile f(client->frame->SettingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(RegisterPage, RefusalsWriteNoFileAndASaveWritesEverySetting)
{
    // Set and saved before the page is shown, since showing it is what fills the fields from the
    // settings. The save also makes the file that the later comparisons start from.
    shell::SetWide(client->frame->Settings().AutoReplyTrigger, u"JOIN");
    ASSERT_TRUE(client->frame->SaveSettings());
    const QByteArray before = File();
    ASSERT_GE(before.size(), 1848);
    Show(32);
    EXPECT_EQ(Item<QLineEdit>(CFSmsRegister::IDC_KEYWORD)->text(), QStringLiteral("JOIN"));

    // Auto-reply without a text, then recording without a group: told, and no file written.
    Item<QCheckBox>(CFSmsRegister::IDC_AUTO_REPLY)->setChecked(true);
    // Stops at the missing reply text. The text is then filled in so that the second attempt gets
    // past this check and reaches the one for the group.
    Reg()->OnSave();
    Item<QPlainTextEdit>(CFSmsRegister::IDC_REPLY_TEXT)->setPlainText(QStringLiteral("欢迎"));
    Item<QCheckBox>(CFSmsRegister::IDC_INTO_GROUP)->setChecked(true);
    Reg()->OnSave();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("错误|你选择了自动回复信息，但没有设置回复内容，请选择!"),
                                    QStringLiteral("错误|你选择了自动记录来信号码，但没有设置记录的用户组，请选择!")}));
    EXPECT_EQ(File(), before);

    // A valid save: 231 characters of text at most, whatever is typed.
    Prompts::ResetScript();
    auto* text = Item<QPlainTextEdit>(CFSmsRegister::IDC_REPLY_TEXT);
    // The text from the refused save is still there and would count towards the 231 characters.
    text->clear();
    text->setFocus();
    QTest::keyClicks(text, QString(240, QLatin1Char('w')));
    EXPECT_EQ(text->toPlainText().size(), 231);
    Item<QLineEdit>(CFSmsRegister::IDC_KEYWORD)->setText(QStringLiteral("*会员"));
    Item<QCheckBox>(CFSmsRegister::IDC_SKIP_REPEATS)->setChecked(true);
    // The group comes from the picker: a cancel changes nothing, OK takes the chosen group.
    {
        // The group is put straight into the table and must be there before the picker opens, as
        // the picker's tree is expected to show it as the only child of its first node.
        CAdoRecordSet rs(client->frame->GetDatabase());
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into paddress (UserID, UserType, GroupID, Name, CreateTime) "
                                               "values (9001, '0', '(', '会员组', '2024-01-01 08:00:00')"),
                                {}));
    }
    testui::OnNextModal([](QDialog* d) { d->reject(); });
    Item<QPushButton>(CFSmsRegister::IDC_CHOOSE_GROUP)->click();
    EXPECT_EQ(Item<QLineEdit>(CFSmsRegister::IDC_GROUP)->text(), QString());
    testui::OnNextModal([](QDialog* d) {
        QTreeWidget* tree = platform::GetDlgItem<QTreeWidget>(d, DLG_GroupSelect::IDC_TREE);
        ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
        // OK takes the tree's current item, so the group has to be made current before the button
        // is clicked.
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        platform::GetDlgItem<QPushButton>(d, DLG_GroupSelect::IDOK_BUTTON)->click();
    });
    Item<QPushButton>(CFSmsRegister::IDC_CHOOSE_GROUP)->click();
    EXPECT_EQ(Item<QLineEdit>(CFSmsRegister::IDC_GROUP)->text(), QStringLiteral("会员组"));
    Item<QPushButton>(CFSmsRegister::IDC_SAVE)->click();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("信息|设置已保存，下次启动本软件后生效！")});
    const QByteArray after = File();
    // Equal size shows that the save rewrites the record in place and adds nothing to the file.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(Int(after, 468), 1);
    // The field has 232 UTF-16 units, 464 bytes from +472 to +936. The 231 characters fill 462 of
    // them, which leaves the last two bytes for the terminator.
    EXPECT_EQ(platform::ReadWide(after.constData() + 472, 232), QString(231, QLatin1Char('w')));
    EXPECT_EQ(after.mid(472 + 462, 2), QByteArray(2, '\0'));   // the terminator before +936
    // The keyword's 32 units run from +1456 to +1520, two int32 switches follow, and the group
    // name's 28 units run from +1528 to +1584.
    EXPECT_EQ(platform::ReadWide(after.constData() + 1456, 32), QStringLiteral("*会员"));
    EXPECT_EQ(Int(after, 1520), 1);
    EXPECT_EQ(Int(after, 1524), 1);
    EXPECT_EQ(platform::ReadWide(after.constData() + 1528, 28), QStringLiteral("会员组"));
    // Nothing outside the page's fields changed.
    EXPECT_EQ(after.left(468), before.left(468));
    EXPECT_EQ(after.mid(936, 1456 - 936), before.mid(936, 1456 - 936));
    EXPECT_EQ(after.mid(1584), before.mid(1584));

    // Shown again, the page reads the record back; the box sits a little above the middle.
    Show(29);
    // An edit that is never saved: showing the page again has to replace it with the stored
    // keyword.
    Item<QLineEdit>(CFSmsRegister::IDC_KEYWORD)->setText(QStringLiteral("changed"));
    Show(32);
    EXPECT_EQ(Item<QLineEdit>(CFSmsRegister::IDC_KEYWORD)->text(), QStringLiteral("*会员"));
    Reg()->resize(900, 700);
    const QRect box = Reg()->Box()->geometry();
    // v is the gap that would centre the box. Up to 20 pixels it is used as it is; above that half
    // is taken off, so a gap of 101 becomes 101 - 50 = 51.
    const int v = (700 - box.height()) / 2;
    EXPECT_EQ(box.topLeft(), QPoint((900 - box.width()) / 2, v <= 20 ? v : v - v / 2));
    formstest::Shot(Reg(), "page32-register.png");
}

// ---- website-bridge numbers -------------------------------------------------------------

class BridgeNumbers : public formstest::Session {
protected:
    void Serve(standin::StandIn& server) override { standin::InstallLmrMobiles(server, desk); }
    void TearDown() override
    {
        // The entry dialog is set on the class and not on one page, so it would outlast this test
        // and reach the next one unless it is cleared here.
        CFLMRMobile::SetEntryDialog({});
        Session::TearDown();
    }
    CFLMRMobile* Lmr() const { return Page<CFLMRMobile>(28); }
    // The four cells are ordinal, enabled state, name and number.
    QStringList Row(int row) const
    {
        QStringList out;
        for (int c = 0; c < 4; ++c)
            out << Lmr()->List()->GetItemText(row, c);
        return out;
    }
    std::shared_ptr<standin::LmrDesk> desk = std::make_shared<standin::LmrDesk>();
};

TEST_F(BridgeNumbers, ListAddModifyAndDeleteAgainstTheServer)
{
    // Without an entry dialog, add and modify send nothing.
    Lmr()->OnCommand(CFLMRMobile::ID_ADD);
    Lmr()->ShowPage(false);
    ASSERT_TRUE(testlink::WaitUntil([this] { return Lmr()->List()->GetItemCount() == 2; }));
    EXPECT_EQ(Row(0), (QStringList{"1", " 启用", "张站长", "13900001111"}));
    EXPECT_EQ(Row(1), (QStringList{"2", "未启用", "王编辑", "13900002222"}));
    // A record rebuilt from a row has the number's ID and its enabled state, but its UserID is 0,
    // because the row does not keep the user.
    const forms::LmrMobileRecord fromRow = Lmr()->RecordFromRow(0);
    EXPECT_EQ((std::vector<int32_t>{fromRow.ID, fromRow.UserID, fromRow.Enabled}), (std::vector<int32_t>{301, 0, 1}));
    EXPECT_TRUE(Sent(CMD_ADD_LMR_MOBILE).isEmpty());

    // Stands in for the dialog: it changes the record in place, and returning true means OK. An
    // added record arrives with ID 0 and an empty name, so it becomes "新" and not enabled; a
    // modified one gets 新 after its old name and is enabled.
    CFLMRMobile::SetEntryDialog([](QWidget*, forms::LmrMobileRecord& r, bool viewOnly) {
        if (viewOnly)
            return false;
        r = forms::MakeLmrMobile(r.ID, 0, forms::LmrName(r) + QStringLiteral("新"), QStringLiteral("13700003333"),
                                 r.ID ? 1 : 0);
        return true;
    });
    Lmr()->OnCommand(CFLMRMobile::ID_ADD);
    ASSERT_TRUE(testlink::WaitUntil([this] { return Lmr()->List()->GetItemCount() == 3; }));
    const QByteArray add = Sent(CMD_ADD_LMR_MOBILE).value(0);
    ASSERT_EQ(add.size(), 140);
    // The callback left UserID at 0, yet 1001 is sent: the page fills in the user itself. The
    // enabled state is the last int32 of the 140-byte record.
    EXPECT_EQ((std::vector<int32_t>{Int(add, 0), Int(add, 4), Int(add, 136)}), (std::vector<int32_t>{0, 1001, 0}));
    EXPECT_EQ(Row(2), (QStringList{"3", "未启用", "新", "13700003333"}));
    // The server gave the new number its ID. The row has to take it from the reply, since the
    // request carried 0.
    EXPECT_EQ(Lmr()->RowId(2), 501);

    Lmr()->List()->SelectItem(1);
    // The key names the row independently of its position. It is read before the request so that
    // it can be compared with what is sent, and used again in the reply made by hand below.
    const auto key1 = int32_t(Lmr()->List()->GetRowKey(1));
    Lmr()->OnCommand(CFLMRMobile::ID_MODIFY);
    // A modification does not change the number of rows, so the wait watches the name cell
    // instead.
    ASSERT_TRUE(testlink::WaitUntil([this] { return Lmr()->List()->GetItemText(1, 2) == QStringLiteral("王编辑新"); }));
    const QByteArray modify = Sent(CMD_MODIFY_LMR_MOBILE).value(0);
    ASSERT_EQ(modify.size(), 148);
    // Eight bytes come before the record, the second int32 being the row's key; the record then
    // starts at +8 with its ID, 302, and the user.
    EXPECT_EQ((std::vector<int32_t>{Int(modify, 0), Int(modify, 4), Int(modify, 8), Int(modify, 12)}),
              (std::vector<int32_t>{0, key1, 302, 1001}))
        << "the row's key";
    EXPECT_EQ(Row(1), (QStringList{"2", " 启用", "王编辑新", "13700003333"}));

    // A modify reply with +4 not 0, or naming a row that holds another number, changes nothing.
    QByteArray other(152, '\0');
    const auto record = forms::MakeLmrMobile(301, 0, QStringLiteral("X"), QStringLiteral("1"), 0);
    std::memcpy(other.data() + 12, &record, sizeof record);
    other[0] = 1;
    other[4] = 1;
    Lmr()->OnServerReply({CMD_MODIFY_LMR_MOBILE, nullptr, other});
    other[4] = 0;
    // The key now names a real row, but that row holds 302 and the record says 301. The page must
    // compare the IDs before it writes, or one number would be overwritten with another's data.
    std::memcpy(other.data() + 8, &key1, 4);   // row 1 holds 302
    Lmr()->OnServerReply({CMD_MODIFY_LMR_MOBILE, nullptr, other});
    EXPECT_EQ(Row(0), (QStringList{"1", " 启用", "张站长", "13900001111"}));
    EXPECT_EQ(Row(1), (QStringList{"2", " 启用", "王编辑新", "13700003333"}));

    // Deleting rows 0 and 2: the rows go, the others keep their numbers.
    Lmr()->List()->UnselectAll();
    Lmr()->List()->SelectItem(0);
    Lmr()->List()->SelectItem(2);
    Lmr()->OnCommand(CFLMRMobile::ID_DELETE);
    ASSERT_TRUE(testlink::WaitUntil([this] { return Lmr()->List()->GetItemCount() == 1; }));
    // A 12-byte head and 16 bytes for the two rows, eight for each.
    EXPECT_EQ(Sent(CMD_DELETE_LMR_MOBILES).value(0).size(), 12 + 16);
    // The remaining row has moved to position 0 but still shows "2", so the ordinal cell cannot be
    // used to find a row's position.
    EXPECT_EQ(Row(0), (QStringList{"2", " 启用", "王编辑新", "13700003333"}));
    EXPECT_EQ(desk->Numbers().size(), 1u);

    // The list leaves 50 pixels below it for the centred note.
    Lmr()->resize(700, 400);
    // 400 less the 50 pixels gives 350, and the note starts 10 pixels below that, at 360.
    EXPECT_EQ(Lmr()->List()->geometry(), QRect(0, 0, 700, 350));
    EXPECT_EQ(platform::GetDlgItem<QLabel>(Lmr(), CFLMRMobile::IDC_NOTE)->y(), 360);
    formstest::Shot(Lmr(), "page28-bridge-numbers.png");
}

}  // namespace
