#pragma once
// The website-bridge administrators' numbers kept on the platform: the 140-byte number record
// and the requests and replies 131-134 that list, add, change and delete them.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace forms {

#pragma pack(push, 1)
struct LmrMobileRecord {
    int32_t ID;
    int32_t UserID;
    char16_t Name[32];
    char16_t Mobile[32];
    int32_t Enabled;   // 1 enabled
};
#pragma pack(pop)
static_assert(sizeof(LmrMobileRecord) == 140);
static_assert(offsetof(LmrMobileRecord, Name) == 8);
static_assert(offsetof(LmrMobileRecord, Mobile) == 72);
static_assert(offsetof(LmrMobileRecord, Enabled) == 136);

// The status column's texts; the enabled one keeps its leading blank.
inline const QString kLmrEnabledText = QStringLiteral(" 启用");
inline const QString kLmrDisabledText = QStringLiteral("未启用");

LmrMobileRecord MakeLmrMobile(int32_t id, int32_t userId, const QString& name, const QString& mobile, int32_t enabled);
QString LmrName(const LmrMobileRecord& r);
QString LmrMobileNumber(const LmrMobileRecord& r);

// Reply 131: as many of the counted records as the body holds whole.
std::vector<LmrMobileRecord> ReadLmrList(QByteArrayView body);
// Request 133: {0, row, record}, 148 bytes.
QByteArray MakeLmrModify(int32_t row, const LmrMobileRecord& record);

// Reply 132: {result, record}.
struct LmrAdded {
    int32_t result = 0;
    LmrMobileRecord record{};
};
std::optional<LmrAdded> ReadLmrAdded(QByteArrayView body);
// Reply 133: {result, mode (must be 0), row, record}.
struct LmrChanged {
    int32_t result = 0;
    int32_t mode = 0;
    int32_t row = 0;
    LmrMobileRecord record{};
};
std::optional<LmrChanged> ReadLmrChanged(QByteArrayView body);

}  // namespace forms
