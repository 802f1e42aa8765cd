/*
 * Applies the platform's record helpers to GAddressRecord, so that callers can create, read and
 * write one without naming the templates.
 */
#include "shell/postlogin/GAddressRecord.h"

#include "platform/RecordBytes.h"

GAddressRecord EmptyGAddressRecord()
{
    return platform::ZeroRecord<GAddressRecord>();
}

std::optional<GAddressRecord> ReadGAddressRecord(QByteArrayView bytes)
{
    return platform::ReadRecord<GAddressRecord>(bytes);
}

QByteArray ToBytes(const GAddressRecord& record)
{
    return platform::RecordBytes(record);
}
