#pragma once
// The caller's contact in the local books: found by number, its group path, and the writing
// of a private contact from the call window. Every outside value is bound.
#include <QString>

#include <cstdint>
#include <optional>

class CAdoConnection;

namespace calls {

struct CallerContact {
    int32_t userId = 0;
    QString name, company, job, mobile, tel, notes, groupCode;
};

// The first contact of `table` ("gaddress" or "paddress") whose mobile or telephone number is
// `number`; nothing when there is none or the query fails.
std::optional<CallerContact> FindContactByNumber(CAdoConnection& db, const QString& table, const QString& number);

// `root`, then for each leading part of `groupCode` that names a group of `table`, a
// backslash and that group's name.
QString GroupPath(CAdoConnection& db, const QString& table, const QString& root, const QString& groupCode);

// The GroupID of the personal book's row `userId`; nothing when there is no such row.
std::optional<QString> PersonalGroupCode(CAdoConnection& db, int32_t userId);

// Changes the texts of the personal contact `userId`; false when the statement failed.
bool UpdatePersonalContact(CAdoConnection& db, int32_t userId, const CallerContact& contact);
// Adds a contact (UserType 1) under `contact.groupCode`; the new row's UserID, taken from the
// insert itself, or nothing when it was not stored.
std::optional<int32_t> InsertPersonalContact(CAdoConnection& db, const CallerContact& contact);

}  // namespace calls
