#include "numfiles/NumberStore.h"

#include "numfiles/NumberFiles.h"

namespace numfiles {

bool NumberStore::Add(const QString& rawNumber, const QString& message, const ImportFilters& filters)
{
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
    ++m_seen[*number];
    return true;
}

void NumberStore::Clear()
{
    m_rows.clear();
    m_seen.clear();
}

}  // namespace numfiles
