#include "TestEnv.h"
#include "lib/LinkHelpers.h"
#include "lib/ThreadLock.h"
#include "ui/NextModal.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/localdata/AutoBackup.h"
#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/DataFolder.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/ProcessSocket.h"
#include "shell/ui/CMainFrame.h"
#include "standin/Handlers.h"
#include "standin/StandIn.h"
#include "standin/StandinLogin.h"
#include "standin/StandinUsers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QtEndian>
#include <gtest/gtest.h>

#include <unistd.h>

using platform::Prompts;

namespace {

constexpr int kAccounts = 250;

// An enterprise with more accounts than one piece of the list holds.
std::shared_ptr<const standin::LoginDirectory> Directory()
{
    standin::LoginDirectory directory;
    standin::Enterprise enterprise;
    enterprise.corpId = 100000;
    for (int i = 0; i < kAccounts; ++i) {
        standin::LoginAccount a;
        a.user = i == 0 ? QStringLiteral("ab/c") : QStringLiteral("user%1").arg(i);
        a.password = QStringLiteral("pw");
        a.userId = 5000 + i;
        a.role = i == 0 ? 0 : 2;
        a.rights = i == 0 ? uint32_t(UserRights::RIGHT_ACCOUNTS) : 0u;
        a.displayName = QStringLiteral("员工%1").arg(i);
        enterprise.accounts << a;
    }
    directory.Add(enterprise);
    return std::make_shared<const standin::LoginDirectory>(directory);
}

struct Session {
    standin::StandIn server;
    QPointer<CMainFrame> frame;

    Session()
    {
        testenv::EnsureShippedTemplate();
        EXPECT_TRUE(server.Listen());
        const auto directory = Directory();
        standin::InstallDefaultHandlers(server, directory);
        standin::InstallUserList(server, directory, 60);   // five pieces
        frame = new CMainFrame;
        EXPECT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        frame->GetSocket()->SetOwner(frame);
        EXPECT_TRUE(frame->GetSocket()->Connect(testlink::DirectTo(server.Port()), true));
        // As after the login of ab/c.
        frame->m_nCorpID = 100000;
        frame->m_nUserID = 5000;
        frame->m_nRights = UserRights::RIGHT_ACCOUNTS;
        auto account = std::make_unique<_SM_User>();
        std::memset(account.get(), 0, sizeof(_SM_User));
        account->CorpId = 100000;
        shell::SetWide(account->UserName, QStringLiteral("ab/c"));
        frame->m_pCurrentAccount = account.get();
        frame->Accounts().push_back(std::move(account));
    }
    ~Session()
    {
        if (frame) {
            frame->OnClose();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QStringList Query(const QString& sql)
    {
        CAdoRecordSet rs(frame->GetDatabase());
        QStringList rows;
        if (!rs.Open(sql))
            return {QStringLiteral("<failed>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString cell;
            rs.GetValueString(0, cell);
            rows << cell;
        }
        return rows;
    }

    QList<standin::Request> RequestsOf(uint32_t code) const
    {
        QList<standin::Request> found;
        for (const standin::Request& r : server.Requests()) {
            if (r.head.Command == code)
                found << r;
        }
        return found;
    }
};

}  // namespace

TEST(FrameDatabase, AccountListDownloadFillsUsers)
{
    Session s;
    ASSERT_TRUE(s.frame->OpenLocalDatabase(false));
    EXPECT_TRUE(QFileInfo::exists(testenv::Path(QStringLiteral("100000_ab_c.dat"))));
    EXPECT_EQ(s.frame->m_bSyncWait, 0);

    const QList<standin::Request> requests = s.RequestsOf(CMD_SYNC_USERS);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body.size(), 4);
    EXPECT_EQ(qFromLittleEndian<int32_t>(requests[0].body.constData()), 100000);

    EXPECT_EQ(s.Query(QStringLiteral("select count(*) from users")), QStringList{QString::number(kAccounts)});
    EXPECT_EQ(s.Query(QStringLiteral("select LoginName from users where UserID=5007")), QStringList{QStringLiteral("user7")});
    EXPECT_EQ(s.Query(QStringLiteral("select count(*) from users where CorpID=100000 and UserType='1'")),
              QStringList{QString::number(kAccounts)});
    // The last piece saved the settings.
    EXPECT_TRUE(QFileInfo::exists(s.frame->SettingsPath()));

    // A refresh empties the table first: the same accounts, not twice. Through the gateway
    // every piece is answered with a keep-alive, which lets the next one come back.
    EXPECT_TRUE(s.RequestsOf(CMD_KEEPALIVE).isEmpty());
    s.frame->Settings().UseGateway = 1;
    ASSERT_TRUE(s.frame->OpenLocalDatabase(true));
    EXPECT_EQ(s.Query(QStringLiteral("select count(*) from users")), QStringList{QString::number(kAccounts)});
    EXPECT_TRUE(testlink::WaitUntil([&] { return s.RequestsOf(CMD_KEEPALIVE).size() >= 5; }));
    testlink::Pump(50);
    EXPECT_EQ(s.RequestsOf(CMD_KEEPALIVE).size(), 5);
}

TEST(FrameDatabase, WithoutTheRightTheListStays)
{
    Session s;
    s.frame->m_nRights = UserRights::RIGHT_SEND;
    ASSERT_TRUE(s.frame->OpenLocalDatabase(false));
    CAdoRecordSet rs(s.frame->GetDatabase());
    ASSERT_TRUE(rs.Open(QStringLiteral("insert into users (UserID, LoginName) values (1, 'kept')")));
    ASSERT_TRUE(s.frame->OpenLocalDatabase(false));
    EXPECT_EQ(s.Query(QStringLiteral("select LoginName from users")), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(s.RequestsOf(CMD_SYNC_USERS).isEmpty());
}

// Another program takes the lock while the login downloads the account list: each write of the
// download waits for it as long as the kept apply's at most, so the opening completes while the
// lock is still held (under a busy time of an hour a write that waited would wait until the
// guard lets the lock go), and what it could not write is missing, never doubled.
TEST(FrameDatabase, ALockTakenDuringTheDownloadHoldsNoWriteForTheBusyTime)
{
    Session s;
    ASSERT_TRUE(s.frame->OpenLocalDatabase(false));
    std::unique_ptr<testenv::ThreadLock> held;
    const standin::Handler list = s.server.HandlerFor(CMD_SYNC_USERS);
    s.server.SetHandler(CMD_SYNC_USERS, [&](standin::StandIn& server, const standin::Request& request) {
        held = std::make_unique<testenv::ThreadLock>(testenv::Path(QStringLiteral("100000_ab_c.dat")),
                                                     foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
        return list(server, request);
    });
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 3600000);
    testenv::LetGoUnlessDone guard([&] { held.reset(); });
    const bool opened = s.frame->OpenLocalDatabase(false);
    guard.Done();
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
    EXPECT_FALSE(guard.LetGo()) << "a write of the login waited for the lock";
    EXPECT_TRUE(opened);
    ASSERT_TRUE(held && held->Holding());
    const QStringList users = s.Query(QStringLiteral("select count(*) from users"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_LE(users[0].toInt(), kAccounts);
    // A copy left incomplete is told once, with the lock as its cause; a whole one not at all.
    QStringList told;
    for (const platform::PromptRecord& p : Prompts::Recorded()) {
        if (p.text.contains(QStringLiteral("的本地副本未能完整保存")))
            told << p.text;
    }
    if (users[0].toInt() < kAccounts) {
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(CMainFrame::kCopyIncompleteText.arg(QStringLiteral("帐号列表"), QString())))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("数据库正被其他程序占用"))) << told[0].toStdString();
    } else {
        EXPECT_EQ(told, QStringList());
    }
    held.reset();
}

TEST(FrameDatabase, CancelledDownloadFailsAndLateRepliesAreIgnored)
{
    Session s;
    // The server does not answer this time.
    s.server.SetHandler(CMD_SYNC_USERS, [](standin::StandIn&, const standin::Request&) { return QList<standin::Reply>{}; });
    testui::OnNextModal([](QDialog* dialog) {
        ASSERT_TRUE(qobject_cast<DLG_GetUser*>(dialog));
        platform::GetDlgItem<QPushButton>(dialog, platform::IDCANCEL)->click();
    });
    EXPECT_FALSE(s.frame->OpenLocalDatabase(false));
    EXPECT_EQ(s.Query(QStringLiteral("select count(*) from users")), QStringList{QStringLiteral("0")});

    // A reply 30 that comes outside a wait writes nothing.
    UserRecord record = EmptyUserRecord();
    record.UserID = 77;
    s.server.Push(standin::Reply::Packet(CMD_SYNC_USERS, standin::UserListBodies(100000, {record}).value(0)));
    testlink::Pump(300);
    EXPECT_EQ(s.Query(QStringLiteral("select count(*) from users")), QStringList{QStringLiteral("0")});
}

TEST(FrameDatabase, NoCurrentAccountNoDatabase)
{
    Session s;
    s.frame->m_pCurrentAccount = nullptr;
    EXPECT_FALSE(s.frame->OpenLocalDatabase(false));
    EXPECT_FALSE(s.frame->GetDatabase()->IsOpen());
}

TEST(FrameDatabase, BookCopiesStopWithTheSession)
{
    Session s;
    ASSERT_TRUE(s.frame->OpenLocalDatabase(false));
    s.frame->m_bSessionRunning = 1;
    EXPECT_TRUE(s.frame->StartAutoBackup());
    EXPECT_FALSE(s.frame->StartAutoBackup());
    // Closing the window ends the session during the worker's first wait: no copy is made,
    // and the frame waits for the worker as it goes.
    s.frame->OnClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(s.frame);
    EXPECT_FALSE(QFileInfo::exists(testenv::Path(QStringLiteral("AutoBackAddress"))));
}

// The login tells what became of the records the last close kept, each with the caption and
// icon of what it says: records read and stored are information, a store left as it is a
// warning.
TEST(FrameDatabase, EachKeptResultsMessageHasTheCaptionOfWhatItSays)
{
    Session s;
    s.frame->m_nRights = UserRights::RIGHT_SEND;   // no account-list download
    ASSERT_TRUE(s.frame->OpenLocalDatabase(false));
    const QString path = s.frame->GetDatabase()->Object()->Path();
    const QString kind = QStringLiteral("frame-test-note");
    foundation::RegisterKeptResults(kind, [](CAdoConnection&, const QList<QByteArray>&) { return true; });
    // Another program's store where ours goes: the close keeps its records in ours beside it.
    const QString other = foundation::KeptResultsPath(path);
    ASSERT_TRUE(CAdoConnection::CreateDB(other, foundation::LocalDatabasePassword()));
    {
        CAdoConnection store;
        ASSERT_TRUE(store.ConnectAccess(other, foundation::LocalDatabasePassword()));
        ASSERT_TRUE(store.Execute(QStringLiteral("CREATE TABLE results2 (body BLOB)")));
    }
    QString error;
    ASSERT_TRUE(foundation::KeepResults(path, kind, {QByteArray("a"), QByteArray("b")}, &error)) << error.toStdString();

    Prompts::ResetScript();
    ASSERT_TRUE(s.frame->OpenLocalDatabase(false));
    QStringList told;
    for (const platform::PromptRecord& p : Prompts::Recorded())
        told << QStringLiteral("%1|%2|%3").arg(p.caption).arg(p.type & platform::MB_ICONMASK, 0, 16).arg(p.text);
    const auto line = [](const QString& caption, unsigned icon, const QString& text) {
        return QStringLiteral("%1|%2|%3").arg(caption).arg(icon, 0, 16).arg(text);
    };
    EXPECT_EQ(told, (QStringList{line(QStringLiteral("错误"), platform::MB_ICONWARNING,
                                      foundation::kKeptResultsOtherShapeText.arg(other)),
                                 line(QStringLiteral("信息"), platform::MB_ICONINFORMATION,
                                      foundation::kKeptResultsBesideText.arg(2).arg(foundation::OwnKeptResultsPath(path)))}));
}
