/*
 * Imports a block of contact records from the add-in into the personal address book, in one
 * transaction. The block's head gives the record count, the UserID of the target group's row (-1
 * for no group) and a skip-existing flag. The result is the number of rows inserted, and 0 also
 * stands for a rejected block or target.
 */
#include "shell/addin/AddinContacts.h"

#include "books/PAddress.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <QtEndian>

#include <cstring>

namespace addin {

namespace {

int32_t ReadInt(QByteArrayView data, qsizetype at)
{
    return qFromLittleEndian<int32_t>(data.data() + at);
}

}  // namespace

int AddContacts(CAdoConnection& db, int64_t count, QByteArrayView block)
{
    if (block.size() < kContactsHeadBytes || count < 0 || count != ReadInt(block, 0))
        return 0;
    // The count equals a 32-bit value by now, so the product fits in 64 bits.
    if (block.size() != kContactsHeadBytes + count * qsizetype(sizeof(_PAddress)))
        return 0;
    const int32_t target = ReadInt(block, 4);
    const bool skipExisting = ReadInt(block, 136) != 0;

    QString groupCode;
    if (target != -1) {
        CAdoRecordSet rs(&db);
        if (!rs.OpenWith(QStringLiteral("select GroupID from paddress where UserID=?"), {CAdoVariant(target)}) ||
            rs.IsEOF())
            return 0;
        rs.GetValueString(QStringLiteral("GroupID"), groupCode);
    }

    // Contacts outside groups may hold null or an empty code, and null never equals a bound value.
    const QString existsSql =
        groupCode.isEmpty()
            ? QStringLiteral("select 1 from paddress where Mobile=? and (GroupID is null or length(GroupID)=0) limit 1")
            : QStringLiteral("select 1 from paddress where Mobile=? and GroupID=? limit 1");
    db.BeginTrans();
    int added = 0;
    for (int64_t i = 0; i < count; ++i) {
        _PAddress contact;
        // Copied out because a record in the byte block need not be aligned.
        std::memcpy(&contact, block.data() + kContactsHeadBytes + i * sizeof(_PAddress), sizeof contact);
        const QString mobile = shell::GetWide(contact.Mobile);
        if (skipExisting) {
            AdoParams params{CAdoVariant(mobile)};
            if (!groupCode.isEmpty())
                params.append(CAdoVariant(groupCode));
            CAdoRecordSet rs(&db);
            if (rs.OpenWith(existsSql, params) && !rs.IsEOF())
                continue;
        }
        // These fields are set here, whatever the block held.
        contact.UserID = 0;
        shell::SetWide(contact.UserType, u"1");
        shell::SetWide(contact.GroupID, groupCode);
        if (books::InsertPAddress(db, contact))
            ++added;
    }
    db.CommitTrans();
    return added;
}

}  // namespace addin
