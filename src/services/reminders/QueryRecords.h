#pragma once
// The SMS query service's two server lists: query commands (114-117) and the authentication
// list (119-122). Packed, little-endian; texts UTF-16, zero-terminated in their fields.
#include "services/reminders/ListReplies.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace reminders {

#pragma pack(push, 1)
// One command as replies 114 and 115 carry it (and as the page and editor exchange it).
struct QueryCommandEntry {
    int32_t QueryID;
    int32_t Reserved1;
    int32_t Reserved2;
    int32_t Status;   // 1 enabled
    char16_t Keyword[64];
    int32_t QueryCount;
    char16_t RetMsg[256];
    char16_t BZ[256];
    uint8_t Reserved3[16];
};
// The body of request 115 and the tail of request 116.
struct QueryCommandRecord {
    int32_t QueryID;
    int32_t CorpID;
    int32_t UserID;
    int32_t Status;
    char16_t Keyword[64];
    char16_t RetMsg[256];
    char16_t BZ[256];
};
// One authentication entry as reply 122 carries it (and one imported entry).
struct _ANS_QueryFilt_Data {
    int32_t FiltID;
    int32_t Reserved1;
    int32_t Reserved2;
    int32_t Status;   // 1 enabled
    int32_t Type;     // 1 allow, else forbid
    char16_t Name[32];
    char16_t Mobile[32];
    char16_t BZ[256];
    uint8_t Reserved3[16];
};
// The body of request 119 and the tail of request 120.
struct QueryFiltRecord {
    int32_t FiltID;
    int32_t CorpID;
    int32_t UserID;
    int32_t Status;
    int32_t Type;
    char16_t Name[32];
    char16_t Mobile[32];
    char16_t BZ[256];
};
#pragma pack(pop)

static_assert(sizeof(QueryCommandEntry) == 1188);
static_assert(offsetof(QueryCommandEntry, Keyword) == 16);
static_assert(offsetof(QueryCommandEntry, QueryCount) == 144);
static_assert(offsetof(QueryCommandEntry, RetMsg) == 148);
static_assert(offsetof(QueryCommandEntry, BZ) == 660);
static_assert(sizeof(QueryCommandRecord) == 1168);
static_assert(offsetof(QueryCommandRecord, RetMsg) == 144);
static_assert(offsetof(QueryCommandRecord, BZ) == 656);
static_assert(sizeof(_ANS_QueryFilt_Data) == 676);
static_assert(offsetof(_ANS_QueryFilt_Data, Name) == 20);
static_assert(offsetof(_ANS_QueryFilt_Data, Mobile) == 84);
static_assert(offsetof(_ANS_QueryFilt_Data, BZ) == 148);
static_assert(sizeof(QueryFiltRecord) == 660);
static_assert(offsetof(QueryFiltRecord, Mobile) == 84);
static_assert(offsetof(QueryFiltRecord, BZ) == 148);

// The list requests 114 and 122: {enterprise ID, user ID}.
QByteArray MakeListRequest(int32_t corpId, int32_t userId);

// ---- Query commands.
QueryCommandRecord ToRecord(const QueryCommandEntry& entry, int32_t corpId, int32_t userId);
QByteArray MakeModifyRequest(int32_t row, const QueryCommandRecord& record);   // 1176 bytes, mode 0
std::vector<QueryCommandEntry> ReadQueryCommandList(QByteArrayView body);      // reply 114
// Reply 115: result and the new command; reply 116: result and the request as sent.
struct QueryCommandAdded {
    int32_t result = 0;
    QueryCommandEntry entry{};
};
std::optional<QueryCommandAdded> ReadQueryCommandAdded(QByteArrayView body);
struct QueryCommandChanged {
    int32_t result = 0;
    int32_t mode = 0;
    int32_t row = 0;
    QueryCommandRecord record{};
};
std::optional<QueryCommandChanged> ReadQueryCommandChanged(QByteArrayView body);

// ---- Authentication list.
QueryFiltRecord ToRecord(const _ANS_QueryFilt_Data& entry, int32_t corpId, int32_t userId);
QByteArray MakeModifyRequest(int32_t row, const QueryFiltRecord& record);   // 668 bytes, mode 0
std::vector<_ANS_QueryFilt_Data> ReadQueryFiltList(QByteArrayView body);    // reply 122
struct QueryFiltAdded {
    int32_t result = 0;
    _ANS_QueryFilt_Data entry{};
};
std::optional<QueryFiltAdded> ReadQueryFiltAdded(QByteArrayView body);
struct QueryFiltChanged {
    int32_t result = 0;
    int32_t mode = 0;
    int32_t row = 0;
    QueryFiltRecord record{};
};
std::optional<QueryFiltChanged> ReadQueryFiltChanged(QByteArrayView body);

}  // namespace reminders
