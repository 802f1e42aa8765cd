/*
 * Collects imported numbers that pass the cleaning and the import's filters. NumberStore keeps the
 * rows in m_rows and counts each number in m_seen, and the two must change together.
 */
#include "numfiles/NumberStore.h"

#include "numfiles/NumberFiles.h"
#include "services/blacklist/BackTable.h"

#include <QSet>

#include <memory>

namespace numfiles {

std::function<bool(const QString&)> BlacklistFilter(CAdoConnection* db)
{
    // Copies of the returned function share this one set; later changes to the blacklist do not
    // reach it.
    auto blocked = std::make_shared<QSet<QString>>();
    for (const blacklist::BackRow& row : blacklist::LoadAll(db))
        if (row.status == 1)
            blocked->insert(row.mobile);
    return [blocked](const QString& number) { return blocked->contains(number); };
}

bool NumberStore::Add(const QString& rawNumber, const QString& message, const ImportFilters& filters)
{
    // Cleaning comes first because the duplicate and blacklist tests compare cleaned numbers.
    const std::optional<QString> number = CleanImportedNumber(rawNumber);
    // The file's Mobile column holds 16 characters: a longer number is not taken.
    if (!number || number->size() > kMobileChars)
        return false;
    if (filters.skipDuplicates && m_seen.contains(*number))
        return false;
    if (filters.isBlacklisted && filters.isBlacklisted(*number))
        return false;
    QString msg;
    if (filters.withMessages) {
        msg = message.trimmed();
        if (msg.isEmpty())
            return false;
    }
    m_rows.push_back({*number, std::move(msg)});
    // Counted even when duplicates are allowed, so a later import that skips them knows this
    // number.
    ++m_seen[*number];
    return true;
}

void NumberStore::Clear()
{
    m_rows.clear();
    // Left filled, it would make skipDuplicates refuse numbers no longer held.
    m_seen.clear();
}

}  // namespace numfiles
