#pragma once
// The login exchange on the wire: the 201-byte request (code 1), the reply's 449-byte
// account record and the account's send options that may follow it (LoginExtension).
// Records are packed and little-endian; fields are read and written by value or through
// memcpy, and a received body is checked for length before any field of it is read.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

static_assert(std::endian::native == std::endian::little, "records are little-endian");

namespace login {

constexpr uint32_t CMD_LOGIN_CODE = 1;
constexpr uint32_t LOGIN_CLIENT_TAG = 0x1AE02716;   // high 16 bits 6880: client 6.8.8.0

#pragma pack(push, 1)
struct LoginRequest {
    uint8_t Kind;
    uint32_t ClientTag;
    char16_t UserName[32];
    char16_t PasswordHex[64];
    int32_t CorpId;
};

struct LoginReply {
    uint8_t Result;              // 0 accepted
    int32_t Role;                // 0 系统管理员, 1 客户服务员, 2 一般员工, 3 资料录入员
    int32_t Rights;              // UserRights
    int32_t UserId;
    char16_t DisplayName[58];
    int32_t Edition;             // 1, 2 or 3
    int32_t EnterpriseCredit;
    int32_t UserCredit;          // negative: unlimited
    int32_t DefaultTextOn;
    char16_t DefaultText[30];
    char16_t ErrorText[120];     // the server's explanation of a refusal
    int32_t CompanyFlags;
};

struct LoginExtension {
    char16_t Signature[32];
    int32_t SignatureFront;          // 1: signature in front
    int32_t MaxSmsChars;             // 30..70; a value in range marks the extension valid
    uint8_t Unused72[28];
    int32_t LongSmsMode;             // 1 always on, 2 always off, else the user's choice
    uint8_t Unused104[8];
    char16_t UserMobile[16];
    int32_t CarrierCode;
    int32_t PublicBookCapacity;      // negative: 500
    uint8_t Unused152[4];
    char16_t AltServer1[16];
    uint8_t Unused188[96];
    char16_t AltServer2[16];
    uint8_t Unused316[32];
    int32_t Compression;
    uint8_t Unused352[4];
    int32_t LocalPlacementAllowed;
    double Expiry;                   // OLE date
    uint8_t Unused368[8];
    int32_t WhiteListEnabled;
    uint8_t Unused380[224];
};
#pragma pack(pop)

static_assert(sizeof(LoginRequest) == 201);
static_assert(offsetof(LoginRequest, ClientTag) == 1);
static_assert(offsetof(LoginRequest, UserName) == 5);
static_assert(offsetof(LoginRequest, PasswordHex) == 69);
static_assert(offsetof(LoginRequest, CorpId) == 197);

static_assert(sizeof(LoginReply) == 449);
static_assert(offsetof(LoginReply, Role) == 1);
static_assert(offsetof(LoginReply, Rights) == 5);
static_assert(offsetof(LoginReply, UserId) == 9);
static_assert(offsetof(LoginReply, DisplayName) == 13);
static_assert(offsetof(LoginReply, Edition) == 129);
static_assert(offsetof(LoginReply, EnterpriseCredit) == 133);
static_assert(offsetof(LoginReply, UserCredit) == 137);
static_assert(offsetof(LoginReply, DefaultTextOn) == 141);
static_assert(offsetof(LoginReply, DefaultText) == 145);
static_assert(offsetof(LoginReply, ErrorText) == 205);
static_assert(offsetof(LoginReply, CompanyFlags) == 445);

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

constexpr int kLoginRecordSize = sizeof(LoginReply);        // the part the main frame keeps
constexpr int kExtensionSize = sizeof(LoginExtension);

// Wide text of a fixed field of a packed record, up to its first NUL. `field` is the
// address of the field inside the record (offsetof), never dereferenced as char16_t.
QString ReadWide(const void* field, size_t chars);
// Copies `text` into a fixed field of `chars` characters: cut to chars - 1 and terminated
// (or, with `terminate` false, cut to chars and terminated only when shorter).
void WriteWide(void* field, size_t chars, const QString& text, bool terminate = true);

#define PRAVLEN_WIDE(record, type, member) \
    ::login::ReadWide(reinterpret_cast<const char*>(&(record)) + offsetof(type, member), \
                      sizeof(type::member) / sizeof(char16_t))

// The password as the login request carries it: CDes of its ANSI bytes (zero-padded to
// whole blocks) with the first 8 ANSI bytes of the user name as the key, upper-case hex.
// An empty password gives an empty text.
QString LoginPasswordHex(const QString& userName, const QString& password);

// The request with every field the login needs; the password goes as its cipher text.
LoginRequest MakeLoginRequest(int32_t corpId, const QString& userName, const QString& passwordHex);
QByteArray ToBytes(const LoginRequest& request);

// A zero-filled extension with MaxSmsChars 70 and SignatureFront 0: what the main frame
// holds before a login brings the account's own.
LoginExtension DefaultExtension();
bool IsValidExtension(const LoginExtension& extension);   // MaxSmsChars in 30..70

// Body of reply 1, read with its length checked first.
struct LoginReplyData {
    LoginReply record{};            // bytes 0..448
    bool hasExtension = false;      // the body ran on past the record
    LoginExtension extension{};     // min(body - 449, 604) bytes, the rest zero

    bool Accepted() const { return record.Result == 0; }
    QString DisplayName() const { return PRAVLEN_WIDE(record, LoginReply, DisplayName); }
    QString DefaultText() const { return PRAVLEN_WIDE(record, LoginReply, DefaultText); }
    QString ErrorText() const { return PRAVLEN_WIDE(record, LoginReply, ErrorText); }
};
// Nothing when the body is shorter than the 449-byte record.
std::optional<LoginReplyData> ParseLoginReply(QByteArrayView body);

// An extension alone (also the body of reply 125): up to 604 bytes copied, the rest zero.
// Nothing when the body is empty.
std::optional<LoginExtension> ParseLoginExtension(QByteArrayView bytes);

}  // namespace login
