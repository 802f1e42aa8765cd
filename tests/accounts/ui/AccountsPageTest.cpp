// The accounts page against the stand-in: listing a group, the capacity and group limits,
// delete with its questions and the row lock until the reply, find with typed pattern
// characters, cut and paste, the drag, the context menu, adding a group through the tree and
// the batch quota of a group node.
#include "ui/PageSession.h"
#include "support/BodyFields.h"

#include "accounts/AccountList.h"
#include "accounts/AccountRequests.h"
#include "accounts/AccountRules.h"
#include "accounts/ui/AccountCommands.h"
#include "accounts/ui/CFGAddress.h"
#include "accounts/ui/DLG_Group_ModifyUsed.h"
#include "accounts/ui/DLG_User_Modify.h"
#include "accounts/ui/DLG_UserSelect.h"
#include "books/ui/DLG_FindUser.h"
#include "foundation/ui/CUserDropTarget.h"
#include "shell/sendlist/UserDragMime.h"
#include "platform/RecordBytes.h"
#include "shell/groups/ui/DLG_Group_Modify.h"
#include "shell/login/LoginRecords.h"
#include "shell/login/Rights.h"
#include "standin/StandinAccounts.h"

#include <QApplication>
#include <QDrag>
#include <QPushButton>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstring>

using platform::Prompts;
using namespace UserRights;

namespace {

// The enterprise whose rows the desk serves in these tests.
constexpr int32_t kCorp = 100000;
constexpr int32_t kGroupRow = 300001;   // 销售部, code "A" (group nodes have item data from 100000)
constexpr int32_t kBoss = 3002;       // an administrator account at the top level

using testbody::Int;

// An empty name falls back to the login name. The mobile number is built from the id, so 3002
// gives 13900003002, and a test can tell whose number it reads.
UserRecord Account(int32_t id, const QString& login, const QString& code, int role, const QString& name = {})
{
    UserRecord u = EmptyUserRecord();
    u.UserID = id;
    u.CorpID = kCorp;
    u.PurviewType = role;
    PRAVLEN_SET_WIDE(u, UserRecord, UserType, QStringLiteral("1"));
    PRAVLEN_SET_WIDE(u, UserRecord, GroupID, code);
    PRAVLEN_SET_WIDE(u, UserRecord, LoginName, login);
    PRAVLEN_SET_WIDE(u, UserRecord, Name, name.isEmpty() ? login : name);
    PRAVLEN_SET_WIDE(u, UserRecord, Mobile, QStringLiteral("1390000%1").arg(id));
    return u;
}

// A group is a user record with UserType 0 whose GroupID is its own code.
UserRecord GroupRow(int32_t id, const QString& code, const QString& name)
{
    UserRecord u = EmptyUserRecord();
    u.UserID = id;
    u.CorpID = kCorp;
    PRAVLEN_SET_WIDE(u, UserRecord, UserType, QStringLiteral("0"));
    PRAVLEN_SET_WIDE(u, UserRecord, GroupID, code);
    PRAVLEN_SET_WIDE(u, UserRecord, Name, name);
    return u;
}

class AccountsPage : public testui::PageSession {
protected:
    void Register() override { accounts::RegisterAccountsPage(); }
    void Serve(standin::StandIn& server) override
    {
        auto directory = standin::LoginDirectory::FromJson(sessiontest::kData);
        ASSERT_TRUE(directory);
        // The fixture keeps the desk, so a test can change the platform's rows without the client
        // knowing and so provoke a declined reply.
        desk = std::make_shared<standin::AccountDesk>(std::make_shared<const standin::LoginDirectory>(std::move(*directory)));
        QList<UserRecord>& rows = desk->Rows(kCorp);
        rows << GroupRow(kGroupRow, QStringLiteral("A"), QStringLiteral("销售部"))
             << Account(kBoss, QStringLiteral("boss"), QString(), 0, QStringLiteral("老板"))
             << Account(3003, QStringLiteral("zhang"), QStringLiteral("A"), 2, QStringLiteral("O'Neil 100%"))
             << Account(3004, QStringLiteral("li"), QStringLiteral("A"), 3, QStringLiteral("O'Neil 1000"));
        standin::InstallAccounts(server, desk);
    }
    void AfterLogin() override
    {
        // Scripted prompts take queued answers and record their texts, so no message box waits for
        // a user.
        Prompts::SetScripted(true);
        frame()->GetBaseView()->ShowPage(1);
        page = Page<CFGAddress>(1);
        ASSERT_TRUE(page);
        // -1 shows the top level; a group is shown by the item data of its node.
        ASSERT_TRUE(page->ShowGroup(-1));
    }
    void TearDown() override
    {
        // The hook outlives the page and may hold references to a test's local variables, so it
        // has to be cleared before the next test.
        SetUserDragLoop({});
        testui::PageSession::TearDown();
    }

    CReportCtrl* List() const { return page->List(); }
    CAdoConnection& Db() const { return *frame()->GetDatabase(); }
    // Gives -1 when the login is not listed. Rows shift after a sort or a delete, so the tests
    // look the position up again each time.
    int RowOf(const QString& login) const { return int(Column(List(), 1).indexOf(login)); }
    // Replaces the former selection. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void Select(std::initializer_list<QString> logins)
    {
        List()->UnselectAll();
        for (const QString& login : logins)
            ASSERT_TRUE(List()->SelectItem(RowOf(login))) << login.toStdString();
    }
    // Overwrites the edition inside the raw login reply, which decides how many rows the capacity
    // rule allows. The bytes are copied because the field may lie unaligned.
    void SetTier(int32_t tier)
    {
        std::memcpy(frame()->m_loginReply.data() + offsetof(login::LoginReply, Edition), &tier, sizeof tier);
    }
    // Runs `command`; the name of the class of the dialog it opened (then rejected), or an empty
    // text when none opened. Looks once only, so that no later dialog is taken for this one.
    static QString Opens(const std::function<void()>& command)
    {
        QString opened;
        testui::OnNextModal([&](QDialog* dialog) {
            opened = QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }, 0);
        command();
        // When the command opened nothing, the pending look still has to run here, before the
        // variable it refers to goes out of scope.
        QCoreApplication::processEvents();
        return opened;
    }
    bool InUsers(int32_t userId) const { return accounts::ReadAccount(Db(), userId).has_value(); }
    // Saves a picture only when the environment variable names a directory, so an ordinary run
    // writes no files.
    void Shot(QWidget* widget, const char* name) const
    {
        if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
            widget->grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QLatin1Char('/') + QLatin1String(name));
    }

    std::shared_ptr<standin::AccountDesk> desk;
    CFGAddress* page = nullptr;
};

TEST_F(AccountsPage, ListsTheTopLevelAndAGroupWithTheirRowTexts)
{
    // The first four accounts come from the shared session data, boss from Serve. The group row
    // must not appear among the accounts.
    EXPECT_EQ(Column(List(), 1), (QStringList{"Admin", "staff", "lost", "pub", "boss"}));
    EXPECT_EQ(Column(List(), 0), (QStringList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(List()->GetItemText(RowOf("boss"), 5), QStringLiteral("系统管理员"));
    EXPECT_EQ(List()->GetItemText(RowOf("boss"), 7), QStringLiteral("老板"));
    EXPECT_EQ(page->GroupPath(), QStringLiteral("帐号管理"));

    ASSERT_TRUE(page->ShowGroup(kGroupRow));
    EXPECT_EQ(Column(List(), 1), (QStringList{"zhang", "li"}));
    EXPECT_EQ(List()->GetItemText(1, 5), QStringLiteral("资料录入员"));
    EXPECT_EQ(page->GroupPath(), QStringLiteral("帐号管理\\销售部"));
    // A refused id leaves the list empty and not with the former group's accounts.
    EXPECT_FALSE(page->ShowGroup(kBoss)) << "an account is no group";
    EXPECT_EQ(List()->GetItemCount(), 0);

    page->ShowGroup(-1);
    frame()->resize(1000, 420);
    frame()->show();
    QCoreApplication::processEvents();
    Shot(page, "accounts_page.png");

    // The account picker over the same table, with the accounts under their groups.
    DLG_UserSelect picker(frame());
    picker.Init(frame(), QStringLiteral("Users"), QStringLiteral("帐号管理"), 1);
    picker.show();
    QCoreApplication::processEvents();
    // The picker has a single root, and the groups hang below it.
    const QTreeWidgetItem* root = picker.Tree()->topLevelItem(0);
    ASSERT_TRUE(root);
    QStringList top;
    for (int i = 0; i < root->childCount(); ++i)
        top << root->child(i)->text(0);
    EXPECT_TRUE(top.contains(QStringLiteral("销售部"))) << top.join(u',').toStdString();
    Shot(&picker, "user_picker.png");
}

TEST_F(AccountsPage, DeleteSkipsAnAdministratorWithoutTheRightAndLocksTheRestUntilTheReply)
{
    // boss has role 0, so without this right it may not be deleted.
    frame()->m_nRights &= ~RIGHT_ADMIN_ACCOUNTS;
    Select({"staff", "boss", "lost"});
    // The row keys are read now, because the reply will remove a row and move the others.
    const auto staff = int32_t(List()->GetRowKey(RowOf("staff"))), lost = int32_t(List()->GetRowKey(RowOf("lost")));
    // The platform no longer knows "lost": its slot comes back declined.
    desk->Rows(kCorp).removeIf([](const UserRecord& r) { return r.UserID == 1003; });
    // One answer is enough: the message about boss only informs and asks nothing.
    Prompts::QueueAnswer(platform::IDYES);
    page->OnCommand(CFGAddress::ID_DELETE);

    EXPECT_EQ(Prompted(), (QStringList{QStringLiteral("确实要删除选中的用户吗？"),
                                       QStringLiteral("要删除的用户中包含管理员帐号:boss，无法删除！")}));
    EXPECT_EQ(Prompts::Recorded()[1].caption, QStringLiteral("提示"));
    EXPECT_EQ(List()->GetItemImage(RowOf("staff")), accounts::kImageLocked) << "until the reply";
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_DELETE_USERS).size() == 1; }, 20000));
    const QByteArray body = Bodies(CMD_DELETE_USERS).first();
    ASSERT_EQ(body.size(), 4 + 3 * 8);
    EXPECT_EQ(Int(body, 0), 3);
    // The slots follow the order of the list, not of the selection: staff, lost, then boss. A
    // refused account still takes a slot, as UserID 0 with Row -1.
    EXPECT_EQ((QList<int32_t>{Int(body, 4), Int(body, 8), Int(body, 12), Int(body, 16), Int(body, 20), Int(body, 24)}),
              (QList<int32_t>{1002, staff, 1003, lost, 0, -1})) << "each row's key";
    // The declined slot was never locked, since no reply will name its row.
    EXPECT_NE(List()->GetItemImage(RowOf("boss")), accounts::kImageLocked);

    // The reply confirms 1002, whose row goes from the list and from users. For 1003 it brings
    // UserID 0 with the row's key, so that row is unlocked and stays in both.
    ASSERT_TRUE(testlink::WaitUntil([&] { return Column(List(), 1) == (QStringList{"Admin", "lost", "pub", "boss"}); }, 20000));
    EXPECT_EQ(List()->GetItemImage(RowOf("lost")), accounts::kImageNeutral);
    EXPECT_FALSE(InUsers(1002));
    EXPECT_TRUE(InUsers(1003));
}

TEST_F(AccountsPage, DeleteOfTheOwnAccountAsksAndDecliningEveryRowStillSends)
{
    Select({"Admin"});
    Prompts::QueueAnswer(platform::IDYES);
    // The first answer confirms the deletion as a whole, the second refuses the own account.
    Prompts::QueueAnswer(platform::IDNO);
    page->OnCommand(CFGAddress::ID_DELETE);
    ASSERT_EQ(Prompted().size(), 2);
    EXPECT_EQ(Prompted()[1], QStringLiteral("要删除的用户中包含当前登录用户，删除后你将不能通过本帐号登录！\r\n是否真的删除本帐号？"));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_DELETE_USERS).size() == 1; }, 20000));
    // A count of 1 and one declined slot, UserID 0 and Row -1.
    EXPECT_EQ(Bodies(CMD_DELETE_USERS).first(), QByteArray::fromHex("01000000" "00000000" "ffffffff"));

    // With the right, an administrator is asked about, not refused; No is the default.
    Prompts::ResetScript();
    Select({"boss"});
    // Only the first question has an answer queued. The second falls to its default button, No, so
    // boss is neither deleted nor locked.
    Prompts::QueueAnswer(platform::IDYES);
    page->OnCommand(CFGAddress::ID_DELETE);
    EXPECT_EQ(Prompted().value(1), QStringLiteral("要删除的用户中包含管理员帐号:boss，是否真的删除此帐号？"));
    EXPECT_EQ(Prompts::Recorded().value(1).type, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    EXPECT_EQ(List()->GetItemImage(RowOf("boss")), accounts::kImageNeutral);
}

TEST_F(AccountsPage, FullCapacityRefusesBothAddsCountingGroupRows)
{
    SetTier(7);   // outside 1-3: ten rows
    const QString full = QString::fromUtf16(accounts::kCapacityFullMessage);
    // Fills up to nine rows whatever number the session data brought along, so the test does not
    // depend on that data.
    for (int32_t id = 4000; accounts::UserRowCount(Db()) < 9; ++id)
        ASSERT_TRUE(accounts::InsertUserRow(Db(), Account(id, QStringLiteral("u%1").arg(id), QString(), 2)));

    // Nine rows: the group dialog opens.
    EXPECT_EQ(Opens([&] { page->OnCommand(CFGAddress::ID_ADD_GROUP); }), QStringLiteral("DLG_Group_Modify"));
    EXPECT_TRUE(Prompted().isEmpty());

    // The tenth row is a group, which proves that groups use up capacity as accounts do.
    ASSERT_TRUE(accounts::InsertUserRow(Db(), GroupRow(4999, QStringLiteral("Z"), QStringLiteral("空组"))));
    for (int id : {CFGAddress::ID_ADD_USER, CFGAddress::ID_ADD_GROUP}) {
        Prompts::ResetScript();
        page->OnCommand(id);
        EXPECT_EQ(Prompted(), QStringList{full}) << id;
        EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("错误"));
    }
    Prompts::ResetScript();
    // The limit is tested once more when an account is about to be sent, since rows can arrive
    // while an editor is open. 0 means that nothing was sent.
    EXPECT_EQ(page->SendAddUser(Account(0, QStringLiteral("new"), QString(), 2)), 0);
    EXPECT_EQ(Prompted(), QStringList{full});
    EXPECT_TRUE(Bodies(CMD_ADD_USER).isEmpty());
}

TEST_F(AccountsPage, NewGroupsStopUnderALongCodeOrAtFiftySubGroups)
{
    const auto group = [&](int32_t id, const QString& code) {
        ASSERT_TRUE(accounts::InsertUserRow(Db(), GroupRow(id, code, QStringLiteral("组%1").arg(id))));
    };
    // The limit lies between these two codes: a parent of 12 characters may have sub-groups, one
    // of 13 may not.
    group(5001, QStringLiteral("ABCDEFGHIJKLM"));   // 13 characters
    group(5002, QStringLiteral("ABCDEFGHIJKL"));    // 12 characters, room for sub-groups
    group(5003, QStringLiteral("AAB"));   // below a sub-group: not counted
    // Each code is A plus one distinct character, so these are 49 direct sub-groups of the group
    // with code A.
    for (int i = 0; i < 49; ++i)
        group(5200 + i, QStringLiteral("A") + QChar(0x4e00 + i));

    const QString refused = CFGAddress::kGroupsFullText;
    // Gives the class of the dialog that opened or, when none did, the first message, so that one
    // comparison tells which of the two happened.
    const auto tryAdd = [&](int32_t groupRow) {
        Prompts::ResetScript();
        EXPECT_TRUE(page->ShowGroup(groupRow));
        const QString opened = Opens([&] { page->OnCommand(CFGAddress::ID_ADD_GROUP); });
        return opened.isEmpty() ? Prompted().value(0) : opened;
    };
    EXPECT_EQ(tryAdd(5001), refused);
    EXPECT_EQ(tryAdd(5002), QStringLiteral("DLG_Group_Modify"));
    EXPECT_EQ(tryAdd(kGroupRow), QStringLiteral("DLG_Group_Modify")) << "49 direct sub-groups";
    // The fiftieth direct sub-group. Its code holds a pattern character, which must count as an
    // ordinary one.
    group(5300, QStringLiteral("A%"));
    EXPECT_EQ(tryAdd(kGroupRow), refused) << "the 51st";
}

TEST_F(AccountsPage, AddedGroupComesBackAsATreeNodeAndAUsersRow)
{
    CFuncView* tree = frame()->GetFuncView();
    ASSERT_TRUE(page->ShowGroup(kGroupRow));
    // Has to be set up before the command, which does not return until the dialog closes.
    testui::OnNextModal([](QDialog* dialog) {
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Group_Modify::IDC_GROUP_NAME)->setText(QStringLiteral("华东区"));
        dialog->accept();
    });
    // The tree's 添加用户组 runs the page's command.
    ASSERT_TRUE(tree->RunCommand(CFGAddress::ID_ADD_GROUP));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_ADD_USER_GROUP).size() == 1; }, 20000));
    const QByteArray body = Bodies(CMD_ADD_USER_GROUP).first();
    // 8 bytes, the enterprise and a 1, and then the group record of 216 bytes.
    ASSERT_EQ(body.size(), 224);
    EXPECT_EQ(Int(body, 0), kCorp);
    EXPECT_EQ(Int(body, 4), 1);
    const auto sent = platform::ReadRecord<GroupRecord>(QByteArrayView(body).sliced(8));
    ASSERT_TRUE(sent);
    EXPECT_EQ(platform::ReadWide(sent->GroupID, 16), QStringLiteral("A")) << "the parent's code";
    EXPECT_EQ(platform::ReadWide(sent->Name, 16), QStringLiteral("华东区"));
    EXPECT_EQ(platform::ReadWide(sent->CreateUser, 16), QStringLiteral("Admin"));

    // Waits for the local table first, as the reply has been handled once the row is there. The
    // platform chose the code AA: the parent's A and one more character.
    ASSERT_TRUE(testlink::WaitUntil([&] { return accounts::SubGroupCount(Db(), QStringLiteral("A")) == 1; }, 20000));
    const QTreeWidgetItem* parent = tree->FindNodeByData(tree->NodeItem(session::Node::Accounts), kGroupRow);
    ASSERT_TRUE(parent);
    ASSERT_EQ(parent->childCount(), 1);
    EXPECT_EQ(parent->child(0)->text(0), QStringLiteral("华东区"));
    EXPECT_EQ(accounts::GroupPath(Db(), QStringLiteral("AA")), QStringLiteral("帐号管理\\销售部\\华东区"));

    // Without the right the tree's command does nothing, silently.
    frame()->m_nRights &= ~RIGHT_ACCOUNTS;
    Prompts::ResetScript();
    for (int command : {CFGAddress::ID_ADD_GROUP, CFGAddress::ID_ADD_USER}) {
        EXPECT_EQ(Opens([&] { tree->RunCommand(command); }), QString()) << command;
    }
    EXPECT_TRUE(Prompted().isEmpty());
    page->OnCommand(CFGAddress::ID_CAN_MANAGE);
    EXPECT_EQ(Prompted().size(), 1) << "the page's own test shows the rights message";
}

TEST_F(AccountsPage, FindMatchesQuotesAndPercentLiterallyAndAWholeTableSearchStopsCutAndAdd)
{
    // Holds "Neil" without a quote before it and stands at the top level, so it tells apart both
    // the literal quote and the search limited to one group.
    ASSERT_TRUE(accounts::InsertUserRow(Db(), Account(3100, QStringLiteral("x"), QString(), 2, QStringLiteral("ONeil 1000"))));
    // Fills in the find dialog and returns the logins listed afterwards; `whole` chooses between
    // the whole table and the group shown.
    const auto find = [&](const QString& text, bool whole) {
        testui::OnNextModal([=](QDialog* dialog) {
            platform::GetDlgItem<QLineEdit>(dialog, DLG_FindUser::IDC_TEXT)->setText(text);
            platform::GetDlgItem<QRadioButton>(dialog, whole ? DLG_FindUser::IDC_WHOLE_BOOK : DLG_FindUser::IDC_THIS_LIST)
                ->setChecked(true);
            dialog->accept();
        });
        page->OnCommand(CFGAddress::ID_FIND);
        return Column(List(), 1);
    };
    // As a pattern the percent sign would also match li, whose name ends in 1000.
    EXPECT_EQ(find(QStringLiteral("'Neil 100%"), true), QStringList{"zhang"});
    EXPECT_TRUE(Prompted().isEmpty());
    // As a pattern the underscore would match the first zero of 1000 and find three accounts.
    EXPECT_EQ(find(QStringLiteral("Neil 1_00"), true), QStringList{});
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("对不起，没有找到相应的记录，请重新查询！")});

    find(QStringLiteral("O'Neil"), true);
    Select({"zhang"});
    // Hits from the whole table can belong to several groups, so there is no one group to cut
    // from, paste into or add to.
    const QStringList menu = Entries(page->BuildContextMenu());
    EXPECT_TRUE(menu.contains(QStringLiteral(" 剪 切 (off)")));
    EXPECT_TRUE(menu.contains(QStringLiteral(" 粘 贴 (off)")));
    // The command has to refuse by itself too, because a key press does not pass through the menu.
    page->OnCommand(CFGAddress::ID_CUT);
    EXPECT_EQ(page->CutCount(), 0);
    EXPECT_EQ(Opens([&] { page->OnCommand(CFGAddress::ID_ADD_GROUP); }), QString());

    // In the shown group only: the top level has no O'Neil.
    page->ShowGroup(-1);
    EXPECT_EQ(find(QStringLiteral("Neil"), false), QStringList{"x"});
}

TEST_F(AccountsPage, PasteMovesCutAccountsAndSendsTheirIds)
{
    ASSERT_TRUE(page->ShowGroup(kGroupRow));
    List()->SelectAll();
    page->OnCommand(CFGAddress::ID_CUT);
    EXPECT_EQ(page->CutCount(), 2);
    page->OnCommand(CFGAddress::ID_PASTE);   // into the group they came from: nothing
    EXPECT_TRUE(Bodies(CMD_MOVE_USERS).isEmpty());

    ASSERT_TRUE(page->ShowGroup(-1));
    // The V key takes the same path as the paste command.
    page->OnListKey(Qt::Key_V);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_MOVE_USERS).size() == 1; }, 20000));
    const QByteArray body = Bodies(CMD_MOVE_USERS).first();
    // 4 bytes for the count, 128 for the target code and two entries of 20 bytes. The empty code
    // is the top level.
    ASSERT_EQ(body.size(), 172);
    EXPECT_EQ(Int(body, 0), 2);
    EXPECT_EQ(platform::ReadWide(body.constData() + 4, 64), QString());
    EXPECT_EQ(Int(body, 132), 3003);
    EXPECT_EQ(Int(body, 152), 3004);
    // The moved accounts go to the end of the list and are numbered on from there, 6 and 7.
    EXPECT_EQ(Column(List(), 1), (QStringList{"Admin", "staff", "lost", "pub", "boss", "zhang", "li"}));
    EXPECT_EQ(Column(List(), 0).mid(5), (QStringList{"6", "7"}));
    // The cut is used up, so another paste cannot move the same accounts again.
    EXPECT_EQ(page->CutCount(), 0);
    ASSERT_TRUE(page->ShowGroup(kGroupRow));
    EXPECT_EQ(List()->GetItemCount(), 0) << "users was moved too";
}

TEST_F(AccountsPage, DragOffersTheSelectedAccountsOnlyWithTheSendRight)
{
    QByteArray offered;
    // Stands in for the real drag, which would wait for the mouse, and keeps the data that was
    // offered. TearDown removes it, as it refers to a local variable.
    SetUserDragLoop([&](QDrag& drag) {
        offered = drag.mimeData()->data(kUserDragMimeType);
        return Qt::CopyAction;
    });
    Select({"staff", "lost", "boss"});
    page->OnBeginDrag();
    // A count of 4 bytes and one recipient record of 2260 bytes for each account.
    ASSERT_EQ(offered.size(), 4 + 3 * 2260);
    EXPECT_EQ(Int(offered, 0), 3);
    const auto staff = accounts::ReadAccount(Db(), 1002);
    ASSERT_TRUE(staff);
    // The first record is staff, the uppermost of the three in the list; its number must equal the
    // one in the users table.
    EXPECT_EQ(platform::ReadWide(offered.constData() + 4 + offsetof(RecipientRecord, Mobile), 24),
              PRAVLEN_WIDE(*staff, UserRecord, Mobile));

    offered.clear();
    frame()->m_nRights &= ~RIGHT_SEND_ACCOUNTS;
    page->OnBeginDrag();
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(AccountsPage, SendPutsTheSelectedAccountsIntoTheSmsListOnlyWithTheSendRight)
{
    DLG_Send* list = SmsList();
    ASSERT_TRUE(list);
    Select({"boss"});
    // Without the right the key must add nothing to the list and say why.
    frame()->m_nRights &= ~RIGHT_SEND_ACCOUNTS;
    page->OnListKey(Qt::Key_S);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(Prompted().size(), 1) << "the rights message";

    frame()->m_nRights |= RIGHT_SEND_ACCOUNTS;
    page->OnListKey(Qt::Key_S);
    ASSERT_EQ(list->RowCount(), 1);
    const RecipientRecord entry = list->GetRecipientAt(0);
    EXPECT_EQ(shell::GetWide(entry.Name), QStringLiteral("老板"));
    // The number that Account() derives from the id 3002.
    EXPECT_EQ(shell::GetWide(entry.Mobile), QStringLiteral("13900003002"));
}

TEST_F(AccountsPage, LockedRowDisablesItsCommandsInTheMenu)
{
    Select({"staff"});
    Prompts::QueueAnswer(platform::IDYES);
    desk->Rows(kCorp).clear();   // nothing comes back confirmed; the row unlocks on the reply
    page->OnCommand(CFGAddress::ID_DELETE);
    // Holds only until the reply is handled, so the menu is checked at once, before events are
    // processed.
    ASSERT_TRUE(page->IsRowLocked(RowOf("staff"), false));
    // Editing, deleting and sending need an unlocked row, while cutting stays possible. Paste is
    // off for another reason: nothing has been cut.
    EXPECT_EQ(Entries(page->BuildContextMenu()),
              (QStringList{" 添加登录帐号 ", "-", " 修 改 (off)", " 删 除 (off)", "-", " 发送短信 (off)",
                           " 发送传真 (off)", " 发送彩信 (off)", "-", " 查找... ", " 收发日志... ", "-", " 剪 切 ",
                           " 粘 贴 (off)", "-", " 导出用户 ", "-", " 刷 新 "}));
    Prompts::ResetScript();
    // The menu entry is off, but the command can be reached without it and so has to refuse as
    // well.
    page->OnCommand(CFGAddress::ID_MODIFY);
    EXPECT_EQ(Prompted(), QStringList{QString::fromUtf16(accounts::kLockedMessage)});
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("锁定中"));
    ASSERT_TRUE(testlink::WaitUntil([&] { return List()->GetItemImage(RowOf("staff")) == int(accounts::kImageNeutral); }, 20000));
    // The platform did not confirm the delete, so the account stays in the list.
    EXPECT_EQ(List()->GetItemCount(), 5);

    frame()->m_nRights &= ~RIGHT_ACCOUNTS;
    // Without the right there is no menu at all, not one with its entries off.
    EXPECT_EQ(page->BuildContextMenu(), nullptr);
}

TEST_F(AccountsPage, BatchQuotaOfAGroupNodeSendsItsCodeAndReloadsTheAccounts)
{
    // Has to come before the tree command below, which it connects to the frame.
    accounts::InstallAccountCommands(frame());
    CFuncView* tree = frame()->GetFuncView();
    QTreeWidgetItem* node = tree->FindNodeByData(tree->NodeItem(session::Node::Accounts), kGroupRow);
    ASSERT_TRUE(node);
    // The command works on the tree's current node, so the node must be chosen first.
    tree->setCurrentItem(node);
    // Counts the requests sent so far. The login has already loaded the accounts once, and only
    // requests from here on may count as the reload.
    const int from = int(client->server.Requests().size());
    Prompts::QueueAnswer(platform::IDOK);   // the dialog's question
    testui::OnNextModal([this](QDialog* dialog) {
        ASSERT_TRUE(qobject_cast<DLG_Group_ModifyUsed*>(dialog));
        // Only this quota is filled in, so it goes out as 0 and the other, at byte 140, as -1.
        platform::GetDlgItem<QLineEdit>(dialog, DLG_Group_ModifyUsed::IDC_MMS_QUOTA)->setText(QStringLiteral("0"));
        Shot(dialog, "quota_dialog.png");
        dialog->accept();
    });
    ASSERT_TRUE(tree->RunCommand(1238));
    ASSERT_TRUE(testlink::WaitUntil([&] { return client->Bodies(CMD_SET_USER_QUOTAS, from).size() == 1; }, 20000));
    const QList<QByteArray> sent = client->Bodies(CMD_SET_USER_QUOTAS, from);
    ASSERT_EQ(sent.first().size(), 404);
    EXPECT_EQ(platform::ReadWide(sent.first().constData() + 12, 64), QStringLiteral("A"));
    EXPECT_EQ(Int(sent.first(), 140), -1);
    EXPECT_EQ(Int(sent.first(), 144), 0);
    // The order matters: the success message comes first, and the accounts are asked for again
    // only after it.
    ASSERT_TRUE(testlink::WaitUntil([&] { return Prompted().contains(QStringLiteral("批量修改短/彩信量成功，确定后刷新！")); }, 20000));
    ASSERT_TRUE(testlink::WaitUntil([&] { return !client->Bodies(CMD_SYNC_USERS, from).isEmpty(); }, 20000));
}

TEST_F(AccountsPage, EditorAddsAccountsWithTheGeneratedPasswordUntilCancelled)
{
    sessiontest::Steps steps;
    QString password;
    // A QPointer becomes null when the dialog is destroyed, which the wait after the command
    // relies on.
    QPointer<QDialog> editor;
    const auto reset = [&] { return platform::GetDlgItem<QPushButton>(editor, DLG_User_Modify::IDC_RESET_PASSWORD); };
    testui::ModalExpectation first;
    first.takes = [](const QWidget* w) { return qobject_cast<const DLG_User_Modify*>(w) != nullptr; };
    first.act = [&](QWidget* w) {
        editor = static_cast<QDialog*>(w);
        // The first password comes from the editor's timer.
        if (!reset() || reset()->text() == QStringLiteral("重置密码"))
            return false;
        password = reset()->text();
        platform::GetDlgItem<QLineEdit>(editor, DLG_User_Modify::IDC_NAME)->setText(QStringLiteral("周杰"));
        platform::GetDlgItem<QLineEdit>(editor, DLG_User_Modify::IDC_LOGIN_NAME)->setText(QStringLiteral("zhoujie2024"));
        Shot(editor, "account_editor.png");
        editor->accept();
        return true;
    };
    first.helper = QStringLiteral("the account editor's first account");
    first.closeWithinMs = 30000;  // it stays open for the next account until the step below
    testui::ExpectModal(std::move(first));
    // Prepared before the command, which stays inside the editor until it closes. This step runs
    // when the first account has gone out.
    steps.Then([&] { return !Bodies(CMD_ADD_USER).isEmpty(); }, [&] {
        EXPECT_TRUE(editor->isVisible()) << "the editor stays open for the next account";
        // Queued before the reject, which asks its question at once.
        Prompts::QueueAnswer(platform::IDYES);   // cancel although a new password was made
        editor->reject();
    });
    page->OnCommand(CFGAddress::ID_ADD_USER);
    // Both conditions are needed: the steps refer to local variables, and the editor must be gone
    // before the list is examined.
    ASSERT_TRUE(testlink::WaitUntil([&] { return steps.Done() && !editor; }, 20000));

    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_ADD_USER).size() == 1; }, 20000));
    const QByteArray body = Bodies(CMD_ADD_USER).first();
    ASSERT_EQ(body.size(), 689);
    EXPECT_EQ(Int(body, 0), 1);
    const auto sent = platform::ReadRecord<UserRecord>(QByteArrayView(body).sliced(4));
    ASSERT_TRUE(sent);
    EXPECT_EQ(PRAVLEN_WIDE(*sent, UserRecord, LoginName), QStringLiteral("zhoujie2024"));
    EXPECT_EQ(password.size(), 8);
    // Only "zhoujie2" of "zhoujie2024" goes into the key, so the shortened name deciphers the same
    // text.
    EXPECT_EQ(accounts::DecipherPassword(platform::ReadWide(body.constData() + 4 + 77, 40), QStringLiteral("zhoujie2")),
              password)
        << "keyed by the first 8 bytes of the login name";
    // Packed fields are compared by value (+): a reference to one may be misaligned.
    EXPECT_EQ(+sent->CorpID, kCorp);
    EXPECT_EQ(PRAVLEN_WIDE(*sent, UserRecord, UserType), QStringLiteral("1"));

    ASSERT_TRUE(testlink::WaitUntil([&] { return Column(List(), 1).contains(QStringLiteral("zhoujie2024")); }, 20000));
    // Five accounts were listed before, so the new one is at index 5 and is numbered 6.
    EXPECT_EQ(List()->GetItemText(5, 0), QStringLiteral("6"));
    const int32_t added = int32_t(List()->GetItemData(5));
    EXPECT_GT(added, 0);
    EXPECT_TRUE(InUsers(added));

    // Accepted with no UserID: nothing is added (the row behind it shows the reply was read).
    UserRecord none = Account(0, QStringLiteral("ghost"), QString(), 2);
    UserRecord marker = Account(7777, QStringLiteral("marker"), QString(), 2);
    const QByteArray one = QByteArray::fromHex("01000000");
    // Both packets are pushed without a request. They are handled in order, so once marker is
    // listed, ghost has been dealt with.
    client->server.Push(standin::Reply::Packet(CMD_ADD_USER, one + platform::RecordBytes(none)));
    client->server.Push(standin::Reply::Packet(CMD_ADD_USER, one + platform::RecordBytes(marker)));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Column(List(), 1).contains(QStringLiteral("marker")); }, 20000));
    EXPECT_FALSE(Column(List(), 1).contains(QStringLiteral("ghost")));
    // The five accounts at the start, zhoujie2024 and marker.
    EXPECT_EQ(List()->GetItemCount(), 7);
}

TEST_F(AccountsPage, ModifySendsTheRowAndLocksItUntilTheReply)
{
    Select({"staff"});
    // The position can be kept in this test, because the list is not sorted and no row is removed
    // before its last use.
    const int row = RowOf("staff");
    testui::OnNextModal([this](QDialog* dialog) {
        ASSERT_TRUE(qobject_cast<DLG_User_Modify*>(dialog));
        platform::GetDlgItem<QLineEdit>(dialog, DLG_User_Modify::IDC_NAME)->setText(QStringLiteral("新名字"));
        // The account may receive messages: it needs a special-service number.
        platform::GetDlgItem<QLineEdit>(dialog, DLG_User_Modify::IDC_SMS_NUMBER)->setText(QStringLiteral("77"));
        Shot(dialog, "account_editor_modify.png");
        platform::GetDlgItem<QPushButton>(dialog, DLG_User_Modify::IDC_RIGHTS_TOGGLE)->click();
        Shot(dialog, "account_editor_rights.png");
        dialog->accept();
    });
    page->OnCommand(CFGAddress::ID_MODIFY);
    // Checked before events are processed, so the reply cannot have unlocked the row yet.
    EXPECT_EQ(List()->GetItemImage(row), accounts::kImageLocked) << "until the reply";
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_MODIFY_USER).size() == 1; }, 20000));
    const QByteArray body = Bodies(CMD_MODIFY_USER).first();
    // 12 bytes for the enterprise, the row key and a 1, then the record of 685 bytes.
    ASSERT_EQ(body.size(), 697);
    EXPECT_EQ(Int(body, 0), kCorp);
    EXPECT_EQ(Int(body, 4), int32_t(List()->GetRowKey(row))) << "the row's key, which the reply brings back";
    EXPECT_EQ(Int(body, 8), 1);
    EXPECT_EQ(Int(body, 12 + offsetof(UserRecord, UserID)), 1002);

    ASSERT_TRUE(testlink::WaitUntil([&] { return List()->GetItemText(row, 7) == QStringLiteral("新名字"); }, 20000));
    EXPECT_NE(List()->GetItemImage(row), accounts::kImageLocked);
    // The reply rewrites the whole row, and the number in its first column must survive that.
    EXPECT_EQ(List()->GetItemText(row, 0), QString::number(row + 1));
    const auto stored = accounts::ReadAccount(Db(), 1002);
    ASSERT_TRUE(stored);
    EXPECT_EQ(PRAVLEN_WIDE(*stored, UserRecord, Name), QStringLiteral("新名字"));

    // An administrator account needs its own right before the editor opens.
    frame()->m_nRights &= ~RIGHT_ADMIN_ACCOUNTS;
    Select({"boss"});
    Prompts::ResetScript();
    EXPECT_EQ(Opens([&] { page->OnCommand(CFGAddress::ID_MODIFY); }), QString());
    EXPECT_EQ(Prompted(), QStringList{QStringLiteral("对不起，你没有权限修改管理员帐号！")});
}

// After a click on a heading the list's rows no longer stand in load order: 修改 and 删除 reach
// the account chosen, the replies change that account's row and keep the sort, and a delete
// reply landing while the editor is open leaves the editor's account the one the edit goes to.
TEST_F(AccountsPage, AfterASortModifyAndDeleteReachTheChosenAccountAndKeepTheSort)
{
    // Edits the name of the selected account. `whileOpen` runs inside the open editor before the
    // fields are filled, so a test can let replies arrive at that point.
    const auto rename = [this](const QString& name, const std::function<void()>& whileOpen = {}) {
        // Capturing by reference works because the command returns only after the dialog has
        // closed, while the arguments are still alive.
        testui::OnNextModal([&](QDialog* dialog) {
            if (whileOpen)
                whileOpen();
            platform::GetDlgItem<QLineEdit>(dialog, DLG_User_Modify::IDC_NAME)->setText(name);
            platform::GetDlgItem<QLineEdit>(dialog, DLG_User_Modify::IDC_SMS_NUMBER)->setText(QStringLiteral("77"));
            dialog->accept();
        });
        page->OnCommand(CFGAddress::ID_MODIFY);
    };
    // The UserIDs of all modify requests so far, in the order sent, read from the record behind
    // the 12-byte header.
    const auto modifiedIds = [this] {
        QList<int32_t> ids;
        for (const QByteArray& body : Bodies(CMD_MODIFY_USER))
            ids << Int(body, 12 + offsetof(UserRecord, UserID));
        return ids;
    };
    testui::ClickHeading(List(), 1);   // 登录名, ascending
    const QStringList sorted{"Admin", "boss", "lost", "pub", "staff"};
    ASSERT_EQ(Column(List(), 1), sorted);

    // staff was second when loaded and is now last, so a row number taken for the load order would
    // reach another account.
    Select({"staff"});
    rename(QStringLiteral("新名字"));
    ASSERT_TRUE(testlink::WaitUntil([&] { return List()->GetItemText(RowOf("staff"), 7) == QStringLiteral("新名字"); }, 20000));
    EXPECT_EQ(modifiedIds(), QList<int32_t>{1002});
    EXPECT_NE(List()->GetItemImage(RowOf("staff")), accounts::kImageLocked);
    EXPECT_EQ(Column(List(), 1), sorted) << "the reply keeps the sort";
    EXPECT_EQ(List()->GetSortColumn(), 1);

    Select({"lost"});
    Prompts::QueueAnswer(platform::IDYES);
    page->OnCommand(CFGAddress::ID_DELETE);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !Column(List(), 1).contains(QStringLiteral("lost")); }, 20000));
    ASSERT_EQ(Bodies(CMD_DELETE_USERS).size(), 1);
    // The first slot follows the 4-byte count. It must name lost, not the account that now stands
    // where lost was loaded.
    EXPECT_EQ(Int(Bodies(CMD_DELETE_USERS).first(), 4), 1003);
    EXPECT_EQ(Column(List(), 1), (QStringList{"Admin", "boss", "pub", "staff"}));
    EXPECT_FALSE(InUsers(1003));
    EXPECT_TRUE(InUsers(3002));

    // The editor of staff is open when the delete of boss (a row above it) comes back.
    const QString pubName = List()->GetItemText(RowOf("pub"), 7);
    Select({"staff"});
    // The editor opens with staff at row 3. The delete of boss at row 1 moves it to row 2 before
    // the edit is accepted, so the editor has to hold on to the account and not to its position.
    rename(QStringLiteral("又一个名字"), [&] {
        Select({"boss"});
        Prompts::QueueAnswer(platform::IDYES);
        Prompts::QueueAnswer(platform::IDYES);   // boss is an administrator
        page->OnCommand(CFGAddress::ID_DELETE);
        // Waiting inside the dialog lets the delete reply be handled while the editor is still
        // open.
        ASSERT_TRUE(testlink::WaitUntil([&] { return RowOf("boss") < 0; }, 20000));
    });
    ASSERT_TRUE(testlink::WaitUntil([&] { return List()->GetItemText(RowOf("staff"), 7) == QStringLiteral("又一个名字"); }, 20000));
    EXPECT_EQ(modifiedIds(), (QList<int32_t>{1002, 1002}));
    EXPECT_EQ(Column(List(), 1), (QStringList{"Admin", "pub", "staff"}));
    EXPECT_EQ(List()->GetItemText(RowOf("pub"), 7), pubName) << "no other row took the edit";
    EXPECT_EQ(List()->GetItemImage(RowOf("pub")), accounts::kImageNeutral);

    // The editor's account itself deleted meanwhile: the edit is refused with the reason.
    Prompts::ResetScript();
    Select({"staff"});
    rename(QStringLiteral("不会发送"), [&] {
        Prompts::QueueAnswer(platform::IDYES);
        page->OnCommand(CFGAddress::ID_DELETE);
        ASSERT_TRUE(testlink::WaitUntil([&] { return RowOf("staff") < 0; }, 5000));
    });
    // Still the two earlier requests: no modify was sent for the deleted account.
    EXPECT_EQ(modifiedIds().size(), 2);
    EXPECT_TRUE(testui::MessagesPrompted().contains(CFGAddress::kAccountGoneText));
}

TEST_F(AccountsPage, BatchUploadSendsEachPendingAccountWithTheDefaultPasswordAfterTheLastReply)
{
    // The pending accounts below name no group. They go into the group shown here, which is why
    // the bodies carry the code A.
    ASSERT_TRUE(page->ShowGroup(kGroupRow));
    page->SetPendingAccounts({Account(0, QStringLiteral("batch01"), QString(), 2), Account(0, QStringLiteral("batch02"), QString(), 2)});
    EXPECT_TRUE(page->BatchActive());
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_ADD_USER).size() == 2; }, 20000));
    for (int i = 0; i < 2; ++i) {
        const QByteArray body = Bodies(CMD_ADD_USER)[i];
        const auto sent = platform::ReadRecord<UserRecord>(QByteArrayView(body).sliced(4));
        ASSERT_TRUE(sent);
        EXPECT_EQ(PRAVLEN_WIDE(*sent, UserRecord, LoginName), QStringLiteral("batch0%1").arg(i + 1));
        EXPECT_EQ(PRAVLEN_WIDE(*sent, UserRecord, GroupID), QStringLiteral("A"));
        // Each password is enciphered with the account's own login name, so the two must be
        // deciphered with different keys to give the same default.
        EXPECT_EQ(accounts::DecipherPassword(PRAVLEN_WIDE(*sent, UserRecord, Passwd), QStringLiteral("batch0%1").arg(i + 1)),
                  QStringLiteral("413527"));
    }
    // Both requests may be out while the second reply is still on its way, so the list is read
    // only when the batch has ended.
    ASSERT_TRUE(testlink::WaitUntil([&] { return !page->BatchActive(); }, 20000));
    EXPECT_EQ(Column(List(), 1), (QStringList{"zhang", "li", "batch01", "batch02"}));
}

}  // namespace
