/*
 * Turns rows of caddress into reminder rows through one shared walk. FindInspectionDue and
 * FindInsuranceDue each hand Walk a where clause and a callback; the callback decides whether a
 * car is due and writes its date texts, and Walk then adds the car's contacts. A null connection
 * or a query that does not open gives an empty list, the same result as when no car is due.
 */
#include "services/forms/CarReminders.h"

#include "foundation/ReportSort.h"
#include "public/ado/AdoRecordSet.h"

#include <QDate>

#include <functional>

namespace forms {

namespace {

constexpr int kShortestMobile = 10;

// Walks caddress in its order; `due` gives a car's two dates, or false to skip it.
void Walk(CAdoConnection* db, const QString& where,
          const std::function<bool(CAdoRecordSet& rs, QString& due, QString& fourth)>& dates,
          bool remarkColumn, std::vector<CarReminderRow>& rows)
{
    if (!db)
        return;
    CAdoRecordSet rs(db);
    if (!rs.Open(QStringLiteral("select CarNum,LXR,Mobile,LXR2,Mobile2,BZ,cast(BXDate as text) as BXText from caddress %1 "
                                "order by rowid")
                     .arg(where)))
        return;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString due, fourth;
        if (!dates(rs, due, fourth))
            continue;
        QString carNum, remark;
        rs.GetValueString(QStringLiteral("CarNum"), carNum);
        if (remarkColumn)
            rs.GetValueString(QStringLiteral("BZ"), remark);
        // One car can give two rows, one per contact, or none when both numbers are short. The
        // length test counts characters and does not look at whether they are digits.
        for (const auto& [contactColumn, mobileColumn] :
             {std::pair{QStringLiteral("LXR"), QStringLiteral("Mobile")}, std::pair{QStringLiteral("LXR2"), QStringLiteral("Mobile2")}}) {
            QString contact, mobile;
            rs.GetValueString(mobileColumn, mobile);
            if (mobile.size() < kShortestMobile)
                continue;
            rs.GetValueString(contactColumn, contact);
            // The callback of the inspection search leaves `fourth` untouched, so the last field
            // comes from BZ there and from `fourth` only in the insurance search.
            rows.push_back({contact, carNum, mobile, due, remarkColumn ? remark : fourth});
        }
    }
}

}  // namespace

int InspectionMonth(const QString& carNum)
{
    if (carNum.size() < 8)
        return 0;
    // Index 7 is the character that substr(CarNum,8,1) tests in FindInspectionDue, as SQL counts
    // from 1; the two must stay in step.
    const QChar c = carNum[7];
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        return 0;
    const int digit = c.unicode() - u'0';
    return digit <= 2 ? digit + 10 : digit;
}

std::vector<CarReminderRow> FindInspectionDue(CAdoConnection* db, int fromMonth, int toMonth)
{
    std::vector<CarReminderRow> rows;
    // Only plates whose eighth character is a digit can be due.
    Walk(db, QStringLiteral("where substr(CarNum,8,1) between '0' and '9'"),
         [&](CAdoRecordSet& rs, QString& due, QString&) {
             QString carNum;
             rs.GetValueString(QStringLiteral("CarNum"), carNum);
             const int month = InspectionMonth(carNum);
             // Both ends belong to the window, and it does not wrap round the year's end: from 11
             // to 2 matches no month.
             if (month == 0 || month < fromMonth || month > toMonth)
                 return false;
             due = QString::asprintf("%02d.%02d", month, 1);
             return true;
         },
         true, rows);
    return rows;
}

std::vector<CarReminderRow> FindInsuranceDue(CAdoConnection* db, int fromMonth, int toMonth, int daysBefore)
{
    std::vector<CarReminderRow> rows;
    Walk(db, QStringLiteral("where BXDate is not null"),
         [&](CAdoRecordSet& rs, QString& due, QString& expiry) {
             QString text;
             rs.GetValueString(QStringLiteral("BXText"), text);
             const std::optional<QDate> date = report::DateOfText(text);
             // The window is tested on the expiry month alone, whatever its year, and not on the
             // reminder's month.
             if (!date || !date->isValid() || date->month() < fromMonth || date->month() > toMonth)
                 return false;
             // Calendar arithmetic: the reminder lands in the right month of a leap year too.
             const QDate reminder = date->addDays(-daysBefore);
             // An expiry on 10 March with daysBefore 15 gives "02.23", or "02.24" in a leap year,
             // even when fromMonth is 3.
             due = QString::asprintf("%02d.%02d", reminder.month(), reminder.day());
             expiry = QString::asprintf("%02d.%02d", date->month(), date->day());
             return true;
         },
         false, rows);
    return rows;
}

}  // namespace forms
