#pragma once
// The car-owner customer book (table caddress): one car with its owner and two contact
// persons. What the page and its editor do with rows beneath their windows: reading a row
// whole, the group's list statement, storing and changing cars, the find terms, the plate and
// mobile lookups and the editor's checks.
#include "books/CustomerRecords.h"
#include "books/customer/CustomerRows.h"
#include "shell/sendlist/RecipientRecord.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CAdoConnection;
class CAdoRecordSet;

namespace custbook {

inline const QString kCarOwnerColumns =
    QStringLiteral("序号,50;  车牌,80;  车主,180;  车型,100;  联系人1,100;  手机,100;  联系人2,100;  手机,100;");

CAddressRecord EmptyCAddress();

Query CarOwnerListQuery(const QString& code, bool wholeBook, const Query& filter = {});
// The current row of a set opened with "select *" on caddress (texts cut to their fields).
CAddressRecord ReadCAddressRow(CAdoRecordSet& rs);
// The contact row with this UserID, whole; all zero when there is none.
CAddressRecord ReadCAddress(CAdoConnection& db, int32_t userId);
// CarNum, Name, CarType, LXR, Mobile, LXR2, Mobile2.
QStringList CarOwnerListTexts(const CAddressRecord& car);

// Stores a new car with CreateTime now; dates lose their time of day and an all-zero date is
// stored as no value. The new UserID, or nothing when the insert failed.
std::optional<int32_t> InsertCAddress(CAdoConnection& db, const CAddressRecord& car);
// Rewrites every column of the car's row but CreateTime, dates without their time of day.
bool UpdateCAddress(CAdoConnection& db, const CAddressRecord& car);

// The find terms of a record filled in the editor's find mode, in the editor's order.
Query CarOwnerFindFilter(const CAddressRecord& terms);

// True when a car of the book carries this plate.
bool PlateTaken(CAdoConnection& db, const QString& plate);
// True when a car of the book has this number as its first or second contact's mobile.
bool ContactMobileTaken(CAdoConnection& db, const QString& mobile);

// The editor's stored values, against which a changed plate or mobile is looked up.
struct CarOwnerOriginal {
    QString plate, mobile, mobile2;
};
CarOwnerOriginal OriginalOf(const CAddressRecord& car);
// The checks of the car-owner editor that fail for this record, in the order they are made;
// the lookups run only for a plate or mobile that changed.
std::vector<EditorCheck> CarOwnerChecks(CAdoConnection* db, const CAddressRecord& car, const CarOwnerOriginal& original);

// The two send-list entries of a car: contact 1 and contact 2, each with the car's remark.
void CarOwnerRecipients(const CAddressRecord& car, RecipientRecord& first, RecipientRecord& second);

}  // namespace custbook
