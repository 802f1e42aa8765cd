#pragma once
// Contacts the spreadsheet add-in hands over for the personal book (table paddress).
#include <QByteArrayView>

#include <cstdint>

class CAdoConnection;

namespace addin {

// The block: int count at 0, int target group at 4 (a paddress UserID, or -1 for no group),
// int skip-existing at 136, then count contacts of 1152 bytes from offset 652.
inline constexpr int kContactsHeadBytes = 652;

// Stores the block's contacts (UserType "1", the target group's code, CreateTime now) in one
// transaction; with skip-existing set, a contact whose number is already in the target group
// (or, for -1, among the contacts without a group) is left out. Returns the rows added, or 0
// for the whole block when `count` differs from the block's own count, the block's size is
// not the head plus count contacts, or the target group does not exist.
int AddContacts(CAdoConnection& db, int64_t count, QByteArrayView block);

}  // namespace addin
