/*
 * Turns submit replies from raw bytes into ParsedReply values and prepares the pieces around a
 * submission: batch size, wire text, messages and send time. Both parsers read the header, limit
 * the item count by what the body holds, then copy each packed item into a SubmitResult, so one
 * item type serves both layouts.
 */
#include "sms/SubmitRecords.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <algorithm>

namespace sms {

int BatchSize(int level)
{
    static constexpr int kSizes[] = {1, 5, 10, 20, 30, 50, 100, 200};
    if (level < 0)
        return 1;
    if (level > 7)
        return 10;
    return kSizes[level];
}

QString FormatSkipSummary(int blacklisted, int unsupported, int empty)
{
    if (!blacklisted && !unsupported && !empty)
        return {};
    QString out = QStringLiteral("\r\n\r\n其中：");
    bool first = true;
    auto add = [&](int n, const QString& label) {
        if (!n)
            return;
        // Each label ends its own line, so the gap only indents the second and third counters: 2
        // blacklisted and 1 empty give two lines, the second indented.
        if (!first)
            out += QStringLiteral("　　　");
        first = false;
        out += label.arg(n);
    };
    add(blacklisted, QStringLiteral("黑名单数量：%1\r\n"));
    add(unsupported, QStringLiteral("不支持数量：%1\r\n"));
    add(empty, QStringLiteral("内容空数量：%1\r\n"));
    return out;
}

QString StopMessage(int status, int submitted, const QString& unit, const QString& serverText, const QString& summary)
{
    QString reason;
    switch (status) {
    case 3:
        reason = QStringLiteral("你的短信可用量不足，请与系统管理员联系!");
        break;
    case 4:
        reason = QStringLiteral("企业的短信可用量不足，请与系统管理员联系!");
        break;
    case 5:
        reason = QStringLiteral("企业已过期，请与系统管理员联系!");
        break;
    case 8:
        reason = QStringLiteral("已超当天最大发送量，请与系统管理员联系!");
        break;
    case 9:
        reason = QStringLiteral("此帐号不支持深夜发送短信，请与系统管理员联系!");
        break;
    default:
        reason = serverText;
        break;
    }
    // The three-argument arg fills %2 to %4 in one pass, so a "%1" inside the server's text is
    // shown as it is; chained calls would replace it.
    return QStringLiteral("提交短信失败,共已发送%1%2!\r\n错误原因：%3\r\n%4").arg(submitted).arg(unit, reason, summary);
}

QByteArray WideBytes(const QString& text)
{
    // size() counts two-byte units, so 3 units give 6 bytes plus 2 for the terminator.
    QByteArray out(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    out.append(2, '\0');
    return out;
}

std::optional<ParsedReply> ParseBatchReply(QByteArrayView body, int limit)
{
    const auto head = platform::ReadRecord<SmsBatchReplyHeader>(body);
    if (!head)
        return std::nullopt;
    ParsedReply out;
    out.submitId = head->SubmitID;
    out.corpId = head->CorpID;
    out.userId = head->UserID;
    out.count = head->Count;
    out.text = shell::GetWide(head->Text);
    if (out.count <= 0)
        return out;
    // Never more items than were asked for, nor than the body holds.
    qsizetype n = (body.size() - qsizetype(sizeof(SmsBatchReplyHeader))) / qsizetype(sizeof(SmsBatchReplyItem));
    n = std::min<qsizetype>(n, out.count);
    if (limit >= 0)
        n = std::min<qsizetype>(n, limit);
    // The header was read, so n is not negative. With 280 bytes, (280 - 112) / 84 = 2 items are
    // read even if Count says 5; out.count keeps the 5.
    out.items.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const auto item = platform::ReadRecord<SmsBatchReplyItem>(
            body.sliced(qsizetype(sizeof(SmsBatchReplyHeader)) + i * qsizetype(sizeof(SmsBatchReplyItem))));
        SubmitResult r;
        r.status = item->Status;
        r.row = item->Row;
        r.itemId = item->ItemID;
        r.sendId = item->SendID;
        r.kf = item->KF;
        r.sendNum = shell::GetWide(item->SendNum);
        out.items.push_back(std::move(r));
    }
    return out;
}

std::optional<ParsedReply> ParseSubmitReply(QByteArrayView body)
{
    const auto head = platform::ReadRecord<SmsSubmitReplyHeader>(body);
    if (!head)
        return std::nullopt;
    ParsedReply out;
    out.count = head->Count;
    out.text = shell::GetWide(head->Text);
    if (out.count <= 0)
        return out;
    // No request limit applies here, only Count and the body: 1400 bytes hold (1400 - 100) / 608 =
    // 2 whole items, and the 84 bytes left over are ignored.
    qsizetype n = (body.size() - qsizetype(sizeof(SmsSubmitReplyHeader))) / qsizetype(sizeof(SmsSubmitItem));
    n = std::min<qsizetype>(n, out.count);
    for (qsizetype i = 0; i < n; ++i) {
        const auto item = platform::ReadRecord<SmsSubmitItem>(
            body.sliced(qsizetype(sizeof(SmsSubmitReplyHeader)) + i * qsizetype(sizeof(SmsSubmitItem))));
        SubmitResult r;
        r.status = item->Status;
        r.row = item->Row;
        r.itemId = item->ItemID;
        r.sendId = item->SendID;
        // This layout carries the IDs per item, not in the header; kf stays 0.
        r.corpId = item->CorpID;
        r.userId = item->UserID;
        r.sendNum = shell::GetWide(item->SendNum);
        r.name = shell::GetWide(item->Name);
        r.mobile = shell::GetWide(item->Mobile);
        r.text = shell::GetWide(item->Text);
        out.items.push_back(std::move(r));
    }
    return out;
}

QDateTime DatedSendTime(const QString& memo, const QDateTime& schedule, const QDateTime& nowUtc)
{
    bool okMonth = false, okDay = false;
    const int month = memo.left(2).toInt(&okMonth);
    const int day = memo.mid(3, 2).toInt(&okDay);
    if (!okMonth || !okDay)
        return {};
    const QDate today = nowUtc.date();
    int year = today.year();
    // Month and day compare as one number: on 12-30 a memo "01-05" gives 105 < 1230 and so next
    // year, while today's own date stays in this year.
    if (month * 100 + day < today.month() * 100 + today.day())
        ++year;
    const QDate date(year, month, day);
    // Catches dates such as 02-30, or 02-29 when the chosen year is no leap year.
    if (!date.isValid())
        return {};
    return QDateTime(date, schedule.time());
}

}  // namespace sms
