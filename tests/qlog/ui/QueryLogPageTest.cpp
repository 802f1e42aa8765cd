// The query-service log against the stand-in: new records on top with their ordinals and the
// querier's name from the books, the delivery-state passes, reloads between today and all
// records, nothing sent without the service, and replies that promise more than they hold.
#include "QlogFixture.h"
#include "lib/ThreadLock.h"

#include "foundation/database/DatabasePassword.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "public/ado/AdoEngine.h"
#include "services/querylog/QueryLogRecords.h"
#include "services/querylog/QueryLogStore.h"
#include "shell/net/CommandCodes.h"
#include "shell/WideField.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/sendlog/SendLogRecords.h"
#include "sms/ui/DLG_Send.h"

using namespace qlogtest;
using querylog::MakeRecord;

namespace {

class QueryLog : public LoggedIn {
protected:
    void SetUp() override
    {
        LoggedIn::SetUp();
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
        EXPECT_TRUE(testlink::WaitUntil([&] { return page->List()->GetItemCount() == rows; }));
        EXPECT_TRUE(client->Settled());
        return page;
    }
    void ThreeRecords()
    {
        Contact("gaddress", QStringLiteral("公用张伟"), QStringLiteral("13800138001"));
        Contact("paddress", QStringLiteral("张伟"), QStringLiteral("13800138001"));
        log->AddRecords(Corp(), {MakeRecord(501, QStringLiteral("13800138001"), QStringLiteral("余额"),
                                            QStringLiteral("您的余额为100元"), Today(8)),
                                 MakeRecord(502, QStringLiteral("13900139002"), QStringLiteral("天气"),
                                            QStringLiteral("晴"), Today(9)),
                                 MakeRecord(503, QStringLiteral("%"), QStringLiteral("帮助"), QStringLiteral("回复1"),
                                            Today(10))});
    }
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

// Another connection holds the file past the busy time while new records come: they are
// shown, and the user is told that they could not be kept and why. Behind a read lock the
// commit fails; behind a write lock each insert does (and the empty commit would succeed).
class QueryLogBehindLock : public QueryLog, public testing::WithParamInterface<bool> {};

TEST_P(QueryLogBehindLock, NewRecordsThatCannotBeStoredAreToldToTheUser)
{
    const bool writeLock = GetParam();
    platform::Config::Set(QString::fromLatin1(ado::kBusyTimeoutSetting), 50);
    CAdoConnection* db = frame()->GetDatabase();
    ASSERT_TRUE(db->Open(QString()));   // with the short busy time
    ThreeRecords();
    testenv::ThreadLock lock(db->Object()->Path(), foundation::LocalDatabasePassword(),
                             writeLock ? "BEGIN IMMEDIATE" : "BEGIN; SELECT count(*) FROM QueryLog");
    ASSERT_TRUE(lock.Holding());

    CFSmsQueryLog* page = ShowToday(3);
    lock.Release();
    EXPECT_EQ(Column(page->List(), 1), (QStringList{"%", "13900139002", "13800138001-张伟"}));
    const QList<platform::PromptRecord> shown = platform::Prompts::Recorded();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("收到的3条查询记录未能保存到数据库。\r\n错误原因：")))
        << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains(QLatin1String("database is locked"))) << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(Column(QStringLiteral("select count(*) from QueryLog")), QStringList{"0"});
}

INSTANTIATE_TEST_SUITE_P(ReadAndWriteLock, QueryLogBehindLock, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WriteLock" : "ReadLock");
                         });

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
