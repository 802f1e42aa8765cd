// Adds 1,000,000 recipients (by default) to the SMS send list with the duplicate check on: 10%
// of them repeat an earlier number, one number in a hundred is in the blacklist (table Back)
// and names are matched against a personal book of 100,000 contacts (a user's book does not
// grow with the recipients added: at the small size its reading is what the user waits for). Beside it, in the same run, the
// simplest correct filter: std hash sets for the blacklist and the numbers seen, a hash map
// of the book's numbers for the names (both read once for the run), and a report list filled
// with the rows kept. Both are fed in chunks of 100,000 records; three rounds, alternating,
// their medians compared; every round's rows' texts are compared.
//
//   bench_SendListBench [records]
//
// Targets: within 2x of the baseline, the process's peak under 1 GiB. Exit code 1 when a
// target is missed.
#include "BenchSupport.h"
#include "foundation/database/Schema.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/DLG_Send.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kChunk = 100000;

int Blacklisted(int records)
{
    return std::max(10, records / 100);
}

int Contacts(int)
{
    return 100000;
}

// A distinct 11-digit mobile number for every k below 10^9.
QString Number(qint64 k)
{
    const qint64 tail = (k * 2654435761LL) % 1000000000LL;
    return QStringLiteral("13") + QStringLiteral("%1").arg(tail, 9, 10, QLatin1Char('0'));
}

// Record i: every tenth repeats the number five records back.
QString RecordNumber(qint64 i)
{
    return Number(i % 10 == 9 ? i - 5 : i);
}

void MakeChunk(std::vector<RecipientRecord>& chunk, qint64 first, int count)
{
    chunk.resize(size_t(count));
    for (int j = 0; j < count; ++j)
        chunk[size_t(j)] = MakeRecipient({}, {}, RecordNumber(first + j), {}, {});
}

using bench::ResetPeak;
using bench::StatusKb;

bool Run(CAdoConnection& db, const QString& sql, const AdoParams& params = {})
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

bool MakeDatabase(CAdoConnection& db, const QString& path, int records)
{
    if (!CAdoConnection::CreateDB(path, QStringLiteral("pw")) || !db.ConnectAccess(path, QStringLiteral("pw")))
        return false;
    for (const char* table : {"Back", "paddress", "gaddress"}) {
        if (!Run(db, dbschema::CreateTableSql(*dbschema::FindTable(QLatin1String(table)))))
            return false;
    }
    for (const dbschema::Index& index : dbschema::Indexes())
        Run(db, dbschema::CreateIndexSql(index));
    db.BeginTrans();
    const int blacklisted = Blacklisted(records), contacts = Contacts(records);
    const int step = std::max(1, records / blacklisted);
    for (int k = 0; k < blacklisted; ++k)
        Run(db, QStringLiteral("insert into Back (Status, Mobile, BZ) values (1, ?, '')"),
                   {CAdoVariant(Number(qint64(k) * step + 3))});
    const int every = std::max(1, records / contacts);
    for (int k = 0; k < contacts; ++k)
        Run(db, QStringLiteral("insert into paddress (UserID, UserType, GroupID, Name, NickName, Mobile, BZ) "
                                  "values (?, '1', '(', ?, '', ?, '')"),
                   {CAdoVariant(int32_t(k + 1)), CAdoVariant(QStringLiteral("联系人%1").arg(k)),
                    CAdoVariant(QStringLiteral("+86") + Number(qint64(k) * every))});
    return db.CommitTrans();
}

struct Figures {
    double ms = 0;
    int rows = 0;
    long peakKb = 0;
    int named = 0;
    QByteArray rows_;   // a digest of every row's texts, every column
};

QByteArray RowTexts(const CReportCtrl& list)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < list.GetItemCount(); ++r) {
        for (int c = 0; c < list.GetColumnCount(); ++c) {
            const QStringView t = list.ItemTextView(r, c);
            hash.addData(QByteArrayView(reinterpret_cast<const char*>(t.utf16()), t.size() * 2));
            hash.addData(QByteArrayView("\t", 1));
        }
        hash.addData(QByteArrayView("\n", 1));
    }
    return hash.result();
}

Figures RunList(CMainFrame& frame, CAdoConnection& db, int records)
{
    Figures f;
    std::vector<RecipientRecord> chunk;
    DLG_Send list;
    list.SetMainFrame(&frame);
    list.SetDatabase(&db);
    list.SetDuplicateAnswers(false, false);
    list.SetBlacklistAnswers(false, false);
    ResetPeak();
    qint64 elapsed = 0;
    for (qint64 first = 0; first < records; first += kChunk) {
        const int count = int(std::min<qint64>(kChunk, records - first));
        MakeChunk(chunk, first, count);
        platform::Prompts::QueueAnswer(platform::IDYES);   // keep the duplicate check
        QElapsedTimer t;
        t.start();
        list.AddRecipients(count, chunk.data());
        elapsed += t.nsecsElapsed();
    }
    f.ms = double(elapsed) / 1e6;
    f.rows = list.RowCount();
    for (int r = 0; r < f.rows; ++r)
        f.named += list.List()->ItemTextView(r, 0).isEmpty() ? 0 : 1;
    f.peakKb = StatusKb("VmHWM:");
    f.rows_ = RowTexts(*list.List());
    return f;
}

Figures RunBaseline(CAdoConnection& db, int records)
{
    Figures f;
    std::vector<RecipientRecord> chunk;
    CReportCtrl list;
    for (int c = 0; c < 6; ++c)
        list.InsertColumn(c, QString::number(c), CReportCtrl::LVCFMT_LEFT, 80);
    std::unordered_set<std::u16string> blacklist;
    std::unordered_map<std::u16string, std::u16string> names;
    std::unordered_set<std::u16string> seen;
    ResetPeak();
    qint64 elapsed = 0;
    for (qint64 first = 0; first < records; first += kChunk) {
        const int count = int(std::min<qint64>(kChunk, records - first));
        MakeChunk(chunk, first, count);
        QElapsedTimer t;
        t.start();
        if (first == 0) {
            // Read once for the whole run.
            CAdoRecordSet rs(&db);
            rs.Open(QStringLiteral("select Mobile from Back where Status=1"));
            for (QString m; !rs.IsEOF(); rs.MoveNext()) {
                rs.GetValueString(0, m);
                blacklist.insert(m.toStdU16String());
            }
            CAdoRecordSet book(&db);
            book.Open(QStringLiteral("select Mobile, Name from paddress"));
            for (QString m, n; !book.IsEOF(); book.MoveNext()) {
                book.GetValueString(0, m);
                book.GetValueString(1, n);
                names.emplace(m.mid(3).toStdU16String(), n.toStdU16String());   // "+86" off
            }
        }
        for (const RecipientRecord& r : chunk) {
            const std::u16string number(r.Mobile);
            if (blacklist.count(number) || !seen.insert(number).second)
                continue;
            auto it = names.find(number);
            const QString name = it == names.end() ? QString() : QString::fromStdU16String(it->second);
            const QStringView others[] = {u"", QStringView(number.data(), qsizetype(number.size())), u"未发", u"", u""};
            list.InsertItemEx(list.GetItemCount(), name, std::span<const QStringView>(others));
        }
        elapsed += t.nsecsElapsed();
    }
    f.ms = double(elapsed) / 1e6;
    f.rows = list.GetItemCount();
    for (int r = 0; r < f.rows; ++r)
        f.named += list.ItemTextView(r, 0).isEmpty() ? 0 : 1;
    f.peakKb = StatusKb("VmHWM:");
    f.rows_ = RowTexts(list);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    platform::Prompts::SetScripted(true);
    const int records = bench::SizeArgument(argc, argv, 1, 1000000);

    CAdoConnection db;
    if (!MakeDatabase(db, home.filePath(QStringLiteral("bench.dat")), records)) {
        std::printf("cannot make the database\n");
        return 1;
    }
    CMainFrame frame;
    frame.Create();
    frame.KillTimer(1);
    frame.m_nRights = int(UserRights::RIGHT_SEND | UserRights::RIGHT_PERSONAL_BOOK);
    frame.Settings().AutoMatchNames = 1;

    // Three rounds, the list first in even rounds and the baseline first in odd ones, their
    // medians compared; every round's rows compared with the baseline's of the same round.
    std::vector<double> oursRuns, baseRuns;
    Figures base, ours;
    bool same = true;
    long peakKb = 0;
    for (int round = 0; round < 3; ++round) {
        if (round % 2 == 0) {
            ours = RunList(frame, db, records);
            malloc_trim(0);
            base = RunBaseline(db, records);
        } else {
            base = RunBaseline(db, records);
            malloc_trim(0);
            ours = RunList(frame, db, records);
        }
        malloc_trim(0);
        oursRuns.push_back(ours.ms);
        baseRuns.push_back(base.ms);
        peakKb = std::max(peakKb, ours.peakKb);
        same = same && ours.rows == base.rows && ours.named == base.named && ours.rows_ == base.rows_ && ours.rows > 0;
    }

    std::printf("%d records, 10%% repeated, %d blacklisted numbers, %d contacts to match\n", records,
                Blacklisted(records), Contacts(records));
    std::printf("rows kept %d (baseline %d), named %d (baseline %d); process peak %.1f MiB (baseline %.1f MiB)\n",
                ours.rows, base.rows, ours.named, base.named, double(ours.peakKb) / 1024.0,
                double(base.peakKb) / 1024.0);
    bench::Verdict verdict("SendListBench", records);
    verdict.Line("add to the SMS list, median of three, every row's texts compared", bench::Median(oursRuns),
                 bench::Median(baseRuns), same);
    verdict.Check("process peak under 1 GiB", peakKb < 1024 * 1024);
    return verdict.Exit();
}
