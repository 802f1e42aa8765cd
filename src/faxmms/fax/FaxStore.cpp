/*
 * Saves a list's rows and a run's results, each set in one transaction, so a failure part way
 * leaves the tables as they were. Rows pass from SavedRowIds::Save to FaxItemsWriter, which runs
 * the writer it was built with on a thread and connection of its own; the ItemIDs come back
 * through m_saved. Results pass from StatusesOf to FaxStatusWriter::Queue and are stored by
 * WriteStatusRows. ItemID ties the two paths together: WriteBoxRows assigns or keeps it, and the
 * status update finds its row by it.
 */
#include "faxmms/fax/FaxStore.h"

#include "foundation/database/BoxItemKeys.h"
#include "foundation/database/DatabasePassword.h"
#include "platform/PostCall.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"
#include "shell/sendlist/SavedIds.h"

#include <QDataStream>
#include <QMetaObject>

namespace faxmms {

FaxDatabaseFile DatabaseFileOf(CAdoConnection* db, const QString& password)
{
    FaxDatabaseFile file;
    if (!db || !db->IsOpen() || !db->Object())
        return file;
    file.path = db->Object()->Path();
    // A null password selects the local database's own; an empty but non-null one is used as
    // given.
    file.password = password.isNull() ? foundation::LocalDatabasePassword() : password;
    return file;
}

std::optional<std::vector<int32_t>> WriteBoxRows(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                 bool replace, const QString& table, const QString& columns,
                                                 const std::function<AdoParams(const FaxItemRow&)>& valuesOf)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return std::nullopt;
    // Leaving scope uncommitted rolls the transaction back.
    auto fail = []() -> std::optional<std::vector<int32_t>> { return std::nullopt; };
    const CAdoVariant box{int32_t(boxId)};
    // A row saved again keeps its ItemID and SendID when the box held it: a late answer to a
    // request still finds the row it names, and an answer stored already stays stored.
    QHash<int32_t, CAdoVariant> earlier;
    if (replace) {
        // The old keys must be read before the delete below removes them. Without replace the map
        // stays empty, so each row is inserted as new, whatever its itemId.
        std::optional<QHash<int32_t, CAdoVariant>> keys = foundation::BoxItemKeys(db, table, boxId);
        if (!keys)
            return fail();
        earlier = std::move(*keys);
        if (!db.Execute(QStringLiteral("delete from %1 where BoxID=?").arg(table), {box}))
            return fail();
    }
    // n columns have n - 1 commas and BoxID adds one more value: the four fax columns give 3 + 2 =
    // 5 marks. A comma inside a column expression would break this count.
    const int count = int(columns.count(QLatin1Char(','))) + 2;   // BoxID and the columns
    QString marks = QStringLiteral("?");
    for (int i = 1; i < count; ++i)
        marks += QStringLiteral(", ?");
    const QString insertNew = QStringLiteral("insert into %1 (BoxID, %2) values (%3)").arg(table, columns, marks);
    const QString insertKept =
        QStringLiteral("insert into %1 (ItemID, SendID, BoxID, %2) values (?, ?, %3)").arg(table, columns, marks);
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    for (const FaxItemRow& r : rows) {
        // An itemId the box did not hold counts as new too, so a row taken from another box cannot
        // claim that box's key.
        const auto kept = r.itemId > 0 ? earlier.constFind(r.itemId) : earlier.constEnd();
        const bool keep = kept != earlier.constEnd();
        AdoParams values;
        if (keep) {
            // ItemID and SendID come first to match insertKept; a NULL SendID is written back as
            // 0.
            values << CAdoVariant(r.itemId) << (kept->IsNull() ? CAdoVariant(int32_t(0)) : *kept);
            // Each old key is given out once: of two rows with the same itemId the first keeps it
            // and the second gets a new one. The iterator is invalid from here on, which is why
            // keep was worked out before.
            earlier.erase(kept);
        }
        values << box << valuesOf(r);
        if (!db.Execute(keep ? insertKept : insertNew, values))
            return fail();
        // A new key has to be read before the next insert replaces it. One id is added per row, so
        // ids[i] belongs to rows[i].
        ids.push_back(keep ? r.itemId : int32_t(db.GetLastInsertId()));
    }
    if (!transaction.Commit())
        return std::nullopt;   // rolled back by the commit
    return ids;
}

std::optional<std::vector<int32_t>> WriteFaxItems(CAdoConnection& db, int boxId, const std::vector<FaxItemRow>& rows,
                                                  bool replace)
{
    return WriteBoxRows(db, boxId, rows, replace, QStringLiteral("faxitem"), QStringLiteral("GroupID, Name, FaxNum, Status"),
                        [](const FaxItemRow& r) {
                            // The values follow the order of the column list above; BoxID is put
                            // in front by WriteBoxRows.
                            return AdoParams{CAdoVariant(r.groupId), CAdoVariant(r.name), CAdoVariant(r.faxNum),
                                             CAdoVariant(r.status)};
                        });
}

std::vector<FaxStatus> StatusesOf(const ReplyOutcome& outcome, int32_t fileId, const QString& title, int32_t mmSize,
                                  bool log)
{
    std::vector<FaxStatus> statuses;
    statuses.reserve(outcome.statuses.size());
    for (const ResultStatus& s : outcome.statuses) {
        FaxStatus f;
        f.sendId = s.item.SendID;
        f.status = QString(QChar(s.status));
        f.itemId = s.item.ItemID;
        f.fileId = fileId;
        f.result = s.item.Result;
        f.sendNum = shell::GetWide(s.item.SendNum);
        f.recver = shell::GetWide(s.item.Name);
        f.recvNum = shell::GetWide(s.item.Mobile);
        f.title = title;
        f.mmSize = mmSize;
        f.log = log;
        statuses.push_back(std::move(f));
    }
    return statuses;
}

bool WriteStatusRows(CAdoConnection& db, const std::vector<FaxStatus>& results, const QString& updateSql,
                     const QString& logSql, const std::function<AdoParams(const FaxStatus&)>& logValues)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return false;
    for (const FaxStatus& r : results) {
        bool ok = db.Execute(updateSql, {CAdoVariant(r.sendId), CAdoVariant(r.status), CAdoVariant(r.itemId)}) != nullptr;
        // The log row shares the transaction with its update, so neither is stored without the
        // other.
        if (ok && r.log)
            ok = db.Execute(logSql, logValues(r)) != nullptr;
        if (!ok)
            return false;   // rolled back as the transaction leaves scope
    }
    // A commit that fails is rolled back by it.
    return transaction.Commit();
}

QDataStream& operator<<(QDataStream& out, const FaxStatus& r)
{
    // The order and widths here are the stored format and must match operator>> field by field; a
    // change to one side shifts every later field of results already kept.
    return out << qint32(r.sendId) << r.status << qint32(r.itemId) << qint32(r.fileId) << qint32(r.result) << r.sendNum
               << r.recver << r.recvNum << r.title << qint32(r.mmSize) << r.log;
}

QDataStream& operator>>(QDataStream& in, FaxStatus& r)
{
    qint32 sendId = 0, itemId = 0, fileId = 0, result = 0, mmSize = 0;
    in >> sendId >> r.status >> itemId >> fileId >> result >> r.sendNum >> r.recver >> r.recvNum >> r.title >> mmSize
        >> r.log;
    r.sendId = sendId;
    r.itemId = itemId;
    r.fileId = fileId;
    r.result = result;
    r.mmSize = mmSize;
    return in;
}

bool WriteFaxStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results)
{
    return WriteStatusRows(db, results, QStringLiteral("update faxitem set SendID=?, Status=? where ItemID=?"),
                           QStringLiteral("insert into faxlog (SendID,FaxFileID,SendNum,Recver,RecvNum,Title,Status,SubTime) "
                                          "values (?,?,?,?,?,?,?,now())"),
                           [](const FaxStatus& r) {
                               // The log's Status takes the result code (0, 1 or 6), whereas
                               // faxitem's Status takes the character "1" or "2".
                               return AdoParams{CAdoVariant(r.sendId), CAdoVariant(r.fileId), CAdoVariant(r.sendNum),
                                                CAdoVariant(r.recver), CAdoVariant(r.recvNum), CAdoVariant(r.title),
                                                CAdoVariant(r.result)};
                           });
}

bool WriteKeptFaxStatuses(CAdoConnection& db, const std::vector<FaxStatus>& results)
{
    // A failed lookup gives false before anything is written, so results are not logged twice on a
    // guess.
    const std::optional<std::vector<FaxStatus>> rest = foundation::NotLoggedYet(db, QStringLiteral("faxlog"), results);
    return rest && WriteFaxStatuses(db, *rest);
}

// ---------------------------------------------------------------------------------------

void FaxStatusWriter::Queue(std::vector<FaxStatus> results, bool start, const FaxDatabaseFile& file, CAdoConnection* db)
{
    // Returning here also means that an empty reply does not start the worker.
    if (results.empty())
        return;
    if (!IsRunning() && start)
        Start(file);
    if (!IsRunning() && !file.IsSet() && db) {
        // No file to write on or keep in: the list's own connection is all there is.
        Writer()(*db, results);
        return;
    }
    // A late answer after the worker ended waits in its queue: kept in the file as the list
    // closes, or written when the worker runs again.
    Push(std::move(results));
}

// ---------------------------------------------------------------------------------------

FaxItemsWriter::~FaxItemsWriter()
{
    // Destroying a joinable std::thread ends the program, and the thread still writes to m_ended
    // of this object.
    Join();
}

void FaxItemsWriter::Start(const FaxDatabaseFile& file, int boxId, std::vector<FaxItemRow> rows, bool replace,
                           Done done)
{
    // Assigning over a joinable std::thread would end the program as well, so a second save blocks
    // the caller until the first is over. m_ended is cleared after the wait, because the earlier
    // thread sets it as its last step.
    Join();
    m_ended = false;
    // The thread works on its own copies of the file, rows, callback and writer; it uses this for
    // m_ended alone.
    m_thread = std::thread([this, file, boxId, rows = std::move(rows), replace, done = std::move(done), write = m_write] {
        sendlist::BeforeRowsWrite();
        {
            CAdoConnection db;
            std::optional<std::vector<int32_t>> ids;
            if (db.ConnectAccess(file.path, file.password))
                ids = write(db, boxId, rows, replace);
            // A moved-from optional still counts as holding a value, so the test on ids is right
            // whichever argument is evaluated first.
            if (done)
                done(std::move(ids), ids ? QString() : ado::ReasonOf(db));
        }
        // Set once the inner block has closed the connection and done has returned, so a caller
        // that sees HasEnded can join without a real wait.
        m_ended = true;
    });
}

void FaxItemsWriter::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

// ---------------------------------------------------------------------------------------

void SavedRowIds::Save(CAdoConnection* db, const FaxDatabaseFile& file, int boxId, std::vector<FaxItemRow> rows,
                       std::vector<sendlist::RowKey> keys, bool replace, QObject* context, std::function<void()> ready)
{
    if (!file.IsSet()) {
        std::optional<std::vector<int32_t>> ids;
        // With neither a file nor db, ids stays empty and ready still runs, so the list learns of
        // the failure through Take.
        if (db)
            ids = m_write(*db, boxId, rows, replace);
        m_saved.Put({std::move(keys), std::move(ids), db ? ado::ReasonOf(*db) : QStringLiteral("本地数据库未打开")});
        if (ready)
            ready();
        return;
    }
    QPointer<QObject> target(context);
    m_items.Start(file, boxId, std::move(rows), replace,
                  [this, target, keys = std::move(keys), ready = std::move(ready)](
                      std::optional<std::vector<int32_t>> ids, const QString& error) mutable {
                      // The outcome is stored before ready is queued, so Take finds it when ready
                      // runs.
                      m_saved.Put({std::move(keys), std::move(ids), error});
                      if (target)
                          platform::PostCall(target.data(), ready);
                  });
}

}  // namespace faxmms
