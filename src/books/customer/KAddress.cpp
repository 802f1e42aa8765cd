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
const QStringList kWritten = {"UserType", "GroupID",  "Name",        "CarNum",  "Province", "Addr",
                                "Corp",     "Postcode", "Tel",         "Mobile",  "SFZ",      "Birthday",
                                "BuyDate",  "RegDate",  "SCDate",      "BuyProvince", "BuyCity", "CarType",
                                "FDJNum",   "DPNum",    "SCNum",       "FWNum",   "FWName",   "BZ"};

AdoParams ContactValues(const KAddressRecord& c, bool clearTimes)
{
    return {TextValue(c.UserType),    TextValue(c.GroupID), TextValue(c.Name),    TextValue(c.CarNum),   TextValue(c.Province),
            TextValue(c.Addr),        TextValue(c.Corp),    TextValue(c.Postcode), TextValue(c.Tel),     TextValue(c.Mobile),
            TextValue(c.SFZ),         DateValue(c.Birthday, clearTimes), DateValue(c.BuyDate, clearTimes),
            DateValue(c.RegDate, clearTimes),     DateValue(c.SCDate, false),        TextValue(c.BuyProvince),
            TextValue(c.BuyCity),     TextValue(c.CarType), TextValue(c.FDJNum),  TextValue(c.DPNum),    TextValue(c.SCNum),
            TextValue(c.FWNum),       TextValue(c.FWName),  TextValue(c.BZ)};
}

}  // namespace

KAddressRecord EmptyKAddress()
{
    return platform::ZeroRecord<KAddressRecord>();
}

Query DealerListQuery(const QString& code, bool wholeBook, const Query& filter)
{
    return ListQuery(QStringLiteral("kaddress"), code, wholeBook, filter);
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
    return InsertRow(db, QStringLiteral("kaddress"), kWritten, ContactValues(c, true));
}

bool UpdateKAddress(CAdoConnection& db, const KAddressRecord& c)
{
    return UpdateRow(db, QStringLiteral("kaddress"), kWritten, ContactValues(c, false), c.UserID);
}

Query DealerFindFilter(const KAddressRecord& t, bool serverDialect)
{
    FindTerms terms(serverDialect);
#define PRAVLEN_FIND(member) terms.Like(#member, FieldText(t.member))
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
    terms.Day("Birthday", t.Birthday);
    terms.Day("BuyDate", t.BuyDate);
    terms.Day("RegDate", t.RegDate);
    terms.Day("SCDate", t.SCDate);
    return terms.Result();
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
    return NeedsLookup(FieldText(c.Mobile), originalMobile);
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
