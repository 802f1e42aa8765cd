// The fax and MMS send-log pages on a main frame that is not logged in, over a local database
// the tests fill: the load with its limit and " 显示所有记录 ", the state windows asked of the
// stand-in's desk one answer at a time, the answers in the table and the list, the 10-day
// rule, the menus, delete and send again.
#include "TestEnv.h"
#include "support/BodyFields.h"

#include "faxmms/logs/ui/CFFaxLog.h"
#include "foundation/database/Schema.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "standin/StandinFaxMmsLogs.h"

#include <QMenu>

#include <cstring>

using faxmms::logs::LogKind;
using platform::Prompts;

namespace {

// SetUp freezes the program clock at this noon. Rows dated 10 or 12 March are then still young
// enough to be asked about, while one from 1 March is already past the 10-day rule.
const QDateTime kNow(QDate(2026, 3, 12), QTime(12, 0, 0));

using testbody::Int;

// One request as a page handed it to its sender. Nothing travels over a network, so a test reads
// the body here and passes an answer to OnServerReply itself.
struct Sent {
    uint32_t code;
    QByteArray body;
};

class LogPages : public testing::Test {
protected:
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        Prompts::SetScripted(true);
        Prompts::ResetScript();
        testenv::EnsureShippedTemplate();
        platform::Clock::Freeze(kNow, 1000000);
        // The counter outlives the fixture, so each test gets a database file of its own and the
        // rows of one test can't show up in the next.
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("fmlog%1.dat").arg(++made));
        ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        for (const char* table : {"faxlog", "mmslog"})
            ASSERT_TRUE(Run(dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))));
        frame = std::make_unique<CMainFrame>();
        ASSERT_EQ(frame->Create(), 0);
        frame->KillTimer(1);
        frame->m_nCorpID = 100000;
        frame->m_nRights = int(UserRights::RIGHT_SEND);
        // A limit below the 1500 rows of the preview test and above the row counts of the others.
        // The window test sets it to 0, which loads all rows.
        frame->Settings().PreviewRows = 1000;
        fax = Make<CFFaxLog>();
        mms = Make<CFMmsLog>();
    }
    // The pages go before the frame because they were attached to it by plain pointer. The clock
    // returns to system time so that a frozen noon does not leak into tests that run later in the
    // same process.
    void TearDown() override
    {
        fax.reset();
        mms.reset();
        frame.reset();
        platform::Clock::UseSystem();
        Prompts::ResetScript();
    }
    // Builds either page the same way. Both senders append to the one `sent` vector and return
    // true, so a page takes its request as sent, and the tests tell the pages apart by command
    // code. The lambda holds the fixture's `this`, so a page must not outlive the fixture.
    template <typename T>
    std::unique_ptr<T> Make()
    {
        auto page = std::make_unique<T>();
        page->Attach(frame.get());
        page->SetDatabase(&db);
        page->SetFlags(0u);
        page->SetRequestSender([this](uint32_t code, QByteArray body) {
            sent.push_back({code, body});
            return true;
        });
        page->resize(1000, 500);
        return page;
    }
    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(&db);
        return rs.OpenWith(sql, params);
    }
    // `n` rows of one SubTime with SendIDs from `firstSendId`.
    void Rows(const char* table, int n, const QString& subTime, int status = 0, int firstSendId = 1)
    {
        // The placeholders bind in text order: count, first SendID, status, SubTime. i runs from 0
        // to n-1, so n = 3 with firstSendId 40 gives SendIDs 40, 41, 42 and numbers 13800138000 to
        // 13800138002. The seed row is unconditional, so n = 0 would still insert one row. From i
        // = 2000 on, the number grows to twelve digits.
        ASSERT_TRUE(Run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<?-1) "
                                       "INSERT INTO %1 (SendID, SendNum, Recver, RecvNum, Title, Status, SubTime) "
                                       "SELECT ?+i, '106575', '', '1380013' || (8000+i), 'title ' || i, ?, ? FROM n")
                            .arg(QLatin1String(table)),
                        {CAdoVariant(int32_t(n)), CAdoVariant(int32_t(firstSendId)), CAdoVariant(int32_t(status)),
                         CAdoVariant(subTime)}));
    }
    // Returns the first column of the first row as text. A failed query and an empty result both
    // give an empty string, so compare with a non-empty value to prove that a row was read.
    QString Scalar(const QString& sql)
    {
        CAdoRecordSet rs(&db);
        QString v;
        if (rs.OpenWith(sql, {}) && !rs.IsEOF())
            rs.GetValueString(0, v);
        return v;
    }
    static QStringList Column(CReportCtrl* list, int c)
    {
        QStringList out;
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetItemText(r, c);
        return out;
    }
    // Flattens a menu for comparison: a separator becomes "-" and a disabled item gets " (off)"
    // appended. The item texts end in a space of their own, which is why two spaces stand before
    // "(off)" in the expected lists.
    static QStringList MenuTexts(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
        return out;
    }
    // Copies the matching requests and leaves `sent` as it is. Counts therefore add up over a test
    // until it clears `sent` itself.
    std::vector<Sent> Requests(uint32_t code) const
    {
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.code == code)
                out.push_back(s);
        return out;
    }

    // Declared first and so destroyed last: the pages keep a pointer to this connection, which
    // must stay valid until they are gone.
    CAdoConnection db;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CFFaxLog> fax;
    std::unique_ptr<CFMmsLog> mms;
    std::vector<Sent> sent;
};

TEST_F(LogPages, FaxStatesAreAskedWindowByWindowEachAfterTheAnswer)
{
    Rows("faxlog", 450, QStringLiteral("2026-03-10 09:00:00"), 0, 1);
    standin::FaxMmsLogDesk desk;
    const SYSTEMTIME at = platform::ToSystemTime(QDateTime(QDate(2026, 3, 12), QTime(9, 1, 0)));
    // The values after the SendID and row are the state code, the times count, the message, the
    // send time and the receive time, as the table query further down confirms. Here that is code
    // 10 and 35 times.
    desk.SetState(LogKind::Fax, {450, 0, 10, 35, QStringLiteral("已发出"), at, at});   // the top row
    desk.SetState(LogKind::Fax, {1, 0, 11, 2, QStringLiteral("忙"), at, {}});           // the last row
    desk.SetReversed(true);
    fax->SetTodayOnly(false);
    frame->Settings().PreviewRows = 0;
    fax->ShowPage(false);
    ASSERT_EQ(fax->List()->GetItemCount(), 450);
    ASSERT_EQ(fax->SendIdOf(0), 450);
    ASSERT_EQ(fax->SendIdOf(449), 1);

    std::vector<int> counts;
    // Three rounds are enough. The bound of five keeps a page that goes on asking from hanging the
    // test; the count comparison after the loop then fails instead.
    for (int round = 0; round < 5 && !sent.empty(); ++round) {
        ASSERT_EQ(sent.size(), 1u) << "one question at a time";
        const Sent asked = sent.front();
        // The request is copied out and the vector emptied before the answer goes in, because
        // OnServerReply sends the next window into this same vector. Clearing afterwards would
        // throw that window away and end the loop early.
        sent.clear();
        ASSERT_EQ(asked.code, CMD_FAX_STATUS);
        const int n = Int(asked.body, 8);
        counts.push_back(n);
        // A 44-byte head with the entry count at offset 8, then 48 bytes for each fax entry: 200
        // entries make 9644 bytes and the last 50 make 2444.
        ASSERT_EQ(asked.body.size(), 44 + 48 * n);
        // entries: SendID, row, code 0, in row order from where the last window ended
        const int first = counts.size() == 1 ? 0 : 200 * int(counts.size() - 1);
        // The row index is the second integer of an entry. In the third round counts.size() is 3,
        // so the window starts at row 400, which holds SendID 50 because the list runs from 450
        // down to 1.
        EXPECT_EQ(Int(asked.body, 44 + 4), first);
        EXPECT_EQ(Int(asked.body, 44), fax->SendIdOf(first));
        EXPECT_EQ(Int(asked.body, 44 + 8), 0);
        EXPECT_EQ(fax->OnServerReply(CMD_FAX_STATUS, desk.Answer(LogKind::Fax, asked.body)), 1);
    }
    // 450 rows split into two full windows and a remainder. The last answer must not trigger
    // another request, which the empty `sent` shows.
    EXPECT_EQ(counts, (std::vector<int>{200, 200, 50}));
    EXPECT_TRUE(sent.empty());

    // answers land in the table and in the rows that still hold their SendID
    EXPECT_EQ(fax->List()->GetItemText(0, 1), QStringLiteral("发送成功"));
    EXPECT_EQ(fax->List()->GetItemImage(0), 1);
    EXPECT_EQ(fax->List()->GetItemText(0, 2), QStringLiteral("已发出"));
    EXPECT_EQ(fax->List()->GetItemText(0, 3), QStringLiteral(" 35"));
    EXPECT_EQ(fax->List()->GetItemText(0, 8), QStringLiteral("2026.03.12 09:01"));
    EXPECT_EQ(fax->List()->GetItemText(449, 1), QStringLiteral("发送失败"));
    // Column 8 follows the receive time: this record has a send time but no receive time, and the
    // cell stays blank.
    EXPECT_EQ(fax->List()->GetItemText(449, 8), QString());
    EXPECT_EQ(fax->List()->GetItemText(1, 1), QStringLiteral("提交成功"));   // -1: nothing changed
    // Only RecvTime is wrapped in ifnull. Joining a NULL with || gives NULL and group_concat skips
    // it, so a record with another of these columns unset would drop out of the text and fail the
    // comparison.
    EXPECT_EQ(Scalar(QStringLiteral("select group_concat(SendID||':'||Status||':'||times||':'||StatusMsg||':'||SendTime||':'||"
                                    "ifnull(RecvTime,'-'), ',') from faxlog where Status<>0")),
              QStringLiteral("1:11:2:忙:2026-03-12 09:01:00:-,450:10:35:已发出:2026-03-12 09:01:00:2026-03-12 09:01:00"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from faxlog where Status=0 and StatusMsg is null")), QStringLiteral("448"));

    // a record whose row now holds another SendID updates only the table
    const QByteArray stale = faxmms::logs::MakeStatusReply(LogKind::Fax, {{300, 5, 12, 1, {}, {}, {}}});
    fax->OnServerReply(CMD_FAX_STATUS, stale);
    EXPECT_EQ(fax->List()->GetItemText(5, 1), QStringLiteral("提交成功"));
    EXPECT_EQ(Scalar(QStringLiteral("select Status from faxlog where SendID=300")), QStringLiteral("12"));
    // A reply under the other page's command is declined with 0, whereas the page's own command
    // returned 1 above.
    EXPECT_EQ(fax->OnServerReply(CMD_MMS_STATUS, stale), 0);
}

TEST_F(LogPages, ThePreviewLimitOffersAllRecordsOnceAndNoRefreshSendsNothing)
{
    Rows("faxlog", 1500, QStringLiteral("2026-03-12 09:00:00"));
    Rows("mmslog", 1500, QStringLiteral("2026-03-12 09:00:00"));
    for (CMediaLogPage* page : {static_cast<CMediaLogPage*>(fax.get()), static_cast<CMediaLogPage*>(mms.get())}) {
        page->ShowPage(false);
        ASSERT_EQ(page->List()->GetItemCount(), 1000);
        // Column 0 counts down to 1 at the bottom, so the top cell equals the number of loaded
        // rows: 1000 under the limit, 1500 once all are shown.
        EXPECT_EQ(page->List()->GetItemText(0, 0), QStringLiteral("1000"));
        EXPECT_EQ(page->List()->GetItemText(999, 0), QStringLiteral("1"));
        ASSERT_TRUE(page->ShowAllMenu());
        EXPECT_TRUE(page->ShowAllMenu()->isVisible());
        EXPECT_EQ(MenuTexts(page->ShowAllMenu()), (QStringList{"-", " 显示所有记录 ", "-"}));
        page->OnCommand(CMediaLogPage::ID_SHOW_ALL);
        EXPECT_EQ(page->List()->GetItemCount(), 1500);
        EXPECT_EQ(page->List()->GetItemText(0, 0), QStringLiteral("1500"));
        // Refresh goes back to the preview limit; showing all records holds for that one load
        // only.
        page->OnCommand(CMediaLogPage::ID_REFRESH);
        EXPECT_EQ(page->List()->GetItemCount(), 1000);
        page->HidePage();
    }
    // Showing the page, showing all and refreshing are three loads. Each asks for its first window
    // of 200 and gets no answer here, so the count stays at one request per load. An unanswered
    // question does not stop a new load from asking.
    EXPECT_EQ(Requests(CMD_FAX_STATUS).size(), 3u);
    EXPECT_EQ(Requests(CMD_MMS_STATUS).size(), 3u);
    EXPECT_EQ(Int(Requests(CMD_MMS_STATUS)[0].body, 8), 200);
    // An MMS entry takes 44 bytes, four fewer than a fax entry, so the two bodies can't share one
    // entry size.
    EXPECT_EQ(Requests(CMD_MMS_STATUS)[0].body.size(), 44 + 44 * 200);

    EXPECT_EQ(MenuTexts(fax->BuildContextMenu()),
              (QStringList{" 查 看  (off)", " 再次发送  (off)", " 删 除  (off)", "-", " 导出... ", " 查找... ", "-", " 备份...  (off)",
                           "-", " 刷 新 ", " 刷新状态 "}));
    fax->SetFlags(CompanyFlags::COMPANY_FAILED_SMS_QUERY);
    EXPECT_TRUE(MenuTexts(fax->BuildContextMenu()).contains(" 查失败短信 "));
    EXPECT_EQ(MenuTexts(mms->BuildContextMenu()), (QStringList{" 删 除  (off)", " 刷 新 ", " 刷新状态 "}));

    sent.clear();
    for (CMediaLogPage* page : {static_cast<CMediaLogPage*>(fax.get()), static_cast<CMediaLogPage*>(mms.get())}) {
        // Both flags are set to show which one wins: with status refresh forbidden, the
        // failed-message item disappears as well, although its own flag is on.
        page->SetFlags(CompanyFlags::COMPANY_NO_STATUS_REFRESH | CompanyFlags::COMPANY_FAILED_SMS_QUERY);
        page->LoadList();
        page->OnListKey(Qt::Key_T);
        const QStringList menu = MenuTexts(page->BuildContextMenu());
        EXPECT_FALSE(menu.contains(" 刷新状态 "));
        EXPECT_FALSE(menu.contains(" 查失败短信 "));
    }
    EXPECT_TRUE(sent.empty());
    // With no answer to wait for, the stored status 0 reads differently on the two pages: the MMS
    // page shows it as sent, the fax page still as submitted.
    EXPECT_EQ(Column(mms->List(), 1), QStringList(1000, QStringLiteral("发送成功")));
    EXPECT_EQ(mms->List()->GetItemImage(0), 1);
    EXPECT_EQ(fax->List()->GetItemText(0, 1), QStringLiteral("提交成功"));
}

TEST_F(LogPages, ARowIsAskedAboutUntilTenDaysAfterTheMidnightOfItsDay)
{
    ASSERT_TRUE(Run(QStringLiteral("insert into faxlog (SendID, Status, SubTime) values (9, 0, '2026-03-01 23:59:00')")));
    fax->SetTodayOnly(false);
    fax->ShowPage(false);
    ASSERT_EQ(fax->List()->GetItemText(0, 7), QStringLiteral("2026.03.01 23:59"));
    EXPECT_EQ(fax->StatusCodeOfRow(0, QDateTime(QDate(2026, 3, 10), QTime(23, 59))), 0);
    EXPECT_EQ(fax->StatusCodeOfRow(0, QDateTime(QDate(2026, 3, 11), QTime(0, 0))), 0);
    // The limit is counted from midnight of 1 March, not from 23:59: ten days end at 00:00 on 11
    // March, that minute included. One minute later the row gets code 15 and is left out of
    // requests. Counting from the submit time would have kept it open almost a day longer.
    EXPECT_EQ(fax->StatusCodeOfRow(0, QDateTime(QDate(2026, 3, 11), QTime(0, 1))), 15);
    // on the program clock (the 12th) it is past: nothing was asked
    EXPECT_TRUE(sent.empty());
    // Moving the clock back to the last valid minute makes the same loaded row eligible again, so
    // the age is judged when the request is built and not fixed at load.
    platform::Clock::Freeze(QDateTime(QDate(2026, 3, 11), QTime(0, 0)), 1000000);
    fax->OnCommand(CMediaLogPage::ID_REFRESH_STATUS);
    EXPECT_EQ(Requests(CMD_FAX_STATUS).size(), 1u);
}

TEST_F(LogPages, MmsRowsShowLoadTextsThenAnswerTextsSizesAndHiddenNumbers)
{
    ASSERT_TRUE(Run(QStringLiteral("insert into mmslog (SendID, SendNum, Recver, RecvNum, Title, mmSize, Status, SubTime) "
                                   "values (21, '1065', '王', '13800138000', '春节', 1536, 12, '2026-03-12 08:00:00'), "
                                   "(22, '1065', '', '13800138001', '元宵', 0, 1, '2026-03-12 09:00:00')")));
    mms->SetNumbersHidden(true);
    mms->ShowPage(false);
    // Row 0 is SendID 22 with status 1, row 1 is SendID 21 with status 12. These are the load
    // texts; the same codes 1 and 12 read differently once they arrive in an answer, as checked
    // below.
    EXPECT_EQ(Column(mms->List(), 1), (QStringList{"审核中", "发送成功"}));
    // The first four and last three digits stay and the four between are starred; the receiver's
    // name follows after a dash. The size is in units of 1024 bytes, so 1536 becomes 1.5k.
    EXPECT_EQ(mms->List()->GetItemText(1, 3), QStringLiteral("1380****000-王"));
    EXPECT_EQ(mms->List()->GetItemText(1, 5), QStringLiteral("   1.5k"));
    EXPECT_EQ(mms->List()->GetItemText(0, 5), QStringLiteral("   0.0k"));
    EXPECT_EQ(mms->List()->GetItemText(1, 4), QStringLiteral("2026.03.12 08:00"));
    ASSERT_EQ(Requests(CMD_MMS_STATUS).size(), 1u);
    const QByteArray asked = Requests(CMD_MMS_STATUS)[0].body;
    ASSERT_EQ(asked.size(), 44 + 44 * 2);
    EXPECT_EQ(Int(asked, 44 + 44), 21);
    EXPECT_EQ(Int(asked, 44 + 44 + 8), 10);   // "发送成功" maps back to 10

    standin::FaxMmsLogDesk desk;
    desk.SetState(LogKind::Mms, {21, 0, 12, 0, QStringLiteral("收到"), {}, {}});
    desk.SetState(LogKind::Mms, {22, 0, 1, 0, {}, {}, {}});
    sent.clear();
    mms->OnServerReply(CMD_MMS_STATUS, desk.Answer(LogKind::Mms, asked));
    EXPECT_EQ(Column(mms->List(), 1), (QStringList{"提交成功", "接收成功"}));
    EXPECT_EQ(mms->List()->GetItemImage(1), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select StatusMsg from mmslog where SendID=21")), QStringLiteral("收到"));
    // the received row is final now; the submitted one is asked about again
    mms->OnCommand(CMediaLogPage::ID_REFRESH_STATUS);
    ASSERT_EQ(Requests(CMD_MMS_STATUS).size(), 1u);
    // Only one entry is left, SendID 22: the row shown as received is no longer asked about.
    EXPECT_EQ(Int(Requests(CMD_MMS_STATUS)[0].body, 8), 1);
    EXPECT_EQ(Int(Requests(CMD_MMS_STATUS)[0].body, 44), 22);
}

TEST_F(LogPages, ShortAnswersAreReadAsFarAsTheyGo)
{
    Rows("faxlog", 3, QStringLiteral("2026-03-12 09:00:00"), 0, 40);
    fax->ShowPage(false);
    ASSERT_EQ(Requests(CMD_FAX_STATUS).size(), 1u);
    standin::FaxMmsLogDesk desk;
    for (int id = 40; id < 43; ++id)
        desk.SetState(LogKind::Fax, {id, 0, 10, 0, {}, {}, {}});
    // Two of the three records are held back. Only the top row, SendID 42, takes code 10; the
    // other two keep their submitted text instead of being filled from beyond the end of the body.
    desk.SetMissing(2);
    fax->OnServerReply(CMD_FAX_STATUS, desk.Answer(LogKind::Fax, Requests(CMD_FAX_STATUS)[0].body));
    EXPECT_EQ(Column(fax->List(), 1), (QStringList{"发送成功", "提交成功", "提交成功"}));
}

TEST_F(LogPages, DeleteTakesTheSelectedRowsByTheirOwnIds)
{
    // refused submits all carry SendID 0
    Rows("faxlog", 3, QStringLiteral("2026-03-12 09:00:00"), 2, 0);
    // With equal SendIDs, a delete keyed on SendID would remove all three records. Exactly one may
    // go, so the row needs another identity.
    ASSERT_TRUE(Run(QStringLiteral("update faxlog set SendID=0")));
    fax->ShowPage(false);
    fax->List()->SelectItem(1);
    fax->OnListKey(Qt::Key_Delete);
    EXPECT_EQ(fax->List()->GetItemCount(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from faxlog")), QStringLiteral("2"));
    // The middle row is gone and the others keep the numbers they were given at load; 3 and 1 are
    // not renumbered.
    EXPECT_EQ(Column(fax->List(), 0), (QStringList{"3", "1"}));
}

}  // namespace
