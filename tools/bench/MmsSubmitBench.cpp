// bench_MmsSubmitBench [rows]: a large MMS list sent at speed level 7 to the stand-in, beside
// the simplest correct work of the same kind in the same run.
//   send:    DLG_SendMms::OnSendButton of the saved list (120 recipients per request, the MMS
//            uploaded first) over loopback without the detailed log, from the moment the
//            stand-in takes the first request (after the list's start delay) until the last
//            mmsitem status is written by the status worker
//   link + raw writes: after the list's start delay and timed from the same moment, the same
//            exchanges over the frame's link with nothing else done between them (the file id, the MMS in chunks, the
//            batches of 120), then the same mmsitem updates with the raw SQLCipher C API on a
//            connection opened and keyed in the timer (as the status worker's is), one
//            transaction per reply's 120 (one prepared UPDATE, bound values)
// Three rounds alternate, each on a new list and new raw rows; the medians are compared, and
// the list's rows after the rounds with the raw file's. Target: the send within 2x of link +
// raw writes.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "faxmms/MediaSubmit.h"
#include "faxmms/mms/MmsRecords.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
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
#include "standin/StandIn.h"
#include "standin/StandinMms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

constexpr int kBatch = 120;   // recipients per request at speed level 7

constexpr int32_t kCorp = 100000;
constexpr int32_t kUser = 1001;
using bench::Ms;

QString Number(int i)
{
    return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
}

// Raw SQLCipher: the rows inserted untimed, then the status updates of every row timed, one
// transaction per reply; `firstItemId` is the first inserted row's ItemID.
double RawUpdates(const QString& path, int rows, int firstItemId)
{
    sqlite3* db = bench::OpenRaw(path);
    bench::Exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into mmsitem (BoxID, GroupID, Name, mmsNum, Status) values (100, ?, ?, ?, '0')", -1,
                       &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("客户%1").arg(i), number = Number(i);
        sqlite3_bind_text16(st, 1, u"客户", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 2, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(st, 3, number.utf16(), int(number.size() * 2), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    bench::Exec(db, "COMMIT");
    sqlite3_close(db);

    // The list's status worker opens and keys a connection of its own: so does the baseline,
    // inside its timer. One transaction per reply, as the list commits each reply's results
    // when it comes (so that a client killed after the last reply has lost none).
    QElapsedTimer t;
    t.start();
    db = bench::OpenRaw(path);
    sqlite3_prepare_v2(db, "update mmsitem set SendID=?, Status=? where ItemID=?", -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        if (i % kBatch == 0)
            bench::Exec(db, "BEGIN");
        sqlite3_bind_int(st, 1, 60000 + i);
        sqlite3_bind_text16(st, 2, u"1", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, firstItemId + i);
        sqlite3_step(st);
        sqlite3_reset(st);
        if (i % kBatch == kBatch - 1 || i == rows - 1)
            bench::Exec(db, "COMMIT");
    }
    sqlite3_finalize(st);
    const double ms = Ms(t);
    sqlite3_close(db);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int rows = bench::SizeArgument(argc, argv, 200, 100000);
    const QString password = foundation::LocalDatabasePassword();

    // Every number is answered with the SendID the baseline writes for it, so that both files'
    // SendIDs are compared too.
    auto desk = std::make_shared<standin::MmsDesk>();
    for (int i = 0; i < rows; ++i) {
        standin::MmsAnswer answer;
        answer.sendId = 60000 + i;
        desk->Answer(Number(i), answer);
    }
    QThread serverThread;
    standin::StandIn* server = bench::StartStandIn(serverThread, [&](standin::StandIn& s) {
        standin::InstallMmsSubmit(s, desk);
    });
    if (!server)
        return 1;

    const QString rawFile = run.Home() + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(rawFile, password))
        return 1;

    bench::FrameSetup setup;
    setup.corp = kCorp;
    setup.user = kUser;
    setup.prepare = [](CMainFrame& f) {
        const int32_t kb = 300;
        std::memcpy(reinterpret_cast<char*>(&f.m_loginExt) + 96, &kb, 4);
    };
    CMainFrame* frame = bench::MakeSenderFrame(run.Home(), server->Port(), setup);

    // A new list of the rows, saved (untimed), as the user has it before pressing send.
    const auto makeList = [&]() -> DLG_SendMms* {
        auto* list = new DLG_SendMms;
        list->SetMainFrame(frame);
        platform::GetDlgItem<QCheckBox>(list, DLG_SendMms::IDC_DUPLICATES)->setChecked(false);
        std::vector<RecipientRecord> records;
        records.reserve(size_t(rows));
        for (int i = 0; i < rows; ++i)
            records.push_back(MakeRecipient(QStringLiteral("客户%1").arg(i), {}, Number(i), QStringLiteral("客户"), {}));
        list->AddRecipients(int(records.size()), records.data());
        platform::GetDlgItem<QLineEdit>(list, DLG_SendMms::IDC_TITLE)->setText(QStringLiteral("新品发布"));
        list->Mms().Frame(0).SetSlot(faxmms::SLOT_PICTURE, QStringLiteral("新品.jpg"), QByteArray(50000, 'p'));
        list->Mms().Frame(0).SetText(QStringLiteral("欢迎光临"));
        if (!list->SaveList(1))
            std::abort();
        list->FinishItemsSave();
        return list;
    };
    CAdoConnection& db = *frame->GetDatabase();

    // The MMS as the path's first round sent it: the link alone sends the same bytes.
    QByteArray blob;
    int32_t mmsSize = 0;
    const int batchSize = faxmms::MmsBatchSize(7);
    const int batches = (rows + batchSize - 1) / batchSize;
    const auto bodiesOf = [&] {
        std::vector<QByteArray> bodies;
        auto head = platform::ZeroRecord<faxmms::MmsSubmitHeader>();
        head.CorpID = kCorp;
        head.UserID = kUser;
        head.MmsSize = mmsSize;
        PRAVLEN_SET_WIDE(head, faxmms::MmsSubmitHeader, Title, QStringLiteral("新品发布"));
        for (int b = 0; b < batches; ++b) {
            head.Count = std::min(batchSize, rows - b * batchSize);
            QByteArray body = platform::RecordBytes(head);
            for (int i = 0; i < head.Count; ++i) {
                auto item = platform::ZeroRecord<faxmms::MediaSubmitItem>();
                item.Row = b * batchSize + i;
                item.ItemID = item.Row + 1;
                shell::SetWide(item.Name, QStringLiteral("客户%1").arg(item.Row));
                shell::SetWide(item.Mobile, Number(item.Row));
                body += platform::RecordBytes(item);
            }
            bodies.push_back(body);
        }
        return bodies;
    };

    // Three rounds, alternating, the path first. A path round fills and saves a new list
    // (untimed) and sends it; a baseline round inserts the same rows raw (untimed), runs the link
    // alone after the same start delay and updates the rows raw. Both sides are timed from the
    // moment the stand-in takes the first request. Each side's rows go on after the rounds
    // before, so that both files hold the same rows in the same order.
    constexpr int kRounds = 3;
    std::vector<double> links, raws, replies;
    long long sent = 0;
    bool ran = true;
    const auto pathRound = [&]() -> double {
        DLG_SendMms* list = makeList();
        const long long before = bench::CountOf(db, QStringLiteral("select count(*) from mmsitem where Status='1' and SendID>0"));
        platform::Prompts::QueueAnswer(platform::IDNO);   // no detailed log
        std::optional<bench::NextRequestWatch> firstSend(std::in_place, *server);
        list->OnSendButton();
        if (!bench::WaitUntil([&] { return !list->IsSending(); }, 900000))
            ran = false;
        replies.push_back(firstSend->MsSince());
        if (!list->Statuses().WaitIdle(900000))
            ran = false;
        const double send = firstSend->MsSince();
        firstSend.reset();
        if (blob.isEmpty()) {
            blob = list->Mms().Blob();
            mmsSize = list->Mms().Header().TotalMedia;
        }
        list->SetChanged(false, false);
        delete list;
        sent += bench::CountOf(db, QStringLiteral("select count(*) from mmsitem where Status='1' and SendID>0")) - before;
        return send;
    };
    int baseRounds = 0;
    const auto baseRound = [&]() -> double {
        if (blob.isEmpty())
            std::abort();   // the path's first round comes first
        std::vector<QByteArray> bodies = bodiesOf();
        int32_t fileId = 0;
        int64_t uploaded = 0;
        int answered = 0;
        bool linkFailed = false;
        const auto nextUpload = [&] {
            if (uploaded < blob.size()) {
                frame->SendRequest(CMD_MMS_UPLOAD, faxmms::MmsUploadChunk(kCorp, kUser, fileId, blob, &uploaded, rows));
                return;
            }
            // The batches carry the file id the exchange was given.
            for (QByteArray& body : bodies)
                std::memcpy(body.data() + offsetof(faxmms::MmsSubmitHeader, FileID), &fileId, sizeof fileId);
            frame->SendRequest(CMD_MMS_SUBMIT, bodies[0]);
        };
        frame->Router().Register(dispatch::ReplyOwner::MmsSendList,
                                 [&](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                     const uint32_t code = uint32_t(block.Code);
                                     if (code == CMD_MMS_FILE_ID) {
                                         const auto reply = platform::ReadRecord<faxmms::MmsFileIdReply>(body);
                                         if (!reply || reply->FileID <= 0) {
                                             linkFailed = true;
                                             return;
                                         }
                                         fileId = reply->FileID;
                                         nextUpload();
                                     } else if (code == CMD_MMS_UPLOAD) {
                                         nextUpload();
                                     } else if (code == CMD_MMS_SUBMIT) {
                                         if (++answered < batches)
                                             frame->SendRequest(CMD_MMS_SUBMIT, bodies[size_t(answered)]);
                                     }
                                 });
        std::optional<bench::NextRequestWatch> firstLink(std::in_place, *server);
        QTimer::singleShot(DLG_SendMms::kStartDelayMs, [&] {
            auto request = platform::ZeroRecord<faxmms::MmsFileIdRequest>();
            request.CorpID = kCorp;
            request.UserID = kUser;
            request.MmsSize = mmsSize;
            shell::SetWide(request.Title, QStringLiteral("新品发布"));
            frame->SendRequest(CMD_MMS_FILE_ID, platform::RecordBytes(request));
        });
        if (!bench::WaitUntil([&] { return linkFailed || answered >= batches; }, 900000) || linkFailed)
            ran = false;
        const double link = firstLink->MsSince();
        firstLink.reset();
        frame->Router().Register(dispatch::ReplyOwner::MmsSendList, [](const dispatch::ReplyBlock&, QByteArrayView) {});
        links.push_back(link);
        // The template numbers items from 100.
        const double raw = RawUpdates(rawFile, rows, 100 + baseRounds * rows);
        raws.push_back(raw);
        ++baseRounds;
        return link >= 0 ? link + raw : -1;
    };
    const bench::Medians line = bench::Alternate(kRounds, pathRound, baseRound);

    const char* rowsSql = "select GroupID, Name, mmsNum, Status, SendID from mmsitem order by ItemID";
    const bool same = bench::SameFileRows(run.Home() + QStringLiteral("/100000_bench.dat"), rawFile, rowsSql);
    std::printf("MmsSubmitBench: %d rows, %d requests of 120, %d rounds, SQLCipher %s\n", rows, batches, kRounds,
                sqlite3_libversion());
    std::printf("medians: link alone, same exchanges (from the first request taken) %.1f ms; raw mmsitem updates "
                "%.1f ms; the list to the last reply taken %.1f ms\n",
                bench::Median(links), bench::Median(raws), bench::Median(replies));
    bench::Verdict verdict("MmsSubmitBench", rows);
    verdict.Line("send at level 7 from the first request taken to the last status written, median of three, rows "
                 "compared",
                 line, ran && same && line.path >= 0 && line.base >= 0);
    verdict.Check("every row sent", ran && sent == (long long)rows * kRounds);

    frame->OnClose();
    delete frame;
    bench::StopStandIn(server, serverThread);
    return verdict.Exit();
}
