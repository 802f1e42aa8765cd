#include "faxmms/mms/MmsStore.h"

#include "public/ado/AdoConnection.h"

namespace faxmms {

std::optional<std::vector<int32_t>> WriteMmsItems(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                  bool replace)
{
    if (db.BeginTrans() < 0)
        return std::nullopt;
    auto fail = [&db]() -> std::optional<std::vector<int32_t>> {
        db.RollbackTrans();
        return std::nullopt;
    };
    const CAdoVariant box{int32_t(boxId)};
    if (replace && !db.Execute(QStringLiteral("delete from mmsitem where BoxID=?"), {box}))
        return fail();
    const QString insert = QStringLiteral(
        "insert into mmsitem (BoxID, GroupID, Name, NikeName, mmsNum, BZ, Status) values (?, ?, ?, ?, ?, ?, ?)");
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    for (const FaxItemRow& r : rows) {
        if (!db.Execute(insert, {box, CAdoVariant(r.groupId), CAdoVariant(r.name), CAdoVariant(r.nickName),
                                 CAdoVariant(r.faxNum), CAdoVariant(r.memo), CAdoVariant(r.status)}))
            return fail();
        ids.push_back(int32_t(db.GetLastInsertId()));
    }
    if (!db.CommitTrans())
        return fail();
    return ids;
}

bool WriteMmsStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results)
{
    if (db.BeginTrans() < 0)
        return false;
    const QString update = QStringLiteral("update mmsitem set SendID=?, Status=? where ItemID=?");
    const QString insert = QStringLiteral(
        "insert into mmslog (SendID,mmsFileID,SendNum,Recver,RecvNum,Title,mmSize,Status,SubTime) "
        "values (?,?,?,?,?,?,?,?,now())");
    for (const FaxStatus& r : results) {
        bool ok = db.Execute(update, {CAdoVariant(r.sendId), CAdoVariant(r.status), CAdoVariant(r.itemId)}) != nullptr;
        if (ok && r.log)
            ok = db.Execute(insert, {CAdoVariant(r.sendId), CAdoVariant(r.fileId), CAdoVariant(r.sendNum),
                                     CAdoVariant(r.recver), CAdoVariant(r.recvNum), CAdoVariant(r.title),
                                     CAdoVariant(r.mmSize), CAdoVariant(r.result)})
                 != nullptr;
        if (!ok) {
            db.RollbackTrans();
            return false;
        }
    }
    return db.CommitTrans();
}

}  // namespace faxmms
