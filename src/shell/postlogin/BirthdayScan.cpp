#include "shell/postlogin/BirthdayScan.h"

#include "foundation/ReportSort.h"
#include "public/ado/AdoRecordSet.h"

namespace birthday {

bool BirthdayWindow::Holds(int month, int day) const
{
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
    // Only contacts (UserType '1'); the table name is one of two fixed names. Birthdays stored
    // as "YYYY-MM-DD..." are filtered by month and day in SQL, so a large book is not walked row
    // by row; any other stored form is read and judged below.
    // The window's ends as "MM-DD", compared with the month and day of the stored text as
    // they stand (fixed digits compare as their numbers do).
    const QString lower = QString::asprintf("%02d-%02d", window.fromMonth, window.fromDay);
    const QString upper = QString::asprintf("%02d-%02d", window.toMonth, window.toDay);
    const QString md = QStringLiteral("substr(cast(Birthday as text),6,5)");
    if (!rs.OpenWith(QStringLiteral("select Name,NickName,Mobile,cast(Birthday as text) as BirthdayText,BZ from %1 where "
                                    "UserType='1' and Birthday is not null and (cast(Birthday as text) not glob "
                                    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*' or (?1 <= ?2 and %2 between ?1 and ?2) "
                                    "or (?1 > ?2 and (%2 >= ?1 or %2 <= ?2))) order by rowid")
                         .arg(table, md),
                     {CAdoVariant(lower), CAdoVariant(upper)}, adCmdText, adOpenForwardOnly, adLockReadOnly))
        return;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString text;
        // The stored text ("YYYY-MM-DD HH:MM:SS"), read by the one date parser, never the locale.
        rs.GetValueString(QStringLiteral("BirthdayText"), text);
        const std::optional<QDate> date = report::DateOfText(text);
        if (!date || !date->isValid() || !window.Holds(date->month(), date->day()))
            continue;
        BirthdayRow row;
        rs.GetValueString(QStringLiteral("Name"), row.name);
        rs.GetValueString(QStringLiteral("NickName"), row.nickName);
        rs.GetValueString(QStringLiteral("Mobile"), row.mobile);
        rs.GetValueString(QStringLiteral("BZ"), row.remark);
        row.monthDay = QString::asprintf("%02d.%02d", date->month(), date->day());
        rows.push_back(std::move(row));
    }
}

}  // namespace

std::vector<BirthdayRow> FindBirthdayRows(CAdoConnection* db, const BirthdayWindow& window, bool publicBook,
                                          bool personalBook)
{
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
