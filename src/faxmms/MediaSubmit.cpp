/*
 * Turns rows of a send list into batches of submit items and applies the server's reply to those
 * rows. BuildBatch walks a list of item ids from a position the caller keeps and lets TakeRow
 * decide on each row; HandleSubmitReply later finds the rows again by ItemID, sets their state and
 * collects statuses. Both update the caller's RunCounters, from which RunSummary and StopText word
 * the message when a run stops. Nothing is kept here between calls.
 */
#include "faxmms/MediaSubmit.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <algorithm>
#include <cstring>

namespace faxmms {
namespace {

// Fills "%d" and "%s" in order with the given texts (a value holding "%" stays as it is).
QString Fill(QStringView format, std::initializer_list<QString> values)
{
    // Only the format is scanned, never the inserted values, so a server text containing "%d"
    // cannot take the place of a marker. %d and %s are treated alike, and markers left when the
    // values run out are copied as they stand.
    QString out;
    auto value = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && (format[i + 1] == u'd' || format[i + 1] == u's')
            && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Never returns null, which StopText relies on when it converts the result directly.
const char16_t* FaxReason(int32_t code)
{
    switch (code) {
    case 3: return u"你的传真余额不足，请与系统管理员联系!";
    case 4: return u"企业的传真余额不足，请与系统管理员联系!";
    case 5: return u"企业已过期，请与系统管理员联系!";
    case 8: return u"已超当天最大发送量，请与系统管理员联系!";
    case 9: return u"此帐号不支持深夜发送传真，请与系统管理员联系!";
    default: return u"原因未明，请与系统管理员联系!";
    }
}

const char16_t* MmsReason(int32_t code)
{
    switch (code) {
    case 3: return u"你的可用余额不足，请与系统管理员联系!";
    case 4: return u"企业的可用余额不足，请与系统管理员联系!";
    case 5: return u"企业已过期，请与系统管理员联系!";
    case 8: return u"已超当天最大发送量，请与系统管理员联系!";
    case 9: return u"此帐号不支持深夜发送彩信，请与系统管理员联系!";
    default: return nullptr;   // the server's text
    }
}

}  // namespace

// Submitted and sent share the code "1", so a sent row turned into a code and back reads as
// submitted. Any text not listed counts as unsent.
QString StateCode(QStringView stateText)
{
    if (stateText == kStateSubmitted || stateText == kStateSent)
        return QStringLiteral("1");
    if (stateText == kStateFailed)
        return QStringLiteral("2");
    return QStringLiteral("0");
}

QString StateText(QStringView stateCode)
{
    if (stateCode == u"1")
        return kStateSubmitted;
    if (stateCode == u"2")
        return kStateFailed;
    return kStateUnsent;
}

// The status test comes before the blacklist, so a row already submitted is not turned into a
// failed one. Rows with status "2" are taken again.
std::optional<MediaSubmitItem> TakeRow(ISubmitRows& rows, int row, const QSet<QString>& blocked, RunCounters& counters)
{
    const RecipientRecord r = rows.ReadRow(row);
    if (shell::GetWide(r.Status) == u"1")
        return std::nullopt;
    const QString number = shell::GetWide(r.Mobile);
    if (blocked.contains(number)) {
        rows.SetStateText(row, kStateFailed);
        ++counters.blacklisted;
        return std::nullopt;
    }
    auto item = platform::ZeroRecord<MediaSubmitItem>();
    // Row is only the position at this moment; the reply is matched through ItemID, because rows
    // may have moved or gone by then.
    item.Row = row;
    item.ItemID = r.ItemID;
    shell::SetWide(item.Name, shell::GetWide(r.Name));
    shell::SetWide(item.Mobile, number);
    return item;
}

// The position moves past every id looked at, skipped ones included, so the next call goes on from
// there. With order {5, 6, 7, 8}, maxItems 2 and no row for 5, the batch is 6 and 7 and *next ends
// at 3.
std::vector<MediaSubmitItem> BuildBatch(ISubmitRows& rows, const std::vector<int32_t>& order, size_t* next, int maxItems,
                                        const QSet<QString>& blocked, RunCounters& counters,
                                        const QSet<int32_t>& awaited, std::vector<int32_t>* deferred)
{
    std::vector<MediaSubmitItem> items;
    while (int(items.size()) < maxItems && *next < order.size()) {
        const int32_t itemId = order[(*next)++];
        const int row = rows.RowOf(itemId);
        if (row < 0)
            continue;
        // Tested before TakeRow, so an awaited row is neither marked nor counted yet. Its id is
        // handed back in deferred, since the position has already passed it.
        if (!awaited.isEmpty() && deferred && awaited.contains(itemId)) {
            deferred->push_back(itemId);
            continue;
        }
        if (std::optional<MediaSubmitItem> item = TakeRow(rows, row, blocked, counters))
            items.push_back(*item);
    }
    return items;
}

ReplyOutcome HandleSubmitReply(MediaKind kind, int32_t errorCode, int32_t count, QByteArrayView items,
                               const QString& serverText, ISubmitRows& rows, RunCounters& counters)
{
    ReplyOutcome out;
    const bool fax = kind == MediaKind::Fax;
    // An error for the whole request leaves rows, counters and statuses as they were.
    if (errorCode != 0) {
        out.stop = true;
        out.message = fax ? QStringLiteral("传真提交出错,错误代码%1。").arg(errorCode)
                          : Fill(u"短信提交出错,错误代码:%d。\r\n%s", {QString::number(errorCode), serverText});
        return out;
    }
    if (count <= 0) {
        out.stop = true;
        out.message = fax ? QStringLiteral("传真提交出错,未知原因!") : QStringLiteral("彩信提交出错,未知原因!");
        return out;
    }
    // The announced count is capped by the complete items present, so no read passes the end of
    // the bytes. A count of 10 with data for seven and a half items gives 7.
    const qsizetype whole = items.size() / qsizetype(sizeof(MediaSubmitItem));
    const qsizetype n = std::min<qsizetype>(count, whole);
    for (qsizetype i = 0; i < n; ++i) {
        MediaSubmitItem item;
        // Copied out because the bytes need not be aligned for the struct.
        std::memcpy(&item, items.data() + i * qsizetype(sizeof item), sizeof item);
        const int row = rows.RowOf(item.ItemID);
        ++out.taken;
        // A row deleted meanwhile has no index, but its item is still counted and reported in
        // statuses.
        if (item.Result == 0 || item.Result == 1) {
            if (row >= 0)
                rows.SetStateText(row, kStateSubmitted);
            ++counters.submitted;
            out.statuses.push_back({item, u'1'});
            continue;
        }
        if (row >= 0)
            rows.SetStateText(row, kStateFailed);
        // Result 6 concerns this item alone, so the loop goes on.
        if (item.Result == 6) {
            ++counters.failed;
            out.statuses.push_back({item, u'2'});
            continue;
        }
        // Any other result ends the run at this item. Results 0, 6, 3, 0 give taken 3, two
        // statuses, one submitted and one failed in the counters, and the fourth row is not
        // touched.
        out.stop = true;
        out.message = StopText(kind, item.Result, counters.submitted, serverText, RunSummary(counters));
        return out;
    }
    return out;
}

QString RunSummary(const RunCounters& counters)
{
    QString out;
    auto line = [&out](const QString& text) {
        // The heading goes before the first line only; a later line is indented by three wide
        // spaces to stand under it. With both counts at zero the result stays empty, so callers
        // can append it unconditionally.
        if (out.isEmpty())
            out = QStringLiteral("\r\n\r\n其中：");
        else
            out += QStringLiteral("\u3000\u3000\u3000");
        out += text;
    };
    if (counters.blacklisted > 0)
        line(QStringLiteral("黑名单数量：%1\r\n").arg(counters.blacklisted));
    if (counters.failed > 0)
        line(QStringLiteral("不支持数量：%1\r\n").arg(counters.failed));
    return out;
}

QString StopText(MediaKind kind, int32_t code, int submitted, const QString& serverText, const QString& summary)
{
    const QString head = QStringLiteral("提交短信失败,共已发送%1条短信!\r\n错误原因：").arg(submitted);
    if (kind == MediaKind::Fax)
        return head + QString::fromUtf16(FaxReason(code)) + summary;
    // Null means the code has no fixed wording and the server's own text is used; for a fax that
    // text is ignored.
    const char16_t* reason = MmsReason(code);
    return head + (reason ? QString::fromUtf16(reason) : serverText + QLatin1Char('!')) + QStringLiteral("\r\n")
           + summary;
}

}  // namespace faxmms
