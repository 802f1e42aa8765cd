/*
 * Maps rows of the caddress table to CAddressRecord and back, and builds the statements, lookups
 * and checks around them. Reading starts from a zeroed record and fills it column by column;
 * writing binds CarValues in the order of kWritten, for the insert and the update alike. An editor
 * keeps OriginalOf the loaded record and later hands it to CarOwnerChecks, which looks up a plate
 * or mobile only when it differs. A record filled with find terms becomes a filter that
 * CarOwnerListQuery takes.
 */
#include "books/customer/CAddress.h"

#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

namespace custbook {

namespace {

const QString kTable = QStringLiteral("caddress");

// The columns written from a record, in the order of CarValues.
const QStringList kWritten = {
    QStringLiteral("UserType"), QStringLiteral("GroupID"),  QStringLiteral("Name"),    QStringLiteral("CarNum"),
    QStringLiteral("CarType"),  QStringLiteral("FDJNum"),   QStringLiteral("DPNum"),   QStringLiteral("BuyDate"),
    QStringLiteral("BXDate"),   QStringLiteral("BZ"),       QStringLiteral("LXR"),     QStringLiteral("Addr"),
    QStringLiteral("Corp"),     QStringLiteral("Postcode"), QStringLiteral("Tel"),     QStringLiteral("Mobile"),
    QStringLiteral("Birthday"), QStringLiteral("LXR2"),     QStringLiteral("Addr2"),   QStringLiteral("Corp2"),
    QStringLiteral("Postcode2"), QStringLiteral("Tel2"),    QStringLiteral("Mobile2"), QStringLiteral("Birthday2")};

// Values are bound by position, so this list and kWritten must change together: both hold 24
// entries, and two swapped ones would raise no error but land in each other's columns. CreateTime
// is in neither.
AdoParams CarValues(const CAddressRecord& c)
{
    return {Text(c.UserType),  Text(c.GroupID),    Text(c.Name),     Text(c.CarNum),
            Text(c.CarType),   Text(c.FDJNum),     Text(c.DPNum),    DateValue(c.BuyDate, true),
            DateValue(c.BXDate, true), Text(c.BZ),      Text(c.LXR),      Text(c.Addr),
            Text(c.Corp),      Text(c.Postcode),   Text(c.Tel),      Text(c.Mobile),
            DateValue(c.Birthday, true), Text(c.LXR2),  Text(c.Addr2),    Text(c.Corp2),
            Text(c.Postcode2), Text(c.Tel2),       Text(c.Mobile2),  DateValue(c.Birthday2, true)};
}

// A statement that fails to open counts as not found, the same as one without rows.
bool Found(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params) && !rs.IsEOF();
}

}  // namespace

CAddressRecord EmptyCAddress()
{
    return platform::ZeroRecord<CAddressRecord>();
}

Query CarOwnerListQuery(const QString& code, bool wholeBook, const Query& filter)
{
    return BookListQuery(kTable, code, wholeBook, filter);
}

CAddressRecord ReadCAddressRow(CAdoRecordSet& rs)
{
    // Starting from zeroes gives a defined value to a field that no read below fills; the results
    // of the reads are not checked.
    CAddressRecord c = EmptyCAddress();
    rs.GetCollect(QStringLiteral("UserID"), c.UserID);
// One name serves as both column and member, so the two cannot drift apart, but renaming a member
// also changes the column that is read.
#define PRAVLEN_READ(member) ReadText(rs, QStringLiteral(#member), c.member)
    PRAVLEN_READ(UserType);
    PRAVLEN_READ(GroupID);
    PRAVLEN_READ(Name);
    PRAVLEN_READ(CarNum);
    PRAVLEN_READ(CarType);
    PRAVLEN_READ(FDJNum);
    PRAVLEN_READ(DPNum);
    PRAVLEN_READ(BZ);
    PRAVLEN_READ(LXR);
    PRAVLEN_READ(Addr);
    PRAVLEN_READ(Corp);
    PRAVLEN_READ(Postcode);
    PRAVLEN_READ(Tel);
    PRAVLEN_READ(Mobile);
    PRAVLEN_READ(LXR2);
    PRAVLEN_READ(Addr2);
    PRAVLEN_READ(Corp2);
    PRAVLEN_READ(Postcode2);
    PRAVLEN_READ(Tel2);
    PRAVLEN_READ(Mobile2);
#undef PRAVLEN_READ
    rs.GetCollect(QStringLiteral("BuyDate"), c.BuyDate);
    rs.GetCollect(QStringLiteral("BXDate"), c.BXDate);
    rs.GetCollect(QStringLiteral("CreateTime"), c.CreateTime);
    rs.GetCollect(QStringLiteral("Birthday"), c.Birthday);
    rs.GetCollect(QStringLiteral("Birthday2"), c.Birthday2);
    return c;
}

CAddressRecord ReadCAddress(CAdoConnection& db, int32_t userId)
{
    CAdoRecordSet rs(&db);
    return books::OpenContactRow(rs, kTable, userId) ? ReadCAddressRow(rs) : EmptyCAddress();
}

QStringList CarOwnerListTexts(const CAddressRecord& c)
{
    // The order must match kCarOwnerColumns after its row number: seven texts for the seven
    // remaining columns.
    return {FieldText(c.CarNum), FieldText(c.Name),   FieldText(c.CarType), FieldText(c.LXR),
            FieldText(c.Mobile), FieldText(c.LXR2), FieldText(c.Mobile2)};
}

std::optional<int32_t> InsertCAddress(CAdoConnection& db, const CAddressRecord& c)
{
    // Built once, at the first call; only the bound values change between calls.
    static const QString sql = InsertStatement(kTable, kWritten);
    return InsertRow(db, sql, CarValues(c));
}

bool UpdateCAddress(CAdoConnection& db, const CAddressRecord& c)
{
    static const QString sql = UpdateStatement(kTable, kWritten);
    // Every column in kWritten is overwritten, so the record must be complete: load it with
    // ReadCAddress and change that, since a field left blank replaces the stored value. UserID
    // selects the row and is passed apart from the values.
    return UpdateRow(db, sql, CarValues(c), c.UserID);
}

Query CarOwnerFindFilter(const CAddressRecord& t)
{
    FindTerms terms;
// The member's name is also the column searched. UserType and GroupID are not among the terms.
#define PRAVLEN_FIND(member) terms.Like(#member, FieldText(t.member))
    PRAVLEN_FIND(Name);
    PRAVLEN_FIND(CarNum);
    PRAVLEN_FIND(CarType);
    PRAVLEN_FIND(FDJNum);
    PRAVLEN_FIND(DPNum);
    terms.Day("BuyDate", t.BuyDate);
    terms.Day("BXDate", t.BXDate);
    PRAVLEN_FIND(BZ);
    PRAVLEN_FIND(LXR);
    PRAVLEN_FIND(Addr);
    PRAVLEN_FIND(Corp);
    PRAVLEN_FIND(Postcode);
    PRAVLEN_FIND(Tel);
    PRAVLEN_FIND(Mobile);
    terms.Day("Birthday", t.Birthday);
    PRAVLEN_FIND(LXR2);
    PRAVLEN_FIND(Addr2);
    PRAVLEN_FIND(Corp2);
    PRAVLEN_FIND(Postcode2);
    PRAVLEN_FIND(Tel2);
    PRAVLEN_FIND(Mobile2);
    terms.Day("Birthday2", t.Birthday2);
#undef PRAVLEN_FIND
    return terms.Result();
}

bool PlateTaken(CAdoConnection& db, const QString& plate)
{
    // Searches the whole table, whatever the group, for an exact match. The edited car's own row
    // is not excluded, so callers must skip an unchanged plate.
    return Found(db, QStringLiteral("select UserID from caddress where CarNum=? and UserType='1' limit 1"),
                 {CAdoVariant(plate)});
}

bool ContactMobileTaken(CAdoConnection& db, const QString& mobile)
{
    // The number is bound twice, once for each mobile column.
    return Found(db,
                 QStringLiteral("select UserID from caddress where (Mobile=? or Mobile2=?) and UserType='1' limit 1"),
                 {CAdoVariant(mobile), CAdoVariant(mobile)});
}

CarOwnerOriginal OriginalOf(const CAddressRecord& c)
{
    return {FieldText(c.CarNum), FieldText(c.Mobile), FieldText(c.Mobile2)};
}

std::vector<EditorCheck> CarOwnerChecks(CAdoConnection* db, const CAddressRecord& c, const CarOwnerOriginal& original)
{
    std::vector<EditorCheck> out;
    // A missing owner or malformed plate ends the checks at once with that single entry. The
    // lookups further down collect instead, so up to three questions can come back together.
    if (FieldText(c.Name).isEmpty()) {
        out.push_back({1442, QStringLiteral("车主不能为空，请重新输入!")});
        return out;
    }
    const QString plate = FieldText(c.CarNum);
    // Length is counted in UTF-16 units and nothing else about the form is checked: 粤B12345 has 7
    // and is refused, 粤B-12345 has 8 and passes.
    if (plate.size() != 8) {
        out.push_back({1443, QStringLiteral("车牌号字段输入有误，请重新输入!")});
        return out;
    }
    // Without a connection the field checks above still count, and the lookups are left out.
    if (!db)
        return out;
    // For a new car the original plate is empty, so the lookup runs. The true marks an entry whose
    // message asks whether to go on.
    if (plate != original.plate && PlateTaken(*db, plate))
        out.push_back({1443, QStringLiteral("此车牌号已有记录，是否继续？"), true});
    const QString mobile = FieldText(c.Mobile);
    if (MobileChanged(mobile, original.mobile) && ContactMobileTaken(*db, mobile))
        out.push_back({1451, QStringLiteral("此手机号码已有记录，是否继续？"), true});
    const QString mobile2 = FieldText(c.Mobile2);
    if (MobileChanged(mobile2, original.mobile2) && ContactMobileTaken(*db, mobile2))
        out.push_back({1460, QStringLiteral("此手机号码已有记录，是否继续？"), true});
    return out;
}

void CarOwnerRecipients(const CAddressRecord& c, RecipientRecord& first, RecipientRecord& second)
{
    // Just these three fields are set in each entry; the others keep what the caller put there.
    shell::SetWide(first.Name, FieldText(c.LXR));
    shell::SetWide(first.Mobile, FieldText(c.Mobile));
    shell::SetWide(first.BZ, FieldText(c.BZ));
    shell::SetWide(second.Name, FieldText(c.LXR2));
    shell::SetWide(second.Mobile, FieldText(c.Mobile2));
    shell::SetWide(second.BZ, FieldText(c.BZ));
}

}  // namespace custbook
