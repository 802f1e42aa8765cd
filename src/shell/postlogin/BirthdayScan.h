#pragma once
// The birthday scan of the public book (gaddress) and the personal book (paddress): contacts
// whose birthday (month and day, the year plays no part) falls within a window. A window whose
// start lies after its end runs across the new year (12.20 to 01.10 holds both ends of the
// year). Contacts without a valid birthday never match.
#include <QString>

#include <vector>

class CAdoConnection;

namespace birthday {

struct BirthdayRow {
    QString name;
    QString nickName;
    QString mobile;
    QString monthDay;   // "MM.DD"
    QString remark;     // BZ
};

struct BirthdayWindow {
    int fromMonth = 1;
    int fromDay = 1;
    int toMonth = 12;
    int toDay = 31;
    bool Holds(int month, int day) const;
};

// The matching contacts, public book first, each book in its table's order. A table that
// cannot be read gives no rows (the wrapper logs why).
std::vector<BirthdayRow> FindBirthdayRows(CAdoConnection* db, const BirthdayWindow& window, bool publicBook,
                                          bool personalBook);

}  // namespace birthday
