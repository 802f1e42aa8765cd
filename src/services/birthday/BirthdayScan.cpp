/*
 * Collects the contacts whose birthday falls in a window of month and day, whatever the year.
 * FindBirthdayRows runs Scan over each requested address book, and both scans append to one
 * vector, public rows first. SQL picks the contacts that have a birthday; the window is tested in
 * code through BirthdayWindow::Holds.
 */
#include "services/birthday/BirthdayScan.h"

#include "foundation/ReportSort.h"
#include "public/ado/AdoRecordSet.h"

namespace birthday {

bool BirthdayWindow::Holds(int month, int day) const
{
    // Month and day become one ordered number, so 7 March is 307. A window from 20 December to 10
    // January has lower 1220 and upper 110, so it wraps over the new year: 1225 and 105 are
    // inside, 615 is not. Both ends count as inside.
    const int lower = fromMonth * 100 + fromDay;
    const int upper = toMonth * 100 + toDay;
    const int value = month * 100 + day;
    if (lower <= upper)
        return lower <= value && value <= upper;
    return value >= lower || value <= upper;
}

namespace {

void Scan(CAdoConnection* db, const QString& table, const BirthdayWindow& window, std::vector<BirthdayRow>& rows)
{
    CAdoRecordSet rs(db);
    // Only contacts (UserType '1'); the table name is one of two fixed names.
    if (!rs.Open(QStringLiteral("select Name,NickName,Mobile,cast(Birthday as text) as BirthdayText,BZ from %1 where UserType='1' and "
                                "Birthday is not null order by rowid")
                     .arg(table)))
        return;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString text;
        // The stored text ("YYYY-MM-DD HH:MM:SS"), read by the one date parser, never the locale.
        rs.GetValueString(QStringLiteral("BirthdayText"), text);
        const std::optional<QDate> date = report::DateOfText(text);
        // A text that gives no valid date skips that contact, and the scan goes on.
        if (!date || !date->isValid() || !window.Holds(date->month(), date->day()))
            continue;
        BirthdayRow row;
        rs.GetValueString(QStringLiteral("Name"), row.name);
        rs.GetValueString(QStringLiteral("NickName"), row.nickName);
        rs.GetValueString(QStringLiteral("Mobile"), row.mobile);
        rs.GetValueString(QStringLiteral("BZ"), row.remark);
        // Zero-padded to a fixed width, so 7 March reads "03.07".
        row.monthDay = QString::asprintf("%02d.%02d", date->month(), date->day());
        rows.push_back(std::move(row));
    }
}

}  // namespace

std::vector<BirthdayRow> FindBirthdayRows(CAdoConnection* db, const BirthdayWindow& window, bool publicBook,
                                          bool personalBook)
{
    // A missing connection gives an empty result, and so does a table that cannot be opened; the
    // caller sees no difference from finding nobody. A contact kept in both books appears twice.
    std::vector<BirthdayRow> rows;
    if (!db)
        return rows;
    if (publicBook)
        Scan(db, QStringLiteral("gaddress"), window, rows);
    if (personalBook)
        Scan(db, QStringLiteral("paddress"), window, rows);
    return rows;
}

}  // namespace birthday
