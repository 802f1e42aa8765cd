#pragma once
// The numbers of a number file being built: the rows the imports add, in import order, each a
// number and (in the two-field mode) its own message. The file to upload is written from
// these rows at upload time.
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

class CAdoConnection;

namespace numfiles {

// Characters of the number file's Mobile column.
inline constexpr qsizetype kMobileChars = 16;

struct NumberRow {
    QString mobile;
    QString msg;   // empty without messages
};

struct ImportFilters {
    bool skipDuplicates = false;
    bool withMessages = false;
    // Whether a number is on the local blacklist; none: nothing is skipped for it.
    std::function<bool(const QString&)> isBlacklisted;
};

// The blacklist filter of one import: the numbers enabled on the local blacklist, read once.
std::function<bool(const QString&)> BlacklistFilter(CAdoConnection* db);

class NumberStore {
public:
    // One imported row: cleans the number, applies the filters and keeps the row. Returns true
    // when the row was kept (and counted).
    bool Add(const QString& rawNumber, const QString& message, const ImportFilters& filters);
    int Count() const { return int(m_rows.size()); }
    const std::vector<NumberRow>& Rows() const { return m_rows; }
    void Clear();

private:
    std::vector<NumberRow> m_rows;
    QHash<QString, int> m_seen;
};

}  // namespace numfiles
