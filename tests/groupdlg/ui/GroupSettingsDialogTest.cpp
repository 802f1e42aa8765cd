// The group settings dialog: the member list rules the user meets while creating and changing
// groups, the checks of confirm, and the member upload as the platform receives it.
#include "postlogin/ui/SessionFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Chat.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Modify.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Send.h"
#include "groupdlg/ui/GroupDlgSupport.h"
#include "lib/LinkHelpers.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "shell/WideField.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/UserDragMime.h"
#include "foundation/ui/CUserDropTarget.h"
#include "sms/ui/RecipientDialogs.h"
#include "shell/session/ui/BaseView.h"
#include "standin/StandinGroupMsg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QMenu>

#include <cstring>

using platform::Prompts;
using groupdlg::Int;
using groupdlg::Messages;
using groupdlg::Shot;

namespace {

constexpr int kSettingsCorp = 100000;
constexpr int kUser = 1001;

// Pads to eight digits, so Number(5) is 13900000005: eleven digits, and a different number for
// each index the tests use.
QString Number(int i)
{
    return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
}

// The numbers are consecutive from `from`. Callers pick ranges that do not meet the members
// already listed, since a duplicate would not be added.
QByteArray Dropped(int from, int count)
{
    std::vector<RecipientRecord> records;
    for (int i = 0; i < count; ++i)
        records.push_back(MakeRecipient(QStringLiteral("成员%1").arg(from + i), {}, Number(from + i), {}, {}));
    return EncodeUserDragData(records.data(), records.size());
}

// Kind 1 is a discussion group. `members` sets just the count in the record; the entries are
// passed separately and may be fewer.
_ANS_WLBox_Group_SeeData Group(int kind, int members)
{
    auto g = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();
    g.Kind = kind;
    g.State = 1;
    g.MemberCount = members;
    g.CorpID = kSettingsCorp;
    g.UserID = kUser;
    shell::SetWide(g.GroupName, QStringLiteral("【远航】销售一组"));
    return g;
}

// The content is plain 'x' bytes even under a .jpg name, which is enough for a check that goes by
// the file's size.
QString WriteBytes(const QString& name, qsizetype n)
{
    const QString path = testenv::Path(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(n, 'x'));
    return path;
}

class GroupSettingsDialog : public testing::Test {
protected:
    void SetUp() override { Prompts::ResetScript(); }
    void TearDown() override { Prompts::ResetScript(); }

    // Opens the dialog on a record with members made of numbers 0..members-1.
    void Open(int mode, _ANS_WLBox_Group_SeeData record, int members = 0, const QString& signature = {})
    {
        // The array ends with this method, so the dialog must have copied what it needs by the
        // time OpenGroup returns.
        std::vector<WLMemberEntry> entries;
        for (int i = 0; i < members; ++i) {
            WLMemberEntry e = platform::ZeroRecord<WLMemberEntry>();
            shell::SetWide(e.Name, QStringLiteral("成员%1").arg(i));
            shell::SetWide(e.Mobile, Number(i));
            e.State = 1;
            entries.push_back(e);
        }
        dialog.SetGroup(nullptr, record, mode, entries.data(), int(entries.size()), signature);
        dialog.OpenGroup();
    }
    // Fills the number field, found by its control id, and presses Add as the user would. The text
    // may hold several numbers separated by semicolons.
    void Type(const QString& text)
    {
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
            if (platform::GetControlId(e) == DLG_WLBox_Group_Modify::IDC_NUMBERS)
                e->setText(text);
        dialog.OnAddTyped();
    }
    // Gives null when no line edit has the id.
    QLineEdit* Field(int id)
    {
        for (QLineEdit* e : dialog.findChildren<QLineEdit*>())
            if (platform::GetControlId(e) == id)
                return e;
        return nullptr;
    }

    DLG_WLBox_Group_Modify dialog;
};

// An ordinary group's list is closed while the group is created or modified, and open in the modes
// that add or delete numbers (2 and 3). A discussion group's list is open while modifying. The
// flag must agree across four ways in: ListEditable, a direct drop, a drop message and the context
// menu.
TEST_F(GroupSettingsDialog, ModesSetTitleBoxAndWhetherTheListTakesNumbers)
{
    struct Case {
        int mode, kind, members;
        QString title, box;
        bool editable;
    };
    const Case cases[] = {
        {0, 0, 0, QStringLiteral("群组设置 - 添加新群组"), QStringLiteral("号码列表，群组生成后才能添加"), false},
        {1, 0, 5, QStringLiteral("群组设置 - 修改群组"), QStringLiteral("号码列表"), false},
        {1, 1, 5, QStringLiteral("群组设置 - 修改群组"), QStringLiteral("号码列表(群成员最大99人)"), true},
        {1, 0, 120, QStringLiteral("群组设置 - 修改群组"), QStringLiteral("号码列表，只显示部分"), false},
        {2, 0, 0, QStringLiteral("群组设置 - 添加号码"), QStringLiteral("号码列表，新增号码"), true},
        {3, 0, 0, QStringLiteral("群组设置 - 删除号码"), QStringLiteral("号码列表，删除号码"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.title + c.box).toStdString());
        // At most five entries are passed. For the record that claims 120 members the list is
        // therefore incomplete, which is what its box text announces.
        Open(c.mode, Group(c.kind, c.members), std::min(c.members, 5));
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(dialog.BoxText(), c.box);
        EXPECT_EQ(dialog.ListEditable(), c.editable);
        EXPECT_EQ(dialog.OnDrop(Dropped(100, 1)) == 1, c.editable);
        // A drop from another window arrives as a message with the drop's data.
        const int before = dialog.MemberCount();
        // Numbers from 200 on are new to the list, after 0 to 4 from Open and 100 from the first
        // drop, so an open list must grow by exactly two.
        CUserDragMime drop([] { return Dropped(200, 2); });
        EXPECT_EQ(platform::SendMessage(&dialog, WM_USER_DROP, reinterpret_cast<platform::WPARAM>(&drop)) != 0,
                  c.editable);
        EXPECT_EQ(dialog.MemberCount(), before + (c.editable ? 2 : 0));
        // The caller owns the menu; a closed list returns null instead of an empty menu.
        std::unique_ptr<QMenu> menu(dialog.BuildContextMenu());
        EXPECT_EQ(menu != nullptr, c.editable);
        Shot(&dialog, QStringLiteral("settings-mode%1-kind%2-%3.png").arg(c.mode).arg(c.kind).arg(c.members));
    }
}

TEST_F(GroupSettingsDialog, DiscussionGroupStopsAt99AndConfirmWantsThreeTo99)
{
    Open(0, Group(0, 0), 0, QStringLiteral("[远航]"));
    // Creating an ordinary group takes no members, so the type has to change before the drop.
    dialog.OnTypeChanged(1);
    ASSERT_TRUE(dialog.ListEditable());
    // The drop counts as taken although the hundredth number is left out.
    EXPECT_EQ(dialog.OnDrop(Dropped(0, 100)), 1);
    EXPECT_EQ(dialog.MemberCount(), 99);
    EXPECT_EQ(dialog.RowsText(), QStringLiteral("99"));

    // Opening again has to empty the list: the 99 members from above would otherwise satisfy the
    // check that two must fail.
    Open(0, Group(0, 0), 0, QStringLiteral("[远航]"));
    dialog.OnTypeChanged(1);
    dialog.OnDrop(Dropped(0, 2));
    // The name starts with the enterprise's short name, so the member count is what stops the
    // confirm.
    Field(DLG_WLBox_Group_Modify::IDC_NAME)->setText(QStringLiteral("远航讨论"));
    dialog.OnConfirm();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("讨论组成员为3-99个，请修正！")});
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(GroupSettingsDialog, TypedNumbersSkipDuplicatesSpacesAndOverlongFields)
{
    Open(2, Group(0, 0));
    // Two of the fields are added. The empty one, the one with a space, the repeated first number
    // and the 200 digits are skipped without a message, because valid numbers were found beside
    // them.
    Type(QStringLiteral("13900000001;;13900000002;139 00000003;13900000001;") + QString(200, QLatin1Char('1')));
    EXPECT_EQ(dialog.MemberCount(), 2);
    EXPECT_EQ(dialog.MemberNumber(1), QStringLiteral("13900000002"));
    EXPECT_EQ(dialog.RowsText(), QStringLiteral("2"));
    EXPECT_TRUE(Messages().isEmpty());

    // When nothing usable is typed the user is told, with different texts for a wrong number and
    // for an empty field.
    Type(QStringLiteral("abc"));
    Type(QString());
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("手机号码输入有误!\r\n多个号码请以\";\"号隔开！"),
                                       QStringLiteral("请先输入要添加的手机号码!")}));
    EXPECT_EQ(dialog.MemberCount(), 2);
}

// Two limits share one message: two selected rows are refused at once, and so is a single row
// after one member has gone in this opening. The count therefore goes 5, 5, 4, 4.
TEST_F(GroupSettingsDialog, DiscussionGroupLosesOneMemberPerOpening)
{
    Open(1, Group(1, 5), 5);
    dialog.List()->SelectItem(0);
    dialog.List()->SelectItem(1);
    dialog.OnCommand(DLG_WLBox_Group_Modify::ID_DELETE);
    EXPECT_EQ(dialog.MemberCount(), 5);
    // The refused delete leaves both rows selected, so the selection has to be cleared before one
    // row is tried.
    dialog.List()->UnselectAll();
    dialog.List()->SelectItem(0);
    dialog.OnCommand(DLG_WLBox_Group_Modify::ID_DELETE);
    EXPECT_EQ(dialog.MemberCount(), 4);
    dialog.List()->SelectItem(0);
    dialog.OnCommand(DLG_WLBox_Group_Modify::ID_DELETE);
    EXPECT_EQ(dialog.MemberCount(), 4);
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("讨论组模式下，每次只能踢出一人!"),
                                       QStringLiteral("讨论组模式下，每次只能踢出一人!")}));
    // A deleted number can come back.
    Type(Number(0));
    // The number is free again after its deletion, which brings the list from 4 back to 5.
    EXPECT_EQ(dialog.MemberCount(), 5);
}

// The size limit is 102400 bytes inclusive: that file passes, and one byte more is refused with
// the same message as a 10-byte file. The text [Image] names no file and still passes the picture
// check, since that case gets as far as the name rule.
TEST_F(GroupSettingsDialog, ConfirmChecksPictureAndShortName)
{
    const QString tooSmall = WriteBytes(QStringLiteral("small.jpg"), 10);
    const QString tooBig = WriteBytes(QStringLiteral("big.jpg"), 102401);
    const QString fine = WriteBytes(QStringLiteral("fine.jpg"), 102400);
    const QString badPicture = QStringLiteral("图片文件不存在或过小或过大，无法发送，请重新选择");
    struct Case {
        QString picture, name, message;
    };
    const Case cases[] = {
        {tooSmall, QStringLiteral("远航一组"), badPicture},
        {tooBig, QStringLiteral("远航一组"), badPicture},
        {QStringLiteral("[Image]"), QStringLiteral("一组远航"), QStringLiteral("群组名称必须以企业简称开头，请修改！")},
        {fine, QString(), QStringLiteral("群组名称不能为空，请输入！")},
        {fine, QStringLiteral("远航一组"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.picture + c.name).toStdString());
        // Each case compares the whole list of messages, so those of the case before must be gone.
        Prompts::ResetScript();
        Open(0, Group(0, 0), 0, QStringLiteral("【远航】"));
        // The brackets of the signature are removed, and the bare short name is offered as the
        // start of the group name.
        EXPECT_EQ(Field(DLG_WLBox_Group_Modify::IDC_NAME)->text(), QStringLiteral("远航"));
        Field(DLG_WLBox_Group_Modify::IDC_PICTURE)->setText(c.picture);
        Field(DLG_WLBox_Group_Modify::IDC_NAME)->setText(c.name);
        dialog.OnConfirm();
        EXPECT_EQ(Messages(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        // Confirm closes the dialog only when nothing was refused.
        EXPECT_EQ(dialog.isVisible(), !c.message.isEmpty());
    }
}

TEST_F(GroupSettingsDialog, MemberEditorAddsAndReplacesRowsWithoutDuplicates)
{
    Open(2, Group(0, 0));
    Type(Number(1));
    QString next;
    // Stands in for the modal editor: it fills in a recipient and accepts. `next` is captured by
    // reference, so assigning it before a command chooses the number the user would have entered.
    dialog.SetEditorRunner([&](DLG_Send_User& editor) {
        editor.SetRecipient(MakeRecipient(QStringLiteral("新成员"), {}, next, {}, {}));
        return int(QDialog::Accepted);
    });
    next = Number(5);
    dialog.OnCommand(DLG_WLBox_Group_Modify::ID_ADD_NUMBER);
    ASSERT_EQ(dialog.MemberCount(), 2);
    EXPECT_EQ(dialog.MemberNumber(1), Number(5));
    EXPECT_EQ(dialog.RowsText(), QStringLiteral("2"));

    // The row stays selected through both edits below, so the second one works on the same row.
    dialog.List()->SelectItem(0);
    next = Number(5);   // already in the list: the row keeps its number
    dialog.OnCommand(DLG_WLBox_Group_Modify::ID_EDIT);
    EXPECT_EQ(dialog.MemberNumber(0), Number(1));
    next = Number(7);
    // The refused duplicate does not block the row; a number that is not in the list replaces it
    // together with the name.
    dialog.OnCommand(DLG_WLBox_Group_Modify::ID_EDIT);
    EXPECT_EQ(dialog.MemberNumber(0), Number(7));
    EXPECT_EQ(dialog.MemberName(0), QStringLiteral("新成员"));
    // The replaced number may be added again.
    Type(Number(1));
    // The rows are now 7, 5 and 1. Adding 1 works because replacing it also released it from the
    // duplicate check.
    EXPECT_EQ(dialog.MemberCount(), 3);
}

// The upload against the platform stand-in, through the groups page.
class GroupMemberUpload : public testing::Test {
protected:
    void SetUp() override
    {
        // Registrations are global and outlive a test. They are cleared and made again before the
        // client exists, because page 65 and its settings dialog are taken from the client's frame
        // below.
        CBaseView::ClearPageRegistrations();
        groupmsg::SetGroupDialogMakers({});
        groupmsg::RegisterGroupPages();
        groupmsg::RegisterGroupDialogs();
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        desk = std::make_shared<standin::GroupMsgDesk>();
        standin::InstallGroupMsg(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(kSettingsCorp, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        groups = client->frame->GetBaseView()->PageAs<CFWLBox_Group>(65);
        ASSERT_TRUE(groups);
        dialog = dynamic_cast<DLG_WLBox_Group_Modify*>(groups->SettingsDialog());
        ASSERT_TRUE(dialog);
    }
    void TearDown() override
    {
        // `groups` and `dialog` were obtained through the client's frame and must not be used
        // after this. The registrations are cleared once the client that used them is gone.
        client.reset();
        CBaseView::ClearPageRegistrations();
        groupmsg::SetGroupDialogMakers({});
        Prompts::ResetScript();
    }
    // Filters by command code and keeps the order of arrival, which the batch checks depend on.
    QList<QByteArray> Bodies(uint32_t code) const
    {
        QList<QByteArray> out;
        for (const standin::Request& r : client->server.Requests())
            if (r.head.Command == code)
                out << r.body;
        return out;
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::GroupMsgDesk> desk;
    // Both are borrowed from the client's frame and set anew by SetUp.
    CFWLBox_Group* groups = nullptr;
    DLG_WLBox_Group_Modify* dialog = nullptr;
};

TEST_F(GroupMemberUpload, FourHundredFiftyNumbersGoInBatchesEndedByAnEmptyOne)
{
    const int32_t id = desk->AddGroup(kSettingsCorp, kUser, Group(0, 0));
    auto record = Group(0, 0);
    record.Rtx_GroupID = id;
    dialog->SetGroup(groups, record, 2, nullptr, 0, {});
    dialog->OpenGroup();
    // The limit of 99 belongs to discussion groups; this record has kind 0, so 450 numbers are
    // taken.
    ASSERT_EQ(dialog->OnDrop(Dropped(0, 450)), 1);
    dialog->OnConfirm();   // returns once the wait dialog ended

    const QList<QByteArray> batches = Bodies(CMD_EDIT_CHAT_MEMBERS);
    ASSERT_EQ(batches.size(), 4);
    // 450 members make 200 + 200 + 50, followed by a batch without members that marks the end.
    const int counts[] = {200, 200, 50, 0};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A body has 92 fixed bytes and 136 for each member: 27292 for a full batch, 6892 for the
        // third and 92 for the last.
        EXPECT_EQ(batches[i].size(), 92 + 136 * counts[i]);
        EXPECT_EQ(Int(batches[i], 0), kSettingsCorp);
        EXPECT_EQ(Int(batches[i], 8), id);
        EXPECT_EQ(Int(batches[i], 16), counts[i]);
        EXPECT_EQ(Int(batches[i], 20), 1);
        // The end flag is set in the empty batch alone, not in the last one that carries members.
        EXPECT_EQ(Int(batches[i], 24), i == 3 ? 1 : 0);
    }
    EXPECT_FALSE(dialog->WaitDialog()->IsRunning());
    EXPECT_FALSE(dialog->isVisible());
    const auto stored = desk->Groups(kSettingsCorp, kUser);
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_EQ(stored[0].members.size(), 450u);
    // Number 449 at index 449 shows that the batches were joined in order with nothing lost or
    // doubled between them.
    EXPECT_EQ(shell::GetWide(stored[0].members[449].Mobile), Number(449));
    EXPECT_EQ(shell::GetWide(stored[0].members[0].Name), QStringLiteral("成员0"));
}

TEST_F(GroupMemberUpload, AChatWindowIsFoundAgainAndLeavesThePageWhenClosed)
{
    auto record = Group(0, 3);
    record.Rtx_GroupID = desk->AddGroup(kSettingsCorp, kUser, Group(0, 3));
    groups->OpenChatWindow(record);
    groups->OpenChatWindow(record);   // the same chat: brought forward, not opened twice
    ASSERT_EQ(groups->OpenChatCount(), 1);
    DLG_WLBox_Group_Chat* chat = nullptr;
    // The window is looked up among the visible top-level widgets, because the test has no pointer
    // to it from OpenChatWindow.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<DLG_WLBox_Group_Chat*>(w); c && c->isVisible())
            chat = c;
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->windowTitle(), QStringLiteral("与 【远航】销售一组 聊天"));
    chat->reject();
    // The page may drop the window from its count some time after the close, so the test waits for
    // it.
    EXPECT_TRUE(testlink::WaitUntil([&] { return groups->OpenChatCount() == 0; }));
}

TEST_F(GroupMemberUpload, APictureWithALongPathIsSentWhole)
{
    desk->AddGroup(kSettingsCorp, kUser, Group(0, 3));
    client->frame->GetBaseView()->ShowPage(65);
    // The group list is filled by a reply; selecting a row before that would select nothing.
    ASSERT_TRUE(testlink::WaitUntil([&] { return groups->IsLoaded() && groups->List()->GetItemCount() > 0; }));
    groups->List()->SelectItem(0);

    const QString folder = testenv::Path(QStringLiteral("活动资料_二零二六年春季_全体客户_群发图片_请勿删除_第一批"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/海报.jpg");
    const QByteArray picture = groupdlg::Jpeg();
    groupdlg::WriteFile(path, picture);
    ASSERT_TRUE(QFileInfo::exists(path));
    // The path must be longer than the 64 characters compared at the end, or the test would not
    // show what happens to a long one.
    ASSERT_GT(path.size(), 64);

    bool acted = false;
    groupdlg::WhenModal([&](QWidget* modal) {
        auto* send = qobject_cast<DLG_WLBox_Group_Send*>(modal);
        ASSERT_TRUE(send);
        acted = true;
        send->PictureType()->setChecked(true);
        // Answers the file choice that OnBrowse makes, so it has to be queued before that call.
        Prompts::QueuePath(path);
        send->OnBrowse();
        send->OnOK();
    });
    groups->OnCommand(CFWLBox_Group::ID_SEND);
    // Checked without waiting, since the command runs the modal dialog and returns after it has
    // ended.
    ASSERT_TRUE(acted);
    ASSERT_TRUE(testlink::WaitUntil([&] { return !Bodies(CMD_SEND_CHAT_MESSAGE).isEmpty(); }));
    const QByteArray body = Bodies(CMD_SEND_CHAT_MESSAGE).front();
    EXPECT_TRUE(Messages().isEmpty());
    // The picture follows 648 bytes of fixed data. Its full size and content are compared because
    // shortening the path must not affect the file that is read.
    ASSERT_EQ(body.size(), 648 + picture.size());
    EXPECT_EQ(body.right(picture.size()), picture);
    // The path field starts at 8 + 284 = 292 and holds the first 64 characters, without a
    // terminating zero among them.
    EXPECT_EQ(platform::ReadWide(body.constData() + 8 + 284, 64), path.left(64));
}

}  // namespace
