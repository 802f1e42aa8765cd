// bench_CallLogBench [records]: 100,000 call records (by default) arriving in 2074 replies of
// 200 records each on the call-log page (rows, numbering, total), beside reading the same
// replies and formatting each record's twelve texts into a plain vector of strings, in the same
// run; every row's texts compared. Best of three runs. Target: the page within 2x of the plain
// reading.
#include "BenchFrame.h"
#include "BenchSupport.h"
#include "calllog/CallLogRequests.h"
#include "calllog/ui/CFUBoxLog.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/RecordBytes.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/net/CommandCodes.h"

#include <QElapsedTimer>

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

double Page(CFUBoxLog& page, const std::vector<QByteArray>& replies, int* rows)
{
    page.OnQuery();
    QElapsedTimer t;
    t.start();
    dispatch::ReplyBlock block;
    block.Code = int32_t(CMD_QUERY_CALL_LOG);
    for (const QByteArray& body : replies)
        page.OnServerReply(block, body);
    *rows = page.List()->GetItemCount();
    return bench::Ms(t);
}

double Plain(const std::vector<QByteArray>& replies, std::vector<QStringList>& texts)
{
    texts.clear();
    QElapsedTimer t;
    t.start();
    int64_t total = 0;
    for (const QByteArray& body : replies)
        for (const auto& record : calllog::ReadQueryReply(body)) {
            QStringList row{QString::number(texts.size() + 1)};
            row += phonebox::CallRowTexts(record);
            texts.push_back(std::move(row));
            total += record.Duration;
        }
    const double ms = bench::Ms(t);
    if (total < 0)
        texts.clear();
    return ms;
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
    double best = 1e300;
    double bestPlain = 1e300;
    bool same = true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int rows = 0;
        std::vector<QStringList> plain;
        best = std::min(best, Page(page, replies, &rows));
        bestPlain = std::min(bestPlain, Plain(replies, plain));
        same = same && rows == records && int(plain.size()) == records;
        for (int r = 0; same && r < rows; ++r) {
            for (int c = 0; same && c < plain[size_t(r)].size(); ++c)
                same = page.List()->GetItemText(r, c) == plain[size_t(r)][c];
        }
    }
    std::printf("call-log page, %d records in %zu replies; total shown: %s\n", records, replies.size(),
                qPrintable(page.TotalText()));
    bench::Verdict verdict("CallLogBench", records);
    verdict.Line("replies onto the page, every row's texts compared", best, bestPlain, same);
    return verdict.Exit();
}
