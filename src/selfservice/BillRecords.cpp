/*
 * Packs the request for one month's bill, unpacks the replies into CorpBill or UserBill and lays
 * these out as fixed-width text. Each reader first makes sure the body holds the whole head, then
 * takes the counted rows through RowsHeld and returns nothing if the head is cut. A renderer joins
 * the decoded bill with a BillContext, whose rights and selection decide which balances appear.
 * Both user bills begin with the text of UserBillHead and differ in what follows. No state is kept
 * between calls.
 */
#include "selfservice/BillRecords.h"

#include "platform/CodePage.h"
#include "platform/FileSync.h"
#include "platform/RecordBytes.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace selfservice {

namespace {

// Byte sizes of the head and of one row in each reply. The readers use literal offsets inside
// them, so a change of layout has to touch both places.
constexpr qsizetype kCorpHead = 724;
constexpr qsizetype kCorpRow = 308;
constexpr qsizetype kUserHead = 240;
constexpr qsizetype kUserRow = 76;
constexpr qsizetype kShortHead = 12;
constexpr qsizetype kShortRow = 12;

// Does no bounds check: the four bytes from at on must lie within body. The callers ensure this by
// their head check and by RowsHeld.
int32_t Int(QByteArrayView body, qsizetype at)
{
    return qFromLittleEndian<int32_t>(body.data() + at);
}

SYSTEMTIME Time(QByteArrayView body, qsizetype at)
{
    SYSTEMTIME t;
    // Copied rather than cast, because the offset need not be aligned for the struct. The fields
    // are taken in host byte order, unlike Int, which converts.
    std::memcpy(&t, body.data() + at, sizeof t);
    return t;
}

// The rows a reply counts, as many as the body holds whole after `head`.
qsizetype RowsHeld(QByteArrayView body, qsizetype countAt, qsizetype head, qsizetype row)
{
    // The caller must have checked the head already, because clamp needs an upper bound that is
    // not below 0. A negative count gives no rows. A business reply of 1400 bytes has room for
    // (1400 - 724) / 308 = 2 rows, so a count of 5 yields 2 and the last 60 bytes are ignored.
    return std::clamp<qsizetype>(Int(body, countAt), 0, (body.size() - head) / row);
}

// printf's "%<width>s" with the width in UTF-16 characters: right-aligned, never cut.
QString Pad(const QString& text, int width)
{
    // A label of 9 characters padded to 20 gets 11 spaces in front. A longer text pushes the later
    // columns to the right instead of losing characters.
    return text.size() >= width ? text : QString(width - text.size(), u' ') + text;
}

// The value is passed as 64 bits, so format must hold exactly one conversion and it must be an lld
// one; int32_t fields widen on the call.
QString Num(const char* format, qint64 value)
{
    return QString::asprintf(format, value);
}

QString DateText(const SYSTEMTIME& t)
{
    return QString::asprintf("%04d.%02d.%02d\r\n", t.wYear, t.wMonth, t.wDay);
}

QString MobileMonthLabel(int month)
{
    // asprintf reads its format as UTF-8, so this literal has to be UTF-8 in the built program.
    return QString::asprintf("移动业务%02d月发送量:", month);
}

// What both user bills begin with: head, column heading, rows and their total.
QString UserBillHead(const UserBill& bill, const BillContext& c)
{
    QString s = QStringLiteral("\r\n\r\n                Selvary用户帐单\r\n\r\n\r\n");
    s += QStringLiteral("    企业ID:%1\r\n").arg(c.corpId);
    // UserBill has no enterprise name, so it comes from the context; RenderCorpBill takes it from
    // the reply.
    s += QStringLiteral("    企业名称:") + c.corpName + QStringLiteral("\r\n");
    s += QStringLiteral("    帐单日期:") + c.monthText + QStringLiteral("\r\n");
    s += QStringLiteral("    帐单用户:") + c.userText + QStringLiteral("\r\n\r\n\r\n");
    s += QStringLiteral("         类 型        短信数量      计费数量\r\n");
    s += QStringLiteral("    =========================================\r\n");
    // The totals are 64 bits wide because a sum of int32_t rows can exceed 32 bits.
    qint64 sms = 0, billed = 0;
    for (const UserBillRow& r : bill.rows) {
        // Eleven places hold even the longest int32_t, -2147483648, so the figures of a row keep
        // their width.
        s += Pad(BillTypeText(r.type), 15) + Num("   %11lld", r.sms) + Num("   %11lld", r.billed) + QStringLiteral("\r\n");
        sms += r.sms;
        billed += r.billed;
    }
    s += QStringLiteral("    -----------------------------------------\r\n");
    s += Pad(QStringLiteral("共"), 15) + Num("   %11lld", sms) + Num("   %11lld", billed) + QStringLiteral("\r\n\r\n");
    return s;
}

}  // namespace

// The month is not validated: a number outside 1 to 12 gets 30 like the short months.
int BillLastDay(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        return year % 4 == 0 ? 29 : 28;
    default:
        return 30;
    }
}

// The IDs go to bytes 0 and 4, the first day to 12 and the last to 28; bytes 8 to 11 and those
// from 44 on stay zero. February 2023 is sent as the days 1 and 28.
QByteArray MakeBillRequest(int32_t corpId, int32_t userId, int year, int month)
{
    QByteArray body(kBillRequestBytes, '\0');
    qToLittleEndian(corpId, body.data());
    qToLittleEndian(userId, body.data() + 4);
    SYSTEMTIME first{};
    first.wYear = uint16_t(year);
    first.wMonth = uint16_t(month);
    first.wDay = 1;
    // Copying first keeps year and month equal in both dates. The time fields stay zero, so the
    // last day is sent as its midnight, not its end.
    SYSTEMTIME last = first;
    last.wDay = uint16_t(BillLastDay(year, month));
    std::memcpy(body.data() + 12, &first, sizeof first);
    std::memcpy(body.data() + 28, &last, sizeof last);
    return body;
}

QList<std::pair<QString, int>> BillMonths(const QDate& today)
{
    QList<std::pair<QString, int>> months;
    QDate d(today.year(), today.month(), 1);
    // From 31 March 2024 the numbers run from 202403 down to 202303, so the same month of the
    // previous year is included. YYYYMM grows with the date and can be compared directly with
    // kLastRefusedMonth.
    for (int i = 0; i < 13; ++i, d = d.addMonths(-1))
        months.append({QString::asprintf("%04d年%02d月份", d.year(), d.month()), d.year() * 100 + d.month()});
    return months;
}

std::optional<CorpBill> ReadCorpBill(QByteArrayView body)
{
    if (body.size() < kCorpHead)
        return std::nullopt;
    CorpBill b;
    b.detail = Int(body, 8);
    b.userSms = Int(body, 12);
    b.corpSms = Int(body, 16);
    b.userMms = Int(body, 20);
    b.corpMms = Int(body, 24);
    b.mobileSwitch = Int(body, 28);
    b.mobileTotal = Int(body, 32);
    b.mobileMonth = Int(body, 36);
    b.validity = Time(body, 40);
    b.queryTime = Time(body, 60);
    // The name field runs to the end of the head: (724 - 84) / 2 = 320 UTF-16 units.
    b.corpName = platform::ReadWide(body.data() + 84, (kCorpHead - 84) / 2);
    const qsizetype n = RowsHeld(body, 76, kCorpHead, kCorpRow);
    b.rows.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = kCorpHead + i * kCorpRow;
        // The second row starts at 724 + 308 = 1032, so its count is read at 1096. Row bytes
        // between the fields named here are skipped.
        b.rows.push_back({platform::ReadWide(body.data() + at, 32), Int(body, at + 64), Int(body, at + 212),
                          Int(body, at + 216), Int(body, at + 228)});
    }
    return b;
}

std::optional<UserBill> ReadUserBill(QByteArrayView body)
{
    if (body.size() < kUserHead)
        return std::nullopt;
    UserBill b;
    b.userBalance = Int(body, 0);
    b.corpBalance = Int(body, 4);
    b.previous = Int(body, 144);
    b.deposited = Int(body, 148);
    b.given = Int(body, 152);
    b.current = Int(body, 160);
    b.mobileSwitch = Int(body, 176);
    b.mobileTotal = Int(body, 180);
    b.mobileMonth = Int(body, 184);
    b.smsValidity = Time(body, 188);
    const qsizetype n = RowsHeld(body, 8, kUserHead, kUserRow);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = kUserHead + i * kUserRow;
        // Just the first 12 of a row's 76 bytes are used, the same three fields that fill a whole
        // row of the short reply.
        b.rows.push_back({Int(body, at), Int(body, at + 4), Int(body, at + 8)});
    }
    return b;
}

std::optional<UserBill> ReadShortUserBill(QByteArrayView body)
{
    if (body.size() < kShortHead)
        return std::nullopt;
    // Members not set below keep their defaults, zero date included; RenderShortUserBill prints
    // none of them.
    UserBill b;
    b.userBalance = Int(body, 0);
    b.corpBalance = Int(body, 4);
    const qsizetype n = RowsHeld(body, 8, kShortHead, kShortRow);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype at = kShortHead + i * kShortRow;
        b.rows.push_back({Int(body, at), Int(body, at + 4), Int(body, at + 8)});
    }
    return b;
}

QString BillTypeText(int32_t type)
{
    switch (type) {
    case 0: return QStringLiteral("发 送");
    case 1: return QStringLiteral("转 发");
    case 2: return QStringLiteral("日程提醒");
    case 3: return QStringLiteral("短信邮差");
    case 4: return QStringLiteral("接 收");
    case 5: return QStringLiteral("实用短信");
    case 6: return QStringLiteral("短信Lumora");
    default: return QStringLiteral("未知");
    }
}

QString RenderCorpBill(const CorpBill& bill, const BillContext& c)
{
    // The reply, not the context, selects the wide layout. Heading, rules and rows must test the
    // same flag to stay in column: a row takes 8 + 21 = 29 characters, or 29 + 3 * 16 = 77 with
    // detail.
    const bool detail = bill.detail != 0;
    QString s = QStringLiteral("\r\n\r\n                Selvary业务帐单\r\n\r\n\r\n");
    // arg works on this literal alone, so a percent sign in the names appended later is left as it
    // is.
    s += QStringLiteral("    企业ID:%1\r\n").arg(c.corpId);
    s += QStringLiteral("    企业名称:") + bill.corpName + QStringLiteral("\r\n");
    s += QStringLiteral("    帐单日期:") + c.monthText + QStringLiteral("\r\n");
    s += QStringLiteral("    帐单用户:") + c.userText + QStringLiteral("\r\n");
    s += QString::asprintf("    查询时间:%04d-%02d-%02d\r\n\r\n\r\n", bill.queryTime.wYear, bill.queryTime.wMonth,
                           bill.queryTime.wDay);
    s += QStringLiteral("     业务类型           业务数量");
    if (detail)
        s += QStringLiteral("        上期结存        本期新增        本期结存");
    s += QStringLiteral("\r\n    ==================================");
    if (detail)
        s += QStringLiteral("===========================================");
    s += QStringLiteral("\r\n");
    for (const CorpBillRow& r : bill.rows) {
        s += Pad(r.service, 8) + Num("%21lld", r.count);
        if (detail)
            s += Num("%16lld", r.previous) + Num("%16lld", r.added) + Num("%16lld", r.current);
        s += QStringLiteral("\r\n");
    }
    s += QStringLiteral("    ----------------------------------");
    if (detail)
        s += QStringLiteral("-------------------------------------------");
    s += QStringLiteral("\r\n\r\n");
    if (c.rightBills) {
        s += Pad(QStringLiteral("当前企业短信余额:"), 20) + Num("%lld条\r\n", bill.corpSms);
        s += Pad(QStringLiteral("当前企业彩信余额:"), 20) + Num("%lld条\r\n", bill.corpMms);
        s += Pad(QStringLiteral("企业有效期:"), 20) + DateText(bill.validity);
        if (bill.mobileSwitch != 0) {
            s += QStringLiteral("\r\n\r\n") + Pad(QStringLiteral("移动业务累计发送量:"), 20)
                 + Num("%lld条(仅供参考)\r\n", bill.mobileTotal);
            // The label names the local month from the context, even when the bill is for an older
            // month.
            s += Pad(MobileMonthLabel(c.currentMonth), 20) + Num("%lld条(仅供参考)\r\n", bill.mobileMonth);
        }
    } else {
        s += Pad(QStringLiteral("　　当前企业可用余额:"), 20) + QStringLiteral("需管理员查询\r\n");
    }
    s += QStringLiteral("\r\n");
    if (!c.group) {
        // -100 is a marker, not an amount, and is translated for user balances only; the
        // enterprise balances above print as plain numbers.
        const auto balance = [](int32_t v) { return v == -100 ? QStringLiteral("无限制\r\n") : Num("%lld条\r\n", v); };
        s += QStringLiteral("\r\n") + Pad(QStringLiteral("当前用户短信余额:"), 20) + balance(bill.userSms);
        s += Pad(QStringLiteral("当前用户彩信余额:"), 20) + balance(bill.userMms);
    }
    return s;
}

QString RenderUserBill(const UserBill& bill, const BillContext& c)
{
    QString s = UserBillHead(bill, c);
    // queriedUser defaults to -1, so a caller must set it for a single user's bill or these
    // enterprise lines appear. group is tested separately below, and the two have to agree.
    if (c.rightBills && c.queriedUser == -1) {
        s += Pad(QStringLiteral("上期结存:"), 13) + Num("%8lld", bill.previous);
        s += Pad(QStringLiteral("本期存入:"), 17) + Num("%8lld", bill.deposited);
        // Both lines use widths 13 + 8 and 17 + 8, so their figures end at columns 21 and 46.
        s += QStringLiteral("\r\n") + Pad(QStringLiteral("本期赠送:"), 13) + Num("%8lld", bill.given);
        s += Pad(QStringLiteral("本期结存:"), 17) + Num("%8lld", bill.current);
        s += QStringLiteral("\r\n\r\n");
    }
    s += QStringLiteral("\r\n\r\n");
    if (!c.group) {
        s += QStringLiteral("\r\n") + Pad(QStringLiteral("用户可用余额:"), 25)
             + (bill.userBalance == -100 ? QStringLiteral("无限制\r\n") : Num("%lld\r\n", bill.userBalance));
    }
    if (c.rightBills) {
        s += Pad(QStringLiteral("企业可用余额:"), 25) + Num("%lld\r\n", bill.corpBalance);
        s += Pad(QStringLiteral("短信有效期:"), 25) + DateText(bill.smsValidity);
        if (bill.mobileSwitch != 0) {
            s += QStringLiteral("\r\n\r\n") + Pad(QStringLiteral("移动业务累计发送量:"), 25)
                 + Num("%lld(仅供参考)\r\n", bill.mobileTotal);
            s += Pad(MobileMonthLabel(c.currentMonth), 25) + Num("%lld(仅供参考)\r\n", bill.mobileMonth);
        }
    } else {
        s += Pad(QStringLiteral("企业可用余额:"), 25) + QStringLiteral("需管理员查询\r\n");
    }
    return s;
}

QString RenderShortUserBill(const UserBill& bill, const BillContext& c)
{
    QString s = UserBillHead(bill, c);
    if (!c.group) {
        s += QStringLiteral("\r\n\r\n\r\n") + Pad(QStringLiteral("用户可用余额:"), 25)
             + (bill.userBalance == -100 ? QStringLiteral("无限制\r\n") : Num("%8lld\r\n", bill.userBalance));
    }
    if (c.rightBills)
        s += Pad(QStringLiteral("企业可用余额:"), 25) + Num("%lld\r\n", bill.corpBalance);
    else
        s += Pad(QStringLiteral("企业可用余额:"), 25) + QStringLiteral("需管理员查询\r\n");
    return s;
}

bool WriteBillFile(const QString& path, const QString& text, QString* why)
{
    // The renderers already put \r\n into the text, so no line ends are added here.
    return platform::WriteWhole(path, platform::ToAnsi(text), why);
}

}  // namespace selfservice
