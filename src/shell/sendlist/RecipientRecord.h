#pragma once
// The recipients of the send lists as they travel between windows: RecipientRecord (one
// send-list entry), the task number group entry that stands for a whole public-book group,
// UserDragData (a count and that many entries, the payload of a drag of address entries) and
// TreeGroupEntry (one node of the personal book's group tree for the spreadsheet add-in).
// Little-endian, texts UTF-16LE zero-terminated in their fields, every byte after a terminator
// zero; every field at its natural alignment.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

static_assert(std::endian::native == std::endian::little, "records are little-endian");

struct RecipientRecord {
    char16_t Name[24];
    char16_t NickName[24];    // "任务号码组" in a task number group entry
    char16_t Mobile[24];      // the number; the count of numbers in a task number group entry
    char16_t GroupID[20];     // the group or source name shown in the list column "用户组"
    char16_t Status[8];       // state code "0".."3"
    char16_t BZ[1024];        // memo; the group code in a task number group entry
    int32_t SendID;
    int32_t ItemID;
    int32_t Reserved;
};
static_assert(sizeof(RecipientRecord) == 2260);
static_assert(offsetof(RecipientRecord, NickName) == 48);
static_assert(offsetof(RecipientRecord, Mobile) == 96);
static_assert(offsetof(RecipientRecord, GroupID) == 144);
static_assert(offsetof(RecipientRecord, Status) == 184);
static_assert(offsetof(RecipientRecord, BZ) == 200);
static_assert(offsetof(RecipientRecord, SendID) == 2248);
static_assert(offsetof(RecipientRecord, ItemID) == 2252);
static_assert(offsetof(RecipientRecord, Reserved) == 2256);

inline constexpr int kRecipientRecordSize = sizeof(RecipientRecord);
inline const QString kTaskGroupNickName = QStringLiteral("任务号码组");
inline const QString kPublicBookSource = QStringLiteral("公用通讯录");

// A zero-filled record; the texts given are cut to their fields.
RecipientRecord MakeRecipient(const QString& name, const QString& nickName, const QString& mobile,
                              const QString& source, const QString& memo);
// The entry that stands for a whole public-book group in task mode.
RecipientRecord MakeTaskGroupEntry(const QString& groupName, int count, const QString& groupCode);

// UserDragData: an int32 count N, then N records (4 + 2260 N bytes).
QByteArray EncodeUserDragData(const RecipientRecord* entries, size_t count);
// The entries of a block; nothing when the block is shorter than its count says or the count
// is negative. Bytes after the last entry are ignored.
std::optional<std::vector<RecipientRecord>> DecodeUserDragData(QByteArrayView block);

// One node of the personal book's tree for the add-in link.
struct TreeGroupEntry {
    uint32_t ParentNode;   // handle of the parent node; 0 for the root
    uint32_t Node;         // handle of the node
    char16_t Text[64];     // node text, cut to 63 characters
    int32_t ItemData;      // the group's UserID; -1 for the root
};
static_assert(sizeof(TreeGroupEntry) == 140);
static_assert(offsetof(TreeGroupEntry, Node) == 4);
static_assert(offsetof(TreeGroupEntry, Text) == 8);
static_assert(offsetof(TreeGroupEntry, ItemData) == 136);
