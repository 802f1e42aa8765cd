// The whole way in: login against the stand-in, the sequence after it, the public book in
// gaddress, the tree and the page on show.
#include "SessionFixture.h"

#include "DiskFault.h"
#include "platform/DataFolder.h"

#include "platform/Prompt.h"
#include "shell/ShellCommands.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/FuncTree.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"

#include "shell/postlogin/GAddressRecord.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/postlogin/PublicBook.h"

#include <QAction>
#include <QProgressBar>
#include <QSplitter>

#include <cerrno>

using platform::Prompts;
using session::Node;
using sessiontest::Client;

namespace {

QStringList Children(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; item && i < item->childCount(); ++i)
        names.append(item->child(i)->text(0));
    return names;
}

QStringList CopyTold()
{
    QStringList texts;
    for (const platform::PromptRecord& p : Prompts::Recorded()) {
        if (p.text.contains(QStringLiteral("的本地副本未能完整保存")))
            texts << p.text;
    }
    return texts;
}

}  // namespace

TEST(PostLoginSession, LoginBringsUpTheWorkingWindow)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    CMainFrame& f = *c.frame;
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.windowTitle().endsWith(QStringLiteral("   演示管理员   [专业版]"))) << f.windowTitle().toStdString();

    // The requests of the sequence, in its order.
    EXPECT_EQ(c.Codes(), (QList<uint32_t>{CMD_LOGIN, CMD_SYNC_USERS, CMD_SYNC_PUBLIC_BOOK, CMD_GET_KEYWORDS,
                                          CMD_GET_BLOCKED_NUMBERS, CMD_GET_NOTICE, CMD_CHECK_UPDATE, CMD_SERVER_TIME}));
    const QList<standin::Request> requests = c.server.Requests();
    ASSERT_EQ(requests.size(), 8);
    EXPECT_EQ(requests[2].body.left(8), QByteArray::fromHex("a086010000000000"));   // enterprise, download
    EXPECT_EQ(requests[4].body, QByteArray::fromHex("a0860100e9030000"));
    EXPECT_EQ(requests[6].body.mid(8, 2), QByteArray(2, '\0'));   // the automatic update check

    // users holds the enterprise's accounts.
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from users where UserType='1'")), 4);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from users where UserID=1002 and LoginName='staff'")), 1);

    // gaddress holds the stand-in's book, every row once.
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress")), 7);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress where UserID=101 and Name='张伟' and GroupID='((' "
                                     "and Mobile='13800138001' and Ltd='北京星辰贸易' and Birthday like '1985-03-12%'")),
              1);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress where UserType='0'")), 3);

    // The tree the rights give, the public book's groups from gaddress, its page on show.
    CFuncView* tree = f.GetFuncView();
    ASSERT_TRUE(tree->IsReady());
    EXPECT_TRUE(tree->NodeItem(Node::Accounts));
    EXPECT_TRUE(tree->NodeItem(Node::PersonalBook));
    QTreeWidgetItem* book = tree->NodeItem(Node::PublicBook);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->text(0), QStringLiteral("公用通讯录"));
    EXPECT_EQ(Children(book), (QStringList{QStringLiteral("销售部"), QStringLiteral("技术部")}));
    EXPECT_EQ(Children(book->child(0)), QStringList{QStringLiteral("华北区")});
    EXPECT_EQ(tree->SelectedNode(), book);
    EXPECT_EQ(f.GetBaseView()->CurrentPage(), 34);
    EXPECT_EQ(f.Splitter()->sizes().value(0), 200);

    // Session state: remembered account saved, menu and toolbar trimmed, timers running.
    ASSERT_FALSE(f.Accounts().empty());
    EXPECT_EQ(f.m_pCurrentAccount, f.Accounts().front().get());
    EXPECT_EQ(shell::GetWide(f.Accounts().front()->UserName), QStringLiteral("Admin"));
    EXPECT_EQ(f.Accounts().front()->Current, 1);
    EXPECT_TRUE(QFile::exists(f.SettingsPath()));
    EXPECT_FALSE(f.FindCommand(shell::cmd::ID_CHANNEL_SETUP));
    ASSERT_TRUE(f.FindCommand(shell::cmd::ID_TB_PHONE));
    EXPECT_EQ(f.FindCommand(shell::cmd::ID_TB_PHONE)->icon().cacheKey(), f.ToolbarImages().value(f.SpareIconIndex()).cacheKey());
    EXPECT_EQ(f.m_bLoginCompleted, 1);
    EXPECT_EQ(f.m_bSessionRunning.load(), 1);
    EXPECT_EQ(f.Timers().Interval(2), 100000);
    EXPECT_EQ(f.Timers().Interval(4), 2000);
    EXPECT_EQ(f.m_nAllowedGroupID, 0);
    EXPECT_TRUE(f.m_strAllowedGroupCode.isEmpty());
    EXPECT_TRUE(Prompts::Recorded().isEmpty());
}

TEST(PostLoginSession, AnAccountConfinedToAGroupGetsItsSubtreeAndItsNotice)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("staff"), QStringLiteral("s1")));
    CMainFrame& f = *c.frame;
    EXPECT_EQ(f.m_nAllowedGroupID, 11);
    EXPECT_EQ(f.m_strAllowedGroupCode, QStringLiteral("("));
    EXPECT_EQ(f.m_strAllowedGroupName, QStringLiteral("销售部"));
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress")), 4);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress where GroupID not like '(%'")), 0);
    QTreeWidgetItem* book = f.GetFuncView()->NodeItem(Node::PublicBook);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->text(0), QStringLiteral("公用通讯录(销售部)"));
    EXPECT_EQ(Children(book), QStringList{QStringLiteral("华北区")});
    EXPECT_FALSE(f.GetFuncView()->NodeItem(Node::Accounts));
    EXPECT_EQ(f.GetBaseView()->CurrentPage(), 34);
    // Only the user's own credit is low; the enterprise's is not this account's business.
    ASSERT_EQ(Prompts::Recorded().size(), 1);
    EXPECT_EQ(Prompts::Recorded()[0].text, QStringLiteral("现在你可用的短信量仅剩150条了!\r\n请尽快联系管理员进行充值!"));
    EXPECT_EQ(Prompts::Recorded()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Prompts::Recorded()[0].type & platform::MB_ICONMASK, unsigned(platform::MB_ICONINFORMATION));

    // A refresh downloads the book again (two pieces of three rows, the settings saved after
    // the last) and rebuilds only the public groups.
    ASSERT_TRUE(QFile::remove(f.SettingsPath()));
    const int before = c.server.RequestCount();
    EXPECT_TRUE(f.SyncPublicBook(true));
    EXPECT_TRUE(QFile::exists(f.SettingsPath()));
    EXPECT_EQ(f.WaitDialog()->ProgressBar()->maximum(), 2);
    EXPECT_EQ(f.WaitDialog()->ProgressBar()->value(), 2);
    EXPECT_EQ(c.Codes(before), QList<uint32_t>{CMD_SYNC_PUBLIC_BOOK});
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress")), 4);
    EXPECT_EQ(Children(f.GetFuncView()->NodeItem(Node::PublicBook)), QStringList{QStringLiteral("华北区")});
    EXPECT_EQ(Prompts::Recorded().size(), 1);
}

// A row of the book that the local copy does not take leaves the copy incomplete: the user is
// told once, with the cause, after the download; a download stored whole tells nothing.
TEST(PostLoginSession, ABookCopyLeftIncompleteIsToldOnce)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    CMainFrame& f = *c.frame;
    ASSERT_EQ(c.Count(QStringLiteral("select count(*) from gaddress")), 7);
    const auto told = CopyTold;
    ASSERT_EQ(told(), QStringList());
    ASSERT_TRUE(f.GetDatabase()->Execute(QStringLiteral("create trigger refuse before insert on gaddress "
                                                        "when NEW.Name='张伟' begin select raise(abort, '磁盘已满'); end")));
    EXPECT_TRUE(f.SyncPublicBook(true));
    EXPECT_LT(c.Count(QStringLiteral("select count(*) from gaddress")), 7);
    const QStringList texts = told();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(CMainFrame::kCopyIncompleteText.arg(QStringLiteral("公用通讯录"), QString())))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("磁盘已满"))) << texts[0].toStdString();

    ASSERT_TRUE(f.GetDatabase()->Execute(QStringLiteral("drop trigger refuse")));
    EXPECT_TRUE(f.SyncPublicBook(true));
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress")), 7);
    EXPECT_EQ(told().size(), 1);
}

// The cause told is that of the write that failed, not that of the steps after it (a commit
// refused because the database rolled the transaction back), and in Chinese.
TEST(PostLoginSession, ABookCopyLeftIncompleteIsToldWithTheCauseOfTheWriteThatFailed)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    CMainFrame& f = *c.frame;
    ASSERT_TRUE(f.GetDatabase()->Execute(QStringLiteral("create trigger refuse before insert on gaddress when NEW.Name='张伟' "
                                                        "begin select raise(rollback, 'journal write refused'); end")));
    EXPECT_TRUE(f.SyncPublicBook(true));
    ASSERT_TRUE(f.GetDatabase()->Execute(QStringLiteral("drop trigger refuse")));
    QStringList texts = CopyTold();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("journal write refused"))) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("rolled back"))) << texts[0].toStdString();

    // A piece whose journal cannot be written (every write of the data folder refused): a write
    // that fails, a full disk.
    GAddressRecord extra = EmptyGAddressRecord();
    extra.UserID = 999;
    shell::SetWide(extra.UserType, u"1");
    shell::SetWide(extra.Name, u"迟到");
    const QByteArray body = postlogin::MakePublicBookPiece(1, 1, 0, {}, ToBytes(extra));
    const struct {
        int error;
        QString cause;
    } disks[] = {{EIO, QStringLiteral("读写数据库文件出错")}, {ENOSPC, QStringLiteral("磁盘已满")}};
    for (const auto& d : disks) {
        SCOPED_TRACE(d.cause.toStdString());
        Prompts::ResetScript();
        f.m_bSyncWait = 1;
        {
            const testenv::DiskFault disk(platform::AppFolder(), testenv::DiskFault::Call::Write, 0, d.error, true);
            f.OnServerReply({CMD_SYNC_PUBLIC_BOOK, nullptr, body});
            ASSERT_TRUE(disk.Struck());
        }
        f.m_bSyncWait = 0;
        f.m_bLoginStoreHeld = false;
        f.TellCopyFailure(QStringLiteral("公用通讯录"));
        EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress where UserID=999")), 0);
        texts = CopyTold();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(QStringLiteral("错误原因：") + d.cause)) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains(QStringLiteral("rolled back"))) << texts[0].toStdString();
    }
}

// A first login whose account list cannot be written still stores the public book.
TEST(PostLoginSession, AnAccountListCopyThatFailsLeavesThePublicBookStored)
{
    {
        Client first;
        ASSERT_TRUE(first.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        CAdoConnection* db = first.frame->GetDatabase();
        ASSERT_TRUE(db->Execute(QStringLiteral("create trigger refuse before insert on users "
                                               "begin select raise(abort, 'users write refused'); end")));
        ASSERT_TRUE(db->Execute(QStringLiteral("delete from gaddress")));   // as a first login finds it
    }
    Prompts::ResetScript();
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress")), 7);
    const QStringList texts = CopyTold();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(CMainFrame::kCopyIncompleteText.arg(QStringLiteral("帐号列表"), QString())))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("users write refused"))) << texts[0].toStdString();
}

TEST(PostLoginSession, ABookThatCannotBeHadClosesTheProgram)
{
    struct Case {
        const char* what;
        int corp;
        const char* user;
        const char* password;
        int answer;                 // to the migration question
        QStringList texts;          // what the user is shown
        bool migrationSent;
    };
    const QString question = QStringLiteral("首次使用新版本登录，是否需要进行通讯录转移？\r\n\r\n通迅录转移不会丢失原有的数据。\r\n转移后只能使用新的版本登录。");
    const Case cases[] = {
        {"administrator migrates", 200000, "Admin", "a2", platform::IDYES,
         {question, QStringLiteral("转移通讯录成功，请退出后重新登录！")}, true},
        {"administrator declines", 200000, "Admin", "a2", platform::IDNO, {question}, false},
        {"others may not migrate", 200000, "clerk", "c2", 0,
         {QStringLiteral("需要使用管理员帐号登录进行通迅录转移后才能登录！")}, false},
        {"the account's group is gone", 100000, "lost", "l1", 0,
         {QStringLiteral("允许操作的公用通讯录组已被删除，请与管理员联系！")}, false},
    };
    for (const Case& k : cases) {
        Prompts::ResetScript();
        Client c;
        if (k.answer)
            Prompts::QueueAnswer(k.answer);
        c.LogIn(k.corp, QString::fromUtf8(k.user), QString::fromUtf8(k.password));
        EXPECT_TRUE(c.frame.isNull()) << k.what;
        QStringList texts;
        for (const platform::PromptRecord& r : Prompts::Recorded())
            texts.append(r.text);
        EXPECT_EQ(texts, k.texts) << k.what;
        if (!Prompts::Recorded().isEmpty() && k.corp == 200000 && k.answer) {
            EXPECT_EQ(Prompts::Recorded()[0].type & platform::MB_DEFMASK, unsigned(platform::MB_DEFBUTTON2)) << k.what;
        }
        const QList<standin::Request> requests = c.server.Requests();
        const bool migrated = std::any_of(requests.begin(), requests.end(), [](const standin::Request& r) {
            return r.head.Command == CMD_SYNC_PUBLIC_BOOK && r.body.mid(4, 4) == QByteArray("\x01\0\0\0", 4);
        });
        EXPECT_EQ(migrated, k.migrationSent) << k.what;
        // Nothing after the download was asked for.
        EXPECT_EQ(c.Codes().back(), CMD_SYNC_PUBLIC_BOOK) << k.what;
    }
}

TEST(PostLoginSession, PiecesCountOnlyWhileAwaitedAndAskForTheNextThroughTheGateway)
{
    Client c;
    ASSERT_TRUE(c.LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
    CMainFrame& f = *c.frame;
    GAddressRecord extra = EmptyGAddressRecord();
    extra.UserID = 999;
    shell::SetWide(extra.UserType, u"1");
    shell::SetWide(extra.Name, u"迟到");
    const QByteArray body = postlogin::MakePublicBookPiece(1, 1, 0, {}, ToBytes(extra));
    const dispatch::Reply late{CMD_SYNC_PUBLIC_BOOK, nullptr, body};

    // A piece nobody waits for is not written.
    f.OnServerReply(late);
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress where UserID=999")), 0);

    // While awaited, and through the gateway, each piece asks for the next with a keep-alive;
    // a body too short for its numbers is dropped.
    const int before = c.server.RequestCount();
    f.Settings().UseGateway = 1;
    f.m_bSyncWait = 1;
    const QByteArray cut = body.left(20);
    f.OnServerReply({CMD_SYNC_PUBLIC_BOOK, nullptr, cut});
    f.OnServerReply(late);
    f.m_bSyncWait = 0;
    f.Settings().UseGateway = 0;
    EXPECT_EQ(c.Count(QStringLiteral("select count(*) from gaddress where UserID=999 and Name='迟到'")), 1);
    ASSERT_TRUE(c.server.WaitForRequests(before + 1));
    EXPECT_EQ(c.Codes(before), QList<uint32_t>{CMD_KEEPALIVE});
}
