/*
 * Moves contacts between the database, the fixed-size records and the texts of the contact list. A
 * list page can take its rows straight from a query (GroupContactsQuery, then ListRowTexts) or
 * from a record (ListTexts), and both give the same eight columns in the same order. Whole records
 * are read by column name, written through one insert whose values are bound by position, and
 * converted between the personal and the public form field by field.
 */
#include "books/PAddress.h"

#include "books/AddressRows.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <QDate>

namespace books {

namespace {

// "YYYY-MM-DD..." as the list shows it, or empty when the text is no date.
QString DateColumnText(QStringView text)
{
    // Only the separators are checked here. A part that is no number becomes 0 in toInt, and a
    // month or day of 0 fails the validity test below: "2024-ab-10" gives an empty text.
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const QDate date(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    if (!date.isValid())
        return {};
    // A time of day after the date falls away: "2024-03-05 08:30:00" is shown as "2024.03.05".
    QString shown = text.left(10).toString();
    shown[4] = u'.';
    shown[7] = u'.';
    return shown;
}

// The columns a contact of the personal book and one of the public book share by name (all but
// the company, Ltd in one and LTD in the other).
template <class Contact>
void ReadContactColumns(CAdoRecordSet& rs, Contact& c)
{
    // Both record types must keep these field names, as the template reads either one. The select
    // must deliver all these columns, in whatever order.
    rs.GetCollect(QStringLiteral("UserID"), c.UserID);
    ReadText(rs, QStringLiteral("UserType"), c.UserType);
    ReadText(rs, QStringLiteral("GroupID"), c.GroupID);
    ReadText(rs, QStringLiteral("Name"), c.Name);
    ReadText(rs, QStringLiteral("NickName"), c.NickName);
    ReadText(rs, QStringLiteral("Sex"), c.Sex);
    rs.GetCollect(QStringLiteral("Birthday"), c.Birthday);
    ReadText(rs, QStringLiteral("Addr"), c.Addr);
    ReadText(rs, QStringLiteral("Job"), c.Job);
    ReadText(rs, QStringLiteral("Tel"), c.Tel);
    ReadText(rs, QStringLiteral("Fax"), c.Fax);
    ReadText(rs, QStringLiteral("Mobile"), c.Mobile);
    ReadText(rs, QStringLiteral("Email"), c.Email);
    ReadText(rs, QStringLiteral("QQ"), c.QQ);
    rs.GetCollect(QStringLiteral("CreateTime"), c.CreateTime);
    ReadText(rs, QStringLiteral("BZ"), c.BZ);
}

template <size_t To, size_t From>
void CopyText(char16_t (&to)[To], const char16_t (&from)[From])
{
    // Goes through a string because the two fields may differ in length, which rules out a plain
    // memory copy.
    shell::SetWide(to, shell::GetWide(from));
}

// The fields the two records share by name, each text cut to its new field.
template <class To, class From>
void CopyContactFields(To& to, const From& from)
{
    // The source row's key comes along unchanged, though the other book numbers its rows itself;
    // PAddressInsertParams leaves it out.
    to.UserID = from.UserID;
    CopyText(to.UserType, from.UserType);
    CopyText(to.GroupID, from.GroupID);
    CopyText(to.Name, from.Name);
    CopyText(to.NickName, from.NickName);
    CopyText(to.Sex, from.Sex);
    to.Birthday = from.Birthday;
    CopyText(to.Job, from.Job);
    CopyText(to.Addr, from.Addr);
    CopyText(to.Tel, from.Tel);
    CopyText(to.Fax, from.Fax);
    CopyText(to.Mobile, from.Mobile);
    CopyText(to.Email, from.Email);
    CopyText(to.QQ, from.QQ);
    to.CreateTime = from.CreateTime;
    CopyText(to.BZ, from.BZ);
}

}  // namespace

int SexImage(QStringView sex)
{
    // Only the exact one-character text counts; an empty or longer one gets the unknown image.
    if (sex == u"男")
        return IMAGE_MALE;
    if (sex == u"女")
        return IMAGE_FEMALE;
    return IMAGE_UNKNOWN;
}

_PAddress EmptyPAddress()
{
    return platform::ZeroRecord<_PAddress>();
}

// An all-zero date fails because month and day 0 do not exist. Years below 100 are refused too, as
// OLE dates begin with the year 100 and DateValue builds one from a date that passes here.
bool IsValidDate(const SYSTEMTIME& date)
{
    return QDate(date.wYear, date.wMonth, date.wDay).isValid() && date.wYear >= 100;
}

QString BirthdayText(const SYSTEMTIME& date)
{
    if (!IsValidDate(date))
        return {};
    return QString::asprintf("%04d.%02d.%02d", date.wYear, date.wMonth, date.wDay);
}

// "13812345678" becomes "1381****678". From 4 to 8 characters the result is the first four and the
// stars, and fewer than 4 are returned as they are.
QString MaskMobile(const QString& mobile)
{
    if (mobile.size() < 4)
        return mobile;
    QString masked = mobile.left(4) + QStringLiteral("****");
    if (mobile.size() > 8)
        masked += mobile.mid(8);
    return masked;
}

// Reads by position, so the query's columns must stand in this order: UserID at 0, the eight shown
// texts at 1 to 8 with the mobile number at 3 and the birthday at 5, and the sex at 9, which gives
// only the image.
QStringList ListRowTexts(CAdoRecordSet& rs, bool maskMobile, int32_t* userId, int* image)
{
    QStringList texts;
    texts.reserve(8);
    QString cell;
    int32_t id = 0;
    rs.GetCollect(0, id);
    for (int column = 1; column <= 8; ++column) {
        rs.GetValueString(column, cell);
        if (column == 3 && maskMobile)
            cell = MaskMobile(cell);
        else if (column == 5)
            cell = DateColumnText(cell);
        texts.append(cell);
    }
    rs.GetValueString(9, cell);
    if (userId)
        *userId = id;
    if (image)
        *image = SexImage(cell);
    return texts;
}

ContactQuery GroupContactsQuery(const QString& table, const QString& code, const QString& columns, int limit)
{
    // The table name is one of the two constants the pages pass; every value is bound.
    ContactQuery q;
    // An empty code asks for the contacts in no group, stored either as null or as an empty text;
    // "GroupID=?" alone would miss the null ones.
    if (code.isEmpty()) {
        q.sql = QStringLiteral("select %1 from %2 where (GroupID is null or length(GroupID)=0) and UserType='1' "
                               "order by UserID")
                    .arg(columns, table);
    } else {
        q.sql = QStringLiteral("select %1 from %2 where GroupID=? and UserType='1' order by UserID").arg(columns, table);
        q.params.push_back(CAdoVariant(code));
    }
    // A limit of 0 or less means all rows. Its value is added last because the placeholders are
    // filled in order and this one ends the statement.
    if (limit > 0) {
        q.sql += QStringLiteral(" limit ?");
        q.params.push_back(CAdoVariant(int32_t(limit)));
    }
    return q;
}

// The recordset must already stand on a row, as OpenContactRow leaves it when it returns true.
_PAddress ReadPAddressRow(CAdoRecordSet& rs)
{
    _PAddress c = EmptyPAddress();
    ReadContactColumns(rs, c);
    ReadText(rs, QStringLiteral("Ltd"), c.Ltd);
    return c;
}

_PAddress ReadPAddress(CAdoConnection& db, int32_t userId)
{
    CAdoRecordSet rs(&db);
    // A missing row gives the empty record, recognizable by UserID 0, a key InsertAndGetUserId
    // never returns.
    return OpenContactRow(rs, QStringLiteral("paddress"), userId) ? ReadPAddressRow(rs) : EmptyPAddress();
}

GAddressRecord ReadGAddressRow(CAdoRecordSet& rs)
{
    GAddressRecord g = EmptyGAddressRecord();
    ReadContactColumns(rs, g);
    ReadText(rs, QStringLiteral("Ltd"), g.LTD);
    return g;
}

// Keep the order in step with the columns ListRowTexts reads, or a row refreshed from a record
// would show its texts in the wrong places.
QStringList ListTexts(const _PAddress& c, bool maskMobile)
{
    const QString mobile = shell::GetWide(c.Mobile);
    return {shell::GetWide(c.Name), shell::GetWide(c.NickName), maskMobile ? MaskMobile(mobile) : mobile,
            shell::GetWide(c.Tel), BirthdayText(c.Birthday), shell::GetWide(c.Ltd), shell::GetWide(c.Job),
            shell::GetWide(c.Email)};
}

const QString& PAddressInsertSql()
{
    // Fifteen placeholders for sixteen columns: the database sets CreateTime itself with now(), so
    // the record's own CreateTime is not stored. UserID is left out because the insert creates it.
    static const QString sql = QStringLiteral(
        "insert into paddress (UserType,GroupID,Name,NickName,Sex,Birthday,Ltd,Addr,Job,Tel,Fax,Mobile,Email,QQ,BZ,"
        "CreateTime) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,now())");
    return sql;
}

AdoParams PAddressInsertParams(const _PAddress& c)
{
    // The order must match the column list of PAddressInsertSql, since nothing but position ties a
    // value to its column. The birthday keeps its time of day, and an invalid one is bound as
    // null.
    return {Text(c.UserType), Text(c.GroupID), Text(c.Name),  Text(c.NickName), Text(c.Sex),
            DateValue(c.Birthday, false),      Text(c.Ltd),   Text(c.Addr),     Text(c.Job),
            Text(c.Tel),      Text(c.Fax),     Text(c.Mobile), Text(c.Email),   Text(c.QQ),
            Text(c.BZ)};
}

std::optional<int32_t> InsertPAddress(CAdoConnection& db, const _PAddress& c)
{
    // The new key is only returned; the caller's record keeps its old UserID.
    return InsertAndGetUserId(db, PAddressInsertSql(), PAddressInsertParams(c));
}

GAddressRecord ToGAddress(const _PAddress& c)
{
    // Starts from zeros so that whatever the copy does not fill is defined. Texts are cut to the
    // target's fields, so converting there and back need not restore a long text.
    GAddressRecord g = EmptyGAddressRecord();
    CopyContactFields(g, c);
    CopyText(g.LTD, c.Ltd);
    return g;
}

_PAddress FromGAddress(const GAddressRecord& g)
{
    _PAddress c = EmptyPAddress();
    CopyContactFields(c, g);
    CopyText(c.Ltd, g.LTD);
    return c;
}

}  // namespace books
