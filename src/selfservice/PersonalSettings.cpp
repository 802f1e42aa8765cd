/*
 * Converts between the personal data message bodies and their records, a fixed head followed by
 * the forwarding entries.
 */
#include "selfservice/PersonalSettings.h"

#include "platform/RecordBytes.h"

namespace selfservice {

std::optional<PersonalSettingsReply> ReadPersonalSettingsReply(QByteArrayView body)
{
    const auto head = platform::ReadRecord<PersonalSettingsHead>(body);
    if (!head)
        return std::nullopt;
    return PersonalSettingsReply{*head, ReadForwardUsers(body, sizeof(PersonalSettingsHead), head->EntryCount)};
}

QByteArray MakePersonalSettingsRequest(PersonalSettingsRequest head, const std::vector<ForwardUserRecord>& entries)
{
    // The head was passed by value, so setting the count here leaves the caller's record
    // untouched.
    head.EntryCount = int32_t(entries.size());
    return platform::RecordBytes(head) + ForwardUsersBytes(entries);
}

}  // namespace selfservice
