// bench_QueryLogBench [rows]: the query-service log's two heavy paths beside the raw SQLCipher
// C API in the same run, on two copies of one encrypted database holding a personal and a public
// book of a tenth as many contacts each (at least 1,000) and 1,000,000 QueryLog rows (by default):
//   - a reply 118 of 1,000 records until every record is stored and listed with its querier's
//     name (the page hands them to its writer, which stores them on its own connection, each
//     querier looked up in both books by the end of its number, and reports back to the page's
//     rows); raw: each book's numbers read from its Mobile index, their endings
//     looked up in a hash of the queriers' numbers (personal book, then public), the names read
//     by rowid, and 1,000 inserts in one transaction;
//   - the all-records page loaded; raw: one select of every row put into a CReportCtrl.
// The reply: three rounds, alternating (nine for a small log), each side on a fresh copy of the
// database (a reply stores its records), their medians compared, each round's stored QueryLog
// rows compared. The loads: three rounds, alternating, their medians compared, every row of the
// lists compared.
// Target: each within 2x of raw.
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "services/querylog/QueryLogRecords.h"
#include "services/querylog/ui/CFSmsQueryLog.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "sms/SmsStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using bench::Exec;
using bench::Ms;
using bench::OpenRaw;

int kContacts = 100000;
constexpr int kRecords = 1000;
// A reply not stored by then fails the comparison.
constexpr qint64 kReplyLimitMs = 120000;

QString Mobile(int book, int i)
{
    return QStringLiteral("13%1%2").arg(book).arg(i * 7919 % 100000000, 8, 10, QLatin1Char('0'));
}

void Generate(const QString& path, int rows)
{
    sqlite3* db = OpenRaw(path);
    Exec(db, "begin");
    sqlite3_stmt* contact = nullptr;
    for (int book = 0; book < 2; ++book) {
        const char* sql = book == 0 ? "insert into paddress (UserType, GroupID, Name, Mobile) values ('1','(',?,?)"
                                    : "insert into gaddress (UserType, GroupID, Name, Mobile) values ('1','(',?,?)";
        sqlite3_prepare_v2(db, sql, -1, &contact, nullptr);
        for (int i = 0; i < kContacts; ++i) {
            const QByteArray name = QStringLiteral("联系人%1").arg(i).toUtf8();
            const QByteArray mobile = Mobile(book + 5, i).toUtf8();
            sqlite3_bind_text(contact, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(contact, 2, mobile.constData(), int(mobile.size()), SQLITE_TRANSIENT);
            sqlite3_step(contact);
            sqlite3_reset(contact);
        }
        sqlite3_finalize(contact);
    }
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into QueryLog (QueryLogID, QueryID, CorpID, UserID, SendID, Status, Sender, SendNum, "
                       "RecvMsg, RetMsg, SendTime) values (?,1,1,1,?,?,?,?,?,?,?)",
                       -1, &row, nullptr);
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
    for (int i = 0; i < rows; ++i) {
        const QByteArray sender = (i % 3 == 0 ? QStringLiteral("联系人%1").arg(i % kContacts) : QString()).toUtf8();
        const QByteArray num = Mobile(5, i % kContacts).toUtf8();
        const QByteArray recv = QStringLiteral("查询余额%1").arg(i).toUtf8();
        const QByteArray ret = QStringLiteral("尊敬的客户，您的账户余额为%1元，谢谢。").arg(i % 1000).toUtf8();
        const QByteArray time = start.addSecs(i * 17).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_int(row, 1, i + 1);
        sqlite3_bind_int(row, 2, i + 1);
        sqlite3_bind_int(row, 3, i % 13);
        sqlite3_bind_text(row, 4, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 5, num.constData(), int(num.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 6, recv.constData(), int(recv.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 7, ret.constData(), int(ret.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(row, 8, time.constData(), int(time.size()), SQLITE_TRANSIENT);
        sqlite3_step(row);
        sqlite3_reset(row);
    }
    sqlite3_finalize(row);
    Exec(db, "commit");
    sqlite3_close(db);
}

QString Text(sqlite3_stmt* stmt, int column)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(stmt, column) / 2) : QString();
}

// The raw side of a reply: each number matched by the end of the books' numbers, as the page
// matches them (a number stands for every contact whose number ends with it; the book's first
// such row decides, and a row without a name leaves the number to the next book), and stored.
// The books' numbers are read once each from their Mobile index and their endings looked up in
// a hash of the open numbers; the names then by rowid.
double RawReply(sqlite3* db, const std::vector<querylog::QueryLogRecord>& records, int* found)
{
    QElapsedTimer t;
    t.start();
    std::unordered_map<std::u16string, QString> names;
    for (const querylog::QueryLogRecord& r : records) {
        const std::u16string number(r.SendNum);
        if (!number.empty())
            names.emplace(number, QString());
    }
    for (const char* table : {"paddress", "gaddress"}) {
        std::unordered_map<std::u16string_view, QString*> open;
        std::vector<size_t> lengths;
        for (auto& [number, name] : names) {
            if (!name.isEmpty())
                continue;
            open.emplace(number, &name);
            if (std::find(lengths.begin(), lengths.end(), number.size()) == lengths.end())
                lengths.push_back(number.size());
        }
        if (open.empty())
            break;
        sqlite3_stmt* scan = nullptr;
        sqlite3_prepare_v2(db, (std::string("select rowid, Mobile from ") + table).c_str(), -1, &scan, nullptr);
        std::unordered_map<QString*, sqlite3_int64> first;
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(scan, 1));
            const std::u16string_view mobile(text ? text : u"", text ? size_t(sqlite3_column_bytes16(scan, 1) / 2) : 0);
            for (size_t length : lengths) {
                if (length > mobile.size())
                    continue;
                const auto it = open.find(mobile.substr(mobile.size() - length));
                if (it == open.end())
                    continue;
                const sqlite3_int64 rowid = sqlite3_column_int64(scan, 0);
                const auto [at, added] = first.emplace(it->second, rowid);
                if (!added && rowid < at->second)
                    at->second = rowid;
            }
        }
        sqlite3_finalize(scan);
        sqlite3_stmt* name = nullptr;
        sqlite3_prepare_v2(db, (std::string("select Name from ") + table + " where rowid=?").c_str(), -1, &name, nullptr);
        for (const auto& [slot, rowid] : first) {
            sqlite3_bind_int64(name, 1, rowid);
            if (sqlite3_step(name) == SQLITE_ROW)
                *slot = Text(name, 0);
            sqlite3_reset(name);
        }
        sqlite3_finalize(name);
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into QueryLog (QueryLogID, QueryID, CorpID, UserID, SendID, Status, Sender, SendNum, "
                       "RecvMsg, RetMsg, SendTime) values (?,?,?,?,?,0,?,?,?,?,?)",
                       -1, &insert, nullptr);
    Exec(db, "begin");
    *found = 0;
    for (const querylog::QueryLogRecord& r : records) {
        const QString number = QString::fromUtf16(r.SendNum);
        const auto known = names.find(std::u16string(r.SendNum));
        const QString name = known == names.end() ? QString() : known->second;
        *found += name.isEmpty() ? 0 : 1;
        const QString recv = QString::fromUtf16(r.RecvMsg), ret = QString::fromUtf16(r.RetMsg);
        const QByteArray time = platform::FromSystemTime(r.SendTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_int(insert, 1, r.QueryLogID);
        sqlite3_bind_int(insert, 2, r.QueryID);
        sqlite3_bind_int(insert, 3, r.CorpID);
        sqlite3_bind_int(insert, 4, r.UserID);
        sqlite3_bind_int(insert, 5, r.SendID);
        sqlite3_bind_text16(insert, 6, name.utf16(), int(name.size() * 2), SQLITE_STATIC);
        sqlite3_bind_text16(insert, 7, number.utf16(), int(number.size() * 2), SQLITE_STATIC);
        sqlite3_bind_text16(insert, 8, recv.utf16(), int(recv.size() * 2), SQLITE_STATIC);
        sqlite3_bind_text16(insert, 9, ret.utf16(), int(ret.size() * 2), SQLITE_STATIC);
        sqlite3_bind_text(insert, 10, time.constData(), int(time.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    Exec(db, "commit");
    sqlite3_finalize(insert);
    return Ms(t);
}

// The raw side of a load: every row, newest first, into a list with the page's texts.
double RawLoad(sqlite3* db, CReportCtrl& list, long long* rows)
{
    QElapsedTimer t;
    t.start();
    list.hide();
    list.DeleteAllItems();
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from QueryLog", -1, &count, nullptr);
    sqlite3_step(count);
    const int total = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select SendID, Status, SendNum, Sender, RecvMsg, RetMsg, SendTime from QueryLog "
                       "order by SendTime desc, rowid desc",
                       -1, &stmt, nullptr);
    int row = 0;
    std::array<QString, 5> cells;
    std::array<QStringView, 5> views;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString sender = Text(stmt, 3);
        cells[0] = sender.isEmpty() ? Text(stmt, 2) : Text(stmt, 2) + QLatin1Char('-') + sender;
        cells[1] = Text(stmt, 4);
        cells[2] = Text(stmt, 5);
        const int image = sms::GetSmsStatusText(sqlite3_column_int(stmt, 1), &cells[3]);
        const QString time = Text(stmt, 6);
        cells[4] = time.size() >= 16 ? QString(time.left(16)).replace(QLatin1Char('-'), QLatin1Char('.')) : QString();
        for (size_t c = 0; c < views.size(); ++c)
            views[c] = cells[c];
        list.InsertItemEx(row, QString::number(total - row), std::span<const QStringView>(views));
        list.SetItemImage(row, image);
        list.SetItemData(row, CReportCtrl::ItemValue(uint32_t(sqlite3_column_int(stmt, 0))));
        ++row;
    }
    sqlite3_finalize(stmt);
    list.show();
    *rows = row;
    return Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::Prompts::SetScripted(true);
    const int count = bench::SizeArgument(argc, argv, 10000, 1000000);
    kContacts = std::max(1000, count / 10);

    const QString password = foundation::LocalDatabasePassword();
    const QString base = home.path() + QStringLiteral("/base.dat");
    const QString ours = home.path() + QStringLiteral("/ours.dat");
    const QString raw = home.path() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(base, password))
        return 1;
    Generate(base, count);
    const auto freshCopy = [&](const QString& path) {
        QFile::remove(path);
        if (!QFile::copy(base, path))
            std::abort();
    };

    // Queriers: most in the public book only, some in neither.
    std::vector<querylog::QueryLogRecord> records;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < kRecords; ++i) {
        const QString number = i % 10 == 9 ? QStringLiteral("1590000%1").arg(i, 4, 10, QLatin1Char('0'))
                                           : Mobile(6, i * 97 % kContacts);
        auto r = querylog::MakeRecord(count + i + 1, number, QStringLiteral("查询%1").arg(i),
                                      QStringLiteral("您好，查询结果如下：%1").arg(i), now.addSecs(-i));
        r.QueryLogID = count + i + 1;
        records.push_back(r);
    }
    const QByteArray reply = querylog::MakeNewRecordsReply(records);

    const auto setUp = [](CFSmsQueryLog& page, CAdoConnection& db) {
        page.SetDatabase(&db);
        page.SetAccount(CFSmsQueryLog::Account{CompanyFlags::COMPANY_SMS_QUERY,
                                               UserRights::RIGHT_PERSONAL_BOOK | UserRights::RIGHT_ACCOUNTS, 1, 1});
        page.SetRequestSender([](uint32_t, QByteArray) { return true; });
        page.SetTodayOnly(false);
        page.resize(900, 600);
        page.show();
    };
    const char* rowsSql = "select QueryLogID, QueryID, CorpID, UserID, SendID, Status, Sender, SendNum, RecvMsg, RetMsg, "
                          "SendTime from QueryLog order by QueryLogID";

    // The reply, rounds alternating, each side on a fresh copy of the database and the page new
    // (a second reply on one file would store the records twice); each round's stored rows and
    // names found compared.
    int found = -1, rawFound = -2;
    bool sameStored = true;
    const int replyRounds = count <= 10000 ? 9 : 3;
    const auto replyLine = bench::Alternate(
        replyRounds,
        [&] {
            freshCopy(ours);
            CAdoConnection db;
            if (!db.ConnectAccess(ours, password))
                std::abort();
            CFSmsQueryLog page;
            setUp(page, db);
            QElapsedTimer t;
            t.start();
            page.OnServerReply(CMD_LIST_QUERY_LOG, reply);
            // Done for the user once every record is stored and its row names the querier.
            while (page.WaitingRecords() > 0 && t.elapsed() < kReplyLimitMs)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double ms = Ms(t);
            if (page.WaitingRecords() > 0)
                sameStored = false;   // not stored in time; what was is compared below
            found = 0;
            for (int r = 0; r < page.List()->GetItemCount() && r < kRecords; ++r)
                found += page.List()->GetItemText(r, 1).contains(QLatin1Char('-')) ? 1 : 0;
            return ms;
        },
        [&] {
            freshCopy(raw);
            sqlite3* rawDb = OpenRaw(raw);
            rawFound = 0;
            const double ms = RawReply(rawDb, records, &rawFound);
            sqlite3_close(rawDb);
            return ms;
        },
        [&](int) { sameStored = sameStored && found == rawFound && bench::SameFileRows(ours, raw, rowsSql); });

    // The loads, on the last round's files.
    CAdoConnection db;
    if (!db.ConnectAccess(ours, password))
        return 1;
    CFSmsQueryLog page;
    setUp(page, db);
    CReportCtrl rawList;
    rawList.SetColumns(CFSmsQueryLog::kColumns);
    rawList.resize(900, 600);
    rawList.show();
    sqlite3* rawDb = OpenRaw(raw);

    // Three rounds of the load, alternating, their medians compared; every round's rows compared.
    long long rows = 0, rawRows = 0;
    bool sameLoads = true;
    const auto load = bench::Alternate(
        3,
        [&] {
            QElapsedTimer clock;
            clock.start();
            page.LoadLog();
            const double ms = Ms(clock);
            app.processEvents();
            rows = page.List()->GetItemCount();
            RawLoad(rawDb, rawList, &rawRows);
            sameLoads = sameLoads && rows == rawRows && rows > 0 && bench::SameListRows(*page.List(), rawList, 6);
            return ms;
        },
        [&] {
            const double ms = RawLoad(rawDb, rawList, &rawRows);
            app.processEvents();
            return ms;
        });
    sqlite3_close(rawDb);

    db.Close();
    std::printf("QueryLogBench: books of %d contacts each, %d QueryLog rows, %d names found (raw %d), SQLCipher %s\n",
                kContacts, count, found, rawFound, sqlite3_libversion());
    bench::Verdict verdict("QueryLogBench", count);
    verdict.Line(bench::MedianName("reply 118 of 1,000 records", replyRounds, ", stored rows compared"), replyLine,
                 sameStored);
    verdict.Line("load the list (all records), median of three, every row compared", load, sameLoads);
    return verdict.Exit();
}
