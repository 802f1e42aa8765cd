#pragma once
// The personal data the platform asks the user to review (reply 102, sent unasked) and what
// the user sends back (request 103): name, nickname, phone, mobile, the SMS signature and the
// forwarding list of received SMS.
#include "selfservice/ForwardUserRecord.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace selfservice {

// Reply 102 up to its entries.
struct PersonalSettingsHead {
    int32_t CorpID;                 // +0
    int32_t UserID;                 // +4
    char16_t Name[32];              // +8
    char16_t Nickname[32];          // +72
    uint8_t Unused136[40];          // +136
    int32_t SmsBalance;             // +176
    char16_t Phone[16];             // +180
    char16_t Mobile[16];            // +212
    int32_t SignatureOn;            // +244
    char16_t Signature[30];         // +248
    int32_t ForwardOn;              // +308
    int32_t EntryCount;             // +312  N
};
static_assert(sizeof(PersonalSettingsHead) == 316);
static_assert(offsetof(PersonalSettingsHead, Nickname) == 72);
static_assert(offsetof(PersonalSettingsHead, SmsBalance) == 176);
static_assert(offsetof(PersonalSettingsHead, Phone) == 180);
static_assert(offsetof(PersonalSettingsHead, Mobile) == 212);
static_assert(offsetof(PersonalSettingsHead, SignatureOn) == 244);
static_assert(offsetof(PersonalSettingsHead, Signature) == 248);
static_assert(offsetof(PersonalSettingsHead, ForwardOn) == 308);
static_assert(offsetof(PersonalSettingsHead, EntryCount) == 312);

// The head of request 103; the entries follow it.
struct PersonalSettingsRequest {
    int32_t CorpID;                 // +0
    int32_t UserID;                 // +4
    char16_t Name[32];              // +8
    char16_t Nickname[32];          // +72
    char16_t Phone[16];             // +136
    char16_t Mobile[16];            // +168
    int32_t SignatureOn;            // +200
    char16_t Signature[30];         // +204
    int32_t ForwardOn;              // +264
    int32_t EntryCount;             // +268
};
static_assert(sizeof(PersonalSettingsRequest) == 272);
static_assert(offsetof(PersonalSettingsRequest, Phone) == 136);
static_assert(offsetof(PersonalSettingsRequest, Mobile) == 168);
static_assert(offsetof(PersonalSettingsRequest, SignatureOn) == 200);
static_assert(offsetof(PersonalSettingsRequest, Signature) == 204);
static_assert(offsetof(PersonalSettingsRequest, ForwardOn) == 264);
static_assert(offsetof(PersonalSettingsRequest, EntryCount) == 268);

// Edit limits of the dialog. Phone and mobile stay one short of their 16-character fields,
// so that the request always carries them terminated.
inline constexpr int kPersonalNameChars = 15;
inline constexpr int kPersonalPhoneChars = 15;
inline constexpr int kPersonalSignatureChars = 28;

struct PersonalSettingsReply {
    PersonalSettingsHead head;
    std::vector<ForwardUserRecord> entries;   // N, as many as the body holds
};

// Nothing when the body is shorter than the head.
std::optional<PersonalSettingsReply> ReadPersonalSettingsReply(QByteArrayView body);
// Request 103: the head with its count set from the entries, then the entries.
QByteArray MakePersonalSettingsRequest(PersonalSettingsRequest head, const std::vector<ForwardUserRecord>& entries);

}  // namespace selfservice
