#pragma once
// The reminder scans of the car-owner book (caddress): cars whose annual inspection falls in
// a window of months (the month is read from the eighth character of the plate) and cars whose
// insurance expires in a window of months, with the reminder date days ahead of the expiry.
// Each car gives one row per contact whose mobile has 10 or more characters.
#include <QString>

#include <vector>

class CAdoConnection;

namespace forms {

struct CarReminderRow {
    QString contact;    // LXR or LXR2
    QString carNum;
    QString mobile;
    QString due;        // "MM.DD": the inspection month's first day, or the insurance reminder
    QString remark;     // BZ for inspections, the expiry "MM.DD" for insurance
};

// The inspection month of a plate: its eighth character '3'..'9' gives 3..9, '0' 10, '1' 11,
// '2' 12; any other character or a shorter plate gives 0 (never due).
int InspectionMonth(const QString& carNum);

std::vector<CarReminderRow> FindInspectionDue(CAdoConnection* db, int fromMonth, int toMonth);
std::vector<CarReminderRow> FindInsuranceDue(CAdoConnection* db, int fromMonth, int toMonth, int daysBefore);

}  // namespace forms
