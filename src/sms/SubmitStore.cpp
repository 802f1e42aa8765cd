/*
 * Writes saved lists and submit results to the database, each set in one transaction that is
 * committed at the end or rolled back on failure. ItemsWriter runs WriteBoxItems on a thread with
 * its own connection and hands the ItemIDs to a callback. Results go through WriteResults; kept
 * ones pass WriteKeptResults first, and the stream operators define their stored form.
 */
#include "sms/SubmitStore.h"

#include "foundation/database/BoxItemKeys.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/sendlist/SavedIds.h"

#include <QDataStream>


namespace sms {

namespace {

bool Exec(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    return db.Execute(sql, params) != nullptr;
}

}  // namespace

std::optional<std::vector<int32_t>> WriteBoxItems(CAdoConnection& db, int boxId, const std::vector<BoxItemRow>& rows,
                                                  bool replace)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return std::nullopt;
    // Leaving scope uncommitted rolls the transaction back.
    auto fail = []() -> std::optional<std::vector<int32_t>> { return std::nullopt; };
    // A row saved again keeps its ItemID and SendID when the box held it: a late answer to a
    // request still finds the row it names, and an answer stored already stays stored.
    QHash<int32_t, CAdoVariant> earlier;
    if (replace) {
        // The keys have to be read before the delete below removes the rows that hold them. If the
        // read fails, the delete is not tried.
        std::optional<QHash<int32_t, CAdoVariant>> keys = foundation::BoxItemKeys(db, QStringLiteral("smsitem"), boxId);
        if (!keys)
            return fail();
        earlier = std::move(*keys);
        if (!Exec(db, QStringLiteral("delete from smsitem where BoxID=?"), {CAdoVariant(int32_t(boxId))}))
            return fail();
    }
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    {
        // One prepared insert for every row.
        CAdoRecordSet rs(&db);
        // The condition matches no row, so the recordset only supplies the columns; the PutCollect
        // indexes follow this select order.
        if (!rs.Open(QStringLiteral("select BoxID, GroupID, Name, NikeName, Mobile, BZ, Status, ItemID, SendID from smsitem "
                                    "where 0=1"),
                     adCmdText, adOpenStatic, adLockOptimistic))
            return fail();
        const CAdoVariant box{int32_t(boxId)};
        for (const BoxItemRow& r : rows) {
            // An itemId of 0, or one this box did not hold, finds nothing and the row gets a new
            // key. Without replace, earlier is empty and every row is new.
            const auto kept = r.itemId > 0 ? earlier.constFind(r.itemId) : earlier.constEnd();
            const bool keep = kept != earlier.constEnd();
            if (!rs.AddNew())
                return fail();
            rs.PutCollect(0, box);
            rs.PutCollect(1, CAdoVariant(r.groupId));
            rs.PutCollect(2, CAdoVariant(r.name));
            rs.PutCollect(3, CAdoVariant(r.nickName));
            rs.PutCollect(4, CAdoVariant(r.mobile));
            rs.PutCollect(5, CAdoVariant(r.memo));
            rs.PutCollect(6, CAdoVariant(r.status));
            if (keep) {
                rs.PutCollect(7, CAdoVariant(r.itemId));
                if (!kept->IsNull())
                    rs.PutCollect(8, *kept);
            }
            if (!rs.Update())
                return fail();
            // Each old key is used once: two rows both carrying itemId 5 are written as 5 and a
            // new key. The erase invalidates kept, so it comes after its last use.
            if (keep)
                earlier.erase(kept);
            ids.push_back(keep ? r.itemId : int32_t(db.GetLastInsertId()));
        }
    }
    if (!transaction.Commit())
        return std::nullopt;   // rolled back by the commit
    return ids;
}

bool WriteResults(CAdoConnection& db, const std::vector<SaveItemStatus>& results)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return false;
    const QString update = QStringLiteral("update smsitem set SendID=?, Status=? where ItemID=?");
    const QString insert = QStringLiteral(
        "insert into smslog (SendID,SendNum,Recver,RecvNum,Msg,Status,SubTime,KF) values (?,?,?,?,?,?,now(),?)");
    for (const SaveItemStatus& r : results) {
        // state is the text stored in smsitem, status the number stored in smslog.
        bool ok = Exec(db, update, {CAdoVariant(r.sendId), CAdoVariant(r.state), CAdoVariant(r.itemId)});
        if (ok && r.log)
            ok = Exec(db, insert,
                      {CAdoVariant(r.sendId), CAdoVariant(r.sendNum), CAdoVariant(r.name), CAdoVariant(r.mobile),
                       CAdoVariant(r.text), CAdoVariant(r.status), CAdoVariant(r.kf)});
        if (!ok)
            return false;   // rolled back as the transaction leaves scope
    }
    // A commit that fails is rolled back by it.
    return transaction.Commit();
}

bool WriteKeptResults(CAdoConnection& db, const std::vector<SaveItemStatus>& results)
{
    const std::optional<std::vector<SaveItemStatus>> rest =
        foundation::NotLoggedYet(db, QStringLiteral("smslog"), results);
    return rest && WriteResults(db, *rest);
}

QDataStream& operator<<(QDataStream& out, const SaveItemStatus& r)
{
    // operator>> must read the fields in this order and with these types; a change to one side
    // alone breaks results already written.
    return out << qint32(r.sendId) << r.state << qint32(r.itemId) << qint32(r.status) << qint32(r.kf) << r.sendNum
               << r.name << r.mobile << r.text << r.log;
}

QDataStream& operator>>(QDataStream& in, SaveItemStatus& r)
{
    qint32 sendId = 0, itemId = 0, status = 0, kf = 0;
    in >> sendId >> r.state >> itemId >> status >> kf >> r.sendNum >> r.name >> r.mobile >> r.text >> r.log;
    r.sendId = sendId;
    r.itemId = itemId;
    r.status = status;
    r.kf = kf;
    return in;
}

void RegisterKeptResults()
{
    // ResultWriter sets the same kind, which links the results it keeps to this function.
    foundation::RegisterKeptResultsOf<SaveItemStatus>(kKeptKind, WriteKeptResults);
}

// ---------------------------------------------------------------------------------------

ItemsWriter::~ItemsWriter()
{
    // Destroying a joinable std::thread ends the program, and the worker still writes m_ended.
    Join();
}

void ItemsWriter::Start(const DatabaseFile& file, int boxId, std::vector<BoxItemRow> rows, bool replace, Done done)
{
    // Assigning to a joinable std::thread also terminates, and the old worker's last step would
    // set m_ended back to true after the reset below.
    Join();
    m_ended = false;
    m_thread = std::thread([this, file, boxId, rows = std::move(rows), replace, done = std::move(done)] {
        sendlist::BeforeRowsWrite();
        {
            CAdoConnection db;
            std::optional<std::vector<int32_t>> ids;
            if (db.ConnectAccess(file.path, file.password))
                ids = WriteBoxItems(db, boxId, rows, replace);
            // A moved-from std::optional still has a value, so testing ids is right in either
            // order of argument evaluation. done must not call Start or Join on this writer, since
            // the thread would join itself.
            if (done)
                done(std::move(ids), ids ? QString() : ado::ReasonOf(db));
        }
        // Set after the block, so done has returned and the connection is gone once HasEnded
        // reports this save as over.
        m_ended = true;
    });
}

void ItemsWriter::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace sms
