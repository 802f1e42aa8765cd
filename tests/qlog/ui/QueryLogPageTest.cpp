// The query-service log against the stand-in: new records on top with their ordinals and the
// querier's name from the books, the delivery-state passes, reloads between today and all
// records, nothing sent without the service, and replies that promise more than they hold.
#include "QlogFixture.h"
#include "lib/ThreadLock.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/KeptResults.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"
#include "services/querylog/QueryLogRecords.h"
#include "services/querylog/QueryLogStore.h"
#include "shell/net/CommandCodes.h"
#include "shell/WideField.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/ui/DLG_Send.h"

#include <QFile>

using namespace qlogtest;
using querylog::MakeRecord;

namespace {

class QueryLog : public LoggedIn {
protected:
    void SetUp() override
    {
        LoggedIn::SetUp();
        Allow();
    }
    void Allow()
    {
        SetCompanyFlags(CompanyFlags::COMPANY_SMS_QUERY);
        // Every rights bit: both books are looked in.
        frame()->m_nRights = -1;
    }
    QDateTime Today(int hour) const { return QDateTime(platform::Clock::Now().date(), QTime(hour, 0)); }
    void Contact(const char* table, const QString& name, const QString& mobile)
    {
        ASSERT_TRUE(Run(QStringLiteral("insert into %1 (UserType, GroupID, Name, Mobile) values ('1', '(', ?, ?)")
                            .arg(QLatin1String(table)),
                        {CAdoVariant(name), CAdoVariant(mobile)}));
    }
    CFSmsQueryLog* ShowToday(int rows)
    {
        frame()->GetBaseView()->ShowPage(24);
        auto* page = Page<CFSmsQueryLog>(24);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(client->Settled());
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == rows && page->WaitingRecords() == 0; }));
        return page;
    }
    void ThreeRecords()
    {
        Contact("gaddress", QStringLiteral("公用张伟"), QStringLiteral("13800138001"));
        Contact("paddress", QStringLiteral("张伟"), QStringLiteral("13800138001"));
        log->AddRecords(Corp(), {Record(501, QStringLiteral("13800138001"), QStringLiteral("余额"),
                                        QStringLiteral("您的余额为100元"), Today(8)),
                                 Record(502, QStringLiteral("13900139002"), QStringLiteral("天气"), QStringLiteral("晴"),
                                        Today(9)),
                                 Record(503, QStringLiteral("%"), QStringLiteral("帮助"), QStringLiteral("回复1"),
                                        Today(10))});
    }
    // A record as the platform hands it: its QueryLogID 9000 above its SendID.
    static querylog::QueryLogRecord Record(int32_t sendId, const QString& number, const QString& query,
                                           const QString& reply, const QDateTime& time)
    {
        querylog::QueryLogRecord r = MakeRecord(sendId, number, query, reply, time);
        r.QueryLogID = 9000 + sendId;
        return r;
    }
    QStringList StoredRows() { return Column(QStringLiteral("select SendID || '|' || Sender from QueryLog order by rowid")); }
};

TEST_F(QueryLog, NewRecordsGoOnTopNumberedAndNamedFromThePersonalBook)
{
    ThreeRecords();
    CFSmsQueryLog* page = ShowToday(3);
    ASSERT_EQ(Bodies(CMD_LIST_QUERY_LOG).size(), 1);
    const QByteArray ask = Bodies(CMD_LIST_QUERY_LOG)[0];
    ASSERT_EQ(ask.size(), 8);
    EXPECT_EQ(Int(ask, 0), Corp());
    EXPECT_EQ(Int(ask, 4), frame()->m_nUserID);

    CReportCtrl* list = page->List();
    EXPECT_EQ(Column(list, 0), (QStringList{"3", "2", "1"}));
    // "%" is a number like any other: it names nobody.
    EXPECT_EQ(Column(list, 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));
    EXPECT_EQ(Column(list, 3), (QStringList{"回复1", "晴", "您的余额为100元"}));
    EXPECT_EQ(Column(list, 4), (QStringList{"提交成功", "提交成功", "提交成功"}));
    EXPECT_EQ(list->GetItemText(2, 5), Today(8).toString(QStringLiteral("yyyy.MM.dd HH:mm")));
    EXPECT_EQ(uint32_t(list->GetItemData(2)), 501u);
    EXPECT_EQ(Column(QStringLiteral("select Sender from QueryLog order by SendID")),
              (QStringList{"张伟", "", ""}));

    // The table reads back the same rows and numbers on the all-records page, once.
    frame()->GetBaseView()->ShowPage(25);
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(Column(list, 0), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));
    EXPECT_EQ(Bodies(CMD_LIST_QUERY_LOG).size(), 2);
    frame()->GetBaseView()->ShowPage(25);
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(Bodies(CMD_LIST_QUERY_LOG).size(), 2);
    frame()->GetBaseView()->ShowPage(24);
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(Bodies(CMD_LIST_QUERY_LOG).size(), 3);
}

// What keeps the store from taking new records: another connection's read or write lock held
// past the busy time, or a journal that cannot be created beside the file.
enum class Block { ReadLock, WriteLock, NoJournal };

class QueryLogBlocked : public QueryLog, public testing::WithParamInterface<Block> {
protected:
    void SetUp() override
    {
        QueryLog::SetUp();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
        ASSERT_TRUE(frame()->GetDatabase()->Open(QString()));   // with the short busy time
    }
    void TearDown() override
    {
        Release();
        platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), ado::kDefaultBusyTimeoutMs);
        QueryLog::TearDown();
    }
    QString DatabasePath() const { return frame()->GetDatabase()->Object()->Path(); }
    bool Take(Block block)
    {
        m_block = block;
        const QString path = DatabasePath();
        if (block == Block::NoJournal)
            return QFile::link(testenv::Path(QStringLiteral("absent/journal")), path + QStringLiteral("-journal"));
        m_lock = std::make_unique<testenv::ThreadLock>(
            path, foundation::LocalDatabasePassword(),
            block == Block::WriteLock ? "BEGIN IMMEDIATE" : "BEGIN; SELECT count(*) FROM QueryLog");
        return m_lock->Holding();
    }
    bool Release()
    {
        bool ok = true;
        if (m_block == Block::NoJournal && client)
            ok = QFile::remove(DatabasePath() + QStringLiteral("-journal"));
        m_lock.reset();
        m_block.reset();
        return ok;
    }
    // The page shown while the store is blocked: the three records listed waiting at once.
    CFSmsQueryLog* ShowBlocked()
    {
        frame()->GetBaseView()->ShowPage(24);
        auto* page = Page<CFSmsQueryLog>(24);
        EXPECT_NE(page, nullptr);
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->WaitingRecords() == 3; }));
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->Writer().IsFailing(); }, 20000));
        return page;
    }
    std::optional<Block> m_block;
    std::unique_ptr<testenv::ThreadLock> m_lock;
};

std::string BlockName(const testing::TestParamInfo<Block>& info)
{
    static const char* names[] = {"ReadLock", "WriteLock", "NoJournal"};
    return names[int(info.param)];
}

const QStringList kStoredRows{QStringLiteral("501|张伟"), QStringLiteral("502|"), QStringLiteral("503|")};

// The platform hands each record over once. While the store refuses them they are listed on
// top, marked as waiting, a note says how many and why, nothing asks the user, a refresh keeps
// them listed once, and delete passes over them; once the store takes them each is stored
// once, in order, named from the books, and its row takes its ordinal and name. Handed over
// again (the platform's QueryLogID QueryLog holds already), none is stored twice.
TEST_P(QueryLogBlocked, NewRecordsWaitListedAndAreStoredOnceWhenTheStoreTakesThem)
{
    ThreeRecords();
    ASSERT_TRUE(Take(GetParam()));
    CFSmsQueryLog* page = ShowBlocked();
    CReportCtrl* list = page->List();
    const QString w = CFSmsQueryLog::kWaitingMark;
    EXPECT_EQ(Column(list, 0), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"%", "13900139002", "13800138001"}));
    EXPECT_EQ(Column(list, 4), (QStringList{w, w, w}));
    ASSERT_TRUE(testlink::WaitUntil([&] { return !page->WaitingNote()->isHidden(); }));
    const QString note = page->WaitingNote()->text();
    EXPECT_TRUE(note.startsWith(CFSmsQueryLog::kWaitingNote.arg(3).arg(QString()))) << note.toStdString();
    EXPECT_GT(note.size(), CFSmsQueryLog::kWaitingNote.arg(3).arg(QString()).size());
    if (GetParam() != Block::NoJournal) {
        EXPECT_TRUE(note.contains(QLatin1String("database is locked"))) << note.toStdString();
    }
    EXPECT_TRUE(Prompted().isEmpty());

    page->OnCommand(CFSmsQueryLog::ID_REFRESH);
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(Column(list, 4), (QStringList{w, w, w}));
    list->SelectItem(0);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(page->WaitingRecords(), 3u);
    ASSERT_TRUE(Release());

    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingRecords() == 0; }, 20000));
    EXPECT_EQ(StoredRows(), kStoredRows);
    EXPECT_EQ(Column(list, 0), (QStringList{"3", "2", "1"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));
    EXPECT_EQ(Column(list, 4), (QStringList{"提交成功", "提交成功", "提交成功"}));
    EXPECT_TRUE(page->WaitingNote()->isHidden());
    EXPECT_TRUE(Prompted().isEmpty());

    // The same record once more: still one row, listed once.
    const QByteArray again = querylog::MakeNewRecordsReply(
        {Record(501, QStringLiteral("13800138001"), QStringLiteral("余额"), QStringLiteral("您的余额为100元"), Today(8))});
    page->OnServerReply(CMD_LIST_QUERY_LOG, again);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingRecords() == 0; }, 20000));
    EXPECT_EQ(StoredRows(), kStoredRows);
    EXPECT_EQ(Column(list, 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));
    page->OnCommand(CFSmsQueryLog::ID_REFRESH);
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(Column(list, 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));

    // A new record twice in one reply, beside one stored already: the new one is stored once.
    const auto fresh = Record(504, QStringLiteral("13800138001"), QStringLiteral("积分"), QStringLiteral("100分"), Today(11));
    page->OnServerReply(CMD_LIST_QUERY_LOG,
                        querylog::MakeNewRecordsReply(
                            {fresh, Record(502, QStringLiteral("13900139002"), QStringLiteral("天气"), QStringLiteral("晴"), Today(9)),
                             fresh}));
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingRecords() == 0; }, 20000));
    EXPECT_EQ(StoredRows(), kStoredRows + QStringList{QStringLiteral("504|张伟")});
}

// The user closes while the records wait: the close counts them and keeps them beside the
// database. The next login stores each once and takes them out of the kept file.
TEST_P(QueryLogBlocked, ACloseKeepsTheWaitingRecordsAndEveryLoginStoresEachOnce)
{
    ThreeRecords();
    const QString path = DatabasePath();
    ASSERT_TRUE(Take(GetParam()));
    ShowBlocked();

    platform::Prompts::QueueAnswer(platform::IDNO);   // close now
    ASSERT_TRUE(frame()->OnClose());
    ASSERT_EQ(Prompted(), QStringList{CMainFrame::kUnstoredReceivedQuestion.arg(3)});
    EXPECT_EQ(foundation::KeptResultCount(path), 3);
    const QString kept = foundation::KeptResultsPath(path);

    ASSERT_TRUE(Release());
    LogIn();
    Allow();
    ASSERT_EQ(DatabasePath(), path);
    EXPECT_FALSE(QFile::exists(kept));
    EXPECT_EQ(StoredRows(), kStoredRows);
    EXPECT_EQ(Column(ShowToday(3)->List(), 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));
}

INSTANTIATE_TEST_SUITE_P(Blocks, QueryLogBlocked, testing::Values(Block::ReadLock, Block::WriteLock, Block::NoJournal),
                         BlockName);

// The store refuses one record of three for a reason of its own (a trigger): the other two are
// stored, named and listed; the refused one stays listed, its state the not-stored mark with the
// store's reason, is kept beside the database for the next login, asks for no state, and no
// longer waits: the close asks nothing about it.
TEST_F(QueryLog, ARecordTheStoreRefusesIsListedAsNotStoredAndKeptAndHoldsBackNoOther)
{
    ASSERT_TRUE(Run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON QueryLog WHEN NEW.RecvMsg='天气' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by the check'); END")));
    ThreeRecords();
    CFSmsQueryLog* page = ShowToday(3);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->Writer().Kept() == 1u; }, 20000));
    EXPECT_EQ(StoredRows(), (QStringList{"501|张伟", "503|"}));
    CReportCtrl* list = page->List();
    EXPECT_EQ(Column(list, 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));
    const QString mark = list->GetItemText(1, 4);
    EXPECT_TRUE(mark.startsWith(foundation::kNotStoredMark.arg(QString()))) << mark.toStdString();
    EXPECT_TRUE(mark.contains(QLatin1String("refused by the check"))) << mark.toStdString();
    EXPECT_EQ(list->GetItemText(0, 4), QStringLiteral("提交成功"));
    EXPECT_EQ(list->GetItemText(2, 4), QStringLiteral("提交成功"));
    EXPECT_TRUE(page->IsWaitingRow(1));
    EXPECT_EQ(page->SendIdOf(1), 502);
    EXPECT_EQ(foundation::KeptResultCount(frame()->GetDatabase()->Object()->Path()), 1);

    // A refresh lists it again as not stored; the close asks nothing about it.
    page->OnCommand(CFSmsQueryLog::ID_REFRESH);
    ASSERT_TRUE(client->Settled());
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(0, 4), mark);
    ASSERT_TRUE(frame()->OnClose());
    EXPECT_TRUE(Prompted().isEmpty());
}

// While the store still refuses it, the refused record is listed after every restart, once, as
// not stored with the store's reason (the login tried it again); once the store takes it, the
// next login stores it and it is listed from the table.
TEST_F(QueryLog, ARefusedRecordIsListedAsNotStoredAfterARestartUntilALoginStoresIt)
{
    ASSERT_TRUE(Run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON QueryLog WHEN NEW.RecvMsg='天气' "
                                   "BEGIN SELECT RAISE(ABORT, 'refused by the check'); END")));
    ThreeRecords();
    ASSERT_TRUE(testlink::WaitUntil([&] { return ShowToday(3)->Writer().Kept() == 1u; }, 20000));
    for (int login = 0; login < 2; ++login) {
        LogIn();
        Allow();
        CFSmsQueryLog* page = ShowToday(3);
        CReportCtrl* list = page->List();
        EXPECT_EQ(Column(list, 1), (QStringList{"13900139002", "%", "13800138001-张伟"})) << login;
        const QString mark = list->GetItemText(0, 4);
        EXPECT_TRUE(mark.startsWith(foundation::kNotStoredMark.arg(QString()))) << mark.toStdString();
        EXPECT_TRUE(mark.contains(QLatin1String("refused by the check"))) << mark.toStdString();
        EXPECT_TRUE(page->IsWaitingRow(0));
        page->OnCommand(CFSmsQueryLog::ID_REFRESH);
        ASSERT_TRUE(client->Settled());
        EXPECT_EQ(Column(list, 4), (QStringList{mark, "提交成功", "提交成功"})) << login;
    }

    ASSERT_TRUE(Run(QStringLiteral("DROP TRIGGER refuse")));
    LogIn();
    Allow();
    CFSmsQueryLog* page = ShowToday(3);
    EXPECT_EQ(StoredRows(), (QStringList{"501|张伟", "503|", "502|"}));
    EXPECT_EQ(Column(page->List(), 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"提交成功", "提交成功", "提交成功"}));
    EXPECT_FALSE(page->IsWaitingRow(1));
}

// Records are known by the platform's QueryLogID, never by their likeness: two identical answers
// to one querier within a second (ids 801 and 802), and two identical ones with no valid time
// handed over in separate replies, are four rows.
TEST_F(QueryLog, IdenticalRecordsOfDifferentIdsAreRowsOfTheirOwn)
{
    CFSmsQueryLog* page = ShowToday(0);
    const auto record = [](int32_t id, int32_t sendId, const QDateTime& time) {
        querylog::QueryLogRecord r = MakeRecord(sendId, QStringLiteral("13900139002"), QStringLiteral("OK"),
                                                QStringLiteral("收到"), time);
        r.QueryLogID = id;
        return r;
    };
    const QDateTime at = Today(9);
    page->OnServerReply(CMD_LIST_QUERY_LOG,
                        querylog::MakeNewRecordsReply({record(801, 601, at), record(802, 602, at.addMSecs(800))}));
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingRecords() == 0; }, 20000));
    for (int32_t id : {901, 902}) {
        page->OnServerReply(CMD_LIST_QUERY_LOG, querylog::MakeNewRecordsReply({record(id, 700, QDateTime())}));
        ASSERT_TRUE(testlink::WaitUntil([&] { return page->WaitingRecords() == 0; }, 20000));
    }
    EXPECT_EQ(Column(QStringLiteral("select QueryLogID || '|' || SendID from QueryLog order by rowid")),
              (QStringList{"801|601", "802|602", "901|700", "902|700"}));
    EXPECT_EQ(page->List()->GetItemCount(), 4);
}

TEST_F(QueryLog, OneStatePassUpdatesTableAndRowsThenTheChainEnds)
{
    ThreeRecords();
    CFSmsQueryLog* page = ShowToday(3);
    log->SetStatus(502, 10);
    log->SetStatus(501, 12);
    page->OnCommand(CFSmsQueryLog::ID_REFRESH_STATUS);
    ASSERT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemText(1, 4) == QStringLiteral("发送成功"); }));
    ASSERT_TRUE(client->Settled());
    const QList<QByteArray> asks = Bodies(CMD_QUERY_SEND_STATUS);
    ASSERT_EQ(asks.size(), 1);   // the next pass starts past the last row and sends nothing
    ASSERT_EQ(asks[0].size(), 8 + 44 * 3);
    EXPECT_EQ(Int(asks[0], 4), 3);
    EXPECT_EQ(Int(asks[0], 8), 503);
    EXPECT_EQ(Int(asks[0], 8 + 44 + 4), 1);
    EXPECT_EQ(Column(page->List(), 4), (QStringList{"提交成功", "发送成功", "接收成功"}));
    EXPECT_EQ(Column(QStringLiteral("select Status from QueryLog order by SendID")), (QStringList{"12", "10", "0"}));
    EXPECT_EQ(page->PassCounter(), 1);

    // Rows whose state is final are not asked for again.
    page->OnCommand(CFSmsQueryLog::ID_REFRESH_STATUS);
    ASSERT_TRUE(testlink::WaitUntil([&] { return Bodies(CMD_QUERY_SEND_STATUS).size() == 2; }));
    ASSERT_TRUE(client->Settled());
    const QByteArray second = Bodies(CMD_QUERY_SEND_STATUS)[1];
    ASSERT_EQ(Int(second, 4), 2);
    EXPECT_EQ(Int(second, 8), 503);
    EXPECT_EQ(Int(second, 8 + 44), 502);
}

TEST_F(QueryLog, PassesWalkTwoHundredRowsAtATime)
{
    auto* page = Page<CFSmsQueryLog>(24);
    ASSERT_NE(page, nullptr);
    QList<QByteArray> sent;
    page->SetRequestSender([&](uint32_t code, QByteArray body) {
        if (code == CMD_QUERY_SEND_STATUS)
            sent << body;
        return true;
    });
    for (int i = 1; i <= 450; ++i)
        ASSERT_TRUE(querylog::Insert(*frame()->GetDatabase(),
                                     MakeRecord(i, QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0')), {}, {},
                                                Today(8).addSecs(i)),
                                     {}));
    // Row 5 is final: pass 0 walks on to row 200 to fill its 200 entries.
    ASSERT_TRUE(Run(QStringLiteral("update QueryLog set Status=12 where SendID=445")));
    page->LoadLog();
    ASSERT_EQ(page->List()->GetItemCount(), 450);
    const auto rowsOf = [](const QByteArray& body) {
        QList<int> rows;
        for (int i = 0; i < Int(body, 4); ++i)
            rows << Int(body, 8 + 44 * i + 4);
        return rows;
    };
    const auto answerNothing = [&] {
        std::vector<sendlog::StatusNews> none;
        page->OnServerReply(CMD_QUERY_SEND_STATUS, sendlog::MakeStatusReply(none));
    };
    ASSERT_EQ(sent.size(), 1);
    QList<int> rows = rowsOf(sent[0]);
    ASSERT_EQ(rows.size(), 200);
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 200);
    EXPECT_FALSE(rows.contains(5));
    answerNothing();
    ASSERT_EQ(sent.size(), 2);
    rows = rowsOf(sent[1]);
    ASSERT_EQ(rows.size(), 200);
    EXPECT_EQ(rows.front(), 200);   // row 200 is asked for again
    EXPECT_EQ(rows.back(), 399);
    answerNothing();
    ASSERT_EQ(sent.size(), 3);
    rows = rowsOf(sent[2]);
    EXPECT_EQ(rows.size(), 50);
    EXPECT_EQ(rows.front(), 400);
    answerNothing();
    EXPECT_EQ(sent.size(), 3);
    EXPECT_EQ(page->PassCounter(), 3);
}

TEST_F(QueryLog, WithoutTheServiceNothingGoesOut)
{
    ThreeRecords();
    SetCompanyFlags(0);
    ASSERT_TRUE(querylog::Insert(*frame()->GetDatabase(), MakeRecord(9, QStringLiteral("1"), {}, {}, Today(8)), {}));
    frame()->GetBaseView()->ShowPage(24);
    auto* page = Page<CFSmsQueryLog>(24);
    page->OnCommand(CFSmsQueryLog::ID_REFRESH);
    page->OnCommand(CFSmsQueryLog::ID_REFRESH_STATUS);
    ASSERT_TRUE(client->Settled());
    EXPECT_TRUE(Bodies(CMD_LIST_QUERY_LOG).isEmpty());
    EXPECT_TRUE(Bodies(CMD_QUERY_SEND_STATUS).isEmpty());
    EXPECT_EQ(page->List()->GetItemCount(), 0);
}

TEST_F(QueryLog, AReplyPromisingMoreThanItHoldsIsDropped)
{
    QByteArray body = querylog::MakeNewRecordsReply(
        {MakeRecord(1, QStringLiteral("13800000001"), {}, {}, Today(8)), MakeRecord(2, QStringLiteral("13800000002"), {}, {}, Today(9))});
    std::memcpy(body.data(), "\x03\0\0\0", 4);
    log->SetRawReply(Corp(), body);
    CFSmsQueryLog* page = ShowToday(0);
    EXPECT_EQ(Bodies(CMD_LIST_QUERY_LOG).size(), 1);
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    EXPECT_EQ(Column(QStringLiteral("select count(*) from QueryLog")), QStringList{"0"});
}

TEST_F(QueryLog, DeleteKeepsTheOtherOrdinalsAndTheMenuFollowsTheSelection)
{
    ThreeRecords();
    CFSmsQueryLog* page = ShowToday(3);
    EXPECT_EQ(Entries(page->BuildContextMenu()),
              (QStringList{" 查 看 (off)", " 发送短信 (off)", " 删 除 (off)", "-", " 导 出 ", "-", " 刷 新 ", " 刷新状态 "}));
    page->List()->SelectItem(1);
    EXPECT_EQ(Entries(page->BuildContextMenu()).first(), QStringLiteral(" 查 看 "));
    page->List()->SelectItem(2);
    page->OnListKey(Qt::Key_Delete);
    EXPECT_TRUE(Prompted().isEmpty());
    EXPECT_EQ(Column(page->List(), 0), QStringList{"3"});
    EXPECT_EQ(Column(QStringLiteral("select SendID from QueryLog")), QStringList{"503"});
}

}  // namespace

namespace {

TEST_F(QueryLog, SendSmsPutsTheSelectedQueriersOnAnEmptyMessage)
{
    ThreeRecords();
    CFSmsQueryLog* page = ShowToday(3);
    const QString longName = QStringLiteral("名") + QString(29, u'长');
    ASSERT_TRUE(Run(QStringLiteral("update QueryLog set Sender=? where SendID=501"), {CAdoVariant(longName)}));
    auto* list = dynamic_cast<DLG_Send*>(frame()->GetFuncView()->SendList(ISendList::SMS));
    ASSERT_NE(list, nullptr);
    list->SetMessageText(QStringLiteral("旧内容"));
    page->List()->SelectItem(1);
    page->List()->SelectItem(2);
    platform::Prompts::QueueAnswer(platform::IDNO);   // the changed list is not kept
    page->OnListKey(Qt::Key_S);
    EXPECT_EQ(list->MessageText(), QString());
    ASSERT_EQ(list->RowCount(), 2);
    const RecipientRecord first = list->GetRecipientAt(0), second = list->GetRecipientAt(1);
    EXPECT_EQ(shell::GetWide(first.Mobile), QStringLiteral("13900139002"));
    EXPECT_EQ(shell::GetWide(first.Name), QString());
    EXPECT_EQ(shell::GetWide(second.Mobile), QStringLiteral("13800138001"));
    EXPECT_EQ(shell::GetWide(second.Name), longName.left(23));
}

}  // namespace
