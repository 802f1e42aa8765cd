#pragma once
// One forwarding target of received SMS (ForwardUserRecord, 64 bytes): the entry of every
// forwarding list on the wire, in the account information (37/38) and the personal settings
// (102/103), and the value the entry editor edits.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <vector>

namespace selfservice {

struct ForwardUserRecord {
    char16_t Name[16];     // +0  NUL-terminated, at most 15 characters
    char16_t Mobile[16];   // +32 NUL-terminated, at most 15 characters
};
static_assert(sizeof(ForwardUserRecord) == 64);
static_assert(offsetof(ForwardUserRecord, Mobile) == 32);

inline constexpr int kForwardUserBytes = 64;
inline constexpr int kForwardTextChars = 15;   // name and mobile, without the terminator

// A record holding `name` and `mobile`, each cut to 15 characters and terminated.
ForwardUserRecord MakeForwardUser(const QString& name, const QString& mobile);
QString ForwardName(const ForwardUserRecord& record);
QString ForwardMobile(const ForwardUserRecord& record);

// Up to `count` records from `at` on, as many as the bytes hold whole (a negative count reads none).
std::vector<ForwardUserRecord> ReadForwardUsers(QByteArrayView bytes, qsizetype at, qsizetype count);
// The records one after another.
QByteArray ForwardUsersBytes(const std::vector<ForwardUserRecord>& records);

}  // namespace selfservice
