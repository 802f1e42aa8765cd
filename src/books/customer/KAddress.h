#pragma once
// The car-dealer customer book (table kaddress): one contact as it passes between the page,
// its editor and the text import, and what the page does with rows beneath its windows:
// reading a row whole, the group's list statement, storing, changing and finding contacts and
// the editor's checks. Every outside value is bound; find terms are LIKE patterns with '\' as
// escape character, so quotes, '%' and '_' match themselves.
#include "books/customer/CustomerRows.h"
#include "platform/SystemTime.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CAdoConnection;
class CAdoRecordSet;

struct KAddressRecord {
    int32_t UserID;
    char16_t UserType[2];
    char16_t GroupID[16];
    char16_t Name[32];
    char16_t CarNum[16];
    char16_t Province[16];
    char16_t Addr[50];
    char16_t Corp[50];
    char16_t Postcode[10];
    char16_t Tel[20];
    char16_t Mobile[20];
    char16_t SFZ[20];          // identity card number
    SYSTEMTIME Birthday;
    SYSTEMTIME BuyDate;
    SYSTEMTIME RegDate;
    SYSTEMTIME SCDate;         // production date
    char16_t BuyProvince[16];
    char16_t BuyCity[16];
    char16_t CarType[16];
    char16_t FDJNum[32];       // engine number
    char16_t DPNum[32];        // chassis number
    char16_t SCNum[32];        // production code
    char16_t FWNum[16];        // service-station code
    char16_t FWName[32];       // service-station name
    SYSTEMTIME CreateTime;
    char16_t BZ[130];
};
static_assert(sizeof(KAddressRecord) == 1232);
static_assert(offsetof(KAddressRecord, UserType) == 4);
static_assert(offsetof(KAddressRecord, GroupID) == 8);
static_assert(offsetof(KAddressRecord, Name) == 40);
static_assert(offsetof(KAddressRecord, CarNum) == 104);
static_assert(offsetof(KAddressRecord, Addr) == 168);
static_assert(offsetof(KAddressRecord, Postcode) == 368);
static_assert(offsetof(KAddressRecord, Tel) == 388);
static_assert(offsetof(KAddressRecord, Mobile) == 428);
static_assert(offsetof(KAddressRecord, SFZ) == 468);
static_assert(offsetof(KAddressRecord, Birthday) == 508);
static_assert(offsetof(KAddressRecord, SCDate) == 556);
static_assert(offsetof(KAddressRecord, BuyProvince) == 572);
static_assert(offsetof(KAddressRecord, FDJNum) == 668);
static_assert(offsetof(KAddressRecord, FWNum) == 860);
static_assert(offsetof(KAddressRecord, FWName) == 892);
static_assert(offsetof(KAddressRecord, CreateTime) == 956);
static_assert(offsetof(KAddressRecord, BZ) == 972);

namespace custbook {

inline const QString kDealerColumns =
    QStringLiteral("序号,50;  姓名,180;  电话,100;手机,100;  生日,90;  省份,100;  车牌,100;  车型,100;");

KAddressRecord EmptyKAddress();

// The contacts a list shows: with `wholeBook` every contact of the book in stored order;
// otherwise those of the group `code` (an empty code: those outside every group) oldest first.
// `filter` is a FindFilter's statement part, its values appended after the code's.
Query DealerListQuery(const QString& code, bool wholeBook, const Query& filter = {});

// The current row of a set opened with "select *" on kaddress (texts cut to their fields).
KAddressRecord ReadKAddressRow(CAdoRecordSet& rs);
// The contact row with this UserID, whole; all zero when there is none.
KAddressRecord ReadKAddress(CAdoConnection& db, int32_t userId);
// Name, Tel, Mobile, birthday "%04d.%02d.%02d" (empty without one), Province, CarNum, CarType.
QStringList DealerListTexts(const KAddressRecord& contact);

// Stores a new contact with CreateTime now; the time of day of Birthday, BuyDate and RegDate
// is cleared, SCDate kept as given; an all-zero date is stored as no value. The new UserID,
// or nothing when the insert failed.
std::optional<int32_t> InsertKAddress(CAdoConnection& db, const KAddressRecord& contact);
// Rewrites every column of the contact's row but CreateTime, dates as given.
bool UpdateKAddress(CAdoConnection& db, const KAddressRecord& contact);

// The find terms of a record filled in the editor's find mode: one "and Column like ?" for
// every non-empty text, one "and Date = ?" for every date given (as "yyyy-MM-dd", or
// "yyyyMMdd" for the server dialect), in the editor's order.
Query DealerFindFilter(const KAddressRecord& terms, bool serverDialect = false);

// The checks of the car-dealer editor that fail for this record, in the order they are made;
// `mobileTaken` tells whether a changed, non-empty mobile is already in the book.
std::vector<EditorCheck> DealerChecks(const KAddressRecord& contact, bool mobileTaken);
// True when the mobile of the record is to be looked up: not empty and not the one it held.
bool MobileNeedsCheck(const KAddressRecord& contact, const QString& originalMobile);

}  // namespace custbook
