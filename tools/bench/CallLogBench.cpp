// bench_CallLogBench [records]: 100,000 call records (by default) arriving in replies of 200
// records each on the call-log page (rows, numbering, total) until its view has taken them,
// beside reading the same replies, formatting each record's twelve texts by the benchmark's own
// code and putting them with their image into a plain report list on the screen until its view
// has taken them, in the same run; every row's texts, image and item data compared. Three
// rounds, alternating (nine for a small log), their medians compared. Target: the page within
// 2x of the plain work.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "calllog/CallLogRequests.h"
#include "calllog/ui/CFUBoxLog.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"

#include <QElapsedTimer>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kPerReply = 200;

std::vector<QByteArray> Replies(int records)
{
    std::vector<QByteArray> replies;
    for (int first = 0; first < records; first += kPerReply) {
        const int n = std::min(kPerReply, records - first);
        QByteArray body(calllog::kQueryReplyRecordsAt, '\0');
        std::memcpy(body.data() + 20, &n, 4);
        for (int i = first; i < first + n; ++i) {
            auto r = platform::ZeroRecord<phonebox::_ANS_UBox_CallLog>();
            r.RecordID = 100000 + i;
            r.CorpID = 100000;
            r.UserID = 1001 + i % 7;
            r.Answered = i % 5 ? 1 : 0;
            r.Direction = i % 3 ? 0 : 1;
            r.Duration = i % 900;
            r.CallTime = platform::ToSystemTime(QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(i % 24, i % 60)));
            PRAVLEN_SET_WIDE(r, phonebox::_ANS_UBox_CallLog, LoginName, QStringLiteral("坐席%1").arg(i % 7));
            PRAVLEN_SET_WIDE(r, phonebox::_ANS_UBox_CallLog, Number, QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')));
            PRAVLEN_SET_WIDE(r, phonebox::_ANS_UBox_CallLog, Region, QStringLiteral("广东深圳"));
            PRAVLEN_SET_WIDE(r, phonebox::_ANS_UBox_CallLog, ContactName, QStringLiteral("客户%1").arg(i));
            PRAVLEN_SET_WIDE(r, phonebox::_ANS_UBox_CallLog, Company, QStringLiteral("深圳南山科技有限公司"));
            PRAVLEN_SET_WIDE(r, phonebox::_ANS_UBox_CallLog, CallType, QStringLiteral("咨询"));
            PRAVLEN_SET_WIDE(r, phonebox::_ANS_UBox_CallLog, Notes, QStringLiteral("询问报价，已回电"));
            body += platform::RecordBytes(r);
        }
        replies.push_back(body);
    }
    return replies;
}

// The replies onto the page until the view has taken the rows (the list tells its view of new
// rows from the event loop).
double Page(CFUBoxLog& page, const std::vector<QByteArray>& replies, int* rows)
{
    page.OnQuery();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    dispatch::ReplyBlock block;
    block.Code = int32_t(CMD_QUERY_CALL_LOG);
    for (const QByteArray& body : replies)
        page.OnServerReply(block, body);
    QCoreApplication::processEvents();
    *rows = page.List()->GetItemCount();
    return bench::Ms(t);
}

// A text field of a record: its UTF-16 units up to the first zero.
QString Field(const phonebox::_ANS_UBox_CallLog& record, size_t offset, size_t chars)
{
    std::vector<char16_t> units(chars);
    std::memcpy(units.data(), reinterpret_cast<const char*>(&record) + offset, chars * sizeof(char16_t));
    size_t n = 0;
    while (n < chars && units[n])
        ++n;
    return QString::fromUtf16(units.data(), qsizetype(n));
}
#define CALL_FIELD(record, field) \
    Field((record), offsetof(phonebox::_ANS_UBox_CallLog, field), sizeof(phonebox::_ANS_UBox_CallLog::field) / 2)

// The same replies read, each record's texts formatted here (who, in or out, answered or not,
// number, region, "yyyy.MM.dd hh:mm", "hh:mm:ss", contact, company, type and notes) and put into
// a plain report list on the screen with its image and position, until the view has taken the
// rows.
double Plain(const std::vector<QByteArray>& replies, CReportCtrl& list)
{
    list.DeleteAllItems();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    std::array<QString, 11> texts;
    std::array<QStringView, 11> views;
    for (const QByteArray& body : replies)
        for (const auto& record : calllog::ReadQueryReply(body)) {
            SYSTEMTIME when;
            std::memcpy(&when, reinterpret_cast<const char*>(&record) + offsetof(phonebox::_ANS_UBox_CallLog, CallTime),
                        sizeof when);
            const int32_t direction = record.Direction, answered = record.Answered;
            const int seconds = std::max<int32_t>(record.Duration, 0);
            texts = {CALL_FIELD(record, LoginName), direction == 0 ? QStringLiteral("呼入") : QStringLiteral("呼出"),
                     answered == 0 ? QStringLiteral("未接") : QStringLiteral("已接"), CALL_FIELD(record, Number),
                     CALL_FIELD(record, Region),
                     QString::asprintf("%04d.%02d.%02d %02d:%02d", when.wYear, when.wMonth, when.wDay, when.wHour,
                                       when.wMinute),
                     QString::asprintf("%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60),
                     CALL_FIELD(record, ContactName), CALL_FIELD(record, Company), CALL_FIELD(record, CallType),
                     CALL_FIELD(record, Notes)};
            for (size_t c = 0; c < texts.size(); ++c)
                views[c] = texts[c];
            const int row = list.GetItemCount();
            list.InsertItemEx(row, QString::number(row + 1), std::span<const QStringView>(views));
            list.SetItemImage(row, (direction == 0 ? 0 : 2) + (answered == 0 ? 1 : 0));
            list.SetItemData(row, CReportCtrl::ItemValue(row));
        }
    QCoreApplication::processEvents();
    return bench::Ms(t);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::OffscreenRun run(argc, argv);
    const int records = bench::SizeArgument(argc, argv, 1000, 100000);
    const std::vector<QByteArray> replies = Replies(records);
    CFUBoxLog page;
    page.resize(1000, 600);
    page.show();
    // The plain list: the page's columns, on the screen.
    CReportCtrl plain;
    bench::ShowRawList(plain, QString::fromUtf16(phonebox::kCallLogColumns), 1000);
    // Three rounds, page and plain reading alternating (nine for a small log, a round of a few
    // milliseconds), their medians compared; every round's rows compared (texts, image, item
    // data).
    bool same = true;
    const int rounds = records <= 1000 ? 9 : 3;
    const auto line = bench::Alternate(
        rounds,
        [&] {
            int rows = 0;
            const double ms = Page(page, replies, &rows);
            Plain(replies, plain);
            same = same && rows == records && plain.GetItemCount() == records
                   && bench::SameListRows(*page.List(), plain, plain.GetColumnCount());
            return ms;
        },
        [&] { return Plain(replies, plain); });
    std::printf("call-log page, %d records in %zu replies; total shown: %s\n", records, replies.size(),
                qPrintable(page.TotalText()));
    bench::Verdict verdict("CallLogBench", records);
    verdict.Line(bench::MedianName("replies onto the page (view updated) vs a plain list", rounds, ", every row compared"),
                 line, same);
    return verdict.Exit();
}
