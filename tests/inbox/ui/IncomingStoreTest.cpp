// Messages the platform hands over once (pushed, 53, or returned by a fetch, 99) while the
// account database is held by another connection or cannot be written: each is listed as
// waiting at once, stored once the store takes it (in order, once), then listed with its
// RecvID and announced; a close while they wait keeps them for the next login, which stores
// each once. A message the store refuses alone is listed as not stored and kept, and holds
// back no other; messages alike are rows of their own.
#include "lib/ThreadLock.h"
#include "postlogin/ui/SessionFixture.h"
#include "inbox/ui/InboxTestUtil.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Config.h"
#include "platform/Prompt.h"
#include "public/ado/AdoEngine.h"
#include "shell/session/ui/BaseView.h"
#include "sms/SubmitStore.h"
#include "sms/inbox/ui/CFSmsJS.h"
#include "sms/inbox/ui/InboxSound.h"
#include "services/querylog/ui/CFSmsQueryLog.h"
#include "shell/net/CommandCodes.h"
#include "shell/postlogin/PostLogin.h"
#include "platform/RecordBytes.h"
#include "standin/StandinInbox.h"
#include "standin/StandinSms.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using inbox::IncomingSms;
using platform::Prompts;

namespace {

enum class Way { Pushed, Fetched };
// What keeps the store from taking a message: another connection's read transaction, its
// write transaction, or a journal that cannot be created beside the file (as in a folder that
// refuses new files; made here so that it refuses them to a user who may write anywhere: the
// journal's name leads into a folder that does not exist).
enum class Block { None, ReadLock, WriteLock, NoJournal };

struct Case {
    Way way;
    Block block;
};

std::string NameOf(const testing::TestParamInfo<Case>& info)
{
    static const char* blocks[] = {"Free", "ReadLock", "WriteLock", "NoJournal"};
    return std::string(info.param.way == Way::Pushed ? "Pushed" : "Fetched") + blocks[int(info.param.block)];
}

IncomingSms Message(int i)
{
    IncomingSms m;
    m.msgId = 700 + i;
    // The last repeats the first but for its time: a message of its own.
    m.sendNum = QStringLiteral("1390000000%1").arg(i % 4);
    m.recvNum = QStringLiteral("1065700");
    m.msg = QStringLiteral("第%1条").arg(i % 4);
    // Today's: the page lists today's messages.
    m.recvTime = platform::ToSystemTime(QDateTime(platform::Clock::Now().date(), QTime(0, i)));
    return m;
}

std::vector<IncomingSms> Five()
{
    std::vector<IncomingSms> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(Message(i));
    return five;
}

// Each message as sender|text, in the order given.
QStringList Expected(const std::vector<IncomingSms>& messages)
{
    QStringList out;
    for (const IncomingSms& m : messages)
        out << m.sendNum + QLatin1Char('|') + m.msg;
    return out;
}

class StoreBlock {
public:
    bool Take(Block block, const QString& path)
    {
        m_block = block;
        m_path = path;
        switch (block) {
        case Block::None:
            return true;
        case Block::NoJournal:
            return QFile::link(testenv::Path(QStringLiteral("absent/journal")), path + QStringLiteral("-journal"));
        case Block::ReadLock:
        case Block::WriteLock:
            break;
        }
        m_gate = std::make_unique<testenv::ThreadLock>(path, foundation::LocalDatabasePassword(),
                                                       block == Block::WriteLock
                                                           ? "BEGIN IMMEDIATE"
                                                           : "BEGIN; SELECT count(*) FROM smsrecv");
        return m_gate->Holding();
    }
    bool Release()
    {
        bool ok = true;
        if (m_block == Block::NoJournal)
            ok = QFile::remove(m_path + QStringLiteral("-journal"));
        m_gate.reset();
        m_block = Block::None;
        return ok;
    }

private:
    Block m_block = Block::None;
    QString m_path;
    std::unique_ptr<testenv::ThreadLock> m_gate;
};

class IncomingStore : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        inbox::RegisterInboxPage();
        inbox::SetSoundPlayer([](const QString&) {});
        Prompts::ResetScript();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        LogIn();
    }
    void TearDown() override
    {
        inboxtest::ClosePopups();
        block.Release();
        client.reset();
        inbox::SetSoundPlayer({});
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
        CBaseView::ClearPageRegistrations();
        Prompts::ResetScript();
    }
    // A new client on the same data folder, logged in (which stores what a close kept).
    void LogIn()
    {
        client.reset();
        client = std::make_unique<sessiontest::Client>();
        queue = std::make_shared<standin::InboxQueue>();
        standin::InstallInbox(client->server, queue);
        standin::InstallSmsSubmit(client->server, std::make_shared<standin::SmsSubmitScript>());
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        page = client->frame->GetBaseView()->PageAs<CFSmsJS>(17);
        ASSERT_NE(page, nullptr);
        inboxtest::ClosePopups();
        // Every insert the window's own connection makes into smsrecv is noted (a temporary
        // trigger is seen by that connection only).
        CAdoRecordSet rs(client->frame->GetDatabase());
        ASSERT_TRUE(rs.Open(QStringLiteral("create temp table window_inserts (id)")));
        ASSERT_TRUE(rs.Open(QStringLiteral("create temp trigger window_insert after insert on main.smsrecv "
                                           "begin insert into window_inserts values (new.RecvID); end")));
    }
    QString DatabasePath() const { return client->frame->GetDatabase()->Object()->Path(); }
    CReportCtrl* list() { return page->List(); }
    // The handed-over messages as the platform hands them; returns once the window has
    // taken the reply (its rows listed).
    void HandOver(Way way, const std::vector<IncomingSms>& messages)
    {
        const int before = list()->GetItemCount();
        if (way == Way::Pushed) {
            client->server.Push(standin::NewMessagesReply(messages));
        } else {
            for (const IncomingSms& m : messages)
                queue->Add(m);
            page->OnCommand(CFSmsJS::ID_REFRESH);   // R: the list reloads and fetches
        }
        ASSERT_TRUE(testlink::WaitUntil([&] { return list()->GetItemCount() >= before + int(messages.size()); }));
    }
    // smsrecv as sender|text in the order stored.
    QStringList Stored()
    {
        QStringList out;
        CAdoRecordSet rs(client->frame->GetDatabase());
        if (!rs.Open(QStringLiteral("select SendNum, Msg from smsrecv order by RecvID")))
            return {QStringLiteral("<failed>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString from, text;
            rs.GetValueString(0, from);
            rs.GetValueString(1, text);
            out << from + QLatin1Char('|') + text;
        }
        return out;
    }
    // The list top to bottom as serial|sender|text|item data.
    QStringList Listed()
    {
        QStringList out;
        for (int r = 0; r < list()->GetItemCount(); ++r)
            out << QStringList{list()->GetItemText(r, 0), list()->GetItemText(r, 1), list()->GetItemText(r, 4),
                               QString::number(int32_t(list()->GetItemData(r)))}
                       .join(QLatin1Char('|'));
        return out;
    }
    // What the list must show for smsrecv: newest on top, serial numbers, RecvIDs.
    QStringList ListedFromTable()
    {
        QStringList out;
        CAdoRecordSet rs(client->frame->GetDatabase());
        if (!rs.Open(QStringLiteral("select RecvID, SendNum, Msg from smsrecv order by RecvID")))
            return {QStringLiteral("<failed>")};
        int serial = 0;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString id, from, text;
            rs.GetValueString(0, id);
            rs.GetValueString(1, from);
            rs.GetValueString(2, text);
            out.prepend(QStringList{QString::number(++serial), from, text, id}.join(QLatin1Char('|')));
        }
        return out;
    }
    int WindowInserts() { return client->Count(QStringLiteral("select count(*) from temp.window_inserts")); }
    // The automatic reply on (every message, no repeat check) with a sound for each message,
    // for this session and, through the settings file, for the next logins.
    void AnswerAutomatically()
    {
        ConnectionSettings& s = client->frame->Settings();
        s.AutoReply = 1;
        PRAVLEN_SET_WIDE(s, ConnectionSettings, AutoReplyText, QStringLiteral("已收到，谢谢"));
        PRAVLEN_SET_WIDE(s, ConnectionSettings, AutoReplyTrigger, QString());
        s.RegisterSkipDuplicates = 0;
        s.BeepOnReceive = 1;
        ASSERT_TRUE(client->frame->SaveSettings());
        page->LoadSettings(s);
        QFile wave(CMainFrame::GetAppFolder() + QStringLiteral("Nokia.wav"));
        ASSERT_TRUE(wave.open(QIODevice::WriteOnly));
        wave.write("RIFF");
    }
    // The numbers the automatic replies of this session went to (request 101, one item each),
    // sorted.
    QStringList Replied() const
    {
        QStringList numbers;
        for (const QByteArray& b : client->Bodies(CMD_SUBMIT_SMS))
            numbers << platform::ReadWide(b.constData() + 36 + 152, 32);
        numbers.sort();
        return numbers;
    }
    static QStringList SendersOf(const std::vector<IncomingSms>& messages)
    {
        QStringList numbers;
        for (const IncomingSms& m : messages)
            numbers << m.sendNum;
        numbers.sort();
        return numbers;
    }

    // With the automatic reply on (the sounds played go to `sounds`), `messages` handed over while
    // the store is blocked, then a close that keeps them.
    void KeepAtAClose(const Case& c, const std::vector<IncomingSms>& messages, QStringList& sounds)
    {
        AnswerAutomatically();
        inbox::SetSoundPlayer([&sounds](const QString& file) { sounds << file; });
        const QString path = DatabasePath();
        ASSERT_TRUE(block.Take(c.block, path));
        HandOver(c.way, messages);
        ASSERT_TRUE(testlink::WaitUntil([&] { return page->Writer().IsFailing(); }, 20000));
        Prompts::QueueAnswer(platform::IDNO);   // close now
        ASSERT_TRUE(client->frame->OnClose());
        ASSERT_EQ(foundation::KeptResultCount(path), int(messages.size()));
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::InboxQueue> queue;
    CFSmsJS* page = nullptr;
    StoreBlock block;
};

// While the store is blocked, the window takes the reply at once: the messages are listed as
// waiting (no RecvID, no pop-up), and the page says how many wait and why; the window's own
// connection never inserts them. Once the store takes them, each is stored once, in order,
// listed once with its RecvID, and the first three pop up.
TEST_P(IncomingStore, EveryMessageIsStoredOnceInOrderAndListedOnce)
{
    const Case c = GetParam();
    const std::vector<IncomingSms> five = Five();
    ASSERT_TRUE(block.Take(c.block, DatabasePath()));
    HandOver(c.way, five);

    if (c.block != Block::None) {
        // The reply is handled: every message waits, listed on top and marked, none stored.
        EXPECT_EQ(page->WaitingMessages(), 5u);
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(list()->GetItemText(r, 2), CFSmsJS::kWaitingMark) << r;
            EXPECT_LT(int32_t(list()->GetItemData(r)), 0) << r;
            EXPECT_EQ(list()->GetItemText(r, 4), five[size_t(4 - r)].msg) << r;
        }
        EXPECT_TRUE(inboxtest::Popups().isEmpty());
        ASSERT_TRUE(testlink::WaitUntil([&] { return !page->WaitingNote()->isHidden(); }, 20000));
        const QString note = page->WaitingNote()->text();
        const QString head = CFSmsJS::kWaitingNote.arg(5).arg(QString());
        EXPECT_TRUE(note.startsWith(head) && note.size() > head.size()) << note.toStdString();
        // Behind a read lock the writer's tries hold the file's pending lock for a moment, and
        // a read then is refused: the count is read once the file lets it.
        int stored = -1;
        ASSERT_TRUE(testlink::WaitUntil(
            [&] { return (stored = client->Count(QStringLiteral("select count(*) from smsrecv"))) >= 0; }, 20000));
        EXPECT_EQ(stored, 0);
        EXPECT_EQ(page->Writer().Written(), 0u);
        // A refresh meanwhile keeps them listed, once each, still waiting.
        const QStringList waiting = Listed();
        page->OnCommand(CFSmsJS::ID_REFRESH);
        ASSERT_TRUE(client->Settled());
        EXPECT_EQ(Listed(), waiting);
        ASSERT_TRUE(block.Release());
    }

    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0; }, 20000));
    EXPECT_EQ(Stored(), Expected(five));
    EXPECT_EQ(Listed(), ListedFromTable());
    EXPECT_TRUE(page->WaitingNote()->isHidden());
    EXPECT_EQ(WindowInserts(), 0);
    EXPECT_EQ(inboxtest::Popups().size(), 3);

    // A refresh lists the same rows.
    page->OnCommand(CFSmsJS::ID_REFRESH);
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(Listed(), ListedFromTable());
    EXPECT_EQ(Stored(), Expected(five));
}

INSTANTIATE_TEST_SUITE_P(Blocks, IncomingStore,
                         testing::Values(Case{Way::Pushed, Block::None}, Case{Way::Fetched, Block::None},
                                         Case{Way::Pushed, Block::ReadLock}, Case{Way::Fetched, Block::ReadLock},
                                         Case{Way::Pushed, Block::WriteLock}, Case{Way::Fetched, Block::WriteLock},
                                         Case{Way::Pushed, Block::NoJournal}, Case{Way::Fetched, Block::NoJournal}),
                         NameOf);

class IncomingStoreClose : public IncomingStore {
protected:
    // Logs in while the block holds the database; `before`: the prompts recorded before it. A
    // statement of the login that waits for the lock waits until the lock goes: a guard lets it
    // go if the login has not completed within a minute, and the test then fails.
    void LogInBesideTheBlock(int& before)
    {
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 3600000);
        testenv::LetGoUnlessDone guard([this] { block.Release(); });
        before = int(Prompts::Recorded().size());
        LogIn();
        guard.Done();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        ASSERT_FALSE(guard.LetGo()) << "the login waited for the lock";
    }
};

// The user closes while the messages wait: the close counts them with the results it asks
// about, and keeps them beside the database. The next login stores each once and takes them
// out of the kept file.
TEST_P(IncomingStoreClose, ACloseKeepsTheWaitingMessagesAndEveryLoginStoresEachOnce)
{
    const Case c = GetParam();
    const std::vector<IncomingSms> five = Five();
    const QString path = DatabasePath();
    ASSERT_TRUE(block.Take(c.block, path));
    HandOver(c.way, five);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->Writer().IsFailing(); }, 20000));

    Prompts::QueueAnswer(platform::IDNO);   // close now
    const int before = int(Prompts::Recorded().size());
    ASSERT_TRUE(client->frame->OnClose());
    ASSERT_EQ(Prompts::Recorded().size(), before + 1);
    EXPECT_EQ(Prompts::Recorded().last().text, CMainFrame::kUnstoredReceivedQuestion.arg(5));
    EXPECT_EQ(foundation::KeptResultCount(path), 5);
    const QString kept = foundation::KeptResultsPath(path);

    client.reset();
    ASSERT_TRUE(block.Release());
    LogIn();
    ASSERT_EQ(DatabasePath(), path);
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_EQ(Stored(), Expected(five));
    EXPECT_EQ(Listed(), ListedFromTable());
}

// Messages kept at a close are answered by the login that stores them: one automatic reply and
// one sound each, none in the session that kept them, none again at a later login.
TEST_P(IncomingStoreClose, MessagesKeptAtACloseGetOneAutomaticReplyEachFromTheLoginThatStoresThem)
{
    const Case c = GetParam();
    const std::vector<IncomingSms> four{Message(0), Message(1), Message(2), Message(3)};
    QStringList sounds;
    const QString path = DatabasePath();
    ASSERT_NO_FATAL_FAILURE(KeepAtAClose(c, four, sounds));
    EXPECT_EQ(Replied(), QStringList{});
    EXPECT_TRUE(sounds.isEmpty());

    client.reset();
    ASSERT_TRUE(block.Release());
    LogIn();
    EXPECT_EQ(Stored(), Expected(four));
    EXPECT_EQ(Replied(), SendersOf(four));
    EXPECT_EQ(sounds.size(), 4);
    EXPECT_TRUE(inboxtest::Popups().isEmpty());

    sounds.clear();
    client.reset();
    LogIn();
    EXPECT_EQ(Stored(), Expected(four));
    EXPECT_EQ(Replied(), QStringList{});
    EXPECT_TRUE(sounds.isEmpty());
}

// A close given up at the question about records that can be neither stored nor kept: the
// inbox's writer moved its messages into the kept store, the query log's (on a file whose kept
// store cannot be made) could not. The inbox rows say they are kept for the next login and wait
// no more, its note is gone, and its writer stores what comes next; the query log still lists
// its record as waiting, with its note.
TEST_P(IncomingStoreClose, AfterACloseGivenUpRowsOfMessagesMovedIntoTheKeptStoreSaySo)
{
    const Case c = GetParam();
    const QString path = DatabasePath();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("other.dat"));
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::link(testenv::Path(QStringLiteral("absent/journal")), copy + QStringLiteral("-journal")));
    ASSERT_TRUE(QFile::link(testenv::Path(QStringLiteral("absent/kept")), foundation::KeptResultsPath(copy)));
    CAdoConnection other;
    ASSERT_TRUE(other.ConnectAccess(copy, foundation::LocalDatabasePassword()));
    QPointer<CFSmsQueryLog> queries = new CFSmsQueryLog(client->frame);
    queries->SetDatabase(&other);
    queries->AddQueryRecord(querylog::MakeRecord(601, QStringLiteral("13800138001"), QStringLiteral("余额"),
                                                 QStringLiteral("您的余额为100元"), QDateTime::currentDateTime()));
    ASSERT_TRUE(testlink::WaitUntil([&] { return queries->Writer().IsFailing(); }, 20000));

    AnswerAutomatically();
    const std::vector<IncomingSms> four{Message(0), Message(1), Message(2), Message(3)};
    ASSERT_TRUE(block.Take(c.block, path));
    HandOver(c.way, four);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->Writer().IsFailing(); }, 20000));
    ASSERT_TRUE(testlink::WaitUntil([&] { return !page->WaitingNote()->isHidden(); }, 20000));

    Prompts::QueueAnswer(platform::IDNO);   // close now
    Prompts::QueueAnswer(platform::IDNO);   // ... but lose nothing: stay
    const int before = int(Prompts::Recorded().size());
    EXPECT_FALSE(client->frame->OnClose());
    ASSERT_EQ(Prompts::Recorded().size(), before + 2);
    EXPECT_EQ(Prompts::Recorded()[before].text, CMainFrame::kUnstoredReceivedQuestion.arg(5));
    const QString unkept = Prompts::Recorded().last().text;
    EXPECT_TRUE(unkept.startsWith(CMainFrame::kUnkeptReceivedQuestion.arg(1).section(QLatin1Char('\r'), 0, 0)))
        << unkept.toStdString();
    EXPECT_EQ(foundation::KeptResultCount(path), 4);

    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0; }));
    ASSERT_EQ(list()->GetItemCount(), 4);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(list()->GetItemText(r, 2), foundation::kKeptMark) << r;
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingNote()->isHidden(); }));
    EXPECT_TRUE(page->Writer().IsRunning());
    EXPECT_EQ(page->Writer().Failure(), QString());
    EXPECT_EQ(queries->WaitingRecords(), 1u);
    EXPECT_EQ(queries->List()->GetItemText(0, 4), CFSmsQueryLog::kWaitingMark);
    EXPECT_TRUE(testlink::WaitUntil([&] { return !queries->WaitingNote()->isHidden(); }));

    // What comes next is stored as the store takes it; the kept four stay marked.
    ASSERT_TRUE(block.Release());
    const IncomingSms next = Message(4);
    HandOver(c.way, {next});
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0; }, 20000));
    EXPECT_EQ(Stored(), Expected({next}));
    int kept = 0;
    for (int r = 0; r < list()->GetItemCount(); ++r)
        kept += list()->GetItemText(r, 2) == foundation::kKeptMark ? 1 : 0;
    EXPECT_EQ(kept, 4);
    EXPECT_TRUE(page->WaitingNote()->isHidden());
    EXPECT_TRUE(testlink::WaitUntil([&] { return Replied() == SendersOf({next}); }));

    // An apply of the kept store in the session (as a send's check of its rows runs one) stores
    // the four: their rows take their RecvIDs and each is answered once.
    foundation::ApplyKeptResults(*client->frame->GetDatabase());
    ASSERT_TRUE(testlink::WaitUntil([&] { return Replied().size() == 5; }));
    EXPECT_EQ(Replied(), SendersOf({four[0], four[1], four[2], four[3], next}));
    EXPECT_EQ(Stored(), Expected({next, four[0], four[1], four[2], four[3]}));
    ASSERT_EQ(list()->GetItemCount(), 5);
    for (int r = 0; r < 5; ++r) {
        EXPECT_GT(int32_t(list()->GetItemData(r)), 0) << r;
        EXPECT_NE(list()->GetItemText(r, 2), foundation::kKeptMark) << r;
    }
    delete queries;
}

// The login meets the database held (another connection's write lock or read, or a journal
// that cannot be made) while messages are kept: it completes with the store still held (a login
// statement waiting for the lock would wait the whole, long, busy time), and the user is told
// once. Once the store takes them, still in the same session, each kept message is stored once,
// listed with its RecvID and answered once.
TEST_P(IncomingStoreClose, ALoginBesideAHeldDatabaseCompletesAndStoresTheKeptMessagesOnceTheStoreTakesThem)
{
    const Case c = GetParam();
    const std::vector<IncomingSms> four{Message(0), Message(1), Message(2), Message(3)};
    QStringList sounds;
    const QString path = DatabasePath();
    const auto copies = [&] {
        return std::pair{client->Count(QStringLiteral("select count(*) from users")),
                         client->Count(QStringLiteral("select count(*) from gaddress"))};
    };
    const auto copied = copies();
    ASSERT_GT(copied.first, 0);
    ASSERT_GT(copied.second, 0);
    ASSERT_NO_FATAL_FAILURE(KeepAtAClose(c, four, sounds));
    // A send list's result is kept beside them.
    sms::RegisterKeptResults();
    sms::SaveItemStatus result;
    result.sendId = 5101;
    result.state = QStringLiteral("1");
    result.mobile = QStringLiteral("13800138000");
    result.log = true;
    ASSERT_TRUE(foundation::KeepResults(path, sms::kKeptKind, {foundation::KeptRecordOf(result)}, nullptr));

    client.reset();
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(LogInBesideTheBlock(before));
    // Told once: that the database is held or, when its writes fail, what the apply left (the
    // results, then the received records, one message each), to be stored in this session.
    const auto head = [](const QString& text) { return text.section(QLatin1Char('\r'), 0, 0); };
    const QStringList expected = c.block == Block::NoJournal
                                     ? QStringList{head(foundation::kKeptResultsLeftSoonText.arg(1)),
                                                   head(foundation::kKeptReceivedLeftSoonText.arg(4))}
                                     : QStringList{CMainFrame::kDatabaseHeldText};
    QStringList told;
    for (qsizetype i = before; i < Prompts::Recorded().size(); ++i)
        told << (c.block == Block::NoJournal ? head(Prompts::Recorded()[i].text) : Prompts::Recorded()[i].text);
    EXPECT_EQ(told, expected);
    EXPECT_EQ(client->Count(QStringLiteral("select count(*) from smsrecv")), 0);
    const QString logged = QStringLiteral("select count(*) from smslog where SendID=5101");
    EXPECT_EQ(client->Count(logged), 0);
    EXPECT_EQ(Replied(), QStringList{});

    ASSERT_TRUE(block.Release());
    ASSERT_TRUE(testlink::WaitUntil([&] { return Replied().size() >= 4; }, 20000));
    ASSERT_TRUE(testlink::WaitUntil([&] { return !client->frame->Timers().IsArmed(postlogin::kTimerKeptRetry); }));
    EXPECT_EQ(Stored(), Expected(four));
    EXPECT_EQ(client->Count(logged), 1);
    EXPECT_EQ(Replied(), SendersOf(four));
    EXPECT_EQ(sounds.size(), 4);
    EXPECT_EQ(Listed(), ListedFromTable());
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(path)));
    // And told once more, when they are stored: the five records of the message said would be.
    ASSERT_EQ(Prompts::Recorded().size(), before + expected.size() + 1);
    EXPECT_EQ(Prompts::Recorded().back().text, foundation::kKeptStoredLaterText.arg(5));
    EXPECT_EQ(WindowInserts(), 0);
    // The local copies of the account list and the public book are whole, and once each.
    EXPECT_EQ(copies(), copied);
}

// A login beside a held database with nothing kept: the user hears that the database is held,
// and nothing more once it is free (no count of records stored: none were).
TEST_P(IncomingStoreClose, ALoginBesideAHeldDatabaseWithNothingKeptTellsNoCountOnceItIsFree)
{
    const Case c = GetParam();
    const QString path = DatabasePath();
    client.reset();
    ASSERT_TRUE(block.Take(c.block, path));
    int before = 0;
    ASSERT_NO_FATAL_FAILURE(LogInBesideTheBlock(before));
    ASSERT_TRUE(block.Release());
    ASSERT_TRUE(testlink::WaitUntil([&] { return !client->frame->Timers().IsArmed(postlogin::kTimerKeptRetry); }, 20000));
    QStringList told;
    for (qsizetype i = before; i < Prompts::Recorded().size(); ++i)
        told << Prompts::Recorded()[i].text;
    EXPECT_EQ(told, c.block == Block::NoJournal ? QStringList{} : QStringList{CMainFrame::kDatabaseHeldText});
}

INSTANTIATE_TEST_SUITE_P(Blocks, IncomingStoreClose,
                         testing::Values(Case{Way::Pushed, Block::WriteLock}, Case{Way::Fetched, Block::ReadLock},
                                         Case{Way::Pushed, Block::NoJournal}),
                         NameOf);

class IncomingRecords : public IncomingStore {
protected:
    // A trigger on smsrecv that refuses the message `text`, for a reason of its own.
    void Refuse(const QString& text)
    {
        CAdoRecordSet rs(client->frame->GetDatabase());
        ASSERT_TRUE(rs.Open(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON smsrecv WHEN NEW.Msg='%1' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused by the check'); END")
                                .arg(text)));
    }
    // The row of the message `text` on the list, or -1.
    int RowOf(const QString& text)
    {
        for (int r = 0; r < list()->GetItemCount(); ++r) {
            if (list()->GetItemText(r, 4) == text)
                return r;
        }
        return -1;
    }
};

// The store refuses one message of three for a reason of its own: the other two are stored and
// listed with their RecvIDs; the refused one stays listed, marked as not stored with the store's
// reason, and is kept beside the database for the next login (which tries it again). It is no
// longer waiting: nothing holds the close, and what it keeps is the kept record.
TEST_P(IncomingRecords, AMessageTheStoreRefusesIsListedAsNotStoredAndKeptAndHoldsBackNoOther)
{
    const std::vector<IncomingSms> three{Message(0), Message(1), Message(2)};
    Refuse(three[1].msg);
    HandOver(GetParam().way, three);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0; }, 20000));
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->Writer().Kept() == 1u; }, 20000));

    EXPECT_EQ(Stored(), Expected({three[0], three[2]}));
    const int refused = RowOf(three[1].msg);
    ASSERT_GE(refused, 0);
    const QString mark = list()->GetItemText(refused, 2);
    EXPECT_EQ(mark, foundation::kNotStoredMark.arg(QStringLiteral("数据库的规则拒绝了该记录（refused by the check）")));
    EXPECT_LE(int32_t(list()->GetItemData(refused)), 0);
    for (const IncomingSms& m : {three[0], three[2]}) {
        const int row = RowOf(m.msg);
        ASSERT_GE(row, 0);
        EXPECT_GT(int32_t(list()->GetItemData(row)), 0);
        EXPECT_NE(list()->GetItemText(row, 2), CFSmsJS::kWaitingMark);
    }
    EXPECT_EQ(page->Writer().GivenUp(), 1u);
    EXPECT_EQ(page->Writer().Pending(), 0u);
    EXPECT_EQ(foundation::KeptResultCount(DatabasePath()), 1);
    EXPECT_EQ(inboxtest::Popups().size(), 2);

    // A refresh lists it again as not stored; the close asks nothing about it.
    page->OnCommand(CFSmsJS::ID_REFRESH);
    ASSERT_TRUE(client->Settled());
    ASSERT_EQ(list()->GetItemCount(), 3);
    EXPECT_EQ(list()->GetItemText(0, 2), mark);
    const int before = int(Prompts::Recorded().size());
    ASSERT_TRUE(client->frame->OnClose());
    EXPECT_EQ(Prompts::Recorded().size(), before);
    EXPECT_EQ(foundation::KeptResultCount(DatabasePath()), 1);
}

// The refused message cannot be kept at once (another connection holds the kept store): it
// waits in the writer, and the close counts it in its question; given up, the close leaves it
// waiting, and it is kept once the kept store lets it.
TEST_P(IncomingRecords, ARefusedMessageTheKeptStoreCannotTakeYetIsCountedByTheClose)
{
    const QString path = DatabasePath();
    ASSERT_TRUE(foundation::KeepResults(path, QStringLiteral("other"), {QByteArray("x")}, nullptr));
    auto held = std::make_unique<testenv::ThreadLock>(foundation::KeptResultsPath(path),
                                                      foundation::LocalDatabasePassword(), "BEGIN IMMEDIATE");
    ASSERT_TRUE(held->Holding());
    const std::vector<IncomingSms> three{Message(0), Message(1), Message(2)};
    Refuse(three[1].msg);
    HandOver(GetParam().way, three);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0; }, 20000));
    EXPECT_EQ(Stored(), Expected({three[0], three[2]}));
    EXPECT_EQ(page->Writer().Pending(), 1u);

    Prompts::QueueAnswer(platform::IDCANCEL);   // stay
    const int before = int(Prompts::Recorded().size());
    EXPECT_FALSE(client->frame->OnClose());
    ASSERT_EQ(Prompts::Recorded().size(), before + 1);
    EXPECT_EQ(Prompts::Recorded().last().text, CMainFrame::kUnstoredReceivedQuestion.arg(1));

    held->Release();
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->Writer().Pending() == 0; }, 20000));
    EXPECT_EQ(foundation::KeptResultCount(path), 2);
}

// Messages are known by their hand-over, never by their likeness: two identical replies of one
// sender within a second (the platform's ids 801 and 802), and two identical ones with no valid
// time handed over in separate replies, are four rows.
TEST_P(IncomingRecords, IdenticalMessagesHandedOverApartAreRowsOfTheirOwn)
{
    // All records: a message with no valid time is listed by a reload too.
    page->SetTodayOnly(false);
    page->LoadList();
    ASSERT_TRUE(client->Settled());
    IncomingSms ok = Message(0);
    ok.msg = QStringLiteral("OK");
    ok.recvTime = platform::ToSystemTime(QDateTime(platform::Clock::Now().date(), QTime(9, 30, 15, 200)));
    IncomingSms again = ok;
    ok.msgId = 801;
    again.msgId = 802;
    again.recvTime = platform::ToSystemTime(QDateTime(platform::Clock::Now().date(), QTime(9, 30, 16, 0)));
    HandOver(GetParam().way, {ok, again});
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0; }, 20000));

    IncomingSms timeless = Message(1);
    timeless.msg = QStringLiteral("1");
    timeless.recvTime = {};
    for (int32_t id : {901, 902}) {
        timeless.msgId = id;
        HandOver(GetParam().way, {timeless});
        ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0; }, 20000));
    }
    EXPECT_EQ(Stored(), Expected({ok, again, timeless, timeless}));
    int listed = 0;
    for (int r = 0; r < list()->GetItemCount(); ++r)
        listed += int32_t(list()->GetItemData(r)) > 0 ? 1 : 0;
    EXPECT_EQ(listed, 4);
}

// A message the store refuses is listed as not stored, with the store's reason, after every
// restart while it stays refused; once a login stores it, it is listed from the table and
// answered then, once.
TEST_P(IncomingRecords, ARefusedMessageIsListedAsNotStoredAfterARestartUntilALoginStoresIt)
{
    AnswerAutomatically();
    const std::vector<IncomingSms> three{Message(0), Message(1), Message(2)};
    Refuse(three[1].msg);
    HandOver(GetParam().way, three);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->Writer().Kept() == 1u; }, 20000));
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0 && Replied().size() == 2; }));

    const auto notStored = [&] {
        const int row = RowOf(three[1].msg);
        return row < 0 ? QString() : list()->GetItemText(row, 2);
    };
    for (int login = 0; login < 2; ++login) {
        client.reset();
        LogIn();
        ASSERT_EQ(list()->GetItemCount(), 3) << login;
        const QString mark = notStored();
        EXPECT_TRUE(mark.startsWith(foundation::kNotStoredMark.arg(QString()))) << mark.toStdString();
        EXPECT_TRUE(mark.contains(QLatin1String("refused by the check"))) << mark.toStdString();
        EXPECT_LE(int32_t(list()->GetItemData(RowOf(three[1].msg))), 0);
        EXPECT_EQ(page->WaitingMessages(), 0u);
        EXPECT_EQ(Replied(), QStringList{});
        // A refresh lists it once, still not stored.
        page->OnCommand(CFSmsJS::ID_REFRESH);
        ASSERT_TRUE(client->Settled());
        EXPECT_EQ(list()->GetItemCount(), 3);
        EXPECT_EQ(notStored(), mark);
    }

    CAdoRecordSet rs(client->frame->GetDatabase());
    ASSERT_TRUE(rs.Open(QStringLiteral("DROP TRIGGER refuse")));
    client.reset();
    LogIn();
    EXPECT_EQ(Stored(), Expected({three[0], three[2], three[1]}));
    ASSERT_EQ(list()->GetItemCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_GT(int32_t(list()->GetItemData(r)), 0) << r;
    EXPECT_EQ(Replied(), QStringList{three[1].sendNum});
    EXPECT_FALSE(QFile::exists(foundation::KeptResultsPath(DatabasePath())));
}

// A message refused at its receipt, then stored by an apply of the kept store in the same
// session (the database takes it now): its row is the stored one, once, with its RecvID and
// without the not-stored mark.
TEST_P(IncomingRecords, AMessageRefusedAtReceiptAndStoredByAnApplyInTheSessionIsOneRowWithItsRecvId)
{
    const std::vector<IncomingSms> three{Message(0), Message(1), Message(2)};
    Refuse(three[1].msg);
    HandOver(GetParam().way, three);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->Writer().Kept() == 1u; }, 20000));
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingMessages() == 0; }, 20000));
    CAdoRecordSet rs(client->frame->GetDatabase());
    ASSERT_TRUE(rs.Open(QStringLiteral("DROP TRIGGER refuse")));

    EXPECT_EQ(foundation::ApplyKeptResults(*client->frame->GetDatabase()).stored, 1);
    ASSERT_TRUE(testlink::WaitUntil([&] {
        const int row = RowOf(three[1].msg);
        return row >= 0 && int32_t(list()->GetItemData(row)) > 0;
    }));
    EXPECT_EQ(Stored(), Expected({three[0], three[2], three[1]}));
    ASSERT_EQ(list()->GetItemCount(), 3);
    QList<int32_t> ids;
    for (int r = 0; r < 3; ++r) {
        ids << int32_t(list()->GetItemData(r));
        EXPECT_FALSE(list()->GetItemText(r, 2).startsWith(foundation::kNotStoredMark.arg(QString()))) << r;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int32_t>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(Ways, IncomingRecords,
                         testing::Values(Case{Way::Pushed, Block::None}, Case{Way::Fetched, Block::None}), NameOf);

}  // namespace
