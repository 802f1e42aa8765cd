/*
 * Makes an all-zero record and copies records to and from raw bytes; the struct's memory layout is
 * the format, short input gives nothing and surplus bytes are ignored.
 */
#include "books/GAddressRecord.h"

#include <cstring>

GAddressRecord EmptyGAddressRecord()
{
    GAddressRecord record;
    std::memset(&record, 0, sizeof record);
    return record;
}

std::optional<GAddressRecord> ReadGAddressRecord(QByteArrayView bytes)
{
    if (bytes.size() < kGAddressRecordSize)
        return std::nullopt;
    GAddressRecord record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

QByteArray ToBytes(const GAddressRecord& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}
