#include "books/customer/KAddress.h"

#include "books/PAddress.h"
#include "books/server/PublicBookRequests.h"
#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <limits>

namespace custbook {

namespace {

template <size_t N>
void ReadText(CAdoRecordSet& rs, const QString& column, char16_t (&field)[N])
{
    rs.GetValueString(column, field, int(N));
}

template <size_t N>
CAdoVariant Text(const char16_t (&field)[N])
{
    return CAdoVariant(shell::GetWide(field, N));
}

CAdoVariant DateValue(SYSTEMTIME date, bool dayOnly)
{
    if (!books::IsValidDate(date))
        return CAdoVariant(nullptr);
    if (dayOnly)
        date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
    return CAdoVariant(COleDateTime(date.wYear, date.wMonth, date.wDay, date.wHour, date.wMinute, date.wSecond));
}

// The columns written from a record, in the order of ContactValues.
const char* const kWritten[] = {"UserType", "GroupID",  "Name",        "CarNum",  "Province", "Addr",
                                "Corp",     "Postcode", "Tel",         "Mobile",  "SFZ",      "Birthday",
                                "BuyDate",  "RegDate",  "SCDate",      "BuyProvince", "BuyCity", "CarType",
                                "FDJNum",   "DPNum",    "SCNum",       "FWNum",   "FWName",   "BZ"};

AdoParams ContactValues(const KAddressRecord& c, bool clearTimes)
{
    return {Text(c.UserType),    Text(c.GroupID), Text(c.Name),    Text(c.CarNum),   Text(c.Province),
            Text(c.Addr),        Text(c.Corp),    Text(c.Postcode), Text(c.Tel),     Text(c.Mobile),
            Text(c.SFZ),         DateValue(c.Birthday, clearTimes), DateValue(c.BuyDate, clearTimes),
            DateValue(c.RegDate, clearTimes),     DateValue(c.SCDate, false),        Text(c.BuyProvince),
            Text(c.BuyCity),     Text(c.CarType), Text(c.FDJNum),  Text(c.DPNum),    Text(c.SCNum),
            Text(c.FWNum),       Text(c.FWName),  Text(c.BZ)};
}

}  // namespace

KAddressRecord EmptyKAddress()
{
    return platform::ZeroRecord<KAddressRecord>();
}

Query DealerListQuery(const QString& code, bool wholeBook, const Query& filter)
{
    Query q;
    if (wholeBook) {
        q.sql = QStringLiteral("select * from kaddress where UserType='1'") + filter.sql;
    } else if (code.isEmpty()) {
        q.sql = QStringLiteral("select * from kaddress where (GroupID is null or length(GroupID)=0) and UserType='1'") +
                filter.sql + QStringLiteral(" order by CreateTime, UserID");
    } else {
        q.sql = QStringLiteral("select * from kaddress where GroupID=? and UserType='1'") + filter.sql +
                QStringLiteral(" order by CreateTime, UserID");
        q.params.push_back(CAdoVariant(code));
    }
    for (const CAdoVariant& v : filter.params)
        q.params.push_back(v);
    return q;
}

KAddressRecord ReadKAddressRow(CAdoRecordSet& rs)
{
    KAddressRecord k = EmptyKAddress();
    rs.GetCollect(QStringLiteral("UserID"), k.UserID);
    ReadText(rs, QStringLiteral("UserType"), k.UserType);
    ReadText(rs, QStringLiteral("GroupID"), k.GroupID);
    ReadText(rs, QStringLiteral("Name"), k.Name);
    ReadText(rs, QStringLiteral("CarNum"), k.CarNum);
    ReadText(rs, QStringLiteral("Province"), k.Province);
    ReadText(rs, QStringLiteral("Addr"), k.Addr);
    ReadText(rs, QStringLiteral("Corp"), k.Corp);
    ReadText(rs, QStringLiteral("Postcode"), k.Postcode);
    ReadText(rs, QStringLiteral("Tel"), k.Tel);
    ReadText(rs, QStringLiteral("Mobile"), k.Mobile);
    ReadText(rs, QStringLiteral("SFZ"), k.SFZ);
    rs.GetCollect(QStringLiteral("Birthday"), k.Birthday);
    rs.GetCollect(QStringLiteral("BuyDate"), k.BuyDate);
    rs.GetCollect(QStringLiteral("RegDate"), k.RegDate);
    rs.GetCollect(QStringLiteral("SCDate"), k.SCDate);
    ReadText(rs, QStringLiteral("BuyProvince"), k.BuyProvince);
    ReadText(rs, QStringLiteral("BuyCity"), k.BuyCity);
    ReadText(rs, QStringLiteral("CarType"), k.CarType);
    ReadText(rs, QStringLiteral("FDJNum"), k.FDJNum);
    ReadText(rs, QStringLiteral("DPNum"), k.DPNum);
    ReadText(rs, QStringLiteral("SCNum"), k.SCNum);
    ReadText(rs, QStringLiteral("FWNum"), k.FWNum);
    ReadText(rs, QStringLiteral("FWName"), k.FWName);
    rs.GetCollect(QStringLiteral("CreateTime"), k.CreateTime);
    ReadText(rs, QStringLiteral("BZ"), k.BZ);
    return k;
}

KAddressRecord ReadKAddress(CAdoConnection& db, int32_t userId)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select * from kaddress where UserID=? and UserType='1'"),
                     {CAdoVariant(userId)}) ||
        rs.IsEOF())
        return EmptyKAddress();
    return ReadKAddressRow(rs);
}

QStringList DealerListTexts(const KAddressRecord& c)
{
    return {shell::GetWide(c.Name, std::size(c.Name)),         shell::GetWide(c.Tel, std::size(c.Tel)),
            shell::GetWide(c.Mobile, std::size(c.Mobile)),     books::BirthdayText(c.Birthday),
            shell::GetWide(c.Province, std::size(c.Province)), shell::GetWide(c.CarNum, std::size(c.CarNum)),
            shell::GetWide(c.CarType, std::size(c.CarType))};
}

std::optional<int32_t> InsertKAddress(CAdoConnection& db, const KAddressRecord& c)
{
    static const QString sql = [] {
        QStringList columns, marks;
        for (const char* column : kWritten) {
            columns << QLatin1String(column);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("insert into kaddress (%1,CreateTime) values (%2,now())")
            .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }();
    // The new key is read on the same connection before any other statement can run on it.
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(sql, ContactValues(c, true)))
        return std::nullopt;
    const int64_t id = db.GetLastInsertId();
    if (id <= 0 || id > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(id);
}

bool UpdateKAddress(CAdoConnection& db, const KAddressRecord& c)
{
    static const QString sql = [] {
        QStringList sets;
        for (const char* column : kWritten)
            sets << QStringLiteral("%1=?").arg(QLatin1String(column));
        return QStringLiteral("update kaddress set %1 where UserID=?").arg(sets.join(QLatin1Char(',')));
    }();
    AdoParams params = ContactValues(c, false);
    params.push_back(CAdoVariant(c.UserID));
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

Query DealerFindFilter(const KAddressRecord& t, bool serverDialect)
{
    Query q;
    const auto like = [&q](const char* column, const QString& text) {
        if (text.isEmpty())
            return;
        q.sql += QStringLiteral(" and %1 like ? escape '\\'").arg(QLatin1String(column));
        q.params.push_back(CAdoVariant(QLatin1Char('%') + pubbook::EscapeLike(text) + QLatin1Char('%')));
    };
#define PRAVLEN_FIND(member) like(#member, shell::GetWide(t.member, std::size(t.member)))
    PRAVLEN_FIND(Name);
    PRAVLEN_FIND(CarNum);
    PRAVLEN_FIND(Province);
    PRAVLEN_FIND(Addr);
    PRAVLEN_FIND(Corp);
    PRAVLEN_FIND(Postcode);
    PRAVLEN_FIND(Tel);
    PRAVLEN_FIND(Mobile);
    PRAVLEN_FIND(SFZ);
    PRAVLEN_FIND(BuyProvince);
    PRAVLEN_FIND(BuyCity);
    PRAVLEN_FIND(CarType);
    PRAVLEN_FIND(FDJNum);
    PRAVLEN_FIND(DPNum);
    PRAVLEN_FIND(SCNum);
    PRAVLEN_FIND(FWNum);
    PRAVLEN_FIND(FWName);
    PRAVLEN_FIND(BZ);
#undef PRAVLEN_FIND
    const auto day = [&](const char* column, const SYSTEMTIME& date) {
        if (!books::IsValidDate(date))
            return;
        const QString text = serverDialect
                                 ? QString::asprintf("%04d%02d%02d", date.wYear, date.wMonth, date.wDay)
                                 : QString::asprintf("%04d-%02d-%02d", date.wYear, date.wMonth, date.wDay);
        // A stored date carries its time of day: the day is compared, not the whole value.
        q.sql += serverDialect ? QStringLiteral(" and %1=?").arg(QLatin1String(column))
                               : QStringLiteral(" and substr(%1,1,10)=?").arg(QLatin1String(column));
        q.params.push_back(CAdoVariant(text));
    };
    day("Birthday", t.Birthday);
    day("BuyDate", t.BuyDate);
    day("RegDate", t.RegDate);
    day("SCDate", t.SCDate);
    return q;
}

bool MobileTaken(CAdoConnection& db, const QString& table, const QString& mobile)
{
    if (table != u"kaddress" && table != u"caddress" && table != u"saddress")
        return false;
    CAdoRecordSet rs(&db);
    return rs.OpenWith(QStringLiteral("select UserID from %1 where Mobile=? and UserType='1' limit 1").arg(table),
                       {CAdoVariant(mobile)}) &&
           !rs.IsEOF();
}

bool MobileNeedsCheck(const KAddressRecord& c, const QString& originalMobile)
{
    const QString mobile = shell::GetWide(c.Mobile, std::size(c.Mobile));
    return !mobile.isEmpty() && mobile != originalMobile;
}

std::vector<EditorCheck> DealerChecks(const KAddressRecord& c, bool mobileTaken)
{
    std::vector<EditorCheck> out;
    const auto text = [](const char16_t* field, size_t n) { return shell::GetWide(field, n); };
    if (text(c.Name, std::size(c.Name)).isEmpty())
        out.push_back({1373, QStringLiteral("用户姓名不能为空，请重新输入!")});
    if (mobileTaken)
        out.push_back({1384, QStringLiteral("此手机号码已有记录，是否继续？"), true});
    const auto length = [&](int control, const char16_t* field, size_t n, std::initializer_list<int> sizes,
                            const char* message) {
        const qsizetype size = text(field, n).size();
        if (size == 0)
            return;
        for (int ok : sizes)
            if (size == ok)
                return;
        out.push_back({control, QString::fromUtf8(message)});
    };
    length(1376, c.CarNum, std::size(c.CarNum), {8}, "车牌号字段输入有误，请重新输入!");
    length(1170, c.SFZ, std::size(c.SFZ), {15, 18}, "身份证输入有误，请重新输入!");
    length(1177, c.FWNum, std::size(c.FWNum), {5}, "服务站代码字段输入有误，请重新输入!");
    length(1180, c.FWName, std::size(c.FWName), {12}, "服务站名称字段输入有误，请重新输入!");
    length(1187, c.FDJNum, std::size(c.FDJNum), {8}, "发动机号字段输入有误，请重新输入!");
    length(1188, c.DPNum, std::size(c.DPNum), {17}, "底盘号字段输入有误，请重新输入!");
    length(1384, c.Mobile, std::size(c.Mobile), {11}, "手机字段输入有误，请重新输入!");
    length(1387, c.Postcode, std::size(c.Postcode), {6}, "邮编字段输入有误，请重新输入!");
    return out;
}

}  // namespace custbook
