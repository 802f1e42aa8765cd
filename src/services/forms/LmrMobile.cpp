/*
 * Builds, reads and packs LmrMobileRecord with the shared record and list helpers. The reply
 * readers take their layout from the struct types given as template arguments, so a change to
 * those structs changes what is read from a reply.
 */
#include "services/forms/LmrMobile.h"

#include "platform/RecordBytes.h"
#include "services/reminders/ListReplies.h"

namespace forms {

LmrMobileRecord MakeLmrMobile(int32_t id, int32_t userId, const QString& name, const QString& mobile, int32_t enabled)
{
    auto r = platform::ZeroRecord<LmrMobileRecord>();
    r.ID = id;
    r.UserID = userId;
    PRAVLEN_SET_WIDE(r, LmrMobileRecord, Name, name);
    PRAVLEN_SET_WIDE(r, LmrMobileRecord, Mobile, mobile);
    r.Enabled = enabled;
    return r;
}

QString LmrName(const LmrMobileRecord& r)
{
    return PRAVLEN_WIDE(r, LmrMobileRecord, Name);
}

QString LmrMobileNumber(const LmrMobileRecord& r)
{
    return PRAVLEN_WIDE(r, LmrMobileRecord, Mobile);
}

std::vector<LmrMobileRecord> ReadLmrList(QByteArrayView body)
{
    // The count stands at offset 0 and the records follow from offset 4, so two whole records need
    // 4 + 2 × 140 = 284 bytes.
    return reminders::ReadRecords<LmrMobileRecord>(body, 4, reminders::ReadInt(body, 0));
}

QByteArray MakeLmrModify(int32_t row, const LmrMobileRecord& record)
{
    return reminders::ModifyBody(row, record);
}

std::optional<LmrAdded> ReadLmrAdded(QByteArrayView body)
{
    return reminders::ReadResultAnd<LmrAdded, LmrMobileRecord>(body);
}

std::optional<LmrChanged> ReadLmrChanged(QByteArrayView body)
{
    return reminders::ReadChanged<LmrChanged, LmrMobileRecord>(body);
}

}  // namespace forms
