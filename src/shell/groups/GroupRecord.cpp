/*
 * Builds and reads the byte bodies that carry book groups. The move request is filled as a zeroed
 * struct, while the two reply builders write into zero-filled arrays at the same offsets that
 * ParseGroupReply reads, so both sides must change together. A reply starts with the node handle
 * and a count; the group, or its id and code, follows at an offset that depends on whether the
 * book is public.
 */
#include "shell/groups/GroupRecord.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <QtEndian>

#include <cstring>

namespace {

// Where a reply holds the group: after the node handle and the count (35, 36), or after the
// zero area that the public requests keep for other uses (46, 47).
constexpr qsizetype kUserGroupAt = 8;
constexpr qsizetype kPublicGroupAt = 136;
// The wire sizes of the replies (the request bodies 228, 48, 484 and 304 less four bytes).
constexpr qsizetype kModifyUserReplySize = 224;
// Filled to the last byte: offset 8, the 4-byte id and the 32-byte code make 44, just as 8 + 216
// makes the 224 above.
constexpr qsizetype kDeleteUserReplySize = 44;
constexpr qsizetype kModifyPublicReplySize = 480;
constexpr qsizetype kDeletePublicReplySize = 300;
constexpr qsizetype kCodeBytes = 16 * sizeof(char16_t);

// Copies the text out first, since a body need not be aligned for char16_t. The caller must have
// checked the body's length, and chars may not exceed 64.
QString WideAt(QByteArrayView body, qsizetype at, size_t chars)
{
    char16_t field[64] = {};
    std::memcpy(field, body.data() + at, chars * sizeof(char16_t));
    return shell::GetWide(field, chars);
}

}  // namespace

QByteArray MakeGroupMoveRequest(int32_t corpId, const QString& oldCode, const QString& newCode)
{
    auto request = platform::ZeroRecord<GroupMoveRequest>();
    request.CorpID = corpId;
    shell::SetWide(request.OldGroupID, oldCode);
    shell::SetWide(request.NewGroupID, newCode);
    return platform::RecordBytes(request);
}

std::optional<GroupReply> ParseGroupReply(uint32_t code, QByteArrayView body)
{
    GroupReply reply;
    reply.code = code;
    switch (code) {
    case 35:
    case 46: {
        const qsizetype at = code == 35 ? kUserGroupAt : kPublicGroupAt;
        // sliced() needs an offset inside the body, so a shorter body goes on as an empty view.
        const auto group = platform::ReadRecord<GroupRecord>(body.size() >= at ? body.sliced(at) : QByteArrayView());
        if (!group)
            return std::nullopt;
        reply.userId = group->UserID;
        reply.name = shell::GetWide(group->Name);
        reply.remark = shell::GetWide(group->BZ);
        break;
    }
    case 36:
    case 47: {
        const qsizetype at = code == 36 ? kUserGroupAt : kPublicGroupAt;
        // Asks for 8 + 4 + 32 = 44 bytes for code 36 and 136 + 4 + 32 = 172 for code 47; the rest
        // of the longer public body is not required.
        if (body.size() < at + 4 + kCodeBytes)
            return std::nullopt;
        reply.userId = qFromLittleEndian<int32_t>(body.data() + at);
        reply.groupCode = WideAt(body, at + 4, 16);
        break;
    }
    default:
        return std::nullopt;
    }
    // Read last, once a case has accepted the body's length. The count at offset 4 is not looked
    // at.
    reply.node = qFromLittleEndian<uint32_t>(body.data());
    return reply;
}

QByteArray MakeGroupModifyReply(bool publicBook, uint32_t node, const GroupRecord& group)
{
    QByteArray body(publicBook ? kModifyPublicReplySize : kModifyUserReplySize, '\0');
    qToLittleEndian<uint32_t>(node, body.data());
    qToLittleEndian<int32_t>(1, body.data() + 4);
    std::memcpy(body.data() + (publicBook ? kPublicGroupAt : kUserGroupAt), &group, sizeof group);
    return body;
}

QByteArray MakeGroupDeleteReply(bool publicBook, uint32_t node, int32_t userId, const QString& groupCode)
{
    QByteArray body(publicBook ? kDeletePublicReplySize : kDeleteUserReplySize, '\0');
    const qsizetype at = publicBook ? kPublicGroupAt : kUserGroupAt;
    qToLittleEndian<uint32_t>(node, body.data());
    qToLittleEndian<int32_t>(1, body.data() + 4);
    qToLittleEndian<int32_t>(userId, body.data() + at);
    char16_t code[16];
    shell::SetWide(code, groupCode);
    std::memcpy(body.data() + at + 4, code, sizeof code);
    return body;
}
