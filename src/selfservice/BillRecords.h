#pragma once
// The bills: request 2088 for one month, the business bill (reply 2088), the user bill
// (reply 136) and the short user bill (reply 90), and the fixed-width texts they are shown as.
// Field widths count UTF-16 characters: "%20s" of a Chinese label pads it to 20 characters.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace selfservice {

inline constexpr int kBillRequestBytes = 172;

// The last day of a month: 31, 30, or for February 29 in every year divisible by 4, else 28.
int BillLastDay(int year, int month);
// Request 2088: the enterprise, the queried user (-1 the whole enterprise) and the first and
// last day of the month.
QByteArray MakeBillRequest(int32_t corpId, int32_t userId, int year, int month);

// The months a bill can be asked for: 13, newest first from `today`'s month, as the text
// "%04d年%02d月份" and the number YYYYMM.
QList<std::pair<QString, int>> BillMonths(const QDate& today);
// A month number of 200911 or less is refused with this.
inline constexpr int kLastRefusedMonth = 200911;

struct CorpBillRow {
    QString service;
    int32_t count = 0;
    int32_t previous = 0;
    int32_t added = 0;
    int32_t current = 0;
};

// Reply 2088 as read (nothing when the body is shorter than its 724-byte head; the rows are
// as many as the body holds whole).
struct CorpBill {
    int32_t detail = 0;
    int32_t userSms = 0;     // -100 no limit
    int32_t corpSms = 0;
    int32_t userMms = 0;     // -100 no limit
    int32_t corpMms = 0;
    int32_t mobileSwitch = 0;
    int32_t mobileTotal = 0;
    int32_t mobileMonth = 0;
    SYSTEMTIME validity{};
    SYSTEMTIME queryTime{};
    QString corpName;
    std::vector<CorpBillRow> rows;
};
std::optional<CorpBill> ReadCorpBill(QByteArrayView body);

struct UserBillRow {
    int32_t type = 0;
    int32_t sms = 0;
    int32_t billed = 0;
};

// Reply 136 (240-byte head, rows of 76 from +240) or reply 90 (12-byte head, rows of 12 from
// +12); the fields reply 90 lacks stay 0. Nothing when the body is shorter than its head.
struct UserBill {
    int32_t userBalance = 0;   // -100 no limit
    int32_t corpBalance = 0;
    int32_t previous = 0;
    int32_t deposited = 0;
    int32_t given = 0;
    int32_t current = 0;
    int32_t mobileSwitch = 0;
    int32_t mobileTotal = 0;
    int32_t mobileMonth = 0;
    SYSTEMTIME smsValidity{};
    std::vector<UserBillRow> rows;
};
std::optional<UserBill> ReadUserBill(QByteArrayView body);        // reply 136
std::optional<UserBill> ReadShortUserBill(QByteArrayView body);   // reply 90

// The label of a user-bill row type ("未知" for a type without one).
QString BillTypeText(int32_t type);

// What a bill's text shows besides the reply.
struct BillContext {
    int32_t corpId = 0;
    QString corpName;        // user bills: the enterprise's display name of the login
    QString monthText;       // the month list's text
    QString userText;        // the queried user's name
    int32_t queriedUser = -1;
    bool rightBills = false;
    bool group = false;      // a group or the whole enterprise was chosen
    int currentMonth = 1;    // the local month, for the mobile-business line
};

QString RenderCorpBill(const CorpBill& bill, const BillContext& context);
QString RenderUserBill(const UserBill& bill, const BillContext& context);
QString RenderShortUserBill(const UserBill& bill, const BillContext& context);

// Writes the bill text to `path` in the ANSI code page without byte-order mark, replacing an
// existing file only once every byte was written. False when the file could not be written;
// `why` then tells the cause.
bool WriteBillFile(const QString& path, const QString& text, QString* why = nullptr);

}  // namespace selfservice
