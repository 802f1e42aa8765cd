// bench_AdoBench [rows]: the send log through the database wrapper beside the same work on the
// raw SQLCipher C API, in one run, on two copies of the template (encrypted, same indexes).
//   insert: rows smslog rows in one transaction (wrapper: AddNew / PutCollect / Update)
//   open:   open "select * from smslog" and count its rows (raw: its row ids read into a
//           vector, as a set reached by position needs, and counted)
//   walk:   read every field of every row (numbers, texts, dates)
// Three rounds on fresh files (nine for a small table), alternating, each figure's median
// compared. Target: each wrapper figure within 2x of the raw one.
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/OleDateTime.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"

#ifndef SQLITE_HAS_CODEC
// SQLCipher's header declares its key functions only when this is defined, so the definition has
// to come before the include.
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHashFunctions>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The nine values an insert writes. The walk reads twelve columns, as SmsID, SendTime and RecvTime
// are not set by the inserts.
struct Row {
    int32_t sendId;
    QString sender;
    QString sendNum;
    QString recver;
    QString recvNum;
    QString msg;
    int32_t status;
    COleDateTime subTime;
    int32_t kf;
};

// The values depend on the row's index alone, so every run and both sides work on the same data,
// and their tables can be compared row by row.
std::vector<Row> MakeRows(int count)
{
    std::vector<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        Row r;
        r.sendId = 1000000 + i;
        r.sender = QStringLiteral("user%1").arg(i % 50);
        // Senders repeat after 50 rows and these numbers after 1000, while recipients differ from
        // row to row. Row 1234 gets 234, padded to four digits: "106900234".
        r.sendNum = QStringLiteral("10690%1").arg(i % 1000, 4, 10, QLatin1Char('0'));
        r.recver = QStringLiteral("客户%1").arg(i);
        r.recvNum = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
        r.msg = QStringLiteral("尊敬的客户，您的订单 %1 已发货，请注意查收。回复TD退订").arg(i);
        r.status = i % 14;
        const int seconds = i * 7;
        // Rows are seven seconds apart, and the day wraps after 28 so that it is valid in any
        // month. Row 12345 is at 86415 seconds, which gives 2024-01-02 00:00:15.
        r.subTime = COleDateTime(2024, 1, 1 + (seconds / 86400) % 28, (seconds / 3600) % 24, (seconds / 60) % 60, seconds % 60);
        r.kf = 1 + i % 3;
        rows.push_back(r);
    }
    return rows;
}

// Resident memory now, from /proc/self/statm (KiB).
long CurrentRssKiB()
{
    // The second number in statm is the resident size in pages, and the factor 4 below assumes
    // pages of 4 KiB: 300 pages give 1200. A file that cannot be read gives 0.
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long pages = 0;
    long resident = 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return resident * 4;
}

// Every value a walk reads, folded in the order read: another value anywhere, or the same
// values in another order, gives another sum.
struct Fold {
    quint64 sum = 0;
    // The multiplication makes the order count, which XOR alone would not. Unsigned overflow
    // simply wraps, so the sum is well defined for a walk of any length.
    void Add(quint64 v) { sum = (sum ^ v) * 0x100000001b3ULL; }
    // The step through uint32_t keeps a negative number from being sign-extended: -1 is folded as
    // 0xFFFFFFFF.
    void Add(int32_t v) { Add(quint64(uint32_t(v))); }
    void Add(QStringView text) { Add(quint64(qHash(text))); }
    void Add(const COleDateTime& d)
    {
        // A date that is not valid is folded as its status with bit 62 set. The decimal form below
        // stays far under that bit, so a null date cannot be mistaken for a real one.
        if (d.GetStatus() != COleDateTime::valid)
            return Add(quint64(d.GetStatus()) | (1ULL << 62));
        // The parts are set side by side as decimal digits: 2024-01-02 00:00:15 becomes
        // 20240102000015.
        Add(quint64(d.GetYear()) * 10000000000ULL + quint64(d.GetMonth()) * 100000000ULL + quint64(d.GetDay()) * 1000000ULL
            + quint64(d.GetHour()) * 10000ULL + quint64(d.GetMinute()) * 100ULL + quint64(d.GetSecond()));
    }
};

// One side's results for one round. The zeros count as failure: a side that cannot open its file
// or breaks off early returns count 0, which does not match the expected number of rows.
struct Figures {
    long openWalkRssKiB = 0;
    double insertMs = 0;
    double openMs = 0;
    double walkMs = 0;
    long long count = 0;
    Fold checksum;
};

// Insert, open and walk through the wrapper, on one connection. The fold order in the walk must
// stay the same as in Raw, or equal data would give different checksums.
Figures Wrapper(const QString& path, const QString& password, const std::vector<Row>& rows)
{
    Figures f;
    CAdoConnection c;
    if (!c.ConnectAccess(path, password))
        return f;
    CAdoRecordSet rs(&c);
    QElapsedTimer t;
    // The clock starts once the connection is open, as it does in Raw, so connecting is in neither
    // side's insert figure.
    t.start();
    c.BeginTrans();
    rs.Open(QStringLiteral("smslog"), adCmdTable);
    // These names serve both the insert loop and the walk.
    const QString sendId = QStringLiteral("SendID"), sender = QStringLiteral("Sender"), sendNum = QStringLiteral("SendNum"),
                  recver = QStringLiteral("Recver"), recvNum = QStringLiteral("RecvNum"), msg = QStringLiteral("Msg"),
                  status = QStringLiteral("Status"), subTime = QStringLiteral("SubTime"), kf = QStringLiteral("KF");
    for (const Row& r : rows) {
        // A failed insert returns without CommitTrans and with count still 0, so the round cannot
        // pass as equal.
        if (!rs.AddNew()) {
            std::fprintf(stderr, "wrapper insert failed\n");
            return f;
        }
        rs.PutCollect(sendId, r.sendId);
        rs.PutCollect(sender, r.sender);
        rs.PutCollect(sendNum, r.sendNum);
        rs.PutCollect(recver, r.recver);
        rs.PutCollect(recvNum, r.recvNum);
        rs.PutCollect(msg, r.msg);
        rs.PutCollect(status, r.status);
        rs.PutCollect(subTime, r.subTime);
        rs.PutCollect(kf, r.kf);
        if (!rs.Update()) {
            std::fprintf(stderr, "wrapper insert failed\n");
            return f;
        }
    }
    rs.Close();
    c.CommitTrans();
    // Read after CommitTrans, so the cost of writing the transaction is part of the insert figure,
    // as on the raw side.
    f.insertMs = double(t.nsecsElapsed()) / 1e6;

    // Taken after the inserts, so the memory figure covers just the open, the count and the walk.
    const long rssBefore = CurrentRssKiB();
    t.restart();
    rs.Open(QStringLiteral("select * from smslog"));
    // The count belongs to the timed opening because Raw, too, has to read all its row ids before
    // it knows how many there are.
    f.count = rs.GetRecordCount();
    f.openMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    QString text;
    COleDateTime date;
    int32_t n = 0;
    // Twelve fields are folded in the order of the table's columns, from SmsID to KF, which is the
    // order in which Raw goes through columns 0 to 11.
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetCollect(QStringLiteral("SmsID"), n);
        f.checksum.Add(n);
        rs.GetCollect(sendId, n);
        f.checksum.Add(n);
        rs.GetValueString(sender, text);
        f.checksum.Add(text);
        rs.GetValueString(sendNum, text);
        f.checksum.Add(text);
        rs.GetValueString(recver, text);
        f.checksum.Add(text);
        rs.GetValueString(recvNum, text);
        f.checksum.Add(text);
        rs.GetValueString(msg, text);
        f.checksum.Add(text);
        rs.GetCollect(status, n);
        f.checksum.Add(n);
        rs.GetCollect(subTime, date);
        f.checksum.Add(date);
        rs.GetCollect(QStringLiteral("SendTime"), date);
        f.checksum.Add(date);
        rs.GetCollect(QStringLiteral("RecvTime"), date);
        f.checksum.Add(date);
        rs.GetCollect(kf, n);
        f.checksum.Add(n);
    }
    f.walkMs = double(t.nsecsElapsed()) / 1e6;
    // Measured while the record set is still open, so the memory it holds for its rows is counted.
    f.openWalkRssKiB = CurrentRssKiB() - rssBefore;
    return f;
}

QString Text16(sqlite3_stmt* s, int c)
{
    const void* p = sqlite3_column_text16(s, c);
    // sqlite3_column_text16 must come first, as it may convert the value; the byte count then
    // refers to the UTF-16 form. Half of it is the length in units: 6 bytes are 3 units. NULL
    // gives a null QString.
    return p ? QString::fromUtf16(static_cast<const char16_t*>(p), sqlite3_column_bytes16(s, c) / 2) : QString();
}

COleDateTime Date16(sqlite3_stmt* s, int c)
{
    // The type is asked before the text is read, because SQLite does not define the column's type
    // after a conversion.
    if (sqlite3_column_type(s, c) == SQLITE_NULL)
        return COleDateTime::Null();
    return COleDateTime::Parse(Text16(s, c));
}

// The baseline: the same three steps as Wrapper with plain prepared statements, giving the same
// figures apart from the memory one, which stays 0.
Figures Raw(const QString& path, const QString& password, const std::vector<Row>& rows)
{
    Figures f;
    sqlite3* db = bench::OpenKeyed(path, password);
    if (!db)
        return f;
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO smslog (SendID, Sender, SendNum, Recver, RecvNum, Msg, Status, SubTime, KF) "
                       "VALUES (?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
    // text, which the date needs: ToDbText() returns a temporary that is gone before the statement
    // is stepped.
    auto bindText = [&](int i, const QString& s) { sqlite3_bind_text16(insert, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT); };
    for (const Row& r : rows) {
        sqlite3_bind_int(insert, 1, r.sendId);
        bindText(2, r.sender);
        bindText(3, r.sendNum);
        bindText(4, r.recver);
        bindText(5, r.recvNum);
        bindText(6, r.msg);
        sqlite3_bind_int(insert, 7, r.status);
        bindText(8, r.subTime.ToDbText());
        sqlite3_bind_int(insert, 9, r.kf);
        // A failure ends the loop, but the rows inserted so far are still committed and walked.
        // The short count then makes the round's comparison fail.
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "raw insert failed: %s\n", sqlite3_errmsg(db));
            break;
        }
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    f.insertMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    // An open set reaches its rows by position: the row ids are read into a vector, and
    // the count is theirs.
    sqlite3_stmt* ids = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM smslog", -1, &ids, nullptr);
    std::vector<int64_t> rowids;
    while (sqlite3_step(ids) == SQLITE_ROW)
        rowids.push_back(sqlite3_column_int64(ids, 0));
    sqlite3_finalize(ids);
    f.count = (long long)rowids.size();
    sqlite3_stmt* select = nullptr;
    // Preparing is part of the opening, but no row is read until the first step in the walk below.
    sqlite3_prepare_v2(db, "SELECT * FROM smslog", -1, &select, nullptr);
    f.openMs = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    while (sqlite3_step(select) == SQLITE_ROW) {
        // Columns 0 and 1 are numbers, 2 to 6 texts, 7 the status, 8 to 10 dates and 11 a number.
        // The positions come from the table behind "select *", so a changed column order has to be
        // followed here.
        f.checksum.Add(sqlite3_column_int(select, 0));
        f.checksum.Add(sqlite3_column_int(select, 1));
        for (int c = 2; c <= 6; ++c)
            f.checksum.Add(Text16(select, c));
        f.checksum.Add(sqlite3_column_int(select, 7));
        for (int c = 8; c <= 10; ++c)
            f.checksum.Add(Date16(select, c));
        f.checksum.Add(sqlite3_column_int(select, 11));
    }
    sqlite3_finalize(select);
    f.walkMs = double(t.nsecsElapsed()) / 1e6;
    // Both select statements are finalized by now; sqlite3_close refuses to close a connection
    // that still has open ones. The file has to be released before main compares and later removes
    // it.
    sqlite3_close(db);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before the application object and the database calls below, so that whatever looks up
    // this home finds the temporary folder, which is deleted at the end of main.
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    const int count = bench::SizeArgument(argc, argv, 1, 100000);
    const QString password = foundation::DefaultLocalDatabasePassword();
    const QString wrapperFile = home.path() + QStringLiteral("/wrapper.dat");
    const QString rawFile = home.path() + QStringLiteral("/raw.dat");
    const std::vector<Row> rows = MakeRows(count);

    // Three rounds on fresh files, the wrapper first in even rounds and the raw API first in odd
    // ones, each figure's median compared; every round's rows (the inserts) and walks compared.
    // A small table's figures are of a few milliseconds, where one burst of the machine's other
    // work weighs more than the work: nine rounds for it.
    const int rounds = count <= 10000 ? 9 : 3;
    const char* rowsSql = "select * from smslog order by SmsID";
    // First index: 0 for the wrapper, 1 for raw. Second index: 0 insert, 1 open, 2 walk, 3 open
    // and walk together.
    std::vector<double> figures[2][4];
    Figures raw, wrapper;
    bool sameRows = true, sameWalk = true, sameCount = true;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& file : {wrapperFile, rawFile}) {
            // Both files are made anew for each round; otherwise a round would insert on top of
            // the rows of the one before and the counts would no longer match.
            QFile::remove(file);
            if (!foundation::CreateTemplateDatabase(file, password)) {
                std::fprintf(stderr, "cannot make the database files\n");
                return 1;
            }
        }
        if (round % 2 == 0) {
            wrapper = Wrapper(wrapperFile, password, rows);
            raw = Raw(rawFile, password, rows);
        } else {
            raw = Raw(rawFile, password, rows);
            wrapper = Wrapper(wrapperFile, password, rows);
        }
        int side = 0;
        for (const Figures* f : {&wrapper, &raw}) {
            figures[side][0].push_back(f->insertMs);
            figures[side][1].push_back(f->openMs);
            figures[side][2].push_back(f->walkMs);
            // Added up within the round, because a median of sums is not the sum of medians: opens
            // of 1, 2, 9 with walks of 9, 2, 1 give sums of 10, 4, 10 and so 10, while the two
            // medians add up to 4.
            figures[side][3].push_back(f->openMs + f->walkMs);
            ++side;
        }
        // Done after both sides have returned and outside their timings. The flags stay false once
        // a round has failed, so a later good round cannot hide it.
        sameRows = sameRows && bench::SameFileRows(wrapperFile, rawFile, rowsSql);
        // Comparing with the expected number as well keeps two sides that both failed with 0 rows
        // from counting as equal.
        sameCount = sameCount && wrapper.count == raw.count && wrapper.count == count;
        sameWalk = sameWalk && wrapper.count == raw.count && wrapper.count == count
                   && wrapper.checksum.sum == raw.checksum.sum;
    }
    struct rusage usage {};
    // The maximum is that of the whole process, with both sides and all rounds in it, unlike the
    // wrapper's own growth printed beside it.
    getrusage(RUSAGE_SELF, &usage);

    std::printf("smslog, %d rows, SQLCipher %s (encrypted, template indexes)\n", count, sqlite3_libversion());
    bench::Verdict verdict("AdoBench", count);
    const auto median = [&](int side, int figure) { return bench::Median(figures[side][figure]); };
    verdict.Line(bench::MedianName("insert (one transaction)", rounds, ", every row compared"), median(0, 0), median(1, 0),
                 sameRows);
    verdict.Line(bench::MedianName("open + count", rounds), median(0, 1), median(1, 1), sameCount);
    verdict.Line(bench::MedianName("walk, every field (checksums)", rounds), median(0, 2), median(1, 2), sameWalk);
    verdict.Line(bench::MedianName("open + count + walk", rounds), median(0, 3), median(1, 3), sameWalk);
    // `wrapper` holds the last round here, so the growth is not a median. 25000 KiB for 100000
    // rows would print as 256.0 bytes a row; a count of 0 prints 0.0 instead of dividing by it.
    std::printf("memory: the wrapper's open + count + walk grew the process by %ld KiB (%.1f bytes a row); max RSS %ld KiB\n",
                wrapper.openWalkRssKiB, count ? double(wrapper.openWalkRssKiB) * 1024.0 / count : 0.0, usage.ru_maxrss);
    // This looks at the last round alone; sameCount has gathered the counts of all rounds for the
    // lines above.
    verdict.Check("every row there", wrapper.count == count && raw.count == count);
    return verdict.Exit();
}
