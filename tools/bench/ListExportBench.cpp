// Exports a send log of 1,000,000 rows, shown in its page's list newest first (item value
// SendID), with every field ticked, and prints the time beside plain prepared SELECTs of the
// same rows by key in the list's order, whose lines are formed and encoded alike and written
// with stdio (the same bytes), measured in the same run: three runs of each, alternating,
// their medians compared. The baseline's connection is opened and keyed before its timer, as
// the page's is.
//
//   bench_ListExportBench [rows]
//
// Target: within 2x of the baseline, with the same bytes. Exit code 1 when either is missed.
#include "BenchSupport.h"

#include "foundation/database/Schema.h"
#include "platform/CodePage.h"
#include "sms/SmsStatus.h"
#include "transfer/export/ExportText.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "transfer/export/ui/ListExportDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rows = bench::SizeArgument(argc, argv, 1, 1000000);
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("log.dat"));
    const QString password = QStringLiteral("pw");
    platform::Prompts::SetScripted(true);

    CAdoConnection db;
    if (!CAdoConnection::CreateDB(dbPath, password) || !db.ConnectAccess(dbPath, password)) {
        std::fprintf(stderr, "cannot create the database\n");
        return 2;
    }
    {
        CAdoRecordSet rs(&db);
        rs.Open(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("smslog"))));
        for (const dbschema::Index& index : dbschema::Indexes())
            if (QString::fromUtf8(index.table).compare(QStringLiteral("smslog"), Qt::CaseInsensitive) == 0)
                rs.Open(dbschema::CreateIndexSql(index));
    }
    sqlite3* raw = db.Object()->Db();
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw,
                       "insert into smslog (SendID, RecvNum, Recver, Msg, Status, SubTime) values (?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QByteArray number = QByteArray("139") + QByteArray::number(10000000 + i);
        const QByteArray msg = QStringLiteral("您好，您的订单%1已发货,请注意查收。").arg(i).toUtf8();
        const QByteArray when = QStringLiteral("2024-%1-%2 %3:%4:00")
                                    .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                    .arg(i % 24, 2, 10, QLatin1Char('0'))
                                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                                    .toUtf8();
        sqlite3_bind_int(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, number.constData(), int(number.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, "王伟", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, msg.constData(), int(msg.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 5, 10 + i % 4);
        sqlite3_bind_text(insert, 6, when.constData(), int(when.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);

    // The page's list: one row per record, newest first, item value SendID. The list can stand
    // in any order the user sorts it in, so the export reads each row by its key.
    CReportCtrl list;
    list.SetColumns(QStringLiteral("接收号码,100;"));
    for (int i = 0; i < rows; ++i) {
        const int record = rows - 1 - i;
        const QString number = QStringLiteral("139") + QString::number(10000000 + record);
        list.InsertItemEx(i, number, {});
        list.SetItemData(i, CReportCtrl::ItemValue(record + 1));
    }

    // Baseline: one plain prepared SELECT by key for each of the list's rows, in the list's
    // order, each line formed as the export forms it (dates as "yyyy.MM.dd hh:mm", the status's
    // text, commas in the text made full-width), encoded to the code page in one go and written
    // with stdio: the same bytes as the export.
    const QString basePath = dir.filePath(QStringLiteral("base.txt"));
    sqlite3* plain = bench::OpenKeyed(dbPath, password);
    const auto baseline = [&] {
        QElapsedTimer timer;
        timer.start();
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(plain, "select RecvNum, Recver, SubTime, Status, Msg from smslog where SendID=?", -1,
                           &select, nullptr);
        sqlite3_exec(plain, "BEGIN", nullptr, nullptr, nullptr);
        FILE* out = std::fopen(QFile::encodeName(basePath).constData(), "wb");
        QStringEncoder encoder(platform::AnsiCodePage().constData(), QStringConverter::Flag::Stateless);
        QString line;
        auto text = [select](int c) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, c)),
                                     sqlite3_column_bytes(select, c));
        };
        for (int row = 0; row < rows; ++row) {
            sqlite3_reset(select);
            sqlite3_bind_int64(select, 1, qint64(int32_t(list.GetItemData(row))));
            if (sqlite3_step(select) != SQLITE_ROW)
                continue;
            line.clear();
            line += text(0);
            line += QLatin1Char(',');
            line += text(1);
            line += QLatin1Char(',');
            QString when = text(2).left(16);  // "yyyy-MM-dd hh:mm"
            when.replace(QLatin1Char('-'), QLatin1Char('.'));
            line += when;
            line += QLatin1Char(',');
            QString status;
            sms::GetSmsStatusText(sqlite3_column_int(select, 3), &status);
            line += status;
            line += QLatin1Char(',');
            line += transfer::CleanLogText(text(4));
            line += QLatin1String("\r\n");
            const QByteArray bytes = encoder.encode(line);
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
        }
        std::fclose(out);
        sqlite3_finalize(select);
        sqlite3_exec(plain, "COMMIT", nullptr, nullptr, nullptr);
        return bench::Ms(timer);
    };

    const QString path = dir.filePath(QStringLiteral("export.txt"));
    const auto exportRun = [&] {
        DLG_SMSLog_Export dialog;
        CAdoRecordSet pageSet(&db);
        dialog.SetSource(&pageSet, &list, 0);
        platform::GetDlgItem<QLineEdit>(&dialog, DLG_SMSLog_Export::IDC_FILE)->setText(path);
        QElapsedTimer timer;
        timer.start();
        platform::GetDlgItem<QAbstractButton>(&dialog, 1)->click();
        return bench::Ms(timer);
    };
    // Every run's file compared with the baseline's, byte for byte.
    std::vector<double> baseRuns, exportRuns;
    bool same = true;
    for (int run = 0; run < 3; ++run) {
        baseRuns.push_back(baseline());
        exportRuns.push_back(exportRun());
        same = same && bench::SameFileBytes(path, basePath) && QFileInfo(path).size() > 0;
    }
    sqlite3_close(plain);
    const double baseMs = bench::Median(baseRuns), exportMs = bench::Median(exportRuns);

    const auto prompts = platform::Prompts::Recorded();
    const bool done = !prompts.isEmpty() && prompts.last().caption == QStringLiteral("导出成功");
    std::printf("send log export of %d rows (%lld bytes; baseline %lld bytes)\n", rows,
                qlonglong(QFileInfo(path).size()), qlonglong(QFileInfo(basePath).size()));
    bench::Verdict verdict("ListExportBench", rows);
    verdict.Line("send log export, median of three, bytes compared", exportMs, baseMs, same);
    verdict.Check("the export finished", done);
    if (!done)
        std::printf("the export did not finish: %s\n", prompts.isEmpty() ? "" : prompts.last().text.toUtf8().constData());
    return verdict.Exit();
}
