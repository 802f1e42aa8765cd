// Group messages the platform hands over once (2113) while the account database is held by
// another connection past the busy time: each is listed as waiting at once and stored once
// the store takes it, once and in order. A close while they wait keeps them for the next
// login, which stores each once. A message the store refuses alone is listed as not stored
// and kept, and holds back no other; messages alike are rows of their own.
#include "lib/ThreadLock.h"
#include "postlogin/ui/SessionFixture.h"

#include "FakeGroupDialogs.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Config.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoEngine.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "services/groupmsg/ui/CFWLBox_Log.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "standin/StandinGroupMsg.h"

#include <QFile>

namespace receivedstore {

using platform::Prompts;

constexpr int kCorp = 100000;
constexpr int kUser = 1001;

groupmsg::IncomingMessage Incoming(int i)
{
    WLMessageRecord m = platform::ZeroRecord<WLMessageRecord>();
    m.Rtx_GroupTaskID = 8100 + i;
    m.Rtx_GroupID = 31;
    PRAVLEN_SET_WIDE(m, WLMessageRecord, Sender, QStringLiteral("李四"));
    PRAVLEN_SET_WIDE(m, WLMessageRecord, GroupID, QStringLiteral("小组"));
    PRAVLEN_SET_WIDE(m, WLMessageRecord, GroupName, QStringLiteral("小组一"));
    // Today's: the page lists today's rows.
    m.SubTime = platform::ToSystemTime(QDateTime(QDate::currentDate(), QTime(0, i)));
    return {m, QStringLiteral("第%1条").arg(i)};
}

std::vector<groupmsg::IncomingMessage> Three()
{
    return {Incoming(1), Incoming(2), Incoming(3)};
}

// What keeps the store from taking the messages: another connection's write lock, or a
// journal that cannot be created beside the file.
enum class Block { None, WriteLock, NoJournal };

std::string NameOf(const testing::TestParamInfo<Block>& info)
{
    static const char* names[] = {"Free", "WriteLock", "NoJournal"};
    return names[int(info.param)];
}

class ReceivedStore : public testing::TestWithParam<Block> {
protected:
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        groupmsg::RegisterGroupPages();
        grouptest::InstallFakeDialogs();
        Prompts::ResetScript();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        LogIn();
    }
    void TearDown() override
    {
        Release();
        client.reset();
        while (!grouptest::Chats().isEmpty())
            delete grouptest::Chats().front();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
        CBaseView::ClearPageRegistrations();
        groupmsg::SetGroupDialogMakers({});
        Prompts::ResetScript();
    }
    // A new client on the same data folder, logged in (which stores what a close kept), with
    // the log page shown.
    void LogIn()
    {
        client.reset();
        client = std::make_unique<sessiontest::Client>();
        desk = std::make_shared<standin::GroupMsgDesk>();
        standin::InstallGroupMsg(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(kCorp, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        log = client->frame->GetBaseView()->PageAs<CFWLBox_Log>(66);
        ASSERT_NE(log, nullptr);
        client->frame->GetBaseView()->ShowPage(66);
        ASSERT_TRUE(testlink::WaitUntil([&] { return desk->Fetches() >= 1; }));
    }
    QString DatabasePath() const { return client->frame->GetDatabase()->Object()->Path(); }
    bool Take(Block block)
    {
        m_block = block;
        const QString path = DatabasePath();
        if (block == Block::NoJournal)
            return QFile::link(testenv::Path(QStringLiteral("absent/journal")), path + QStringLiteral("-journal"));
        if (block == Block::WriteLock) {
            m_lock = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
            return m_lock->Holding();
        }
        return true;
    }
    bool Release()
    {
        bool ok = true;
        if (m_block == Block::NoJournal && client)
            ok = QFile::remove(DatabasePath() + QStringLiteral("-journal"));
        m_lock.reset();
        m_block = Block::None;
        return ok;
    }
    // The platform hands the messages over; returns once the page has taken the reply.
    void HandOver(const std::vector<groupmsg::IncomingMessage>& messages)
    {
        for (const groupmsg::IncomingMessage& m : messages)
            desk->QueueMessage(kCorp, kUser, m);
        const size_t before = log->WaitingMessages() + log->Writer().Written();
        log->OnCommand(CFWLBox_Log::ID_REFRESH);
        ASSERT_TRUE(testlink::WaitUntil(
            [&] { return log->WaitingMessages() + log->Writer().Written() >= before + messages.size(); }, 20000));
    }
    // The received rows of WLLog as task|text in the order stored.
    QStringList Stored()
    {
        QStringList out;
        CAdoRecordSet rs(client->frame->GetDatabase());
        if (!rs.Open(QStringLiteral("select Rtx_GroupTaskID, MsgData from WLLog where MsgType=4 order by WLLogID")))
            return {QStringLiteral("<failed>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString task, text;
            rs.GetValueString(0, task);
            rs.GetValueString(1, text);
            out << task + QLatin1Char('|') + text;
        }
        return out;
    }
    static QStringList Expected(const std::vector<groupmsg::IncomingMessage>& messages)
    {
        QStringList out;
        for (const groupmsg::IncomingMessage& m : messages)
            out << QString::number(m.record.Rtx_GroupTaskID) + QLatin1Char('|') + m.text;
        return out;
    }
    // The list top to bottom as serial|text.
    QStringList Listed()
    {
        QStringList out;
        CReportCtrl* list = log->List();
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetItemText(r, 0) + QLatin1Char('|') + list->GetItemText(r, 9);
        return out;
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::GroupMsgDesk> desk;
    CFWLBox_Log* log = nullptr;
    Block m_block = Block::None;
    std::unique_ptr<testenv::ThreadLock> m_lock;
};

const QStringList kStoredList{QStringLiteral("3|第3条"), QStringLiteral("2|第2条"), QStringLiteral("1|第1条")};

// While the store is blocked past the busy time, every message waits, listed and marked,
// none stored; once it takes them, each is stored once, in order, and listed once.
TEST_P(ReceivedStore, EveryMessageIsStoredOnceAndListedOnce)
{
    const Block block = GetParam();
    const std::vector<groupmsg::IncomingMessage> three = Three();
    ASSERT_TRUE(Take(block));
    HandOver(three);

    if (block != Block::None) {
        ASSERT_TRUE(testlink::WaitUntil([&] { return log->Writer().IsFailing(); }, 20000));
        EXPECT_EQ(log->WaitingMessages(), 3u);
        EXPECT_EQ(Listed(), (QStringList{QStringLiteral("|第3条"), QStringLiteral("|第2条"), QStringLiteral("|第1条")}));
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(log->List()->GetItemText(r, 1), CFWLBox_Log::kWaitingMark) << r;
        EXPECT_EQ(client->Count(QStringLiteral("select count(*) from WLLog")), 0);
        // The page says how many wait and why.
        ASSERT_TRUE(testlink::WaitUntil([&] { return !log->WaitingNote()->isHidden(); }));
        const QString note = log->WaitingNote()->text();
        EXPECT_TRUE(note.startsWith(CFWLBox_Log::kWaitingNote.arg(3).arg(QString()))) << note.toStdString();
        EXPECT_GT(note.size(), CFWLBox_Log::kWaitingNote.arg(3).arg(QString()).size());
        ASSERT_TRUE(Release());
    }

    ASSERT_TRUE(testlink::WaitUntil([&] { return log->WaitingMessages() == 0; }, 20000));
    EXPECT_EQ(Stored(), Expected(three));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Listed() == kStoredList; }));
    EXPECT_TRUE(log->WaitingNote()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Blocks, ReceivedStore, testing::Values(Block::None, Block::WriteLock, Block::NoJournal),
                         NameOf);

class ReceivedStoreClose : public ReceivedStore {};

// The user closes while the messages wait: the close counts them and keeps them beside the
// database. The next login stores each once and takes them out of the kept file.
TEST_P(ReceivedStoreClose, ACloseKeepsTheWaitingMessagesAndEveryLoginStoresEachOnce)
{
    const std::vector<groupmsg::IncomingMessage> three = Three();
    const QString path = DatabasePath();
    ASSERT_TRUE(Take(GetParam()));
    HandOver(three);
    ASSERT_TRUE(testlink::WaitUntil([&] { return log->Writer().IsFailing(); }, 20000));

    Prompts::QueueAnswer(platform::IDNO);   // close now
    const int before = int(Prompts::Recorded().size());
    ASSERT_TRUE(client->frame->OnClose());
    ASSERT_EQ(Prompts::Recorded().size(), before + 1);
    EXPECT_EQ(Prompts::Recorded().last().text, CMainFrame::kUnstoredReceivedQuestion.arg(3));
    EXPECT_EQ(foundation::KeptResultCount(path), 3);
    const QString kept = foundation::KeptResultsPath(path);

    ASSERT_TRUE(Release());
    client.reset();
    LogIn();
    ASSERT_EQ(DatabasePath(), path);
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_EQ(Stored(), Expected(three));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Listed() == kStoredList; }));
}

INSTANTIATE_TEST_SUITE_P(Blocks, ReceivedStoreClose, testing::Values(Block::WriteLock, Block::NoJournal), NameOf);

class ReceivedRecords : public ReceivedStore {
protected:
    // Hands three messages over while the store refuses the second for a reason of its own (a
    // trigger), and waits until the two others are stored and the second is kept.
    std::vector<groupmsg::IncomingMessage> HandOverThreeTheStoreRefusesTheSecondOf()
    {
        {
            CAdoRecordSet rs(client->frame->GetDatabase());
            EXPECT_TRUE(rs.Open(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON WLLog WHEN NEW.MsgData='第2条' "
                                               "BEGIN SELECT RAISE(ABORT, 'refused by the check'); END")));
        }
        const std::vector<groupmsg::IncomingMessage> three = Three();
        HandOver(three);
        EXPECT_TRUE(testlink::WaitUntil([&] { return log->WaitingMessages() == 0 && log->Writer().Kept() == 1u; }, 20000));
        return three;
    }
};

// The store refuses one message of three for a reason of its own (a trigger): the other two are
// stored and listed; the refused one stays listed on top, marked as not stored with the store's
// reason, is kept beside the database for the next login, and no longer waits: the close asks
// nothing about it.
TEST_F(ReceivedRecords, AMessageTheStoreRefusesIsListedAsNotStoredAndKeptAndHoldsBackNoOther)
{
    const std::vector<groupmsg::IncomingMessage> three = HandOverThreeTheStoreRefusesTheSecondOf();
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Stored(), Expected({three[0], three[2]}));
    const QStringList listed{QStringLiteral("|第2条"), QStringLiteral("2|第3条"), QStringLiteral("1|第1条")};
    ASSERT_TRUE(testlink::WaitUntil([&] { return Listed() == listed; }));
    const auto refusedMark = [&] {
        const QString mark = log->List()->GetItemText(0, 1);
        return mark == foundation::kNotStoredMark.arg(QStringLiteral("数据库的规则拒绝了该记录（refused by the check）"));
    };
    ASSERT_TRUE(testlink::WaitUntil(refusedMark)) << log->List()->GetItemText(0, 1).toStdString();
    EXPECT_EQ(foundation::KeptResultCount(DatabasePath()), 1);
    EXPECT_EQ(log->Writer().Pending(), 0u);

    // A reload lists it again, marked; the close asks nothing about it.
    log->LoadLog(false);
    EXPECT_EQ(Listed(), listed);
    EXPECT_TRUE(refusedMark());
    const int before = int(Prompts::Recorded().size());
    ASSERT_TRUE(client->frame->OnClose());
    EXPECT_EQ(Prompts::Recorded().size(), before);
}

// While the store still refuses it, the refused message is listed after every restart, once, on
// top, as not stored with the store's reason (the login tried it again); once the store takes
// it, the next login stores it and the log lists it from the table.
TEST_F(ReceivedRecords, ARefusedMessageIsListedAsNotStoredAfterARestartUntilALoginStoresIt)
{
    const std::vector<groupmsg::IncomingMessage> three = HandOverThreeTheStoreRefusesTheSecondOf();
    ASSERT_FALSE(HasFailure());
    const QStringList listed{QStringLiteral("|第2条"), QStringLiteral("2|第3条"), QStringLiteral("1|第1条")};
    for (int login = 0; login < 2; ++login) {
        LogIn();
        ASSERT_TRUE(testlink::WaitUntil([&] { return Listed() == listed; })) << Listed().join(u',').toStdString();
        const QString mark = log->List()->GetItemText(0, 1);
        EXPECT_TRUE(mark.startsWith(foundation::kNotStoredMark.arg(QString()))) << mark.toStdString();
        EXPECT_TRUE(mark.contains(QLatin1String("refused by the check"))) << mark.toStdString();
        EXPECT_EQ(log->WaitingMessages(), 0u);
        log->LoadLog(false);
        EXPECT_EQ(Listed(), listed);
    }

    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        ASSERT_TRUE(rs.Open(QStringLiteral("DROP TRIGGER refuse")));
    }
    LogIn();
    EXPECT_EQ(Stored(), Expected({three[0], three[2], three[1]}));
    ASSERT_TRUE(testlink::WaitUntil([&] { return Listed() == kStoredList; })) << Listed().join(u',').toStdString();
}

// Messages are known by their hand-over, never by their likeness: two identical messages of one
// member within a second (tasks 8201 and 8202), and two identical ones with no valid time
// handed over in separate replies, are four rows.
TEST_F(ReceivedRecords, IdenticalMessagesHandedOverApartAreRowsOfTheirOwn)
{
    groupmsg::IncomingMessage ok = Incoming(1), again = Incoming(1);
    ok.text = again.text = QStringLiteral("OK");
    ok.record.Rtx_GroupTaskID = 8201;
    again.record.Rtx_GroupTaskID = 8202;
    HandOver({ok, again});
    ASSERT_TRUE(testlink::WaitUntil([&] { return log->WaitingMessages() == 0; }, 20000));
    groupmsg::IncomingMessage timeless = Incoming(2);
    timeless.text = QStringLiteral("1");
    timeless.record.SubTime = {};
    for (int k = 0; k < 2; ++k) {
        HandOver({timeless});
        ASSERT_TRUE(testlink::WaitUntil([&] { return log->WaitingMessages() == 0; }, 20000));
    }
    EXPECT_EQ(Stored(), Expected({ok, again, timeless, timeless}));
}

}  // namespace receivedstore
