/*
 * Keeps the query log in the table QueryLog and finds names for phone numbers in two address
 * books. BookNames::Load collects the names first, and Find then answers from memory. Insert
 * stores the sender name it is given along with the record, so listing rows needs no address book.
 * Rows are read through RowOf, which relies on the column order of kColumns. Status updates,
 * deletions and single reads find their rows by SendID.
 */
#include "services/querylog/QueryLogStore.h"

#include "public/ado/AdoConnection.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoRecordSet.h"
#include "sms/sendlog/SendLogRecords.h"

#include <algorithm>

namespace querylog {
namespace {

// RowOf reads these by position, 0 for SendID to 6 for SendTime, so the order here and the indexes
// there must change together.
const QString kColumns = QStringLiteral("SendID, Status, SendNum, Sender, RecvMsg, RetMsg, SendTime");

bool Run(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    CAdoRecordSet rs(&db);
    return rs.OpenWith(sql, params);
}

bool IsDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "YYYY.MM.DD HH:MM" of a stored time; the form this table is written in is cut directly,
// any other is read as a date.
QString TimeText(CAdoRecordSet& rs, int column)
{
    QString text;
    rs.GetValueString(column, text);
    // The length is tested first, which keeps the indexes and slices in range. "2024-03-05
    // 14:07:09" becomes "2024.03.05 14:07"; the seconds are cut off unchecked.
    if (text.size() >= 16 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':'
        && IsDigits(QStringView(text).first(4)) && IsDigits(QStringView(text).sliced(5, 2))
        && IsDigits(QStringView(text).sliced(8, 2)) && IsDigits(QStringView(text).sliced(11, 2))
        && IsDigits(QStringView(text).sliced(14, 2))) {
        const QDate date(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt());
        if (date.isValid() && text.sliced(11, 2).toInt() < 24 && text.sliced(14, 2).toInt() < 60) {
            text.truncate(16);
            text[4] = u'.';
            text[7] = u'.';
            return text;
        }
    }
    SYSTEMTIME time{};
    // A null, empty or unreadable time gives an empty text, which RowStatusCode takes as final.
    if (text.isEmpty() || rs.IsFieldNull(column) || !rs.GetCollect(column, time))
        return {};
    return sendlog::ListTimeText(time);
}

int64_t RowId(CAdoRecordSet& rs)
{
    CAdoVariant value;
    rs.GetCollect(0, value);
    return value.Integer();
}

LogRow RowOf(CAdoRecordSet& rs)
{
    LogRow row;
    rs.GetCollect(0, row.sendId);
    rs.GetCollect(1, row.status);
    rs.GetValueString(2, row.sendNum);
    rs.GetValueString(3, row.sender);
    rs.GetValueString(4, row.recvMsg);
    rs.GetValueString(5, row.retMsg);
    row.timeText = TimeText(rs, 6);
    return row;
}

}  // namespace

// Asks the personal book first, then the public one for numbers that still have no name, so a
// personal name wins. Duplicate numbers fall together as one key. Empty ones are left out, since
// an empty text is the ending of any stored number.
void BookNames::Load(CAdoConnection& db, const QStringList& numbers, bool personalBook, bool publicBook)
{
    m_names.clear();
    for (const QString& n : numbers)
        if (!n.isEmpty())
            m_names.insert(n, QString());
    // Collects the numbers still without a name. The keys of m_open are views into the keys of
    // m_names and its values point at that map's values, so m_names must not gain or lose entries
    // while m_open is in use. False means nothing is left to look for.
    const auto reopen = [this] {
        m_open.clear();
        m_lengths.clear();
        for (auto it = m_names.begin(); it != m_names.end(); ++it) {
            if (!it.value().isEmpty())
                continue;
            m_open.emplace(std::u16string_view(reinterpret_cast<const char16_t*>(it.key().utf16()), size_t(it.key().size())),
                           &it.value());
            if (std::find(m_lengths.begin(), m_lengths.end(), size_t(it.key().size())) == m_lengths.end())
                m_lengths.push_back(size_t(it.key().size()));
        }
        return !m_open.empty();
    };
    if (personalBook && reopen())
        Scan(db, "paddress");
    if (publicBook && reopen())
        Scan(db, "gaddress");
    m_open.clear();
}

bool BookNames::Scan(CAdoConnection& db, const char* table)
{
    // Every row's number, with no order asked: SQLite reads them from the book's Mobile index,
    // a small part of the rows' pages. For each number still open, the first row of the table
    // (the lowest rowid) ending with it decides, even without a name (the next book is asked then).
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select rowid, Mobile from %1").arg(QLatin1String(table)), {}, adCmdText,
                     adOpenForwardOnly, adLockReadOnly))
        return false;
    std::unordered_map<QString*, int64_t> first;   // the slot of a number -> its first row
    QString mobile;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetValueString(1, mobile);
        const std::u16string_view whole(reinterpret_cast<const char16_t*>(mobile.utf16()), size_t(mobile.size()));
        // Each distinct length among the open numbers is tried as an ending. For the stored
        // 86555123 and an open number 555123, length 6 cuts out 555123, which is found; a stored
        // number shorter than the open one cannot match.
        for (size_t length : m_lengths) {
            if (length > whole.size())
                continue;
            const auto it = m_open.find(whole.substr(whole.size() - length));
            if (it == m_open.end())
                continue;
            const int64_t rowid = RowId(rs);
            const auto [at, added] = first.emplace(it->second, rowid);
            if (!added && rowid < at->second)
                at->second = rowid;
        }
    }
    rs.Close();
    // Then the names of those rows, a few hundred a statement.
    std::unordered_map<int64_t, std::vector<QString*>> byRow;
    // One row can serve several numbers: 555123 and 86555123 may both end the same stored number,
    // so each row keeps a list of slots.
    for (const auto& [slot, rowid] : first)
        byRow[rowid].push_back(slot);
    // Bounds the placeholders in one statement, as SQLite limits their number. With 1200 rows the
    // loop runs statements of 500, 500 and 200.
    constexpr int kPerStatement = 500;
    auto next = byRow.begin();
    while (next != byRow.end()) {
        AdoParams rowids;
        QString marks;
        for (; next != byRow.end() && rowids.size() < kPerStatement; ++next) {
            rowids.push_back(CAdoVariant(next->first));
            marks += rowids.size() == 1 ? QStringLiteral("?") : QStringLiteral(",?");
        }
        CAdoRecordSet names(&db);
        if (!names.OpenWith(QStringLiteral("select rowid, Name from %1 where rowid in (%2)").arg(QLatin1String(table), marks),
                            rowids, adCmdText, adOpenForwardOnly, adLockReadOnly))
            return false;
        QString name;
        for (; !names.IsEOF(); names.MoveNext()) {
            names.GetValueString(1, name);
            const auto found = byRow.find(RowId(names));
            if (found == byRow.end())
                continue;
            for (QString* slot : found->second)
                *slot = name;
        }
    }
    return true;
}

QString BookNames::Find(const QString& number) const
{
    return m_names.value(number);
}

namespace {

// The record's values as a row holds them: QueryLogID, QueryID, CorpID, UserID, SendID, SendNum,
// RecvMsg, RetMsg, SendTime.
AdoParams RecordValues(const QueryLogRecord& r)
{
    // An invalid time is stored as null, not as text, so TimeText later gives an empty string for
    // it.
    const QDateTime time = platform::FromSystemTime(r.SendTime);
    return {CAdoVariant(r.QueryLogID), CAdoVariant(r.QueryID), CAdoVariant(r.CorpID), CAdoVariant(r.UserID),
            CAdoVariant(r.SendID), CAdoVariant(PRAVLEN_WIDE(r, QueryLogRecord, SendNum)),
            CAdoVariant(PRAVLEN_WIDE(r, QueryLogRecord, RecvMsg)), CAdoVariant(PRAVLEN_WIDE(r, QueryLogRecord, RetMsg)),
            time.isValid() ? CAdoVariant(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : CAdoVariant(nullptr)};
}

}  // namespace

QString NumberOf(const QueryLogRecord& r)
{
    return PRAVLEN_WIDE(r, QueryLogRecord, SendNum);
}

bool Insert(CAdoConnection& db, const QueryLogRecord& r, const QString& sender)
{
    // The nine values must match the first nine columns in order; the sender fills the tenth
    // placeholder, after Status, which starts at the literal 0.
    AdoParams values = RecordValues(r);
    values.push_back(CAdoVariant(sender));
    return Run(db,
               QStringLiteral("insert into QueryLog (QueryLogID, QueryID, CorpID, UserID, SendID, SendNum, RecvMsg, "
                              "RetMsg, SendTime, Status, Sender) values (?,?,?,?,?,?,?,?,?,0,?)"),
               values);
}

std::optional<QHash<int32_t, QString>> SendersOfLogIds(CAdoConnection& db, const std::vector<int32_t>& queryLogIds)
{
    constexpr size_t kIdsPerStatement = 500;
    std::vector<int32_t> ids;
    for (int32_t id : queryLogIds) {
        if (id > 0)
            ids.push_back(id);
    }
    // With no positive id the loop below never runs and the result is an empty map; nullopt is
    // kept for a failed query.
    QHash<int32_t, QString> senders;
    for (size_t from = 0; from < ids.size(); from += kIdsPerStatement) {
        const size_t n = std::min(kIdsPerStatement, ids.size() - from);
        AdoParams params;
        params.reserve(qsizetype(n));
        for (size_t i = 0; i < n; ++i)
            params.push_back(CAdoVariant(ids[from + i]));
        QString marks = QStringLiteral("?");
        marks += QStringLiteral(",?").repeated(qsizetype(n) - 1);
        CAdoRecordSet rs(&db);
        // An id's first row names its querier.
        if (!rs.OpenWith(QStringLiteral("select QueryLogID, Sender from QueryLog where QueryLogID in (%1) order by rowid")
                             .arg(marks),
                         params))
            return std::nullopt;
        CAdoVariant id;
        QString sender;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            rs.GetCollect(0, id);
            rs.GetValueString(1, sender);
            const int32_t key = int32_t(id.Integer());
            if (!senders.contains(key))
                senders.insert(key, sender);
        }
    }
    return senders;
}

// Hands `each` the rows with a number that falls to 1 at the last one: 3 rows get 3, 2, 1.
// Numbering downwards needs the total beforehand, hence the count query. Returns how many rows
// were delivered, or -1 when a query cannot be opened.
int ForEachRow(CAdoConnection& db, std::optional<QDate> from, const std::function<void(const LogRow&, int)>& each)
{
    AdoParams params;
    QString where;
    if (from) {
        where = QStringLiteral(" where SendTime>=?");
        // Insert writes times as text, and a bare date sorts before any time of that day, so
        // 2024-03-05 00:00:00 is included. Rows with a null time drop out.
        params.push_back(CAdoVariant(from->toString(QStringLiteral("yyyy-MM-dd"))));
    }
    int32_t total = 0;
    {
        CAdoRecordSet count(&db);
        if (!count.OpenWith(QStringLiteral("select count(*) from QueryLog") + where, params) || count.IsEOF())
            return -1;
        count.GetCollect(0, total);
    }
    // Streamed once, newest first: no snapshot of the rows is taken.
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select ") + kColumns + QStringLiteral(" from QueryLog") + where
                         + QStringLiteral(" order by SendTime desc, rowid desc"),
                     params, adCmdText, adOpenForwardOnly, adLockReadOnly))
        return -1;
    int ordinal = int(total);
    // Stops at 0 if rows were added after the count, so the callback never sees a number below 1.
    for (; !rs.IsEOF() && ordinal > 0; rs.MoveNext())
        each(RowOf(rs), ordinal--);
    return int(total) - ordinal;
}

// Changes a single row even if several share the SendID, because its rowid is looked up first. The
// result is also false when no row has the id.
bool UpdateStatus(CAdoConnection& db, int32_t sendId, int32_t status)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select rowid from QueryLog where SendID=? limit 1"), {CAdoVariant(sendId)})
        || rs.IsEOF())
        return false;
    double rowid = 0;
    rs.GetCollect(0, rowid);
    return Run(db, QStringLiteral("update QueryLog set Status=? where rowid=?"),
               {CAdoVariant(status), CAdoVariant(int64_t(rowid))});
}

// Unlike UpdateStatus, this covers every row with the SendID.
bool Delete(CAdoConnection& db, int32_t sendId)
{
    return Run(db, QStringLiteral("delete from QueryLog where SendID=?"), {CAdoVariant(sendId)});
}

std::optional<LogRow> ReadBySendId(CAdoConnection& db, int32_t sendId)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select ") + kColumns + QStringLiteral(" from QueryLog where SendID=? limit 1"),
                     {CAdoVariant(sendId)})
        || rs.IsEOF())
        return std::nullopt;
    return RowOf(rs);
}

}  // namespace querylog
