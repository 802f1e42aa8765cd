/*
 * Moves member records between the saddress table, the list, the SMS list and the editor. Reading
 * goes by column name into a zeroed record, while writing goes by position: insert and update
 * share one column list and one value list that run in parallel. A record whose UserID is 0 stands
 * for a member that could not be read, and MemberRecipients relies on that.
 */
#include "books/customer/SAddress.h"

#include "books/PAddress.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

namespace custbook {

namespace {

// The columns written from a record, in the order of MemberValues.
const QStringList& MemberWrittenColumns()
{
    // UserID and CreateTime are left out: an update picks its row by the first and leaves the
    // second as stored. A new column needs its value at the same place in MemberValues.
    static const QStringList columns = {
        QStringLiteral("UserType"), QStringLiteral("GroupID"), QStringLiteral("BH"),      QStringLiteral("Name"),
        QStringLiteral("NickName"), QStringLiteral("Sex"),     QStringLiteral("Birthday"), QStringLiteral("InDate"),
        QStringLiteral("OutDate"),  QStringLiteral("Tel"),     QStringLiteral("Email"),   QStringLiteral("Mobile"),
        QStringLiteral("Addr"),     QStringLiteral("YWY"),     QStringLiteral("Price"),   QStringLiteral("BZ")};
    return columns;
}

AdoParams MemberValues(const SAddressRecord& s, bool clearTimes)
{
    // Email stands before Mobile here and in the column list, the reverse of the reading and list
    // order; swapping them in one place alone would bind the mobile to the Email column.
    return {Text(s.UserType), Text(s.GroupID), Text(s.BH),  Text(s.Name),
            Text(s.NickName), Text(s.Sex),     DateValue(s.Birthday, clearTimes), DateValue(s.InDate, clearTimes),
            DateValue(s.OutDate, clearTimes),  Text(s.Tel), Text(s.Email), Text(s.Mobile),
            Text(s.Addr),     Text(s.YWY),     Text(s.Price), Text(s.BZ)};
}

// N comes from the field's declaration, so a field made longer in the record needs no change here;
// a plain pointer would not compile.
template <size_t N>
QString Get(const char16_t (&field)[N])
{
    return shell::GetWide(field, N);
}

}  // namespace

SAddressRecord EmptySAddress()
{
    return platform::ZeroRecord<SAddressRecord>();
}

SAddressRecord ReadSAddressRow(CAdoRecordSet& rs)
{
    SAddressRecord s = EmptySAddress();
    rs.GetCollect(QStringLiteral("UserID"), s.UserID);
    ReadText(rs, QStringLiteral("UserType"), s.UserType);
    ReadText(rs, QStringLiteral("GroupID"), s.GroupID);
    ReadText(rs, QStringLiteral("BH"), s.BH);
    ReadText(rs, QStringLiteral("Name"), s.Name);
    ReadText(rs, QStringLiteral("NickName"), s.NickName);
    ReadText(rs, QStringLiteral("Sex"), s.Sex);
    rs.GetCollect(QStringLiteral("Birthday"), s.Birthday);
    rs.GetCollect(QStringLiteral("InDate"), s.InDate);
    rs.GetCollect(QStringLiteral("OutDate"), s.OutDate);
    ReadText(rs, QStringLiteral("Tel"), s.Tel);
    ReadText(rs, QStringLiteral("Mobile"), s.Mobile);
    ReadText(rs, QStringLiteral("Email"), s.Email);
    ReadText(rs, QStringLiteral("Addr"), s.Addr);
    ReadText(rs, QStringLiteral("YWY"), s.YWY);
    ReadText(rs, QStringLiteral("Price"), s.Price);
    ReadText(rs, QStringLiteral("BZ"), s.BZ);
    rs.GetCollect(QStringLiteral("CreateTime"), s.CreateTime);
    return s;
}

SAddressRecord ReadSAddress(CAdoConnection& db, int32_t userId)
{
    CAdoRecordSet rs(&db);
    return books::OpenContactRow(rs, QStringLiteral("saddress"), userId) ? ReadSAddressRow(rs) : EmptySAddress();
}

QStringList MemberListTexts(const SAddressRecord& s)
{
    // Mobile is text 8 and lands in list column 9, the value of kMemberMobileColumn, because
    // column 0 holds the running number. Moving an entry means changing kMemberColumns and perhaps
    // that constant too.
    return {Get(s.BH),
            Get(s.Name),
            Get(s.NickName),
            Get(s.Sex),
            books::BirthdayText(s.Birthday),
            books::BirthdayText(s.InDate),
            books::BirthdayText(s.OutDate),
            Get(s.Tel),
            Get(s.Mobile),
            Get(s.Email),
            Get(s.Addr),
            Get(s.YWY),
            Get(s.Price),
            Get(s.BZ)};
}

std::optional<int32_t> InsertSAddress(CAdoConnection& db, const SAddressRecord& s, bool clearTimes)
{
    static const QString sql = InsertStatement(QStringLiteral("saddress"), MemberWrittenColumns());
    return InsertRow(db, sql, MemberValues(s, clearTimes));
}

bool UpdateSAddress(CAdoConnection& db, const SAddressRecord& s)
{
    static const QString sql = UpdateStatement(QStringLiteral("saddress"), MemberWrittenColumns());
    // UserType and GroupID are among the columns replaced, so the record must be complete; a
    // partly filled one would blank the rest of the row.
    return UpdateRow(db, sql, MemberValues(s, true), s.UserID);
}

std::vector<RecipientRecord> MemberRecipients(CAdoConnection& db, const QList<int32_t>& ids)
{
    std::vector<RecipientRecord> entries;
    for (int32_t id : ids) {
        if (id <= 0)
            continue;
        const SAddressRecord s = ReadSAddress(db, id);
        // The result can be shorter than ids: for 5, 0 and 9 with 9 gone, one entry comes back, so
        // positions in the two do not match.
        if (s.UserID == 0)
            continue;
        RecipientRecord entry{};
        shell::SetWide(entry.Name, Get(s.Name));
        shell::SetWide(entry.NickName, Get(s.NickName));
        shell::SetWide(entry.Mobile, Get(s.Mobile));
        shell::SetWide(entry.BZ, Get(s.BZ));
        entries.push_back(entry);
    }
    return entries;
}

// UserType and GroupID give no term, so a group code left in the record does not narrow the find.
Query MemberFindFilter(const SAddressRecord& t)
{
    FindTerms terms;
    terms.Like("BH", Get(t.BH));
    terms.Like("Name", Get(t.Name));
    terms.Like("NickName", Get(t.NickName));
    terms.Like("Sex", Get(t.Sex));
    terms.Day("Birthday", t.Birthday);
    terms.Day("InDate", t.InDate);
    terms.Day("OutDate", t.OutDate);
    terms.Like("Tel", Get(t.Tel));
    terms.Like("Mobile", Get(t.Mobile));
    terms.Like("Addr", Get(t.Addr));
    terms.Like("Email", Get(t.Email));
    terms.Like("YWY", Get(t.YWY));
    terms.Like("Price", Get(t.Price));
    terms.Like("BZ", Get(t.BZ));
    return terms.Result();
}

std::vector<EditorCheck> MemberChecks(const SAddressRecord& s, bool mobileTaken)
{
    std::vector<EditorCheck> out;
    if (Get(s.Name).isEmpty())
        out.push_back({1377, QStringLiteral("用户姓名不能为空，请重新输入!")});
    // Both checks can fail at once: an empty name with a taken mobile gives 1377 and then 1536.
    if (mobileTaken)
        out.push_back({1536, QStringLiteral("此手机号码已有记录，是否继续？"), true});
    return out;
}

}  // namespace custbook
