/*
 * Tells whether a number is blacklisted and which contact of an address book it belongs to, by one
 * query per number or, after Preload, from tables in memory. Preload drops those tables when the
 * database's fingerprint has changed since they were read. LoadBook fills a book's numbers and
 * contacts, and Endings indexes the numbers for one length, which Match then searches. The lookups
 * do not compare fingerprints themselves, so Preload has to be called again for changes to show.
 */
#include "sms/RecipientLookup.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <algorithm>

namespace sms {
namespace {

QString Text(CAdoRecordSet& rs, int column)
{
    QString value;
    rs.GetValueString(column, value);
    return value;
}

}  // namespace

void RecipientLookup::SetDatabase(CAdoConnection* db)
{
    // The tables belong to the previous connection's data.
    Drop();
    m_db = db;
}

// Two counters are needed in SQLite: total_changes() grows with changes made through this
// connection, while data_version moves when another connection commits.
QString RecipientLookup::Fingerprint()
{
    CAdoRecordSet rs(m_db);
    QString changes, version;
    if (rs.Open(QStringLiteral("select total_changes()")) && !rs.IsEOF())
        rs.GetValueString(0, changes);
    CAdoRecordSet pragma(m_db);
    if (pragma.Open(QStringLiteral("PRAGMA data_version")) && !pragma.IsEOF())
        pragma.GetValueString(0, version);
    if (changes.isEmpty() || version.isEmpty())
        return {};   // unknown: never equal
    return changes + QLatin1Char('/') + version;
}

void RecipientLookup::Preload(bool personal, bool publicBook)
{
    m_preloaded = true;
    if (!m_db)
        return;
    const QString now = Fingerprint();
    if (now.isEmpty() || now != m_fingerprint) {
        Drop();
        // Drop has just cleared the flag; without this the lookups would go back to single
        // queries.
        m_preloaded = true;
        m_fingerprint = now;
    }
    if (!m_blacklistLoaded) {
        m_blacklistLoaded = true;
        CAdoRecordSet rs(m_db);
        if (rs.OpenWith(QStringLiteral("select Mobile from Back where Status=1"), {}, adCmdText, adOpenForwardOnly,
                        adLockReadOnly)) {
            for (; !rs.IsEOF(); rs.MoveNext())
                m_blacklist.insert(Text(rs, 0));
        }
    }
    if (personal && !m_bookLoaded[Personal])
        LoadBook(Personal);
    if (publicBook && !m_bookLoaded[Public])
        LoadBook(Public);
}

void RecipientLookup::LoadBook(Book book)
{
    BookNumbers& loaded = m_books[book];
    m_bookLoaded[book] = true;
    // Read once, forward: the rows stream from the statement without a snapshot.
    CAdoRecordSet rs(m_db);
    if (!rs.OpenWith(QStringLiteral("select Mobile, Name, NickName, BZ from %1 where Mobile is not null and Mobile<>''")
                         .arg(QLatin1String(Table(book))),
                     {}, adCmdText, adOpenForwardOnly, adLockReadOnly))
        return;
    {
        // Room for every row at once: growing would move every text read so far, many times.
        CAdoRecordSet count(m_db);
        int32_t rows = 0;
        if (count.Open(QStringLiteral("select count(*) from %1").arg(QLatin1String(Table(book)))) && !count.IsEOF()
            && count.GetCollect(0, rows) && rows > 0) {
            // Counts rows without a number too, so it may reserve a little more than is used.
            loaded.numbers.reserve(size_t(rows));
            loaded.contacts.reserve(size_t(rows));
        }
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // Both lists grow together: position i in each belongs to the same row, which Match relies
        // on.
        loaded.numbers.push_back(Text(rs, 0));
        loaded.contacts.push_back({Text(rs, 1), Text(rs, 2), Text(rs, 3)});
    }
}

// Built on first use for each length and kept until Drop. The keys are views into the texts of
// loaded.numbers, so those strings must not be changed or freed while the index exists.
const QHash<QStringView, int>& RecipientLookup::Endings(Book book, qsizetype length)
{
    BookNumbers& loaded = m_books[book];
    auto found = loaded.byEnding.find(length);
    if (found != loaded.byEnding.end())
        return found->second;
    QHash<QStringView, int>& endings = loaded.byEnding[length];
    endings.reserve(qsizetype(loaded.numbers.size()));
    // From the last row to the first: of numbers with the same ending, the first one stays.
    for (size_t order = loaded.numbers.size(); order-- > 0;) {
        // insert() replaces the earlier value: with "8612345" in row 0 and "12345" in row 1,
        // length 5 stores 1 first and then 0, so row 0 is found.
        const QString& number = loaded.numbers[order];
        if (number.size() >= length)
            endings.insert(QStringView(number).right(length), int(order));
    }
    return endings;
}

void RecipientLookup::Drop()
{
    m_preloaded = false;
    m_fingerprint.clear();
    m_blacklistLoaded = false;
    m_blacklist.clear();
    for (int b = 0; b < 2; ++b) {
        // Numbers and index are replaced together, so no view outlives its text.
        m_books[b] = BookNumbers{};
        m_bookLoaded[b] = false;
    }
}

bool RecipientLookup::IsBlacklisted(const QString& number)
{
    // Compares the whole number, unlike Match, which accepts an ending.
    if (m_preloaded)
        return m_blacklist.contains(number);
    if (!m_db)
        return false;
    CAdoRecordSet rs(m_db);
    // The unary plus keeps SQLite from using an index on Status for this term, leaving the choice
    // to Mobile.
    return rs.OpenWith(QStringLiteral("select BackID from Back where Mobile=? and +Status=1"), {CAdoVariant(number)})
           && !rs.IsEOF();
}

// The number sought must be the ending of a stored one: "12345" finds "8612345", but not the other
// way round. contact may be null and is left untouched without a match.
bool RecipientLookup::Match(Book book, const QString& number, MatchedContact* contact)
{
    // Every text ends with an empty one, so an empty number would match the first contact.
    if (number.isEmpty())
        return false;
    if (m_preloaded) {
        // A book not asked for in Preload is read at its first lookup.
        if (!m_bookLoaded[book])
            LoadBook(book);
        const QHash<QStringView, int>& endings = Endings(book, number.size());
        const auto it = endings.constFind(QStringView(number));
        if (it == endings.constEnd())
            return false;
        if (contact)
            *contact = m_books[book].contacts[size_t(*it)];
        return true;
    }
    if (!m_db)
        return false;
    CAdoRecordSet rs(m_db);
    const CAdoVariant n(number);
    // For "8612345" and "12345", substr starts at 7 - 5 + 1 = 3 and yields "12345".
    if (!rs.OpenWith(QStringLiteral("select Name, NickName, BZ from %1 where length(Mobile)>=length(?) "
                                    "and substr(Mobile, length(Mobile)-length(?)+1)=? limit 1")
                         .arg(QLatin1String(Table(book))),
                     {n, n, n})
        || rs.IsEOF())
        return false;
    if (contact)
        *contact = {Text(rs, 0), Text(rs, 1), Text(rs, 2)};
    return true;
}

}  // namespace sms
