// The function tree's fixed nodes for different rights and enterprise flags, what selecting
// each node asks for, and the names of the SMS-log backups.
#include "shell/session/FuncTree.h"
#include "shell/login/Rights.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <map>

using session::Node;
using session::NodeAction;

namespace {

// One line per node, indented by depth; with pictures "text[image]".
QString Outline(uint32_t rights, uint32_t flags, bool withImages)
{
    // The depth of a node is found from its parent's, so the rows have to list a parent before its
    // children. The outlines below therefore test that order as well.
    std::map<Node, int> depth;
    QStringList lines;
    for (const session::NodeSpec& spec : session::BuildNodeTable(rights, flags)) {
        // A root gets 0 and a child one more than its parent: 短信箱 is 0, 已发短信 below it 1, and 当天记录
        // below that 2. If the parent has not been listed yet, at() throws and the test fails
        // instead of showing a wrong depth.
        const int d = spec.parent == Node::None ? 0 : depth.at(spec.parent) + 1;
        depth[spec.id] = d;
        // QString(d, ' ') is a run of d blanks, so depth 2 puts two blanks before the text and
        // depth 0 none.
        QString line = QString(d, QLatin1Char(' ')) + spec.text;
        if (withImages)
            line += QStringLiteral("[%1]").arg(spec.image);
        lines << line;
    }
    // join puts line ends between the rows and none after the last, which is why the expected
    // texts end without one.
    return lines.join(QLatin1Char('\n'));
}

// The low 22 bits, all set.
constexpr uint32_t kAllRights = 0x3FFFFF;
constexpr uint32_t kAllFlags = CompanyFlags::COMPANY_RECEIVE_SERVICES | CompanyFlags::COMPANY_SMS_QUERY | CompanyFlags::COMPANY_CHANNEL_BINDING;

}  // namespace

// The whole outline is compared as one string, so a missing or extra node, a changed order,
// another parent depth or another picture each fails. Texts such as 当天记录 occur under many parents,
// so a lookup by text could not tell them apart.
TEST(FuncTreeTable, FullRightsGiveEveryNodeInOrderWithItsPicture)
{
    const QString expected = QStringLiteral(
        "帐号管理[27]\n公用通讯录[2]\n私人通讯录[28]\n号码文件[24]\n"
        "短信箱[15]\n 短信任务[25]\n 未发短信[7]\n 定时短信[26]\n 已发短信[8]\n  当天记录[46]\n  全部记录[47]\n"
        " 接收短信[9]\n  当天记录[48]\n  全部记录[49]\n"
        "彩信箱[31]\n 彩信任务[45]\n 未发彩信[34]\n 定时彩信[35]\n 已发彩信[36]\n  当天记录[46]\n  全部记录[47]\n"
        " 接收彩信[37]\n  当天记录[48]\n  全部记录[49]\n"
        "Welo箱[15]\n 群组管理[51]\n Welo日志[52]\n  当天记录[53]\n  全部记录[54]\n"
        "传真箱[15]\n 未发传真[7]\n 定时传真[7]\n 已发传真[8]\n  当天记录[8]\n  全部记录[8]\n"
        " 接收传真[9]\n  当天记录[9]\n  全部记录[9]\n"
        "扩展应用[14]\n 短信邮差[3]\n 日程提醒[4]\n 实用短信[5]\n 本地黑名单[22]\n 通道绑定[23]\n"
        "移动商务[19]\n 短信查询系统[16]\n  设置查询指令[38]\n  设置鉴权条件[18]\n  短信查询日志[17]\n"
        "   当天记录[39]\n   全部记录[40]\n 短信注册系统[20]\n 短信抽奖系统[21]\n"
        "信息查询[41]\n 帐单查询[10]\n 短信日志[42]\n  当天记录[29]\n  全部记录[30]\n"
        " 彩信日志[43]\n  当天记录[32]\n  全部记录[33]\n 通话日志[44]\n"
        " 传真日志[11]\n  当天记录[11]\n  全部记录[11]\n 通告信息[13]");
    // Both sides become std::string, so that a failure prints the outlines as readable text.
    EXPECT_EQ(Outline(kAllRights, kAllFlags, true).toStdString(), expected.toStdString());
}

// The boxes and the other headings stay in each of these cases even when the rights leave them
// without children; what the rights and flags change is mainly what stands below them and which
// books come first.
TEST(FuncTreeTable, RightsAndFlagsChooseTheNodes)
{
    struct Case {
        const char* name;
        uint32_t rights;
        uint32_t flags;
        // Zero-terminated UTF-16: fromUtf16 gets no length below and reads up to the terminating
        // zero.
        const char16_t* outline;
    };
    // The last two cases belong together. Tasks without a send right give no 短信任务 or 彩信任务, while
    // the same right next to RIGHT_SEND_ACCOUNTS gives both. The second case shows the reverse:
    // sending without the task right lists the unsent and scheduled nodes but no task node.
    const Case cases[] = {
        {"only the personal book", UserRights::RIGHT_PERSONAL_BOOK, 0,
         u"私人通讯录\n短信箱\n彩信箱\nWelo箱\n传真箱\n扩展应用\n 本地黑名单\n"
         u"移动商务\n 短信查询系统\n 短信注册系统\n 短信抽奖系统\n信息查询\n 通告信息"},
        {"no book right, sending and receiving", UserRights::RIGHT_SEND | UserRights::RIGHT_RECEIVE, 0,
         u"短信箱\n 未发短信\n 定时短信\n 已发短信\n  当天记录\n  全部记录\n 接收短信\n  当天记录\n  全部记录\n"
         u"彩信箱\n 未发彩信\n 定时彩信\n 已发彩信\n  当天记录\n  全部记录\n 接收彩信\n  当天记录\n  全部记录\n"
         u"Welo箱\n Welo日志\n  当天记录\n  全部记录\n"
         u"传真箱\n 未发传真\n 定时传真\n 已发传真\n  当天记录\n  全部记录\n 接收传真\n  当天记录\n  全部记录\n"
         u"扩展应用\n 本地黑名单\n移动商务\n 短信查询系统\n 短信注册系统\n 短信抽奖系统\n"
         u"信息查询\n 帐单查询\n 短信日志\n  当天记录\n  全部记录\n 彩信日志\n  当天记录\n  全部记录\n"
         u" 通话日志\n 传真日志\n  当天记录\n  全部记录\n 通告信息"},
        {"receiving only, with the SMS query feature", UserRights::RIGHT_RECEIVE_FORWARD, CompanyFlags::COMPANY_SMS_QUERY,
         u"短信箱\n 接收短信\n  当天记录\n  全部记录\n彩信箱\n 接收彩信\n  当天记录\n  全部记录\nWelo箱\n"
         u"传真箱\n 接收传真\n  当天记录\n  全部记录\n扩展应用\n 本地黑名单\n移动商务\n 短信查询系统\n"
         u"  设置查询指令\n  设置鉴权条件\n  短信查询日志\n   当天记录\n   全部记录\n 短信注册系统\n 短信抽奖系统\n"
         u"信息查询\n 通告信息"},
        {"public book and tasks without a send right", UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_TASKS | UserRights::RIGHT_MAIL_SMS, CompanyFlags::COMPANY_CHANNEL_BINDING,
         u"公用通讯录\n号码文件\n短信箱\n彩信箱\nWelo箱\n传真箱\n扩展应用\n 短信邮差\n 本地黑名单\n 通道绑定\n"
         u"移动商务\n 短信查询系统\n 短信注册系统\n 短信抽奖系统\n信息查询\n 通告信息"},
        {"sending to accounts with tasks and the public book", UserRights::RIGHT_SEND_ACCOUNTS | UserRights::RIGHT_TASKS | UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_ACCOUNTS, 0,
         u"帐号管理\n公用通讯录\n号码文件\n"
         u"短信箱\n 短信任务\n 未发短信\n 定时短信\n 已发短信\n  当天记录\n  全部记录\n"
         u"彩信箱\n 彩信任务\n 未发彩信\n 定时彩信\n 已发彩信\n  当天记录\n  全部记录\n"
         u"Welo箱\n 群组管理\n Welo日志\n  当天记录\n  全部记录\n"
         u"传真箱\n 未发传真\n 定时传真\n 已发传真\n  当天记录\n  全部记录\n"
         u"扩展应用\n 本地黑名单\n移动商务\n 短信查询系统\n 短信注册系统\n 短信抽奖系统\n"
         u"信息查询\n 帐单查询\n 短信日志\n  当天记录\n  全部记录\n 彩信日志\n  当天记录\n  全部记录\n"
         u" 通话日志\n 传真日志\n  当天记录\n  全部记录\n 通告信息"},
    };
    for (const Case& c : cases) {
        // The name goes into the message of a failure inside this round, as the outline by itself
        // does not tell which case it came from.
        SCOPED_TRACE(c.name);
        // Pictures are left out here because the test above already fixes them for the full tree.
        EXPECT_EQ(Outline(c.rights, c.flags, false).toStdString(), QString::fromUtf16(c.outline).toStdString());
    }
}

// ActionOf is given the node and the flags but no rights. It can thus name a child that the rights
// left out of the tree: 短信箱 leads to SmsUnsent, though with the personal book alone that box has
// no children. Code that selects the child has to allow for that.
TEST(FuncTreeTable, SelectingANodeNamesItsPage)
{
    struct Case {
        Node node;
        // The same node can lead elsewhere under other flags: SmsRegister shows page 31 with none
        // and 32 with COMPANY_RECEIVE_SERVICES.
        uint32_t flags;
        NodeAction::Kind kind;
        // SelectChild carries a page number too, such as 7 for SmsBox. It is -1 for the two kinds
        // without a page of their own, ActAsChild and OpenFirstBackup.
        int page;
        // Node::None unless the kind is SelectChild or ActAsChild.
        Node child;
    };
    // SmsQuerySystem shows how a flag changes the kind and not just the page: without
    // COMPANY_SMS_QUERY the node has no children and shows page 29, with it the action is
    // SelectChild with page 23 and QueryCommands.
    const Case cases[] = {
        {Node::SmsBox, 0, NodeAction::SelectChild, 7, Node::SmsUnsent},
        {Node::SmsSent, 0, NodeAction::SelectChild, 15, Node::SmsSentToday},
        {Node::SmsReceivedAll, 0, NodeAction::ShowPage, 18, Node::None},
        {Node::SmsTask, 0, NodeAction::ShowPage, 63, Node::None},
        {Node::MmsBox, 0, NodeAction::SelectChild, 50, Node::MmsUnsent},
        {Node::MmsReceived, 0, NodeAction::SelectChild, 56, Node::MmsReceivedToday},
        {Node::WeloBox, 0, NodeAction::SelectChild, 65, Node::WeloGroups},
        {Node::WeloLogAll, 0, NodeAction::ShowPage, 67, Node::None},
        {Node::FaxBox, 0, NodeAction::SelectChild, 37, Node::FaxUnsent},
        {Node::FaxSent, 0, NodeAction::SelectChild, 41, Node::FaxSentToday},
        {Node::FaxScheduled, 0, NodeAction::ShowPage, 38, Node::None},
        {Node::Extensions, 0, NodeAction::SelectChild, 4, Node::MailSms},
        {Node::Blacklist, 0, NodeAction::ShowPage, 35, Node::None},
        {Node::ChannelBinding, 0, NodeAction::ShowPage, 36, Node::None},
        {Node::MobileBusiness, 0, NodeAction::ActAsChild, -1, Node::SmsQuerySystem},
        {Node::SmsQuerySystem, 0, NodeAction::ShowPage, 29, Node::None},
        {Node::SmsQuerySystem, CompanyFlags::COMPANY_SMS_QUERY, NodeAction::SelectChild, 23, Node::QueryCommands},
        {Node::QueryLog, CompanyFlags::COMPANY_SMS_QUERY, NodeAction::SelectChild, 24, Node::QueryLogToday},
        {Node::QueryAuth, CompanyFlags::COMPANY_SMS_QUERY, NodeAction::ShowPage, 26, Node::None},
        {Node::SmsRegister, 0, NodeAction::ShowPage, 31, Node::None},
        {Node::SmsRegister, CompanyFlags::COMPANY_RECEIVE_SERVICES, NodeAction::ShowPage, 32, Node::None},
        {Node::SmsLottery, 0, NodeAction::ShowPage, 30, Node::None},
        {Node::InfoQuery, 0, NodeAction::SelectChild, 11, Node::Bill},
        {Node::SmsLog, 0, NodeAction::SelectChild, 19, Node::SmsLogToday},
        {Node::SmsLogAll, 0, NodeAction::ShowPage, 20, Node::None},
        {Node::MmsLog, 0, NodeAction::SelectChild, 58, Node::MmsLogToday},
        {Node::CallLog, 0, NodeAction::ShowPage, 60, Node::None},
        {Node::FaxLog, 0, NodeAction::SelectChild, 45, Node::FaxLogToday},
        {Node::FaxLogAll, 0, NodeAction::ShowPage, 46, Node::None},
        {Node::Notices, 0, NodeAction::ShowPage, 14, Node::None},
        {Node::NumberFiles, 0, NodeAction::ShowPage, 62, Node::None},
        {Node::LogBackups, 0, NodeAction::OpenFirstBackup, -1, Node::None},
        {Node::Accounts, 0, NodeAction::ShowBook, 1, Node::None},
        {Node::PublicBook, 0, NodeAction::ShowBook, 34, Node::None},
        {Node::PersonalBook, 0, NodeAction::ShowBook, 2, Node::None},
        {Node::OwnerBook, 0, NodeAction::ShowBook, 22, Node::None},
    };
    for (const Case& c : cases) {
        // The node is traced as its number, since the scoped enum does not convert to an integer
        // by itself.
        SCOPED_TRACE(static_cast<int>(c.node));
        const NodeAction action = session::ActionOf(c.node, c.flags);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.page, c.page);
        EXPECT_EQ(action.child, c.child);
    }
}

TEST(FuncTreeTable, PublicRootShowsTheGroupNameOnlyWhenKnown)
{
    // An id of -1 drops the name even though one is given.
    EXPECT_EQ(session::PublicBookText(-1, QStringLiteral("总部")), QStringLiteral("公用通讯录"));
    // An empty name must not leave a pair of empty brackets behind the text.
    EXPECT_EQ(session::PublicBookText(12, QString()), QStringLiteral("公用通讯录"));
    EXPECT_EQ(session::PublicBookText(12, QStringLiteral("总部")), QStringLiteral("公用通讯录(总部)"));
}

// The steps build on each other: the folder's name is worked out, the folder is read while it is
// still missing, then it is filled and read again, and at last each text is turned back into a
// path.
TEST(LogBackups, FolderFilesBecomeNodesAndNodesNameTheirFiles)
{
    const auto folder = session::LogBackupFolder(7, QStringLiteral("张三"));
    // Stops the test here, because the optional is dereferenced from the next line on.
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, testenv::Path(QStringLiteral("Bak_7_张三")));
    // A missing folder gives an empty list and no error, so this check has to come before mkpath.
    EXPECT_TRUE(session::LogBackupNodeTexts(*folder).isEmpty());   // no folder yet

    ASSERT_TRUE(QDir().mkpath(*folder));
    // A directory whose name fits the backup pattern. It must not turn into a node, and the
    // expected list below has none for it.
    ASSERT_TRUE(QDir().mkpath(*folder + QStringLiteral("/SmsLog_dir.bak")));
    // Four of the names fit SmsLog_*.bak. Other_1.bak has the wrong start and SmsLog_1.txt the
    // wrong ending, so neither may appear.
    for (const char16_t* name : {u"SmsLog_20240101.bak", u"SmsLog_月底.bak", u"SmsLog_a.b.bak",
                                 u"SmsLog_SmsLog_x.bak", u"Other_1.bak", u"SmsLog_1.txt"}) {
        QFile file(*folder + QLatin1Char('/') + QString::fromUtf16(name));
        // Opening for writing creates the empty file; the destructor closes it at the end of each
        // round.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QStringList texts = session::LogBackupNodeTexts(*folder);
    // The first SmsLog_ becomes 备份_ and the last .bak goes: SmsLog_SmsLog_x.bak gives 备份_SmsLog_x
    // and SmsLog_a.b.bak gives 备份_a.b. The order is by name and case-sensitive, with 'S' before
    // 'a', and not the order in which the files were made.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("备份_20240101"), QStringLiteral("备份_SmsLog_x"),
                                  QStringLiteral("备份_a.b"), QStringLiteral("备份_月底")}));
    // Each node names its own file again.
    for (const QString& text : texts) {
        const auto path = session::LogBackupPath(*folder, text);
        ASSERT_TRUE(path.has_value());
        // Existence proves the way back: 备份_a.b has to become SmsLog_a.b.bak again, so dots inside
        // the name must survive both directions.
        EXPECT_TRUE(QFile::exists(*path)) << path->toStdString();
    }
}

// The two functions treat a slash differently. In a login name it is replaced and a folder still
// results; in a node's text it makes LogBackupPath return nothing.
TEST(LogBackups, NamesThatWouldLeaveTheFolderAreRefused)
{
    // Slashes of a login name map to '_' as in the name of the live database file, so dots
    // stay inside the folder; only an empty name has no folder.
    EXPECT_EQ(session::LogBackupFolder(7, QStringLiteral("../x")), testenv::Path(QStringLiteral("Bak_7_.._x")));
    // Two dots within a name are ordinary characters and stay as they are. The optional is
    // compared with a plain string, so an empty result would fail here too.
    EXPECT_EQ(session::LogBackupFolder(7, QStringLiteral("li..wei")), testenv::Path(QStringLiteral("Bak_7_li..wei")));
    EXPECT_FALSE(session::LogBackupFolder(7, QString()).has_value());
    EXPECT_EQ(session::LogBackupFolder(7, QStringLiteral("a/b")), testenv::Path(QStringLiteral("Bak_7_a_b")));
    // Nothing in this test creates the folder: the path is built from the texts, without asking
    // whether the file exists.
    const QString folder = testenv::Path(QStringLiteral("Bak_7_a"));
    EXPECT_FALSE(session::LogBackupPath(folder, QStringLiteral("备份_../../etc")).has_value());
    // The text holds a single backslash, which is a path separator on Windows and is refused like
    // the slash.
    EXPECT_FALSE(session::LogBackupPath(folder, QStringLiteral("备份_a\\b")).has_value());
    // Without a folder the joined path would start with the slash and point to the root directory.
    EXPECT_FALSE(session::LogBackupPath(QString(), QStringLiteral("备份_a")).has_value());
    // value_or turns a missing path into an empty string, which then fails the comparison in the
    // normal way.
    EXPECT_EQ(session::LogBackupPath(folder, QStringLiteral("备份_a")).value_or(QString()),
              folder + QStringLiteral("/SmsLog_a.bak"));
}
