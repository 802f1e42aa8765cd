/*
 * Decides what the accounts page may do from what the local table users holds: whether there is
 * room for more rows, which SMS number is free, and whether a name is in use. It also builds the
 * search statement and its parameters. Most checks fetch one column as a list of texts through
 * Column and compare in memory. SMS numbers must be free of prefixes: none may be the beginning of
 * another. FindSql and FindParams must be called with the same arguments, because placeholders and
 * values are matched by position.
 */
#include "accounts/AccountRules.h"

#include "books/server/PublicBookRequests.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <algorithm>

namespace accounts {
namespace {

// The first column of every row of a query (NULL as empty text); empty on failure.
QStringList Column(CAdoConnection& connection, const QString& sql, const AdoParams& params)
{
    QStringList values;
    if (!connection.IsOpen())
        return values;
    CAdoRecordSet rs(&connection);
    if (!rs.OpenWith(sql, params))
        return values;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString value;
        rs.GetValueString(0, value);
        values << value;
    }
    rs.Close();
    return values;
}

// Fills with zeros on the left: 7 with 3 digits gives "007". A value with more digits is not cut,
// so callers keep it below the limit.
QString Padded(qint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// 0 gives 1. A qint64 holds powers up to 18, and AllocateSmsNumber stays within 15.
qint64 Power10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Compares whole texts, so "Ann" matches "ANN" but not "Anna".
bool TakenWithoutCase(const QStringList& values, const QString& text)
{
    return std::any_of(values.begin(), values.end(),
                       [&](const QString& v) { return v.compare(text, Qt::CaseInsensitive) == 0; });
}

}  // namespace

// Any tier other than 1 to 3 gets the smallest limit.
int MaxAccounts(int tier)
{
    switch (tier) {
    case 1: return 350;
    case 2: return 550;
    case 3: return 1050;
    default: return 10;
    }
}

// Counts group rows as well as accounts, so both use up the capacity.
int UserRowCount(CAdoConnection& connection)
{
    const QStringList rows = Column(connection, QStringLiteral("SELECT count(*) FROM users"), {});
    return rows.isEmpty() ? 0 : rows.first().toInt();
}

bool CapacityFull(CAdoConnection& connection, int tier)
{
    return UserRowCount(connection) >= MaxAccounts(tier);
}

// Finds the smallest number of `digits` digits that neither begins with a number in use nor is the
// beginning of one. With 3 digits and "00", "010", "05" in use, 000 falls under "00" and the
// candidate moves to 010; that is taken, so it becomes 011; "05" lies beyond it, and "011" is
// returned.
std::optional<QString> AllocateSmsNumber(QStringList numbersInUse, int digits)
{
    if (digits <= 0 || digits > 15)
        return std::nullopt;
    // The single pass depends on text order: a prefix comes before the longer numbers it covers,
    // and the first larger entry proves a gap.
    std::sort(numbersInUse.begin(), numbersInUse.end());
    qint64 candidate = 0;
    const qint64 limit = Power10(digits);
    for (const QString& taken : numbersInUse) {
        if (taken.isEmpty())
            continue;
        const QString s = Padded(candidate, digits);
        // Compares only the common length, so that shorter and longer numbers are both recognised
        // as a clash.
        const int k = static_cast<int>(std::min(taken.size(), s.size()));
        if (taken.left(k) == s.left(k)) {
            // Every number that begins with this prefix is taken.
            candidate += Power10(digits - k);
            // Past the limit the candidate would have one digit too many. With 1 digit and 0 to 9
            // in use it reaches 10, and nothing is returned.
            if (candidate >= limit)
                break;
        } else if (taken.left(k) > s.left(k)) {
            // All later entries are larger still, so the candidate is free. Entries smaller than
            // the candidate match neither branch and are passed over.
            break;
        }
    }
    if (candidate >= limit)
        return std::nullopt;
    return Padded(candidate, digits);
}

QStringList SmsNumbersInUse(CAdoConnection& connection, int32_t exceptUserId)
{
    return Column(connection,
                  QStringLiteral("SELECT SMSNum FROM users WHERE UserID<>? GROUP BY SMSNum ORDER BY SMSNum"),
                  {CAdoVariant(exceptUserId)});
}

// "12" clashes with "1", "12" and "123", but not with "13". An empty number means none and is no
// clash.
bool SmsNumberPrefixFree(CAdoConnection& connection, const QString& number, int32_t exceptUserId)
{
    if (number.isEmpty())
        return true;
    const QStringList others = SmsNumbersInUse(connection, exceptUserId);
    for (const QString& other : others) {
        if (other.isEmpty())
            continue;
        // Another number beginning with this one, or one of this one's shorter beginnings.
        if (other.startsWith(number) || (other.size() < number.size() && number.startsWith(other)))
            return false;
    }
    return true;
}

// Looks at accounts only; a group may have the same name.
bool NameTaken(CAdoConnection& connection, const QString& name, int32_t exceptUserId)
{
    return TakenWithoutCase(
        Column(connection, QStringLiteral("SELECT Name FROM users WHERE UserType='1' AND UserID<>?"),
               {CAdoVariant(exceptUserId)}),
        name);
}

// Unlike NameTaken, looks at every row whatever its UserType.
bool LoginNameTaken(CAdoConnection& connection, const QString& loginName, int32_t exceptUserId)
{
    return TakenWithoutCase(
        Column(connection, QStringLiteral("SELECT LoginName FROM users WHERE UserID<>?"), {CAdoVariant(exceptUserId)}),
        loginName);
}

namespace {

// FindSql and FindParams both depend on this list, one for the placeholders and the other for the
// number of patterns.
QStringList ChosenColumns(const FindFields& f)
{
    QStringList columns;
    if (f.name) columns << QStringLiteral("Name");
    if (f.nickName) columns << QStringLiteral("NickName");
    if (f.sex) columns << QStringLiteral("Sex");
    if (f.job) columns << QStringLiteral("Job");
    if (f.tel) columns << QStringLiteral("Tel");
    if (f.mobile) columns << QStringLiteral("Mobile");
    if (f.email) columns << QStringLiteral("Email");
    if (f.bz) columns << QStringLiteral("BZ");
    return columns;
}

}  // namespace

QString FindSql(bool allAccounts, const FindFields& fields)
{
    // 1<>1 is always false, which lets each column be added with OR and makes a search without
    // columns find nothing. The bracket keeps the group condition in force for all columns, since
    // AND binds before OR. ifnull lets an empty code find rows with NULL.
    QString sql = allAccounts ? QStringLiteral("SELECT * FROM users WHERE 1<>1")
                              : QStringLiteral("SELECT * FROM users WHERE ifnull(GroupID,'')=? AND (1<>1");
    for (const QString& column : ChosenColumns(fields))
        sql += QStringLiteral(" OR %1 LIKE ? ESCAPE '\\'").arg(column);
    if (!allAccounts)
        sql += QLatin1Char(')');
    return sql;
}

// The group code comes first, as its placeholder does, then one pattern per column. Name and Tel
// in group "ab" with the text "li" give "ab", "%li%", "%li%".
QStringList FindParams(bool allAccounts, const QString& groupId, const FindFields& fields, const QString& text)
{
    QStringList params;
    if (!allAccounts)
        params << groupId;
    const QString pattern = QLatin1Char('%') + pubbook::EscapeLike(text) + QLatin1Char('%');
    for (qsizetype i = 0; i < ChosenColumns(fields).size(); ++i)
        params << pattern;
    return params;
}

// Counts direct subgroups only, whose code is one character longer: for "ab" that includes "abc"
// but not "abcd". An empty code counts the groups with a code of one character.
int SubGroupCount(CAdoConnection& connection, const QString& groupCode)
{
    const QStringList rows = Column(
        connection,
        QStringLiteral("SELECT count(*) FROM users WHERE UserType='0' AND length(GroupID)=? AND substr(GroupID,1,?)=?"),
        {CAdoVariant(int32_t(groupCode.size() + 1)), CAdoVariant(int32_t(groupCode.size())), CAdoVariant(groupCode)});
    return rows.isEmpty() ? 0 : rows.first().toInt();
}

}  // namespace accounts
