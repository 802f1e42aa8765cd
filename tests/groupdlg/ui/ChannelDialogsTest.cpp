// The channel dialogs: the enterprise's channel choice from the main frame's "通道设置" against
// the stand-in, and the binding editor's record as the binding page would send it.
#include "groupdlg/ui/GroupDlgSupport.h"
#include "lib/LinkHelpers.h"
#include "postlogin/ui/SessionFixture.h"

#include "platform/RecordBytes.h"
#include "platform/ui/TextLimit.h"
#include "services/groupmsg/dialogs/ui/DLG_ChangeTD.h"
#include "shell/ShellCommands.h"
#include "shell/net/CommandCodes.h"
#include "standin/StandinGroupDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstring>

using platform::Prompts;
using namespace groupdlg;
using groupmsg::ChannelEntry;
using groupmsg::ChannelInfo;
using groupmsg::ChannelRuns;

namespace {

constexpr int kCorp = 100000;

// The index is the carrier's place in the dialog: 0 mobile, 1 unicom, 2 PHS, 3 telecom. Run 2
// stays empty, which gives the tests a carrier without choices.
ChannelRuns Runs()
{
    ChannelRuns runs;
    runs[0] = {{11, QStringLiteral("移动一号")}, {12, QStringLiteral("移动二号")}};
    runs[1] = {{21, QStringLiteral("联通一号")}};
    runs[3] = {{41, QStringLiteral("电信一号")}, {42, QStringLiteral("电信二号")}, {43, QStringLiteral("电信三号")}};
    return runs;
}

// The ids select the second mobile entry, the sole unicom entry and the third telecom entry of
// Runs. Id 30 matches no entry, yet a change request must still carry it back.
ChannelInfo Current(int allNetwork)
{
    ChannelInfo info;
    info.allNetwork = allNetwork;
    info.ids = {12, 21, 30, 43};   // no PHS channel offered
    return info;
}

QStringList Items(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The query reply of the stand-in for the given choice.
QByteArray QueryReply(const ChannelInfo& current, const ChannelRuns& runs)
{
    standin::ChannelDesk desk;
    desk.SetChannels(current, runs);
    // A zeroed body of 294 bytes has operation 0 at its start, the same value the dialog sends
    // when it queries.
    return desk.Answer(QByteArray(294, '\0'));
}

// A logged-in client whose channel requests are answered by a ChannelDesk. The desk is shared with
// the server, so a test can read the changes it received and decide the result of the next one.
class ChannelChange : public testing::Test {
protected:
    void SetUp() override
    {
        Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        desk = std::make_shared<standin::ChannelDesk>();
        desk->SetChannels(Current(1), Runs());
        // The desk must be in place before the login, so that no channel request can reach a
        // server that has no answer for it.
        standin::InstallChannels(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(kCorp, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        DLG_ChangeTD::Register(client->frame->Services(), client->frame);
    }
    void TearDown() override
    {
        // The client goes first, so that the reset behind it also clears messages recorded while
        // the client closes.
        client.reset();
        Prompts::ResetScript();
    }
    // Holds queries and changes alike, in the order the server recorded them; the sizes checked
    // below count both.
    QList<QByteArray> Bodies() const
    {
        QList<QByteArray> out;
        for (const standin::Request& r : client->server.Requests())
            if (r.head.Command == CMD_CHANNEL)
                out << r.body;
        return out;
    }
    // Opens the dialog from the menu command and lets `act` end it.
    void OpenAnd(std::function<void(DLG_ChangeTD*)> act)
    {
        bool acted = false;
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<DLG_ChangeTD*>(modal);
            // A failed assertion here leaves just this lambda. `acted` then stays false and the
            // wait below reports the failure as well.
            ASSERT_TRUE(dialog);
            acted = true;
            act(dialog);
        });
        client->frame->OnCommand(shell::cmd::ID_CHANNEL_SETUP);
        // The dialog may open after the command has returned, because the query's reply has to
        // arrive first. The wait also keeps `acted` and `act` alive for the lambda, which holds
        // them by reference.
        ASSERT_TRUE(testlink::WaitUntil([&] { return acted; }, 15000));
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::ChannelDesk> desk;
};

TEST_F(ChannelChange, TheQueryFillsTheCombosAndOnlyAChangeIsSent)
{
    OpenAnd([](DLG_ChangeTD* dialog) {
        EXPECT_EQ(Items(dialog->Combo(0)), (QStringList{QStringLiteral("移动一号"), QStringLiteral("移动二号")}));
        // The reply names channel 12, the second entry of the mobile run.
        EXPECT_EQ(dialog->Combo(0)->currentText(), QStringLiteral("移动二号"));
        EXPECT_EQ(dialog->Combo(1)->currentText(), QStringLiteral("联通一号"));
        EXPECT_EQ(dialog->Combo(2)->count(), 0);
        EXPECT_EQ(dialog->Combo(3)->count(), 3);
        EXPECT_EQ(dialog->Combo(3)->currentText(), QStringLiteral("电信三号"));
        EXPECT_TRUE(dialog->ForceBox()->isVisible());
        Shot(dialog, QStringLiteral("channel-change.png"));
        dialog->OnOK();   // unchanged
    });
    QList<QByteArray> sent = Bodies();
    // Pressing OK without a change sent nothing, so the one body is the query.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].size(), 294);
    EXPECT_EQ(Int(sent[0], 0), 0);
    EXPECT_EQ(Int(sent[0], 20), kCorp);

    OpenAnd([](DLG_ChangeTD* dialog) {
        dialog->ForceBox()->setChecked(true);
        dialog->OnOK();
    });
    ASSERT_TRUE(testlink::WaitUntil([&] { return desk->Changes().size() == 1; }));
    const QByteArray change = desk->Changes().first();
    // Two openings made two queries, and the ticked force box made one change: 2 + 1 = 3.
    EXPECT_EQ(Bodies().size(), 3);
    EXPECT_EQ(change.size(), 294);
    // Operation 2 is a change, where the query above had 0. The enterprise number sits at offset
    // 20 in both.
    EXPECT_EQ(Int(change, 0), 2);
    EXPECT_EQ(Int(change, 20), kCorp);
    EXPECT_EQ(Int(change, 24), 1);
    // The first three ids lie side by side at 28, 30 and 32. The telecom id comes at 38, behind
    // the four bytes at 34 that are checked to be zero.
    EXPECT_EQ((std::array<uint16_t, 4>{Word(change, 28), Word(change, 30), Word(change, 32), Word(change, 38)}),
              (std::array<uint16_t, 4>{12, 21, 30, 43}));
    EXPECT_EQ(Int(change, 34), 0);
    ASSERT_TRUE(testlink::WaitUntil([] { return !Messages().isEmpty(); }));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                              "设置新的通道成功，发送短信将会采用另一端口号！\r\n\r\n使用前请测试新通道签名是否对应！！")});

    // Clears the success message; otherwise the comparison with the failure text would find two
    // messages.
    Prompts::ResetScript();
    desk->SetChangeResult(false);
    OpenAnd([](DLG_ChangeTD* dialog) {
        // Index 0 of the mobile run is channel 11, the value expected at offset 28 of the request.
        dialog->Combo(0)->setCurrentIndex(0);
        dialog->OnOK();
    });
    ASSERT_TRUE(testlink::WaitUntil([&] { return desk->Changes().size() == 2; }));
    EXPECT_EQ(Word(desk->Changes().last(), 28), 11);
    ASSERT_TRUE(testlink::WaitUntil([] { return !Messages().isEmpty(); }));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("设置新的通道失败！")});
}

// With allNetwork 0 the user cannot see the force flag, so the request must return the 1 that came
// with the reply instead of resetting it.
TEST(ChannelDialog, WithoutTheAllNetworkOptionTheForceBoxIsHiddenAndKeepsTheReplysFlag)
{
    ChannelInfo current = Current(0);
    current.force = 1;
    DLG_ChangeTD dialog;
    dialog.SetChannelInfo(QueryReply(current, Runs()));
    dialog.show();
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.ForceBox()->isVisible());
    // The unicom run has one entry and it is already current, so selecting it again must not count
    // as a change.
    dialog.Combo(1)->setCurrentIndex(0);
    dialog.OnOK();
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(dialog.Request().force, 1);
    EXPECT_EQ(dialog.Request().operation, 2);
}

// The first list's count lies at 4 + 8 and the second's at 4 + 12. With -5 the mobile list takes
// nothing. With 100000 the unicom list takes what the body still has, 2 + 1 + 3 = 6 entries, which
// leaves none for telecom.
TEST(ChannelDialog, ListsAreBoundedByTheReplyBody)
{
    // The counts promise more entries than the body carries, and one count is negative.
    QByteArray reply = QueryReply(Current(1), Runs());
    const int32_t many = 100000, negative = -5;
    std::memcpy(reply.data() + 4 + 12, &many, 4);
    std::memcpy(reply.data() + 4 + 8, &negative, 4);
    DLG_ChangeTD dialog;
    dialog.SetChannelInfo(reply);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Combo(0)->count(), 0);
    EXPECT_EQ(dialog.Combo(1)->count(), 6);   // every entry the body holds
    EXPECT_EQ(dialog.Combo(3)->count(), 0);
    // The same dialog is filled a second time, so this also shows that the six earlier items are
    // removed before the list is built.
    dialog.SetChannelInfo(reply.left(300));
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Combo(1)->count(), 0);
}

// ---- The binding editor.

groupmsg::_ANS_TDSet_Data Binding(const QString& mobile, const QString& tag)
{
    // The tag has one character per carrier, in the order of the combos. The character's code is
    // the channel number, and '0' stands for the default.
    auto b = platform::ZeroRecord<groupmsg::_ANS_TDSet_Data>();
    b.Status = 1;
    platform::WriteWide(b.Mobile, 32, mobile);
    platform::WriteWide(b.Tag, 32, tag);
    platform::WriteWide(b.AllNetwork, 32, QStringLiteral("0000"));
    platform::WriteWide(b.Remark, 264, QStringLiteral("老客户"));
    return b;
}

// Holds one editor that a test may open several times. `checked` collects the numbers the editor
// asked about, so a test can tell a passed check from one that was never made.
class BindingEditor : public testing::Test {
protected:
    void SetUp() override { Prompts::ResetScript(); }
    void TearDown() override { Prompts::ResetScript(); }
    void Open(int allNetwork, const groupmsg::_ANS_TDSet_Data& binding, int count)
    {
        // The reply is cut at kChannelBlockBytes because the editor takes the fixed block and the
        // channel lists as separate arguments.
        const QByteArray reply = QueryReply(Current(allNetwork), Runs());
        dialog.SetData(reply.left(groupmsg::kChannelBlockBytes), reply.mid(groupmsg::kChannelBlockBytes), binding,
                       count);
        // True means the number is already taken; here that holds for 13900000009 alone.
        dialog.SetNumberCheck([this](const QString& n) {
            checked << n;
            return n == QStringLiteral("13900000009");
        });
        dialog.show();
        dialog.OnInitDialog();
    }
    QString Wide(const char16_t* field, int chars) const { return platform::ReadWide(field, size_t(chars)); }

    DLG_TDSet_Modify dialog;
    QStringList checked;
};

TEST_F(BindingEditor, DefaultItemAndTagCharactersPerCarrier)
{
    // Mobile names channel 12, unicom a channel no longer offered.
    Open(1, Binding(QStringLiteral("13900000001"), QString(QChar(12)) + QChar(99) + QStringLiteral("0") + QChar(41)), 1);
    EXPECT_EQ(Items(dialog.Combo(0)),
              (QStringList{QStringLiteral("默认"), QStringLiteral("移动一号"), QStringLiteral("移动二号")}));
    // 48 is the code of '0', so the default item is stored in the tag by the same rule as a
    // channel number.
    EXPECT_EQ(dialog.Combo(0)->itemData(0).toInt(), 48);
    EXPECT_EQ(dialog.Combo(0)->currentText(), QStringLiteral("移动二号"));
    EXPECT_EQ(dialog.Combo(1)->currentText(), QStringLiteral("默认"));
    EXPECT_EQ(dialog.Combo(2)->currentText(), QStringLiteral("默认"));
    EXPECT_EQ(dialog.Combo(3)->currentText(), QStringLiteral("电信一号"));
    EXPECT_EQ(dialog.MobileEdit()->text(), QStringLiteral("13900000001"));
    Shot(&dialog, QStringLiteral("binding-single.png"));
    dialog.ForceBox()->setChecked(true);
    ASSERT_EQ(dialog.OnOK(), 1);
    const auto b = dialog.GetBinding();
    // Code 99 was shown as the default and is saved as '0'. Confirming therefore drops a channel
    // that is no longer offered, while 12 and 41 stay.
    EXPECT_EQ(Wide(b.Tag, 32), QString(QChar(12)) + QStringLiteral("00") + QChar(41));
    EXPECT_EQ(Wide(b.AllNetwork, 32), QStringLiteral("2000"));
    EXPECT_EQ(Wide(b.Mobile, 32), QStringLiteral("13900000001"));
    EXPECT_EQ(Wide(b.Remark, 264), QStringLiteral("老客户"));
    EXPECT_TRUE(checked.isEmpty());   // its own number is not tested
}

// The first character of AllNetwork is '1' for an unticked box and '2' for a ticked one. Where the
// option is not offered it stays '0', even though the first case ticks the hidden box.
TEST_F(BindingEditor, AllNetworkChoiceOnlyWhenOffered)
{
    struct Case {
        int allNetwork;
        bool force;
        QString stored;
    };
    for (const Case& c : {Case{0, true, QStringLiteral("0000")}, Case{1, false, QStringLiteral("1000")},
                          Case{1, true, QStringLiteral("2000")}}) {
        SCOPED_TRACE(c.stored.toStdString());
        Open(c.allNetwork, Binding(QStringLiteral("13900000001"), QStringLiteral("0000")), 1);
        EXPECT_EQ(dialog.ForceBox()->isVisible(), c.allNetwork != 0);
        dialog.ForceBox()->setChecked(c.force);
        ASSERT_EQ(dialog.OnOK(), 1);
        const auto b = dialog.GetBinding();
        EXPECT_EQ(Wide(b.AllNetwork, 32), c.stored);
        EXPECT_EQ(Wide(b.Tag, 32), QStringLiteral("0000"));
    }
}

// The form of the number is tested before its existence: "12ab" is refused without reaching the
// callback, so `checked` holds just the second number. A refusal returns 0 and leaves the editor
// usable for the next try.
TEST_F(BindingEditor, NumberChecksOfASingleEdit)
{
    Open(1, Binding(QStringLiteral("13900000001"), QStringLiteral("0000")), 1);
    dialog.MobileEdit()->setText(QStringLiteral("12ab"));
    EXPECT_EQ(dialog.OnOK(), 0);
    dialog.MobileEdit()->setText(QStringLiteral("13900000009"));
    EXPECT_EQ(dialog.OnOK(), 0);
    EXPECT_EQ(checked, QStringList{QStringLiteral("13900000009")});
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("手机号码输入有误，请检查！"),
                                       QStringLiteral("所输入的手机号码已存在，请检查！")}));
    dialog.MobileEdit()->setText(QStringLiteral("13900000002"));
    ASSERT_EQ(dialog.OnOK(), 1);
    EXPECT_EQ(Wide(dialog.GetBinding().Mobile, 32), QStringLiteral("13900000002"));
}

// Uses the number the callback reports as taken, to show that a batch neither checks nor offers
// it. The count of 5 is what turns the edit into a batch, and it appears in the question.
TEST_F(BindingEditor, ABatchHidesTheNumberAndAsksFirst)
{
    Open(1, Binding(QStringLiteral("13900000009"), QStringLiteral("0000")), 5);
    EXPECT_FALSE(dialog.MobileEdit()->isVisible());
    EXPECT_FALSE(dialog.RemarkEdit()->isVisible());
    Shot(&dialog, QStringLiteral("binding-batch.png"));
    // The default item takes index 0, so index 2 is the second telecom channel, 42.
    dialog.Combo(3)->setCurrentIndex(2);
    Prompts::QueueAnswer(platform::IDNO);
    // A No returns 0 and keeps the choice; the next OnOK asks again, which is why the question is
    // recorded twice.
    EXPECT_EQ(dialog.OnOK(), 0);
    Prompts::QueueAnswer(platform::IDYES);
    ASSERT_EQ(dialog.OnOK(), 1);
    EXPECT_TRUE(checked.isEmpty());
    const QString question = QStringLiteral("本次为批量操作，确定后将会更改5个号码的通道绑定！");
    EXPECT_EQ(Messages(), (QStringList{question, question}));
    EXPECT_EQ(Wide(dialog.GetBinding().Tag, 32), QStringLiteral("000") + QChar(42));
}

TEST(FindBinding, ReturnsTheTypedNumberEvenEmpty)
{
    DLG_Find_TDSet dialog;
    // Eleven characters is exactly the length of the number typed below.
    EXPECT_EQ(platform::TextLimitOf(dialog.NumberEdit()), 11);
    dialog.NumberEdit()->setText(QStringLiteral("13900000001"));
    dialog.show();
    Shot(&dialog, QStringLiteral("binding-find.png"));
    dialog.accept();
    EXPECT_EQ(dialog.Number(), QStringLiteral("13900000001"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
