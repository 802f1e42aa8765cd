// bench_SmsSubmitBench [rows]: a large SMS send list saved and sent, beside the simplest
// correct work of the same kind in the same run.
//   save:  DLG_Send::SaveBox of the list, until the rows hold their new ItemIDs
//   raw:   the same rows inserted with the raw SQLCipher C API (one transaction, one prepared
//          INSERT, bound values)
//   send:  the list sent at speed level 7 (200 per request) to the stand-in over loopback,
//          with the detailed log, until the last result is written to smsitem and smslog
//   link + raw writes: after the list's start delay, the same requests and replies over
//          the frame's link with nothing else done between them, then the results written with raw SQLCipher (one
//          transaction, prepared UPDATE and INSERT)
// Targets: save within 2x of raw; send within 2x of link + raw writes; one loopback round
// trip of the link well under 1 ms (each request leaves at once, without waiting for the
// peer's delayed acknowledgement).
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/net/LinkOptions.h"
#include "shell/net/ProcessSocket.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/SubmitRecords.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandIn.h"
#include "standin/StandinSms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int32_t kCorp = 100000;
using bench::Ms;

QString Number(int i)
{
    return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
}

double RawInsert(const QString& path, int rows)
{
    sqlite3* db = bench::OpenKeyed(path, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into smsitem (BoxID, GroupID, Name, NikeName, Mobile, BZ, Status) values (?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("客户%1").arg(i), mobile = Number(i);
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_text16(st, 2, u"", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 3, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 4, u"", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 5, mobile.utf16(), int(mobile.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 6, u"", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 7, u"0", -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = Ms(t);
    sqlite3_close(db);
    return ms;
}

double RawResults(const QString& path, int rows, const QString& text)
{
    sqlite3* db = bench::OpenKeyed(path, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    QElapsedTimer t;
    t.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *up = nullptr, *in = nullptr;
    sqlite3_prepare_v2(db, "update smsitem set SendID=?, Status=? where ItemID=?", -1, &up, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into smslog (SendID,SendNum,Recver,RecvNum,Msg,Status,SubTime,KF) "
                       "values (?,?,?,?,?,?,julianday('now'),?)",
                       -1, &in, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("客户%1").arg(i), mobile = Number(i);
        sqlite3_bind_int(up, 1, 5000 + i);
        sqlite3_bind_text16(up, 2, u"1", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(up, 3, i + 1);
        sqlite3_step(up);
        sqlite3_reset(up);
        sqlite3_bind_int(in, 1, 5000 + i);
        sqlite3_bind_text16(in, 2, u"10657", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(in, 3, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(in, 4, mobile.utf16(), int(mobile.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(in, 5, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_int(in, 6, 0);
        sqlite3_bind_int(in, 7, 1);
        sqlite3_step(in);
        sqlite3_reset(in);
    }
    sqlite3_finalize(up);
    sqlite3_finalize(in);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = Ms(t);
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int rows = bench::SizeArgument(argc, argv, 200, 100000);
    const QString text = QStringLiteral("本周六全场八折，欢迎光临！");

    auto script = std::make_shared<standin::SmsSubmitScript>();
    QThread serverThread;
    standin::StandIn* server = bench::StartStandIn(serverThread, [&](standin::StandIn& s) {
        standin::InstallSmsSubmit(s, script);
    });
    if (!server)
        return 1;

    const QString rawFile = run.Home() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(rawFile, foundation::LocalDatabasePassword()))
        return 1;
    const double rawInsert = RawInsert(rawFile, rows);
    const double rawResults = RawResults(rawFile, rows, text);

    bench::FrameSetup setup;
    setup.corp = kCorp;
    CMainFrame* frame = bench::MakeSenderFrame(run.Home(), server->Port(), setup);
    auto* list = new DLG_Send;
    list->SetMainFrame(frame);
    platform::GetDlgItem<QCheckBox>(list, DLG_Send::IDC_DUPLICATES)->setChecked(false);
    {
        std::vector<RecipientRecord> records;
        records.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            records.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), {}, {}));
        list->AddRecipients(int(records.size()), records.data());
    }
    list->SetMessageText(text);

    QElapsedTimer t;
    t.start();
    if (!list->SaveBox(1))
        return 1;
    list->FinishItemsSave();
    const double save = Ms(t);
    CAdoConnection& db = *frame->GetDatabase();
    const long long saved = bench::CountOf(db, QStringLiteral("select count(*) from smsitem"));

    // The link alone: the same number of round trips, each next request sent from the reply.
    const int batches = (rows + 199) / 200;
    std::vector<QByteArray> bodies;
    {
        auto head = platform::ZeroRecord<sms::SmsBatchSubmitHeader>();
        head.CorpID = kCorp;
        head.UserID = 1001;
        head.SharedTextBytes = int32_t((text.size() + 1) * 2);
        head.RowCount = rows;
        for (int b = 0; b < batches; ++b) {
            head.Count = std::min(200, rows - b * 200);
            head.SubmitID = b + 1;
            QByteArray body = platform::RecordBytes(head) + sms::WideBytes(text);
            for (int i = 0; i < head.Count; ++i) {
                auto item = platform::ZeroRecord<sms::SmsBatchSubmitItem>();
                item.Row = b * 200 + i;
                shell::SetWide(item.Mobile, Number(item.Row));
                body += platform::RecordBytes(item);
            }
            bodies.push_back(body);
        }
    }
    int answered = 0;
    frame->Router().Register(dispatch::ReplyOwner::SmsSendList, [&](const dispatch::ReplyBlock&, QByteArrayView) {
        if (++answered < batches)
            frame->SendRequest(CMD_SUBMIT_SMS_BATCH, bodies[size_t(answered)]);
    });
    t.restart();
    // The list sends its first request 200 ms after the button: so does the link alone.
    QTimer::singleShot(200, [&] { frame->SendRequest(CMD_SUBMIT_SMS_BATCH, bodies[0]); });
    if (!bench::WaitUntil([&] { return answered >= batches; }, 600000))
        return 1;
    const double link = Ms(t);
    list->SetMainFrame(frame);   // the list takes the replies again

    platform::Prompts::QueueAnswer(platform::IDYES);   // keep the detailed log
    t.restart();
    list->OnSendButton();
    if (!bench::WaitUntil([&] { return !list->IsSending(); }, 600000) || !list->Results().WaitIdle(600000))
        return 1;
    const double send = Ms(t);
    const long long logged = bench::CountOf(db, QStringLiteral("select count(*) from smslog"));
    const long long sent = bench::CountOf(db, QStringLiteral("select count(*) from smsitem where Status='1'"));

    std::printf("SmsSubmitBench: %d rows, %d requests of 200, SQLCipher %s\n", rows, batches, sqlite3_libversion());
    std::printf("%-52s %10s %10s %8s\n", "work", "ms", "rows", "x base");
    std::printf("%-52s %10.1f %10d\n", "raw SQLCipher inserts of the rows (baseline)", rawInsert, rows);
    std::printf("%-52s %10.1f %10lld %8.2f\n", "SaveBox until the rows hold their ItemIDs", save, saved, save / rawInsert);
    const double base = link + rawResults;
    std::printf("%-52s %10.1f %10d\n", "link alone, same round trips (start delay included)", link, batches);
    std::printf("%-52s %10.3f\n", "one loopback round trip (ms, target well under 1)", (link - 200.0) / batches);
    std::printf("%-52s %10.1f %10d\n", "raw SQLCipher writes of the results", rawResults, rows);
    std::printf("%-52s %10.1f %10lld %8.2f\n", "send to the last result written (detailed log)", send, logged, send / base);
    const bool rowsOk = saved == rows && logged == rows && sent == rows;
    const bool met = save <= 2.0 * rawInsert && send <= 2.0 * base;
    std::printf("rows %s; targets (save within 2x of raw, send within 2x of link + raw writes) %s\n",
                rowsOk ? "all there" : "MISSING", met ? "met" : "NOT met");

    delete list;
    frame->OnClose();
    delete frame;
    bench::StopStandIn(server, serverThread);
    return rowsOk ? 0 : 1;
}
