#include "sms/RecipientLookup.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

#include <algorithm>

namespace sms {
namespace {

QString Reversed(const QString& text)
{
    QString r(text.size(), Qt::Uninitialized);
    std::reverse_copy(text.begin(), text.end(), r.begin());
    return r;
}

QString Text(CAdoRecordSet& rs, int column)
{
    QString value;
    rs.GetValueString(column, value);
    return value;
}

}  // namespace

void RecipientLookup::SetDatabase(CAdoConnection* db)
{
    Drop();
    m_db = db;
}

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
        m_preloaded = true;
        m_fingerprint = now;
    }
    if (!m_blacklistLoaded) {
        m_blacklistLoaded = true;
        CAdoRecordSet rs(m_db);
        if (rs.Open(QStringLiteral("select Mobile from Back where Status=1"))) {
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
    std::vector<Entry>& entries = m_books[book];
    m_bookLoaded[book] = true;
    CAdoRecordSet rs(m_db);
    if (!rs.Open(QStringLiteral("select Mobile, Name, NickName, BZ from %1 where Mobile is not null and Mobile<>''")
                     .arg(QLatin1String(Table(book)))))
        return;
    for (int order = 0; !rs.IsEOF(); rs.MoveNext(), ++order)
        entries.push_back({Reversed(Text(rs, 0)), order, {Text(rs, 1), Text(rs, 2), Text(rs, 3)}});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.reversed != b.reversed ? a.reversed < b.reversed : a.order < b.order;
    });
}

void RecipientLookup::Drop()
{
    m_preloaded = false;
    m_fingerprint.clear();
    m_blacklistLoaded = false;
    m_blacklist.clear();
    for (int b = 0; b < 2; ++b) {
        m_books[b].clear();
        m_books[b].shrink_to_fit();
        m_bookLoaded[b] = false;
    }
}

bool RecipientLookup::IsBlacklisted(const QString& number)
{
    if (m_preloaded)
        return m_blacklist.contains(number);
    if (!m_db)
        return false;
    CAdoRecordSet rs(m_db);
    return rs.OpenWith(QStringLiteral("select BackID from Back where Mobile=? and Status=1"), {CAdoVariant(number)})
           && !rs.IsEOF();
}

bool RecipientLookup::Match(Book book, const QString& number, MatchedContact* contact)
{
    if (number.isEmpty())
        return false;
    if (m_preloaded) {
        if (!m_bookLoaded[book])
            LoadBook(book);
        const std::vector<Entry>& entries = m_books[book];
        const QString key = Reversed(number);
        auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const Entry& e, const QString& k) { return e.reversed < k; });
        const Entry* best = nullptr;
        for (; it != entries.end() && it->reversed.startsWith(key); ++it) {
            if (!best || it->order < best->order)
                best = &*it;
        }
        if (best && contact)
            *contact = best->contact;
        return best != nullptr;
    }
    if (!m_db)
        return false;
    CAdoRecordSet rs(m_db);
    const CAdoVariant n(number);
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
