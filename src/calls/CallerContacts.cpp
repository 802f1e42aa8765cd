/*
 * Looks up contacts in the two local address-book tables, spells out the group a contact sits in,
 * and writes rows of paddress. Values are bound to placeholders, but a table name cannot be, so
 * IsBookTable admits two fixed names before one is put into the SQL text. The groupCode filled by
 * a lookup has the form that GroupPath walks.
 */
#include "calls/CallerContacts.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

namespace calls {

namespace {

bool IsBookTable(const QString& table)
{
    return table == QLatin1String("gaddress") || table == QLatin1String("paddress");
}

}  // namespace

std::optional<CallerContact> FindContactByNumber(CAdoConnection& db, const QString& table, const QString& number)
{
    if (!IsBookTable(table))
        return std::nullopt;
    CAdoRecordSet rs(&db);
    // The comparison is exact, so the number must be written as the book stores it. If several
    // rows match, the database chooses which one comes back.
    if (!rs.OpenWith(QStringLiteral("select * from %1 where Mobile=? or Tel=? limit 1").arg(table),
                     {CAdoVariant(number), CAdoVariant(number)})
        || rs.IsEOF())
        return std::nullopt;
    CallerContact c;
    rs.GetCollect(QStringLiteral("UserID"), c.userId);
    rs.GetValueString(QStringLiteral("Name"), c.name);
    rs.GetValueString(QStringLiteral("Ltd"), c.company);
    rs.GetValueString(QStringLiteral("Job"), c.job);
    rs.GetValueString(QStringLiteral("Mobile"), c.mobile);
    rs.GetValueString(QStringLiteral("Tel"), c.tel);
    rs.GetValueString(QStringLiteral("BZ"), c.notes);
    rs.GetValueString(QStringLiteral("GroupID"), c.groupCode);
    return c;
}

QString GroupPath(CAdoConnection& db, const QString& table, const QString& root, const QString& groupCode)
{
    QString path = root;
    if (!IsBookTable(table))
        return path;
    // UserType '0' selects group rows; contacts are inserted below with '1', so one sharing the
    // GroupID is not mistaken for its group.
    const QString sql = QStringLiteral("select Name from %1 where GroupID=? and UserType='0' limit 1").arg(table);
    // A group's code begins with its parent's code. For "0102" the loop tries "0", "01", "010" and
    // "0102", skipping those that name no group; if "01" is Clients and "0102" is North, the path
    // is the root, then \Clients\North.
    for (qsizetype i = 1; i <= groupCode.size(); ++i) {
        CAdoRecordSet rs(&db);
        if (!rs.OpenWith(sql, {CAdoVariant(groupCode.left(i))}) || rs.IsEOF())
            continue;
        QString name;
        rs.GetValueString(QStringLiteral("Name"), name);
        path += u'\\' + name;
    }
    return path;
}

std::optional<QString> PersonalGroupCode(CAdoConnection& db, int32_t userId)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select GroupID from paddress where UserID=?"), {CAdoVariant(userId)}) || rs.IsEOF())
        return std::nullopt;
    QString code;
    rs.GetValueString(QStringLiteral("GroupID"), code);
    return code;
}

bool UpdatePersonalContact(CAdoConnection& db, int32_t userId, const CallerContact& contact)
{
    // GroupID is not among the columns, so the contact stays in its group. True means the
    // statement ran, not that a row had this UserID.
    return bool(db.Execute(
        QStringLiteral("update paddress set Name=?,Ltd=?,Job=?,Mobile=?,Tel=?,BZ=? where UserID=?"),
        {CAdoVariant(contact.name), CAdoVariant(contact.company), CAdoVariant(contact.job), CAdoVariant(contact.mobile),
         CAdoVariant(contact.tel), CAdoVariant(contact.notes), CAdoVariant(userId)}));
}

std::optional<int32_t> InsertPersonalContact(CAdoConnection& db, const CallerContact& contact)
{
    // The row count is checked as well as the statement's success, so an id is returned just when
    // one row was added.
    int32_t added = 0;
    if (!db.Execute(QStringLiteral("insert into paddress (GroupID,UserType,Name,Ltd,Job,Mobile,Tel,BZ) "
                                   "values (?,'1',?,?,?,?,?,?)"),
                    {CAdoVariant(contact.groupCode), CAdoVariant(contact.name), CAdoVariant(contact.company),
                     CAdoVariant(contact.job), CAdoVariant(contact.mobile), CAdoVariant(contact.tel),
                     CAdoVariant(contact.notes)},
                    &added)
        || added != 1)
        return std::nullopt;
    // Must be read from the same connection before another insert replaces the value.
    return int32_t(db.GetLastInsertId());
}

}  // namespace calls
