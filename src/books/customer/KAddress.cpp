/*
 * Maps a dealer contact between KAddressRecord and a kaddress row, and supplies the texts, find
 * terms and editor checks built on that record. kWrittenColumns and ContactValues form one pair:
 * insert and update take their column list from the first and their bound values from the second,
 * position by position. Reading goes the other way by column name and also fetches UserID and
 * CreateTime, which are not in that list. The insert, update and list statements are made by the
 * shared helpers of CustomerRows.
 */
#include "books/customer/KAddress.h"

#include "books/PAddress.h"
#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"


namespace custbook {

namespace {

// The columns written from a record, in the order of ContactValues.
const char* const kWrittenColumns[] = {"UserType", "GroupID",  "Name",        "CarNum",  "Province", "Addr",
                                "Corp",     "Postcode", "Tel",         "Mobile",  "SFZ",      "Birthday",
                                "BuyDate",  "RegDate",  "SCDate",      "BuyProvince", "BuyCity", "CarType",
                                "FDJNum",   "DPNum",    "SCNum",       "FWNum",   "FWName",   "BZ"};

// The 24 values must stand in the order of kWrittenColumns, because a bound value finds its column
// by position alone; a new column has to be added to both at the same place. clearTimes reaches
// Birthday, BuyDate and RegDate, while SCDate is passed false in either case.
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
    return BookListQuery(QStringLiteral("kaddress"), code, wholeBook, filter);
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
    // A row that cannot be opened gives an empty record, whose UserID of 0 tells the caller that
    // nothing was read.
    return books::OpenContactRow(rs, QStringLiteral("kaddress"), userId) ? ReadKAddressRow(rs) : EmptyKAddress();
}

QStringList DealerListTexts(const KAddressRecord& c)
{
    return {shell::GetWide(c.Name, std::size(c.Name)),         shell::GetWide(c.Tel, std::size(c.Tel)),
            shell::GetWide(c.Mobile, std::size(c.Mobile)),     books::BirthdayText(c.Birthday),
            shell::GetWide(c.Province, std::size(c.Province)), shell::GetWide(c.CarNum, std::size(c.CarNum)),
            shell::GetWide(c.CarType, std::size(c.CarType))};
}

QStringList DealerWrittenColumns()
{
    QStringList columns;
    for (const char* column : kWrittenColumns)
        columns << QLatin1String(column);
    return columns;
}

std::optional<int32_t> InsertKAddress(CAdoConnection& db, const KAddressRecord& c)
{
    // The column list is fixed, so the text is built on the first call and reused. It has 25
    // marks: 24 for ContactValues and one for the creation time that InsertRow adds.
    static const QString sql = InsertStatement(QStringLiteral("kaddress"), DealerWrittenColumns());
    return InsertRow(db, sql, ContactValues(c, true));
}

// Sets all 24 written columns, UserType and GroupID included, so the record should hold the whole
// row, as ReadKAddress returns it; one filled in part would overwrite the other columns too.
// CreateTime keeps its value.
bool UpdateKAddress(CAdoConnection& db, const KAddressRecord& c)
{
    static const QString sql = UpdateStatement(QStringLiteral("kaddress"), DealerWrittenColumns());
    return UpdateRow(db, sql, ContactValues(c, false), c.UserID);
}

// Turns a record holding search values into the filter for DealerListQuery; empty texts and
// invalid dates add no term. Name "Li" with the birthday 1 May 1990 gives " and Name like ? escape
// '\' and substr(Birthday,1,10)=?" with "%Li%" and "1990-05-01". With serverDialect the date term
// becomes " and Birthday=?" with "19900501".
Query DealerFindFilter(const KAddressRecord& t, bool serverDialect)
{
    FindTerms terms;
#define PRAVLEN_FIND(member) terms.Like(#member, shell::GetWide(t.member, std::size(t.member)))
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
    Query& q = terms.Result();
    const auto day = [&](const char* column, const SYSTEMTIME& date) {
        if (!serverDialect) {
            terms.Day(column, date);
            return;
        }
        if (!books::IsValidDate(date))
            return;
        q.sql += QStringLiteral(" and %1=?").arg(QLatin1String(column));
        q.params.push_back(CAdoVariant(QString::asprintf("%04d%02d%02d", date.wYear, date.wMonth, date.wDay)));
    };
    day("Birthday", t.Birthday);
    day("BuyDate", t.BuyDate);
    day("RegDate", t.RegDate);
    day("SCDate", t.SCDate);
    return q;
}

// A row edited without changing its mobile would otherwise find itself in the lookup and be
// reported as taken.
bool MobileNeedsCheck(const KAddressRecord& c, const QString& originalMobile)
{
    return MobileChanged(shell::GetWide(c.Mobile, std::size(c.Mobile)), originalMobile);
}

// The checks run to the end rather than stopping at the first failure, so several entries can come
// back, the name's first; an empty vector means none failed. The caller does the mobile lookup
// beforehand and passes its result in.
std::vector<EditorCheck> DealerChecks(const KAddressRecord& c, bool mobileTaken)
{
    std::vector<EditorCheck> out;
    const auto text = [](const char16_t* field, size_t n) { return shell::GetWide(field, n); };
    if (text(c.Name, std::size(c.Name)).isEmpty())
        out.push_back({1373, QStringLiteral("用户姓名不能为空，请重新输入!")});
    if (mobileTaken)
        out.push_back({1384, QStringLiteral("此手机号码已有记录，是否继续？"), true});
    // An empty field passes; otherwise the length must equal one of the sizes. An SFZ of 17
    // characters fails, while 15 or 18 pass. Only the length is compared, not the characters.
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
