#pragma once
// _PAddress: one contact of the personal book as it passes between the book pages, the contact
// editor, the import wizard and the spreadsheet add-in's contact block (1152 bytes, texts
// UTF-16 zero-terminated in their fields). Every field lies at its natural alignment.
//
// Beside it, what the book pages share about contact rows: reading a row whole, the list's
// column texts, the row image by sex, the masked mobile number and storing a new contact.
#include "shell/postlogin/GAddressRecord.h"
#include "platform/SystemTime.h"
#include "public/ado/AdoVariant.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

class CAdoConnection;
class CAdoRecordSet;

struct _PAddress {
    int32_t UserID;          // row key; 0 for a contact not yet stored
    char16_t UserType[2];    // "1" for a contact
    char16_t GroupID[16];
    char16_t Name[24];
    char16_t NickName[24];
    char16_t Sex[8];
    SYSTEMTIME Birthday;     // all zero when not given
    char16_t Ltd[50];        // company
    char16_t Addr[50];
    char16_t Job[32];
    char16_t Tel[32];
    char16_t Fax[32];
    char16_t Mobile[32];
    char16_t Email[64];
    char16_t QQ[32];
    SYSTEMTIME CreateTime;   // filled only when a row is read back whole
    char16_t BZ[160];        // remark
};

static_assert(sizeof(_PAddress) == 1152);
static_assert(offsetof(_PAddress, UserType) == 4);
static_assert(offsetof(_PAddress, GroupID) == 8);
static_assert(offsetof(_PAddress, Name) == 40);
static_assert(offsetof(_PAddress, NickName) == 88);
static_assert(offsetof(_PAddress, Sex) == 136);
static_assert(offsetof(_PAddress, Birthday) == 152);
static_assert(offsetof(_PAddress, Ltd) == 168);
static_assert(offsetof(_PAddress, Addr) == 268);
static_assert(offsetof(_PAddress, Job) == 368);
static_assert(offsetof(_PAddress, Tel) == 432);
static_assert(offsetof(_PAddress, Fax) == 496);
static_assert(offsetof(_PAddress, Mobile) == 560);
static_assert(offsetof(_PAddress, Email) == 624);
static_assert(offsetof(_PAddress, QQ) == 752);
static_assert(offsetof(_PAddress, CreateTime) == 816);
static_assert(offsetof(_PAddress, BZ) == 832);

namespace books {

inline const QString kPersonalCaption = QStringLiteral("私人通讯录");
inline const QString kPublicCaption = QStringLiteral("公用通讯录");

// The book lists' columns: row number, Name, NickName, Mobile, Tel, Birthday, company, Job, Email.
inline const QString kContactColumns =
    QStringLiteral("序号,50;  姓名,80;  昵称,80;手机,100;电话,80;  生日,90;  公 司,120;职务,80;Email,80;");

// Row images: 0 "男", 1 "女", 2 anything else, 3 a row locked while a request about it is pending.
enum RowImage : int { IMAGE_MALE = 0, IMAGE_FEMALE = 1, IMAGE_UNKNOWN = 2, IMAGE_LOCKED = 3 };
int SexImage(QStringView sex);

_PAddress EmptyPAddress();
// A date that is a real calendar date (a new contact's zero date is not).
bool IsValidDate(const SYSTEMTIME& date);
// "%04d.%02d.%02d", empty for a date that is not valid.
QString BirthdayText(const SYSTEMTIME& date);
// The mobile as an account with hidden numbers sees it: characters 5 to 8 become '*' (a number
// of 4 to 7 characters is its first four followed by "****"); shorter numbers unchanged.
QString MaskMobile(const QString& mobile);

// The columns the lists read, in this order (one statement serves both books).
inline const QString kListColumns =
    QStringLiteral("UserID, Name, NickName, Mobile, Tel, Birthday, Ltd, Job, Email, Sex");
// The eight column texts after the row number of the current row of a set opened on
// kListColumns; `userId` and `sex` are set too. The mobile is masked when asked.
QStringList ListRowTexts(CAdoRecordSet& rs, bool maskMobile, int32_t* userId, int* image);

// The contacts of one group (an empty code: the contacts without a group) ordered by UserID,
// at most `limit` of them when limit > 0. `table` is "paddress" or "gaddress".
struct ContactQuery {
    QString sql;
    AdoParams params;
};
ContactQuery GroupContactsQuery(const QString& table, const QString& code, const QString& columns, int limit);

// The current row of a set opened with "select *" on paddress, whole (texts cut to their fields).
_PAddress ReadPAddressRow(CAdoRecordSet& rs);
// The contact row with this UserID, whole; all zero when there is none.
_PAddress ReadPAddress(CAdoConnection& db, int32_t userId);
// The current row of a set opened with "select *" on gaddress.
GAddressRecord ReadGAddressRow(CAdoRecordSet& rs);

// The list's texts of a record (Name, NickName, Mobile, Tel, birthday, Ltd, Job, Email).
QStringList ListTexts(const _PAddress& contact, bool maskMobile = false);

// The insert of one contact (every column but UserID, CreateTime now) and its values.
const QString& PAddressInsertSql();
AdoParams PAddressInsertParams(const _PAddress& contact);
// Stores a new contact in paddress with every column bound as given and CreateTime now; the
// new row's UserID, or nothing when the insert failed.
std::optional<int32_t> InsertPAddress(CAdoConnection& db, const _PAddress& contact);

// The record's fields moved by name into the public book's record (Ltd → LTD).
GAddressRecord ToGAddress(const _PAddress& contact);
_PAddress FromGAddress(const GAddressRecord& row);

}  // namespace books
