/*
 * Converts between raw bytes and the packed UserRecord by plain memory copies, so the source bytes
 * need no alignment.
 */
#include "foundation/localdata/UserRecord.h"

#include <cstring>

UserRecord EmptyUserRecord()
{
    UserRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

std::optional<UserRecord> ReadUserRecord(QByteArrayView bytes)
{
    // Longer input is accepted and its tail ignored.
    if (bytes.size() < kUserRecordSize)
        return std::nullopt;
    UserRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

QByteArray ToBytes(const UserRecord& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}
