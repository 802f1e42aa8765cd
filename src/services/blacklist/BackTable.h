#pragma once
// The local blacklist: table Back (BackID, Status, Mobile, BZ). A number counts as
// blacklisted while its row's Status is 1. Every value goes into SQL as a bound parameter.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

class CAdoConnection;

namespace blacklist {

// One entry as the page and the editor exchange it (zeroed before use).
struct BackRecord {
    int32_t BackID;
    int32_t Status;      // 1 enabled, 0 disabled
    char16_t Mobile[32];
    char16_t BZ[64];
};

// The editor's input limits.
inline constexpr int kMobileChars = 12;
inline constexpr int kRemarkChars = 62;
inline const QString kEnabledText = QStringLiteral("启用");

struct BackRow {
    int32_t backId = 0;
    int32_t status = 0;
    QString mobile;
    QString remark;
};

// Every row, ordered by number.
std::vector<BackRow> LoadAll(CAdoConnection* db);
// Adds a row; its new BackID, or nothing when the insert failed.
std::optional<int32_t> Insert(CAdoConnection* db, int32_t status, const QString& mobile, const QString& remark);
// Rewrites the row with this BackID; false when it is not there or the write failed.
bool Update(CAdoConnection* db, int32_t backId, int32_t status, const QString& mobile, const QString& remark);
bool Remove(CAdoConnection* db, int32_t backId);
// Whether an enabled row holds exactly this number.
bool IsBlacklisted(CAdoConnection* db, const QString& mobile);

// The status an imported status text gives: 0 when the text is not empty and its integer
// value (leading blanks, an optional sign, then digits, as a C string-to-integer conversion
// reads it; no digits count as 0) is 0; 1 otherwise.
int32_t ImportedStatus(QStringView text);

}  // namespace blacklist
