#pragma once
// The records and requests of the e-mail-to-SMS service: mail accounts (requests and replies
// 54-57), their notification conditions (58-60, 77) and the welcome SMS (72); the readers of
// the replies check every count against the bytes that are really there. The local tables
// `email` and `emailfilt` mirror what the replies deliver, one transaction per reply.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class CAdoConnection;

namespace mail {

// Naturally aligned: no padding, so the layout is the wire layout.
struct EmailAccountRecord {
    int32_t EmailID;
    int32_t CorpID;
    int32_t UserID;
    char16_t Name[60];
    int32_t Interval;      // seconds on the wire; minutes when handed to the editor
    char16_t IP[64];
    char16_t UserName[64];
    char16_t Passwd[64];   // upper-case hex of the enciphered password
    int32_t Status;
};
static_assert(sizeof(EmailAccountRecord) == 524);
static_assert(offsetof(EmailAccountRecord, Name) == 12);
static_assert(offsetof(EmailAccountRecord, Interval) == 132);
static_assert(offsetof(EmailAccountRecord, IP) == 136);
static_assert(offsetof(EmailAccountRecord, UserName) == 264);
static_assert(offsetof(EmailAccountRecord, Passwd) == 392);
static_assert(offsetof(EmailAccountRecord, Status) == 520);

struct EmailConditionRecord {
    int32_t CorpID;
    int32_t UserID;
    int32_t EmailFiltID;
    int32_t EmailID;
    char16_t Name[64];
    int32_t Status;
};
static_assert(sizeof(EmailConditionRecord) == 148);
static_assert(offsetof(EmailConditionRecord, Name) == 16);
static_assert(offsetof(EmailConditionRecord, Status) == 144);

inline constexpr int MAIL_ACCOUNT_LIMIT = 10;

// One {row, id} entry of a delete request or reply.
struct RowId {
    int32_t row = 0;
    int32_t id = 0;
};

// ---- requests ---------------------------------------------------------------------------
QByteArray ListAccountsRequest(int32_t corpId, int32_t userId);                          // 54, 8
QByteArray AddAccountRequest(const EmailAccountRecord& record);                          // 55, 524
QByteArray ModifyAccountRequest(int32_t mode, int32_t row, const EmailAccountRecord& r); // 56, 532
QByteArray DeleteRequest(const QList<RowId>& entries);                                   // 57 / 60, 12 + 8n
QByteArray AddConditionRequest(int32_t emailId, int32_t corpId, int32_t userId, const QString& name,
                               int32_t status);                                          // 58, 144
QByteArray ModifyConditionRequest(int32_t mode, int32_t row, int32_t filtId, int32_t corpId, int32_t userId,
                                  const QString& name, int32_t status);                  // 59, 152
QByteArray ListConditionsRequest(int32_t corpId, int32_t userId, int32_t emailId);       // 77, 12
QByteArray WelcomeRequest(int32_t corpId, int32_t userId, const QString& mobile, const QString& text);  // 72, 1096

// The welcome text of request 72 for an account name (hotline: setting "MailHotline").
QString WelcomeText(const QString& accountName);

// ---- replies (nothing when the body is too short for what it claims) --------------------
std::optional<QList<EmailAccountRecord>> ReadAccountList(QByteArrayView body);      // 54
struct AccountChange {
    int32_t result = 0;
    int32_t mode = 0;
    int32_t row = 0;
    EmailAccountRecord record{};
};
std::optional<AccountChange> ReadAccountAdded(QByteArrayView body);                 // 55
std::optional<AccountChange> ReadAccountModified(QByteArrayView body);              // 56
std::optional<QList<RowId>> ReadDeleted(QByteArrayView body);                       // 57, 60
struct ConditionChange {
    int32_t result = 0;
    int32_t mode = 0;
    int32_t row = 0;
    int32_t filtId = 0;
    int32_t corpId = 0;
    int32_t userId = 0;
    QString name;
    int32_t status = 0;
};
std::optional<ConditionChange> ReadConditionAdded(QByteArrayView body);             // 58
std::optional<ConditionChange> ReadConditionModified(QByteArrayView body);          // 59
std::optional<QList<EmailConditionRecord>> ReadConditionList(QByteArrayView body);  // 77

// ---- the local mirror -------------------------------------------------------------------
// Replaces every row of `email` (and empties `emailfilt`) with the accounts.
bool MirrorAccounts(CAdoConnection* db, const QList<EmailAccountRecord>& accounts);
bool AppendAccount(CAdoConnection* db, const EmailAccountRecord& account);
// Mode 1 writes Status only; mode 0 Status, EmailID, CorpID, UserID, Name, IP, UserName, Passwd.
bool UpdateAccount(CAdoConnection* db, int32_t mode, const EmailAccountRecord& account);
bool DeleteAccount(CAdoConnection* db, int32_t emailId);
// The stored account (Interval left 0); nothing when there is no such row.
std::optional<EmailAccountRecord> ReadAccount(CAdoConnection* db, int32_t emailId);
bool MirrorConditions(CAdoConnection* db, const QList<EmailConditionRecord>& conditions);
bool AppendCondition(CAdoConnection* db, const ConditionChange& condition);
bool UpdateCondition(CAdoConnection* db, const ConditionChange& condition);
bool DeleteCondition(CAdoConnection* db, int32_t filtId);
std::optional<ConditionChange> ReadCondition(CAdoConnection* db, int32_t filtId);

// The password field of an account: CDes upper-case hex of the ANSI password, keyed by the
// first 8 ANSI bytes of the account name; and back.
QString EncipherPassword(const QString& password, const QString& account);
QString DecipherPassword(const QString& hex, const QString& account);

}  // namespace mail
