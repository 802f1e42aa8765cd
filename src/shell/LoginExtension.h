#pragma once
// The account's send options that follow the login reply (up to 604 bytes). Only the fields
// the client reads are named; the rest of the bytes are kept as received.
#include <cstddef>
#include <cstdint>
#include <cstring>

struct LoginExtension {
    char16_t Signature[32];          // +0   text put to messages
    int32_t SignatureFront;          // +64  1 = signature in front, else behind
    int32_t MaxSmsChars;             // +68  30..70; a value in that range marks the extension valid
    uint8_t Reserved72[28];          // +72
    int32_t LongSmsMode;             // +100 1 always on, 2 always off, else the user's choice
    uint8_t Reserved104[8];          // +104
    char16_t UserMobile[16];         // +112
    int32_t CarrierCode;             // +144
    int32_t PublicBookCapacity;      // +148 negative = 500
    uint8_t Reserved152[4];          // +152
    char16_t AltServer1[16];         // +156
    uint8_t Reserved188[96];         // +188
    char16_t AltServer2[16];         // +284
    uint8_t Reserved316[32];         // +316
    int32_t Compression;             // +348
    uint8_t Reserved352[4];          // +352
    int32_t LocalPlacementAllowed;   // +356
    uint8_t Expiry[8];               // +360 OLE date (a double), see ExpiryDate
    uint8_t Reserved368[8];          // +368
    int32_t WhiteListEnabled;        // +376
    uint8_t Reserved380[224];        // +380

    double ExpiryDate() const
    {
        double d;
        std::memcpy(&d, Expiry, sizeof d);
        return d;
    }
};
static_assert(sizeof(LoginExtension) == 604);
static_assert(offsetof(LoginExtension, SignatureFront) == 64);
static_assert(offsetof(LoginExtension, MaxSmsChars) == 68);
static_assert(offsetof(LoginExtension, LongSmsMode) == 100);
static_assert(offsetof(LoginExtension, UserMobile) == 112);
static_assert(offsetof(LoginExtension, CarrierCode) == 144);
static_assert(offsetof(LoginExtension, PublicBookCapacity) == 148);
static_assert(offsetof(LoginExtension, AltServer1) == 156);
static_assert(offsetof(LoginExtension, AltServer2) == 284);
static_assert(offsetof(LoginExtension, Compression) == 348);
static_assert(offsetof(LoginExtension, LocalPlacementAllowed) == 356);
static_assert(offsetof(LoginExtension, Expiry) == 360);
static_assert(offsetof(LoginExtension, WhiteListEnabled) == 376);

// Bytes 0..448 of the login reply, kept by the main frame as the account record.
inline constexpr size_t LOGIN_REPLY_KEPT_BYTES = 449;
