/*
 * Ties the MMS tables to the shared box-row and status writers: each function hands over its SQL
 * with a lambda that turns one record into bound parameters. Kept results pass a filter against
 * mmslog and then take the same path as fresh ones.
 */
#include "faxmms/mms/MmsStore.h"

namespace faxmms {

std::optional<std::vector<int32_t>> WriteMmsItems(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                  bool replace)
{
    return WriteBoxRows(
        db, boxId, rows, replace, QStringLiteral("mmsitem"), QStringLiteral("GroupID, Name, NikeName, mmsNum, BZ, Status"),
        [](const FaxItemRow& r) {
            // The values follow the column list by position: the mobile number carried in faxNum
            // goes to mmsNum, and memo to BZ.
            return AdoParams{CAdoVariant(r.groupId), CAdoVariant(r.name), CAdoVariant(r.nickName), CAdoVariant(r.faxNum),
                             CAdoVariant(r.memo), CAdoVariant(r.status)};
        });
}

bool WriteMmsStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results)
{
    return WriteStatusRows(db, results, QStringLiteral("update mmsitem set SendID=?, Status=? where ItemID=?"),
                           QStringLiteral("insert into mmslog (SendID,mmsFileID,SendNum,Recver,RecvNum,Title,mmSize,Status,"
                                          "SubTime) values (?,?,?,?,?,?,?,?,now())"),
                           [](const FaxStatus& r) {
                               // Eight values for the eight question marks; SubTime is set by
                               // now() in the statement itself.
                               return AdoParams{CAdoVariant(r.sendId), CAdoVariant(r.fileId), CAdoVariant(r.sendNum),
                                                CAdoVariant(r.recver), CAdoVariant(r.recvNum), CAdoVariant(r.title),
                                                CAdoVariant(r.mmSize),  CAdoVariant(r.result)};
                           });
}

bool WriteKeptMmsStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results)
{
    // No list back from the filter means false with nothing written.
    const std::optional<std::vector<FaxStatus>> rest = foundation::NotLoggedYet(db, QStringLiteral("mmslog"), results);
    return rest && WriteMmsStatuses(db, *rest);
}

}  // namespace faxmms
