#include "addin/AddinContacts.h"

#include "platform/RecordBytes.h"
#include "books/PAddress.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"


#include <cstring>

#include <sqlcipher/sqlite3.h>

namespace addin {

int AddContacts(CAdoConnection& db, int64_t count, QByteArrayView block)
{
    if (block.size() < kContactsHeadBytes || count < 0 || count != platform::ReadInt32(block, 0))
        return 0;
    if (block.size() != kContactsHeadBytes + count * qsizetype(sizeof(_PAddress)))
        return 0;
    const int32_t target = platform::ReadInt32(block, 4);
    const bool skipExisting = platform::ReadInt32(block, 136) != 0;

    QString groupCode;
    if (target != -1) {
        CAdoRecordSet rs(&db);
        if (!rs.OpenWith(QStringLiteral("select GroupID from paddress where UserID=?"), {CAdoVariant(target)}) ||
            rs.IsEOF())
            return 0;
        rs.GetValueString(QStringLiteral("GroupID"), groupCode);
    }

    const QString existsSql =
        groupCode.isEmpty()
            ? QStringLiteral("select 1 from paddress where Mobile=? and (GroupID is null or length(GroupID)=0) limit 1")
            : QStringLiteral("select 1 from paddress where Mobile=? and GroupID=? limit 1");
    // The look-up and the insert run once per contact: one prepared statement each, the
    // look-up found through the Mobile index. When the look-up cannot be had, nothing counts
    // as found; when the insert cannot, nothing is added.
    ado::ConnectionObject* connection = db.Object().get();
    if (!connection || !connection->IsOpen())
        return 0;
    const auto prepare = [&](const QString& sql) -> sqlite3_stmt* {
        try {
            return connection->Prepare(sql);
        } catch (...) {
            return nullptr;
        }
    };
    sqlite3_stmt* exists = skipExisting ? prepare(existsSql) : nullptr;
    sqlite3_stmt* insert = prepare(books::PAddressInsertSql());
    if (!insert) {
        if (exists)
            connection->Release(exists);
        return 0;
    }
    // The whole block in one transaction: it is added whole or not at all, so the count
    // answered is what was really stored.
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen()) {
        if (exists)
            connection->Release(exists);
        connection->Release(insert);
        return 0;
    }
    int added = 0;
    for (int64_t i = 0; i < count; ++i) {
        _PAddress contact;
        std::memcpy(&contact, block.data() + kContactsHeadBytes + i * sizeof(_PAddress), sizeof contact);
        const QString mobile = shell::GetWide(contact.Mobile);
        if (exists) {
            bool found = false;
            try {
                connection->BindValue(exists, 1, CAdoVariant(mobile));
                if (!groupCode.isEmpty())
                    connection->BindValue(exists, 2, CAdoVariant(groupCode));
                found = sqlite3_step(exists) == SQLITE_ROW;
            } catch (...) {
                found = false;
            }
            sqlite3_reset(exists);
            if (found)
                continue;
        }
        contact.UserID = 0;
        shell::SetWide(contact.UserType, u"1");
        shell::SetWide(contact.GroupID, groupCode);
        try {
            connection->Bind(insert, books::PAddressInsertParams(contact));
            if (sqlite3_step(insert) == SQLITE_DONE)
                ++added;
        } catch (...) {
        }
        sqlite3_reset(insert);
    }
    if (exists)
        connection->Release(exists);
    connection->Release(insert);
    // A commit that fails is rolled back (as is a transaction the database ended by itself,
    // after which every later insert was refused): nothing of the block was added.
    return transaction.Commit() ? added : 0;
}

}  // namespace addin
