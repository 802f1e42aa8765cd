#include "books/PAddress.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <QDate>

#include <limits>

namespace books {

namespace {

template <size_t N>
void ReadText(CAdoRecordSet& rs, const QString& column, char16_t (&field)[N])
{
    rs.GetValueString(column, field, int(N));
}

CAdoVariant Text(const QString& text)
{
    return CAdoVariant(text);
}

// "YYYY-MM-DD..." as the list shows it, or empty when the text is no date.
QString DateColumnText(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const QDate date(text.left(4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    if (!date.isValid())
        return {};
    QString shown = text.left(10).toString();
    shown[4] = u'.';
    shown[7] = u'.';
    return shown;
}

}  // namespace

int SexImage(QStringView sex)
{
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

QString MaskMobile(const QString& mobile)
{
    if (mobile.size() < 4)
        return mobile;
    QString masked = mobile.left(4) + QStringLiteral("****");
    if (mobile.size() > 8)
        masked += mobile.mid(8);
    return masked;
}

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
    if (code.isEmpty()) {
        q.sql = QStringLiteral("select %1 from %2 where (GroupID is null or length(GroupID)=0) and UserType='1' "
                               "order by UserID")
                    .arg(columns, table);
    } else {
        q.sql = QStringLiteral("select %1 from %2 where GroupID=? and UserType='1' order by UserID").arg(columns, table);
        q.params.push_back(CAdoVariant(code));
    }
    if (limit > 0) {
        q.sql += QStringLiteral(" limit ?");
        q.params.push_back(CAdoVariant(int32_t(limit)));
    }
    return q;
}

_PAddress ReadPAddressRow(CAdoRecordSet& rs)
{
    _PAddress c = EmptyPAddress();
    rs.GetCollect(QStringLiteral("UserID"), c.UserID);
    ReadText(rs, QStringLiteral("UserType"), c.UserType);
    ReadText(rs, QStringLiteral("GroupID"), c.GroupID);
    ReadText(rs, QStringLiteral("Name"), c.Name);
    ReadText(rs, QStringLiteral("NickName"), c.NickName);
    ReadText(rs, QStringLiteral("Sex"), c.Sex);
    rs.GetCollect(QStringLiteral("Birthday"), c.Birthday);
    ReadText(rs, QStringLiteral("Ltd"), c.Ltd);
    ReadText(rs, QStringLiteral("Addr"), c.Addr);
    ReadText(rs, QStringLiteral("Job"), c.Job);
    ReadText(rs, QStringLiteral("Tel"), c.Tel);
    ReadText(rs, QStringLiteral("Fax"), c.Fax);
    ReadText(rs, QStringLiteral("Mobile"), c.Mobile);
    ReadText(rs, QStringLiteral("Email"), c.Email);
    ReadText(rs, QStringLiteral("QQ"), c.QQ);
    rs.GetCollect(QStringLiteral("CreateTime"), c.CreateTime);
    ReadText(rs, QStringLiteral("BZ"), c.BZ);
    return c;
}

_PAddress ReadPAddress(CAdoConnection& db, int32_t userId)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select * from paddress where UserID=? and UserType='1'"),
                     {CAdoVariant(userId)})
        || rs.IsEOF())
        return EmptyPAddress();
    return ReadPAddressRow(rs);
}

GAddressRecord ReadGAddressRow(CAdoRecordSet& rs)
{
    GAddressRecord g = EmptyGAddressRecord();
    rs.GetCollect(QStringLiteral("UserID"), g.UserID);
    ReadText(rs, QStringLiteral("UserType"), g.UserType);
    ReadText(rs, QStringLiteral("GroupID"), g.GroupID);
    ReadText(rs, QStringLiteral("Name"), g.Name);
    ReadText(rs, QStringLiteral("NickName"), g.NickName);
    ReadText(rs, QStringLiteral("Sex"), g.Sex);
    rs.GetCollect(QStringLiteral("Birthday"), g.Birthday);
    ReadText(rs, QStringLiteral("Ltd"), g.LTD);
    ReadText(rs, QStringLiteral("Job"), g.Job);
    ReadText(rs, QStringLiteral("Addr"), g.Addr);
    ReadText(rs, QStringLiteral("Tel"), g.Tel);
    ReadText(rs, QStringLiteral("Fax"), g.Fax);
    ReadText(rs, QStringLiteral("Mobile"), g.Mobile);
    ReadText(rs, QStringLiteral("Email"), g.Email);
    ReadText(rs, QStringLiteral("QQ"), g.QQ);
    rs.GetCollect(QStringLiteral("CreateTime"), g.CreateTime);
    ReadText(rs, QStringLiteral("BZ"), g.BZ);
    return g;
}

QStringList ListTexts(const _PAddress& c, bool maskMobile)
{
    const QString mobile = shell::GetWide(c.Mobile);
    return {shell::GetWide(c.Name), shell::GetWide(c.NickName), maskMobile ? MaskMobile(mobile) : mobile,
            shell::GetWide(c.Tel), BirthdayText(c.Birthday), shell::GetWide(c.Ltd), shell::GetWide(c.Job),
            shell::GetWide(c.Email)};
}

const QString& PAddressInsertSql()
{
    static const QString sql = QStringLiteral(
        "insert into paddress (UserType,GroupID,Name,NickName,Sex,Birthday,Ltd,Addr,Job,Tel,Fax,Mobile,Email,QQ,BZ,"
        "CreateTime) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,now())");
    return sql;
}

AdoParams PAddressInsertParams(const _PAddress& c)
{
    const CAdoVariant birthday = IsValidDate(c.Birthday)
                                     ? CAdoVariant(COleDateTime(c.Birthday.wYear, c.Birthday.wMonth, c.Birthday.wDay,
                                                                c.Birthday.wHour, c.Birthday.wMinute, c.Birthday.wSecond))
                                     : CAdoVariant(nullptr);
    return {Text(shell::GetWide(c.UserType)), Text(shell::GetWide(c.GroupID)),
            Text(shell::GetWide(c.Name)),     Text(shell::GetWide(c.NickName)),
            Text(shell::GetWide(c.Sex)),      birthday,
            Text(shell::GetWide(c.Ltd)),      Text(shell::GetWide(c.Addr)),
            Text(shell::GetWide(c.Job)),      Text(shell::GetWide(c.Tel)),
            Text(shell::GetWide(c.Fax)),      Text(shell::GetWide(c.Mobile)),
            Text(shell::GetWide(c.Email)),    Text(shell::GetWide(c.QQ)),
            Text(shell::GetWide(c.BZ))};
}

std::optional<int32_t> InsertPAddress(CAdoConnection& db, const _PAddress& c)
{
    // The new row's key comes from the insert itself, read on the same connection before any
    // other statement can run on it.
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(PAddressInsertSql(), PAddressInsertParams(c)))
        return std::nullopt;
    const int64_t id = db.GetLastInsertId();
    if (id <= 0 || id > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(id);
}

GAddressRecord ToGAddress(const _PAddress& c)
{
    GAddressRecord g = EmptyGAddressRecord();
    g.UserID = c.UserID;
    shell::SetWide(g.UserType, shell::GetWide(c.UserType));
    shell::SetWide(g.GroupID, shell::GetWide(c.GroupID));
    shell::SetWide(g.Name, shell::GetWide(c.Name));
    shell::SetWide(g.NickName, shell::GetWide(c.NickName));
    shell::SetWide(g.Sex, shell::GetWide(c.Sex));
    g.Birthday = c.Birthday;
    shell::SetWide(g.LTD, shell::GetWide(c.Ltd));
    shell::SetWide(g.Job, shell::GetWide(c.Job));
    shell::SetWide(g.Addr, shell::GetWide(c.Addr));
    shell::SetWide(g.Tel, shell::GetWide(c.Tel));
    shell::SetWide(g.Fax, shell::GetWide(c.Fax));
    shell::SetWide(g.Mobile, shell::GetWide(c.Mobile));
    shell::SetWide(g.Email, shell::GetWide(c.Email));
    shell::SetWide(g.QQ, shell::GetWide(c.QQ));
    g.CreateTime = c.CreateTime;
    shell::SetWide(g.BZ, shell::GetWide(c.BZ));
    return g;
}

_PAddress FromGAddress(const GAddressRecord& g)
{
    _PAddress c = EmptyPAddress();
    c.UserID = g.UserID;
    shell::SetWide(c.UserType, shell::GetWide(g.UserType));
    shell::SetWide(c.GroupID, shell::GetWide(g.GroupID));
    shell::SetWide(c.Name, shell::GetWide(g.Name));
    shell::SetWide(c.NickName, shell::GetWide(g.NickName));
    shell::SetWide(c.Sex, shell::GetWide(g.Sex));
    c.Birthday = g.Birthday;
    shell::SetWide(c.Ltd, shell::GetWide(g.LTD));
    shell::SetWide(c.Job, shell::GetWide(g.Job));
    shell::SetWide(c.Addr, shell::GetWide(g.Addr));
    shell::SetWide(c.Tel, shell::GetWide(g.Tel));
    shell::SetWide(c.Fax, shell::GetWide(g.Fax));
    shell::SetWide(c.Mobile, shell::GetWide(g.Mobile));
    shell::SetWide(c.Email, shell::GetWide(g.Email));
    shell::SetWide(c.QQ, shell::GetWide(g.QQ));
    c.CreateTime = g.CreateTime;
    shell::SetWide(c.BZ, shell::GetWide(g.BZ));
    return c;
}

}  // namespace books
