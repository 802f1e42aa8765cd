#pragma once
// Group messaging on the wire: the group record, the member entry, the message record and the
// picture chunk, the texts of group kinds, group states and task states, and the requests and
// replies 2102 to 2113. Every reader checks the counts a reply carries against its bytes: a
// reply that promises more than it holds is dropped whole (and logged).
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// One group as the platform keeps it (replies 2102, 2103, 2105; requests 2103, 2105).
struct _ANS_WLBox_Group_SeeData {
    int32_t Rtx_GroupID;        // +0    group id (0 in an add request)
    int32_t CorpID;             // +4
    int32_t UserID;             // +8    the group's owner
    int32_t Kind;               // +12   0 broadcast group, 1 discussion group
    int32_t State;              // +16   0 in progress, 1 normal, 2 last operation failed
    char16_t GroupID[24];       // +20   group code
    char16_t GroupName[64];     // +68
    int32_t MemberCount;        // +196
    uint8_t Unused1[132];       // +200
    char16_t OperationText[64]; // +332  text of the last operation
    char16_t Remark[128];       // +460
    char16_t Creator[32];       // +716  creating user
    SYSTEMTIME CreateTime;      // +780
    char16_t Mobile[24];        // +796
    char16_t Email[64];         // +844
    char16_t QQ[24];            // +972
    char16_t Country[24];       // +1020
    char16_t Region[24];        // +1068
    char16_t City[24];          // +1116
    int32_t PictureSize;        // +1164 request: 0 none, -100 keep, > 0 bytes that follow
    int32_t ListRow;            // +1168 row of the group on the groups page
    uint8_t Unused2[64];        // +1172
};
static_assert(sizeof(_ANS_WLBox_Group_SeeData) == 1236);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, GroupID) == 20);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, GroupName) == 68);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, MemberCount) == 196);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, OperationText) == 332);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, Remark) == 460);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, Creator) == 716);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, CreateTime) == 780);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, Mobile) == 796);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, Email) == 844);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, QQ) == 972);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, Country) == 1020);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, Region) == 1068);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, City) == 1116);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, PictureSize) == 1164);
static_assert(offsetof(_ANS_WLBox_Group_SeeData, ListRow) == 1168);

// One member of a group (requests 2103, 2105, 2106; reply 2102).
struct WLMemberEntry {
    char16_t Name[32];    // +0
    char16_t Mobile[24];  // +64
    int32_t State;        // +112 1 normal, else an operation is pending
    uint8_t Unused[20];   // +116
};
static_assert(sizeof(WLMemberEntry) == 136);
static_assert(offsetof(WLMemberEntry, Mobile) == 64);
static_assert(offsetof(WLMemberEntry, State) == 112);

// One message (request and reply 2107, reply 2113, chat windows, log rows).
struct WLMessageRecord {
    int32_t Rtx_GroupTaskID;     // +0   assigned by the platform
    int32_t CorpID;              // +4
    int32_t UserID;              // +8
    char16_t Sender[32];         // +12
    int32_t Rtx_GroupID;         // +76
    char16_t GroupID[24];        // +80  group code
    char16_t GroupName[64];      // +128
    int32_t Status;              // +256 task state
    SYSTEMTIME Timer;            // +260 scheduled time, all zero = at once
    int32_t MsgType;             // +276 0 sent, 4 received
    int32_t MsgDataType;         // +280 0 text, 1 picture
    char16_t MsgImageName[64];   // +284 picture path on the sending computer
    int32_t TotalBytes;          // +412 picture size; in 2113 the content that follows
    int32_t MobileAll;           // +416
    int32_t MobileSent;          // +420
    int32_t ChunkBytes;          // +424 content bytes carried by this request
    SYSTEMTIME SubTime;          // +428
    int32_t Complete;            // +444 1 when this request carries the whole content
    char16_t Mobile[64];         // +448 single number; empty = the whole group
};
static_assert(sizeof(WLMessageRecord) == 576);
static_assert(offsetof(WLMessageRecord, Sender) == 12);
static_assert(offsetof(WLMessageRecord, Rtx_GroupID) == 76);
static_assert(offsetof(WLMessageRecord, GroupID) == 80);
static_assert(offsetof(WLMessageRecord, GroupName) == 128);
static_assert(offsetof(WLMessageRecord, Status) == 256);
static_assert(offsetof(WLMessageRecord, Timer) == 260);
static_assert(offsetof(WLMessageRecord, MsgType) == 276);
static_assert(offsetof(WLMessageRecord, MsgDataType) == 280);
static_assert(offsetof(WLMessageRecord, MsgImageName) == 284);
static_assert(offsetof(WLMessageRecord, TotalBytes) == 412);
static_assert(offsetof(WLMessageRecord, MobileAll) == 416);
static_assert(offsetof(WLMessageRecord, MobileSent) == 420);
static_assert(offsetof(WLMessageRecord, ChunkBytes) == 424);
static_assert(offsetof(WLMessageRecord, SubTime) == 428);
static_assert(offsetof(WLMessageRecord, Complete) == 444);
static_assert(offsetof(WLMessageRecord, Mobile) == 448);

// The head of one picture chunk (request 2108); the chunk's bytes follow it.
struct WLImageChunk {
    int32_t TaskID;        // +0
    int32_t PictureSize;   // +4
    int32_t ChunkLength;   // +8
    int32_t LastChunk;     // +12
    uint8_t Unused[64];    // +16
};
static_assert(sizeof(WLImageChunk) == 80);

namespace groupmsg {

// Sizes of the fixed parts.
constexpr int kListRequestBytes = 80;
constexpr int kAddHeadBytes = 1312;
constexpr int kDeleteHeadBytes = 76;
constexpr int kDeleteEntryBytes = 40;
constexpr int kModifyHeadBytes = 1324;
constexpr int kSendHeadBytes = 648;
constexpr int kChunkHeadBytes = 80;
constexpr int kQueryHeadBytes = 44;
constexpr int kQueryEntryBytes = 44;
constexpr int kQueryMaxEntries = 200;
constexpr int kNumbersRequestBytes = 52;
constexpr int kFetchRequestBytes = 40;
// Picture bytes carried by request 2107, and by each chunk after it.
constexpr int kFirstPictureBytes = 102400;
constexpr int kChunkBytes = 204800;
// A 2105 reply with this row asks for the whole list again.
constexpr int kReloadRow = -100;
// The request's picture field that keeps the group's present picture.
constexpr int kKeepPicture = -100;
// The state a row's text maps to when it is never refreshed again.
constexpr int kFinalState = 15;

// ---- Texts and icons.
QString KindText(int kind);          // "群发组", "讨论组", "未知群"
QString GroupStateText(int state);   // "正在操作", "", "操作失败", "未知状态"
// The groups page's row icon: 1 for a discussion group, else 0; 2 while in progress or failed.
int GroupIcon(int kind, int state);
QString TaskStateText(int code);
// The log list's icon of a task state when the list is loaded, and after a status refresh.
int TaskIconAtLoad(int code);
int TaskIconAfterRefresh(int code);
// A row's state read back from its text; 15 for any text not in the table.
int TaskStateOfText(QStringView text);
// States that a status refresh asks for again.
bool IsPendingState(int code);

// ---- Requests.
QByteArray MakeListRequest(int32_t corpId, int32_t userId, int32_t groupId = 0, int32_t row = 0);
// 2103: the record (its picture-size field as given), the members, then the picture bytes.
QByteArray MakeAddRequest(int32_t corpId, int32_t userId, const _ANS_WLBox_Group_SeeData& record,
                          const std::vector<WLMemberEntry>& members, QByteArrayView picture);
// 2104 with room for `room` entries; the first entries.size() are filled.
struct DeleteEntry {
    int32_t row = 0;
    int32_t groupId = 0;
};
QByteArray MakeDeleteRequest(int32_t corpId, int32_t userId, int room, const std::vector<DeleteEntry>& entries);
// 2105. `withMembers` sets the flag at +12 (the members are written whatever it says).
enum class ModifyOperation : int32_t { Change = 0, Restart = 1, Cancel = 2 };
QByteArray MakeModifyRequest(int32_t corpId, int32_t userId, int32_t row, bool withMembers,
                             const std::vector<WLMemberEntry>& members, ModifyOperation operation,
                             const _ANS_WLBox_Group_SeeData& record, QByteArrayView picture);
// 2107: the record, then its content (record.ChunkBytes should equal content.size()).
QByteArray MakeSendRequest(int32_t corpId, int32_t userId, const WLMessageRecord& record, QByteArrayView content);
// The UTF-16 bytes of a text message with its terminating NUL.
QByteArray TextContent(const QString& text);
QByteArray MakeChunkRequest(int32_t taskId, int32_t pictureSize, bool last, QByteArrayView chunk);
struct TaskQuery {
    int32_t taskId = 0;
    int32_t row = 0;
    int32_t state = 0;
};
// 2111 with 1 to 200 entries.
QByteArray MakeQueryRequest(int32_t corpId, const std::vector<TaskQuery>& entries);
QByteArray MakeNumbersRequest(int32_t corpId, int32_t userId, int32_t groupId, int32_t taskId, int32_t kind);
QByteArray MakeFetchRequest(int32_t corpId, int32_t userId);

// ---- Replies. Nothing when the reply is shorter than what it announces.
struct GroupListReply {
    int32_t groupId = 0;   // of the request
    int32_t row = 0;       // of the request
    bool oneGroup = false; // a one-group reply: the record and its members
    std::vector<_ANS_WLBox_Group_SeeData> groups;
    std::vector<WLMemberEntry> members;
};
std::optional<GroupListReply> ReadListReply(QByteArrayView body);

struct GroupResultReply {
    int32_t result = 0;
    int32_t row = 0;   // 2105 only
    _ANS_WLBox_Group_SeeData record{};
    QString error;
};
std::optional<GroupResultReply> ReadAddReply(QByteArrayView body);
std::optional<GroupResultReply> ReadModifyReply(QByteArrayView body);

struct SendReply {
    int32_t result = 0;
    WLMessageRecord record{};
    QString error;
    bool Accepted() const { return result != 0 && record.Rtx_GroupTaskID > 0; }
};
std::optional<SendReply> ReadSendReply(QByteArrayView body);

struct ChunkReply {
    int32_t taskId = 0;
    int32_t last = 0;
};
std::optional<ChunkReply> ReadChunkReply(QByteArrayView body);

struct TaskStatus {
    int32_t taskId = 0;
    int32_t row = 0;
    int32_t state = 0;
    int32_t mobileAll = 0;
    int32_t mobileSent = 0;
};
std::optional<std::vector<TaskStatus>> ReadQueryReply(QByteArrayView body);

struct NumbersPart {
    int32_t part = 0;
    int32_t parts = 0;
    std::vector<std::pair<QString, QString>> entries;   // name, number
};
std::optional<NumbersPart> ReadNumbersReply(QByteArrayView body);

struct IncomingMessage {
    WLMessageRecord record{};
    QString text;
};
// The messages of a 2113 reply whose task id is above 0 (the others are walked over).
std::optional<std::vector<IncomingMessage>> ReadFetchReply(QByteArrayView body);

// ---- Building replies (the stand-in and tests).
QByteArray MakeListReply(int32_t groupId, int32_t row, const std::vector<_ANS_WLBox_Group_SeeData>& groups,
                         const std::vector<WLMemberEntry>& members);
QByteArray MakeAddReply(int32_t result, const _ANS_WLBox_Group_SeeData& record, const QString& error);
QByteArray MakeModifyReply(int32_t result, int32_t row, const _ANS_WLBox_Group_SeeData& record, const QString& error);
QByteArray MakeSendReply(int32_t result, const WLMessageRecord& record, const QString& error);
QByteArray MakeChunkReply(int32_t taskId, int32_t last);
QByteArray MakeQueryReply(const std::vector<TaskStatus>& entries);
QByteArray MakeNumbersReply(int32_t part, int32_t parts, const std::vector<std::pair<QString, QString>>& entries);
QByteArray MakeFetchReply(const std::vector<IncomingMessage>& messages);

}  // namespace groupmsg
