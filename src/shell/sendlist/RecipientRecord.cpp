/*
 * Builds send-list entries and packs them into one block for dragging between windows, then
 * unpacks them. Encoding and decoding copy whole records as raw bytes, so both sides depend on the
 * fixed record layout.
 */
#include "shell/sendlist/RecipientRecord.h"

#include "platform/RecordBytes.h"
#include "shell/WideField.h"

#include <QtEndian>

#include <cstring>
#include <limits>

RecipientRecord MakeRecipient(const QString& name, const QString& nickName, const QString& mobile,
                              const QString& source, const QString& memo)
{
    // Status, SendID, ItemID and Reserved are left zero here.
    auto r = platform::ZeroRecord<RecipientRecord>();
    shell::SetWide(r.Name, name);
    shell::SetWide(r.NickName, nickName);
    shell::SetWide(r.Mobile, mobile);
    shell::SetWide(r.GroupID, source);
    shell::SetWide(r.BZ, memo);
    return r;
}

RecipientRecord MakeTaskGroupEntry(const QString& groupName, int count, const QString& groupCode)
{
    return MakeRecipient(groupName, kTaskGroupNickName, QString::number(count), kPublicBookSource, groupCode);
}

QByteArray EncodeUserDragData(const RecipientRecord* entries, size_t count)
{
    // Keeps the block's size within an int32: at 2260 bytes a record, up to 950214 entries pass.
    // Beyond that the result is empty, which DecodeUserDragData rejects, while zero entries give a
    // valid 4-byte block.
    if (count > size_t(std::numeric_limits<int32_t>::max() - 4) / sizeof(RecipientRecord))
        return {};
    QByteArray block(qsizetype(4 + count * sizeof(RecipientRecord)), Qt::Uninitialized);
    qToLittleEndian<int32_t>(static_cast<int32_t>(count), block.data());
    if (count)
        std::memcpy(block.data() + 4, entries, count * sizeof(RecipientRecord));
    return block;
}

std::optional<std::vector<RecipientRecord>> DecodeUserDragData(QByteArrayView block)
{
    if (block.size() < 4)
        return std::nullopt;
    const int32_t count = qFromLittleEndian<int32_t>(block.data());
    // Dividing avoids an overflow that multiplying a huge count could cause.
    if (count < 0 || (block.size() - 4) / qsizetype(sizeof(RecipientRecord)) < count)
        return std::nullopt;
    std::vector<RecipientRecord> entries(static_cast<size_t>(count));
    if (count)
        std::memcpy(entries.data(), block.data() + 4, size_t(count) * sizeof(RecipientRecord));
    return entries;
}
