/*
 * Encodes and decodes fixed-layout message bodies and runs the SQL behind group copies and group
 * texts. The body makers fill a zeroed buffer at fixed byte offsets, and the parsers check the
 * length before they read the same offsets. Group codes nest by prefix: a subtree is the set of
 * codes that begin with the group's code, and the copy, the text scope and the search for the
 * nearest text rely on this. DownloadPublicGroup reads everything into memory, asks the user and
 * only then writes, in one transaction.
 */
#include "books/personal/PersonalBook.h"

#include "platform/Clock.h"
#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/groups/GroupCodes.h"

#include <QtEndian>

#include <map>
#include <set>

namespace perbook {

namespace {

// Writes four bytes, low byte first on any host. There is no range check, so the body must already
// reach to at + 4.
void PutInt(QByteArray& body, qsizetype at, int32_t value)
{
    qToLittleEndian<int32_t>(value, body.data() + at);
}

// Reads without a range check; the parsers compare the body with the head size first, and
// GetEntries checks the count.
int32_t GetInt(QByteArrayView body, qsizetype at)
{
    return qFromLittleEndian<int32_t>(body.data() + at);
}

// The size is in 16-bit characters, so a field covers twice as many bytes: 32 characters at offset
// 8 end at 72.
void PutWide(QByteArray& body, qsizetype at, size_t chars, const QString& text)
{
    platform::WriteWide(body.data() + at, chars, text);
}

QString GetWide(QByteArrayView body, qsizetype at, size_t chars)
{
    return platform::ReadWide(body.data() + at, chars);
}

// The record goes out in its memory layout, so a change to GroupRecord's fields or packing changes
// the message too.
void PutGroup(QByteArray& body, qsizetype at, const GroupRecord& group)
{
    std::memcpy(body.data() + at, &group, sizeof group);
}

// Each entry takes 264 bytes: four left as they are, the user id at 4, the mobile number at 8 to
// 71 and the region at 72 to 263. The body must already be sized for all entries, as nothing is
// grown here.
void PutEntries(QByteArray& body, qsizetype at, const QList<RegionEntry>& entries)
{
    for (const RegionEntry& e : entries) {
        PutInt(body, at + 4, e.userId);
        PutWide(body, at + 8, 32, e.mobile);
        PutWide(body, at + 72, 96, e.region);
        at += kRegionEntrySize;
    }
}

std::optional<QList<RegionEntry>> GetEntries(QByteArrayView body, qsizetype at, int32_t count)
{
    // Dividing the room left avoids the int overflow that count * 264 could give for a large
    // count. A 676-byte body with a 148-byte head leaves 528 bytes, so a count of 2 passes and 3
    // is refused. Bytes after the last entry are ignored. The caller must have checked that the
    // body reaches to at.
    if (count < 0 || count > (body.size() - at) / kRegionEntrySize)
        return std::nullopt;
    QList<RegionEntry> entries;
    for (int i = 0; i < count; ++i, at += kRegionEntrySize)
        entries.append({GetInt(body, at + 4), GetWide(body, at + 8, 32), GetWide(body, at + 72, 96)});
    return entries;
}

// Starts from an empty string, so a column that GetValueString leaves untouched reads as empty
// text.
QString Text(CAdoRecordSet& rs, const QString& column)
{
    QString value;
    rs.GetValueString(column, value);
    return value;
}

}  // namespace

// ---- 2133

QByteArray MakeRegionRequest(int32_t corpId, int32_t userId, int32_t done, int32_t total,
                             const QList<RegionEntry>& entries)
{
    // The five numbers fill bytes 0 to 19; the rest of the 148-byte head keeps the zeros it is
    // created with.
    QByteArray body(kRegionHeadSize + kRegionEntrySize * entries.size(), '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, userId);
    PutInt(body, 8, done);
    PutInt(body, 12, total);
    PutInt(body, 16, int32_t(entries.size()));
    PutEntries(body, kRegionHeadSize, entries);
    return body;
}

std::optional<RegionRequest> ParseRegionRequest(QByteArrayView body)
{
    if (body.size() < kRegionHeadSize)
        return std::nullopt;
    // The count at 16 is not kept in the struct: it only bounds GetEntries, and afterwards the
    // list's own size stands for it.
    RegionRequest r{GetInt(body, 0), GetInt(body, 4), GetInt(body, 8), GetInt(body, 12), {}};
    auto entries = GetEntries(body, kRegionHeadSize, GetInt(body, 16));
    if (!entries)
        return std::nullopt;
    r.entries = *entries;
    return r;
}

QByteArray MakeRegionReply(int32_t result, int32_t done, int32_t total, const QList<RegionEntry>& entries)
{
    // Bytes 4 to 11 and everything from 24 to the end of the head stay zero. ParseRegionReply
    // skips the same gaps, so offsets must be changed in both places.
    QByteArray body(kRegionReplyHeadSize + kRegionEntrySize * entries.size(), '\0');
    PutInt(body, 0, result);
    PutInt(body, 12, done);
    PutInt(body, 16, total);
    PutInt(body, 20, int32_t(entries.size()));
    PutEntries(body, kRegionReplyHeadSize, entries);
    return body;
}

std::optional<RegionReply> ParseRegionReply(QByteArrayView body)
{
    // This test has to come first, because the fields are read at offsets up to 20 with no check
    // of their own.
    if (body.size() < kRegionReplyHeadSize)
        return std::nullopt;
    RegionReply r{GetInt(body, 0), GetInt(body, 12), GetInt(body, 16), {}};
    auto entries = GetEntries(body, kRegionReplyHeadSize, GetInt(body, 20));
    if (!entries)
        return std::nullopt;
    r.entries = *entries;
    return r;
}

// ---- 35, 36, 46, 47

QByteArray MakeUserGroupModifyRequest(int32_t corpId, uint32_t node, const GroupRecord& group)
{
    QByteArray body(kUserGroupModifySize, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, int32_t(node));
    PutInt(body, 8, 1);
    PutGroup(body, 12, group);
    return body;
}

QByteArray MakeUserGroupDeleteRequest(int32_t corpId, uint32_t node, int32_t userId, const QString& code)
{
    QByteArray body(kUserGroupDeleteSize, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, int32_t(node));
    PutInt(body, 8, 1);
    PutInt(body, 12, userId);
    // The code field is 16 characters, or 32 bytes, from offset 16, and so ends exactly at the
    // body's 48 bytes.
    PutWide(body, 16, 16, code);
    return body;
}

QByteArray MakePublicGroupModifyRequest(int32_t corpId, uint32_t node, GroupRecord group)
{
    // The group is passed by value, so wiping the creator here leaves the caller's record intact.
    // It must happen before PutGroup copies the bytes.
    std::memset(group.CreateUser, 0, sizeof group.CreateUser);
    QByteArray body(kPublicGroupModifySize, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, int32_t(node));
    PutInt(body, 8, 1);
    // Bytes 12 to 139 stay zero in the public-group requests; the record starts at 140, not at 12
    // as in the account-group request.
    PutGroup(body, 140, group);
    return body;
}

QByteArray MakePublicGroupDeleteRequest(int32_t corpId, uint32_t node, int32_t userId, const QString& code)
{
    QByteArray body(kPublicGroupDeleteSize, '\0');
    PutInt(body, 0, corpId);
    PutInt(body, 4, int32_t(node));
    PutInt(body, 8, 1);
    PutInt(body, 140, userId);
    PutWide(body, 144, 16, code);
    return body;
}

// ---- Download of a public group

QString NumberedName(const QString& name, int n)
{
    const QString number = QString::number(n);
    // With the limit of 15, a 15-character name and n = 7 gives its first 14 characters and "7"; n
    // = 12 keeps 13. Shorter names that leave room for the number are not cut.
    return name.left(kMaxGroupNameChars - number.size()) + number;
}

QString DownloadName(CAdoConnection& db, const QString& name)
{
    // The column compares without regard to case; the numbered names are compared exactly.
    std::set<QString> names;
    // A one-character GroupID marks a top-level group. The test is on the beginning of the name,
    // so an existing "Salesroom" is enough to turn a new "Sales" into "Sales1".
    CAdoRecordSet rs(&db);
    if (rs.OpenWith(QStringLiteral("select Name from paddress where length(GroupID)=1 and UserType='0' "
                                   "and substr(Name,1,?)=?"),
                    {CAdoVariant(int32_t(name.size())), CAdoVariant(name)})) {
        for (; !rs.IsEOF(); rs.MoveNext())
            names.insert(Text(rs, QStringLiteral("Name")));
    }
    // Also reached when the query fails to open, in which case the name is used unchanged.
    if (names.empty())
        return name;
    QString candidate;
    for (int n = 1; n <= 99; ++n) {
        candidate = NumberedName(name, n);
        if (!names.count(candidate))
            break;
    }
    return candidate;
}

// Works in the order reserve a code, read, ask, write. The results are filled in only after the
// commit, so each earlier return leaves count at 0 and newCode empty; stopped is set only when no
// code was given or the user declined.
DownloadResult DownloadPublicGroup(CAdoConnection& db, int32_t publicUserId, const std::function<bool(int)>& ask,
                                   QObject* promptParent)
{
    DownloadResult result;
    // An empty parent code asks for a code at the top level of the personal book.
    const std::optional<QString> newCode =
        groups::MakeChildGroupCode(db, QStringLiteral("paddress"), QString(), promptParent);
    if (!newCode) {
        result.stopped = true;
        return result;
    }
    // The inner blocks end the life of each record set before the user is asked and before the
    // first insert.
    QString publicCode, publicName, publicBZ;
    {
        CAdoRecordSet rs(&db);
        if (!rs.OpenWith(QStringLiteral("select GroupID, Name, BZ from gaddress where UserID=? and UserType='0'"),
                         {CAdoVariant(publicUserId)})
            || rs.IsEOF())
            return result;
        publicCode = Text(rs, QStringLiteral("GroupID"));
        publicName = Text(rs, QStringLiteral("Name"));
        publicBZ = Text(rs, QStringLiteral("BZ"));
    }
    // The prefix work below needs a code: with an empty one, mid(0) would append whole codes to
    // the new one in place of the part below the group.
    if (publicCode.isEmpty())
        return result;
    const QString name = DownloadName(db, publicName);

    static const QStringList kColumns = {
        QStringLiteral("UserType"), QStringLiteral("GroupID"), QStringLiteral("Name"),  QStringLiteral("NickName"),
        QStringLiteral("Sex"),      QStringLiteral("Birthday"), QStringLiteral("Ltd"),  QStringLiteral("Job"),
        QStringLiteral("Addr"),     QStringLiteral("Tel"),     QStringLiteral("Fax"),   QStringLiteral("Email"),
        QStringLiteral("Mobile"),   QStringLiteral("QQ"),      QStringLiteral("CreateTime"), QStringLiteral("BZ")};
    std::vector<AdoParams> rows;
    {
        // UserID is put in front of the copied columns, so column i of kColumns is column i + 1 of
        // the result.
        const groups::Query q = groups::SubtreeQuery(QStringLiteral("gaddress"), publicCode,
                                                     QStringLiteral("UserID, ") + kColumns.join(QStringLiteral(", ")),
                                                     QStringLiteral("order by GroupID,UserType"));
        CAdoRecordSet rs(&db);
        if (!rs.OpenWith(q.sql, q.params))
            return result;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            int32_t userId = 0;
            rs.GetCollect(0, userId);
            // The group's own row is left out because it is inserted separately, with a new name
            // and creation time.
            if (userId == publicUserId)
                continue;
            AdoParams values;
            for (int i = 0; i < kColumns.size(); ++i) {
                CAdoVariant value;
                rs.GetCollect(i + 1, value);
                // Index 1 is GroupID in kColumns, so that list's order matters here. The public
                // prefix is replaced and the rest kept: with public code "AB" and new code "D", a
                // row at "ABC" moves to "DC", which preserves the tree's shape.
                if (i == 1)
                    value = CAdoVariant(*newCode + value.Text().mid(publicCode.size()));
                values.push_back(value);
            }
            rows.push_back(std::move(values));
        }
    }
    // The number shown counts the rows below the group, not the group itself. The question comes
    // before the transaction opens, so none is held while the user decides.
    if (!ask(int(rows.size()))) {
        result.stopped = true;
        return result;
    }
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return result;
    const QString now = platform::Clock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    bool ok = db.Execute(QStringLiteral("insert into paddress (UserType, GroupID, Name, CreateTime, BZ) "
                                        "values ('0', ?, ?, ?, ?)"),
                         {CAdoVariant(*newCode), CAdoVariant(name), CAdoVariant(now),
                          CAdoVariant(publicBZ.isEmpty() ? QString() : publicBZ)})
              != nullptr;
    // Has to be read before the rows are inserted, as each further insert would replace the last
    // id.
    const int32_t newUserId = ok ? int32_t(db.GetLastInsertId()) : 0;
    QStringList marks;
    for (int i = 0; i < kColumns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QString insert = QStringLiteral("insert into paddress (%1) values (%2)")
                               .arg(kColumns.join(QStringLiteral(", ")), marks.join(QLatin1Char(',')));
    int count = 0;
    // The first failed insert ends the loop, and the commit is then skipped.
    for (const AdoParams& values : rows) {
        if (!ok)
            break;
        ok = db.Execute(insert, values) != nullptr;
        count += ok ? 1 : 0;
    }
    if (!ok || !transaction.Commit())
        return result;
    result.count = count;
    result.newUserId = newUserId;
    result.newCode = *newCode;
    return result;
}

// ---- Group texts

std::optional<QString> GroupTextScope(CAdoConnection& db, bool wholeBook, int32_t userId)
{
    // An empty string and no value mean different things to the callers: the former is the whole
    // book, the latter tells them to do nothing.
    if (wholeBook)
        return QString();
    if (userId < 0)
        return std::nullopt;
    return groups::GroupRowCode(db, QStringLiteral("paddress"), userId);
}

bool ClearGroupTexts(CAdoConnection& db, const QString& code)
{
    if (code.isEmpty())
        return db.Execute(QStringLiteral("update paddress set BZ='' where UserType='0'")) != nullptr;
    // Comparing the first code.size() characters takes in the group itself and every group below
    // it. Code "AB" matches "AB" and "ABC" but not "AC".
    return db.Execute(QStringLiteral("update paddress set BZ='' where UserType='0' and substr(GroupID,1,?)=?"),
                      {CAdoVariant(int32_t(code.size())), CAdoVariant(code)})
           != nullptr;
}

QString GroupTextSummary(CAdoConnection& db, const QString& code)
{
    const groups::Query q = code.isEmpty()
                                ? groups::Query{QStringLiteral("select Name, BZ from paddress where UserType='0' "
                                                               "and length(BZ)>0 order by GroupID"),
                                                {}}
                                : groups::SubtreeQuery(QStringLiteral("paddress"), code, QStringLiteral("Name, BZ"),
                                                       QStringLiteral("and UserType='0' and length(BZ)>0 order by GroupID"));
    QString summary;
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(q.sql, q.params))
        return summary;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString text = Text(rs, QStringLiteral("BZ")).trimmed();
        // The length is taken after trimming, so a text of spaces passes the SQL test length(BZ)>0
        // but is dropped here.
        if (text.size() > 2)
            summary += Text(rs, QStringLiteral("Name")) + QStringLiteral("\r\n") + text + QStringLiteral("\r\n");
    }
    return summary;
}

std::vector<RecipientRecord> GroupTextRecipients(CAdoConnection& db, const QString& code)
{
    // Every group text of the book by code, read once.
    std::map<QString, QString> texts;
    {
        CAdoRecordSet rs(&db);
        // Reads the texts of the whole book and not just of the scope, because the nearest text of
        // a contact may belong to a group above the selected one.
        if (rs.Open(QStringLiteral("select GroupID, BZ from paddress where UserType='0' and length(BZ)>0"))) {
            for (; !rs.IsEOF(); rs.MoveNext())
                texts.emplace(Text(rs, QStringLiteral("GroupID")), Text(rs, QStringLiteral("BZ")));
        }
    }
    std::vector<RecipientRecord> entries;
    const groups::Query q = groups::SubtreeContactsQuery(QStringLiteral("paddress"), code,
                                                         QStringLiteral("GroupID, Name, NickName, Mobile"));
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(q.sql + QStringLiteral(" order by UserID"), q.params))
        return entries;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString mobile = Text(rs, QStringLiteral("Mobile"));
        if (mobile.isEmpty())
            continue;
        const QString group = Text(rs, QStringLiteral("GroupID"));
        // Shortens the code one character at a time, from the contact's own group upwards. For
        // "ABC" it tries "ABC", "AB" and "A"; the first group with a text wins and the break gives
        // the contact one entry. A contact with no text on that path is left out.
        for (qsizetype k = group.size(); k >= 1; --k) {
            const auto found = texts.find(group.left(k));
            if (found == texts.end())
                continue;
            RecipientRecord entry = platform::ZeroRecord<RecipientRecord>();
            PRAVLEN_SET_WIDE(entry, RecipientRecord, Name, Text(rs, QStringLiteral("Name")));
            PRAVLEN_SET_WIDE(entry, RecipientRecord, NickName, Text(rs, QStringLiteral("NickName")));
            PRAVLEN_SET_WIDE(entry, RecipientRecord, Mobile, mobile);
            PRAVLEN_SET_WIDE(entry, RecipientRecord, BZ, found->second);
            entries.push_back(entry);
            break;
        }
    }
    return entries;
}

}  // namespace perbook
