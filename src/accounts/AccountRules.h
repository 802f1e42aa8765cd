#pragma once
// Rules of the accounts page and the account editor that read the local table users: the
// capacity of the account tier, the special-service number allocation and its prefix-free
// test, the uniqueness of names and login names, and the find query.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class CAdoConnection;

namespace accounts {

inline constexpr const char16_t* kCapacityFullMessage =
    u"你的帐号容量已达上限，不能继续添加，请联系服务提供商！";
inline constexpr const char16_t* kNumbersFullMessage = u"对不起，特服号分配已满，不能再分配!";

// Accounts (group rows included) a tier allows: 350, 550, 1050 for tiers 1-3, else 10.
int MaxAccounts(int tier);
// Rows of users (every row; a failed query counts 0).
int UserRowCount(CAdoConnection& connection);
bool CapacityFull(CAdoConnection& connection, int tier);

// The first free special-service number of `digits` digits over the numbers in use (any
// order; empty ones are skipped), so that no number in use is a prefix of it nor it of one.
// Nothing when all are taken.
std::optional<QString> AllocateSmsNumber(QStringList numbersInUse, int digits);
// Numbers in use in users, but for the account `exceptUserId` (0: none left out).
QStringList SmsNumbersInUse(CAdoConnection& connection, int32_t exceptUserId);
// True when no other account's number begins with `number` and no shorter beginning of
// `number` is another account's number.
bool SmsNumberPrefixFree(CAdoConnection& connection, const QString& number, int32_t exceptUserId);

// True when another account (not `exceptUserId`) has this name (accounts only) or this login
// name (any row); compared without case.
bool NameTaken(CAdoConnection& connection, const QString& name, int32_t exceptUserId);
bool LoginNameTaken(CAdoConnection& connection, const QString& loginName, int32_t exceptUserId);

// The find query over users: fields chosen in the order Email, Job, Mobile, Name, NickName,
// Tel, Sex, BZ, Corp; the text matches literally as a part of a field. `allAccounts`: the
// whole table, else the group `groupId` (empty = top level).
struct FindFields {
    bool email = true, job = true, mobile = true, name = true, nickName = true, tel = true, sex = true,
         bz = true, corp = true;
};
QString FindSql(bool allAccounts, const FindFields& fields);
// The values to bind to FindSql's placeholders, in order.
QStringList FindParams(bool allAccounts, const QString& groupId, const FindFields& fields, const QString& text);

// Sub-groups of a group code (codes one character longer that begin with it), exactly, with
// no pattern characters of the code taking effect.
int SubGroupCount(CAdoConnection& connection, const QString& groupCode);

}  // namespace accounts
