// The apply of the kept stores beside the account database: each store's records stored a
// piece at a time, each step of a store's visit named (StoreApply), and a Send's look at the
// records of its rows.
#include "foundation/database/KeptStore.h"

#include "foundation/database/RecordByRecord.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoTransaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace foundation::kept {

namespace {

// Records stored in one transaction at most; a piece the database refuses is split down to the
// records it refuses alone.
constexpr int kPiece = 500;

// Stores the `n` records of one kind from `from` and takes them out of the kept store, in one
// transaction.
bool CommitPiece(CAdoConnection& apply, const KeptResultsWriter& write, const std::vector<Record>& records, size_t from,
                size_t n)
{
    QList<QByteArray> bytes;
    bytes.reserve(qsizetype(n));
    for (size_t i = from; i < from + n; ++i)
        bytes << records[i].bytes;
    CAdoTransaction transaction(apply);
    if (!transaction.IsOpen() || !write(apply, bytes))
        return false;
    for (size_t i = from; i < from + n; ++i) {
        if (!apply.Execute(QStringLiteral("delete from kept.keptresult where id=?"), {CAdoVariant(records[i].id)}))
            return false;
    }
    if (!transaction.Commit())
        return false;
    RunCommitHook();
    return true;
}

// Counts a record left kept, and why: received records apart from results.
void Leave(KeptResultsOutcome& outcome, const KeptRecordInfo& info, const QString& why)
{
    ++outcome.left;
    if (info.received) {
        ++outcome.leftReceived;
        outcome.receivedError = why;
    } else {
        outcome.error = why;
    }
}

// What the login notes in our own store of a kept store of another shape beside it.
struct Beside {
    bool note = false;   // note it now (the login), or leave the note as it is
    QByteArray hash;     // the other store's bytes; empty when there is none (the note is dropped)
};

// What an apply found of one kept store.
struct Visit {
    bool reached = false;   // read (or missing, or moved aside as unreadable)
    bool foreign = false;   // of another shape: never written
    bool ours = false;      // it holds a keptresult of our shape
    bool name = false;      // the store of another shape beside it is to be named (not noted with these bytes)
};

// Notes `beside` in the store attached to `apply`; whether the store beside it is to be named:
// it was not noted with these bytes before, or the note could not be written.
bool NoteBeside(CAdoConnection& apply, const Shape& shape, const QByteArray& hash)
{
    if (hash.isEmpty()) {
        if (shape.marks)
            (void)apply.Execute(QStringLiteral("delete from kept.keptforeign"));   // noted again if it comes back
        return false;
    }
    if (shape.marks) {
        const std::optional<CAdoVariant> noted =
            Scalar(apply, QStringLiteral("select count(*) from kept.keptforeign where hash=?"), {hash});
        if (noted && noted->Integer() > 0)
            return false;
    }
    CAdoTransaction transaction(apply);
    // Not noted (the store locked): named again by the next login rather than never.
    (void)(transaction.IsOpen() && apply.Execute(kCreateForeign.arg(kSchema + QLatin1Char('.')))
           && apply.Execute(QStringLiteral("delete from kept.keptforeign"))
           && apply.Execute(QStringLiteral("insert into kept.keptforeign (hash) values (?)"), {hash}) && transaction.Commit());
    return true;
}

// One visit of the apply to the kept store at `path`: stores what it keeps (moving the previous
// build's files into it first, unless it is of another shape) and removes it once it keeps
// nothing. Run takes the steps in turn.
class StoreApply {
public:
    StoreApply(CAdoConnection& db, const QString& path, bool reportDamaged, QStringList& damaged,
               KeptResultsOutcome& outcome)
        : m_db(db), m_path(path), m_databasePath(db.Object()->Path()), m_reportDamaged(reportDamaged),
          m_damaged(damaged), m_outcome(outcome)
    {
    }

    Visit Run(const QStringList& oldFiles, const Beside& beside)
    {
        const bool make = !oldFiles.isEmpty() || (beside.note && !beside.hash.isEmpty());
        if (!ReachFile(make) || !Attach())
            return m_visit;
        std::optional<Shape> shape = ShapeOf(m_apply);
        if (shape && shape->foreign && m_path == OwnKeptResultsPath(m_databasePath))
            return MoveOursOfAnotherShapeAside(oldFiles, beside);
        shape = BringIn(shape, oldFiles);
        const std::optional<std::vector<Record>> records = shape ? ReadRecords(m_apply, *shape) : std::nullopt;
        if (!records) {
            ReadFailed();
            return m_visit;
        }
        // A running writer's live copies are its own to store: the store stays for them.
        std::vector<Record> kept;
        bool live = false;
        QHash<QString, bool> owners;
        for (const Record& r : *records) {
            NoteGiven(m_path, r.id);
            if (HeldLive(m_path, r, owners))
                live = true;
            else
                kept.push_back(r);
        }
        m_visit.foreign = shape->foreign;
        m_visit.ours = shape->results;
        m_aside = shape->aside;
        const int leftBefore = m_outcome.left;
        StoreRecords(kept);
        Finish(*shape, beside, m_outcome.left == leftBefore && !live);
        return m_visit;
    }

private:
    // The store stays as it is for now: `why` tells why.
    void Stuck(const QString& why)
    {
        m_outcome.stuck = m_path;
        m_outcome.error = why;
    }
    void Close()
    {
        m_apply.Detach(kSchema);
        m_apply.Close();
    }

    // Makes the file when it is to be made; an empty one left by a move that failed is no store
    // and no damage: removed. False when there is nothing more to do.
    bool ReachFile(bool make)
    {
        if (QString error; make && !MakeStoreFile(m_path, &error)) {
            Stuck(error);
            return false;
        }
        m_visit.reached = true;
        if (!QFile::exists(m_path))
            return false;
        if (!make && QFileInfo(m_path).size() == 0) {
            if (QString error; !RemoveStore(m_path, &error))
                Stuck(error);
            return false;
        }
        return true;
    }

    // Attaches the store; one the key cannot read is moved aside. False when it is not attached.
    bool Attach()
    {
        QString error;
        const Attached attached = AttachStore(m_db, m_path, m_apply, &error);
        if (attached == Attached::Ok)
            return true;
        m_apply.Close();
        if (attached == Attached::Locked || !MoveAside(m_path, m_reportDamaged, &m_damaged)) {
            m_visit.reached = false;
            Stuck(error);
        }
        return false;
    }

    // Our own store of another shape is no store of ours: moved aside as a damaged one is, and
    // a fresh one made when there is something to note in it.
    Visit MoveOursOfAnotherShapeAside(const QStringList& oldFiles, const Beside& beside)
    {
        Close();
        if (!MoveAside(m_path, m_reportDamaged, &m_damaged)) {
            m_visit.reached = false;
            Stuck(kOtherShapeWhy.arg(m_path));
            return m_visit;
        }
        return StoreApply(m_db, m_path, m_reportDamaged, m_damaged, m_outcome).Run(oldFiles, beside);
    }

    // Moves the previous build's files into a store of ours, and takes back the records set
    // aside that this build reads (still aside when the store cannot be written now); the
    // store's shape after.
    std::optional<Shape> BringIn(std::optional<Shape> shape, const QStringList& oldFiles)
    {
        if (shape && !shape->foreign && !oldFiles.isEmpty()) {
            MoveOldFiles(m_apply, m_path, oldFiles, m_reportDamaged, m_outcome);
            shape = ShapeOf(m_apply);
        }
        if (shape && shape->aside && shape->results && (shape->headed || !shape->foreign)
            && TakeBackReadable(m_apply, *shape, m_path))
            shape = ShapeOf(m_apply);
        return shape;
    }

    // The records could not be read: a store still locked stays, one that is unreadable is
    // moved aside.
    void ReadFailed()
    {
        m_outcome.error = ErrorOf(m_apply, kNotReadWhy.arg(m_path));
        const bool locked = m_apply.LastFailureIsStore();
        Close();
        if (!locked && MoveAside(m_path, m_reportDamaged, &m_damaged)) {
            m_outcome.error.clear();
        } else {
            m_visit.reached = false;
            m_outcome.stuck = m_path;
        }
    }

    // The store failed: what is left of this visit stays kept, for this reason.
    void Fail()
    {
        m_locked = true;
        m_lockedWhy = ErrorOf(m_apply, kDatabaseNotWrittenWhy);
    }

    // Stores the records a run of one kind at a time.
    void StoreRecords(const std::vector<Record>& all)
    {
        for (size_t at = 0; at < all.size();) {
            size_t end = at;
            while (end < all.size() && all[end].kind == all[at].kind)
                ++end;
            StoreRun({all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(end)});
            at = end;
        }
    }

    // Sets aside the records of one kind's run that cannot be stored, and stores the others a
    // piece at a time; the whole run stays kept while the store fails.
    void StoreRun(const std::vector<Record>& run)
    {
        const Kind kind = KindOf(run.front().kind);
        std::vector<Record> usable;
        std::vector<KeptRecordInfo> infos;
        if (m_locked || !SplitUsable(m_apply, kind, run, usable, infos, m_aside)) {
            QString why = m_lockedWhy;
            if (!m_locked) {
                // The set-aside could not be written.
                why = ErrorOf(m_apply, kDatabaseNotWrittenWhy);
                if (m_apply.LastFailureIsStore())
                    Fail();
            }
            for (const Record& r : run)
                Leave(m_outcome, InfoOf(kind, r.bytes), why);
            return;
        }
        const KeptApplyObserver observer = ObserverOf(run.front().kind);
        for (size_t from = 0; from < usable.size(); from += kPiece)
            StorePiece(kind, observer, usable, infos, from);
    }

    // The piece of `usable` from `from` follows the writers' rule (RecordByRecord.h): only a
    // record the database refuses alone stays kept, and a store that fails leaves the rest kept
    // for later.
    void StorePiece(const Kind& kind, const KeptApplyObserver& observer, const std::vector<Record>& usable,
                    const std::vector<KeptRecordInfo>& infos, size_t from)
    {
        const size_t n = std::min(size_t(kPiece), usable.size() - from);
        const WrittenInOrder written =
            m_locked ? WrittenInOrder{0, true}
                     : WriteRecordByRecord(
                           n, [&](size_t i, size_t count) { return Committed(kind, observer, usable, from + i, count); },
                           [&] { return m_apply.LastFailureIsStore(); },
                           [&](size_t i) { Refused(observer, usable[from + i], infos[from + i]); });
        if (written.storeFailed) {
            if (!m_locked)
                Fail();
            for (size_t i = from + written.done; i < from + n; ++i)
                Leave(m_outcome, infos[i], m_lockedWhy);
        }
    }

    // Stores `count` records from `from` in one commit; the page that lists them learns their ids.
    bool Committed(const Kind& kind, const KeptApplyObserver& observer, const std::vector<Record>& usable, size_t from,
                   size_t count)
    {
        if (!CommitPiece(m_apply, kind.write, usable, from, count))
            return false;
        m_outcome.stored += int(count);
        if (observer.stored) {
            std::vector<int64_t> ids;
            ids.reserve(count);
            for (size_t k = from; k < from + count; ++k)
                ids.push_back(KeptIdIn(m_path, m_databasePath, usable[k].id));
            observer.stored(m_databasePath, ids);
        }
        return true;
    }

    // A record the database refused alone stays kept, named by its number or as what it is.
    void Refused(const KeptApplyObserver& observer, const Record& r, const KeptRecordInfo& info)
    {
        if (info.received)
            m_outcome.leftRecords << KeptReceivedText(*info.received);
        else if (!info.label.isEmpty())
            m_outcome.leftNumbers << info.label;
        const QString why = ErrorOf(m_apply, kRefusedWhy);
        Leave(m_outcome, info, why);
        if (observer.refused)
            observer.refused(m_databasePath, KeptIdIn(m_path, m_databasePath, r.id), r.bytes, why);
    }

    // Names the records set aside, notes the store of another shape beside ours, and removes a
    // store that keeps nothing. One that keeps records set aside, tables of another shape or a
    // note of the store beside it stays; so does one that notes a previous build's file still
    // there.
    void Finish(const Shape& shape, const Beside& beside, bool nothingLeft)
    {
        if (m_aside && m_reportDamaged)
            NameSetAside(m_apply, m_path, m_outcome);
        if (m_aside) {
            // Records taken back and stored leave the set-aside table empty.
            const std::optional<CAdoVariant> n = Scalar(m_apply, QStringLiteral("select count(*) from kept.keptaside"));
            m_aside = !n || n->Integer() > 0;
        }
        bool marked = shape.marks;
        if (beside.note) {
            m_visit.name = NoteBeside(m_apply, shape, beside.hash);
            marked = !beside.hash.isEmpty();
        }
        Close();
        const QString oldPath = OldKeptResultsPath(m_databasePath);
        QString error;
        if (nothingLeft && !m_aside && !shape.foreign && !marked && !(QFile::exists(oldPath) && ReadsBackWhole(oldPath))
            && !RemoveStore(m_path, &error))
            Stuck(error);
    }

    CAdoConnection& m_db;
    const QString m_path;
    const QString m_databasePath;
    const bool m_reportDamaged;
    QStringList& m_damaged;
    KeptResultsOutcome& m_outcome;
    CAdoConnection m_apply;   // the database's own connection, the store attached
    Visit m_visit;
    bool m_aside = false;     // the store keeps records set aside
    bool m_locked = false;    // the store failed in this visit
    QString m_lockedWhy;      // why, once it did
};

// The apply, the kept store's lock held by the caller.
KeptResultsOutcome ApplyHeld(CAdoConnection& db, bool reportDamaged)
{
    KeptResultsOutcome outcome;
    if (!db.IsOpen() || !db.Object())
        return outcome;
    const QString databasePath = db.Object()->Path();
    const QString path = KeptResultsPath(databasePath);
    const QString own = OwnKeptResultsPath(databasePath);
    // Unreadable stores beside the database, moved aside earlier or now, are reported once each.
    QStringList damaged;
    if (reportDamaged) {
        TellDamaged(path, damaged);
        TellDamaged(own, damaged);
    }
    const QStringList oldFiles = OldFiles(databasePath);
    const Visit kept = StoreApply(db, path, reportDamaged, damaged, outcome).Run(oldFiles, {});
    // Our own store, while the store beside the database is of another shape (and after).
    Beside beside{reportDamaged && kept.reached, {}};
    if (kept.foreign && !kept.ours)
        beside.hash = HashOf(path);
    const int stored = outcome.stored;
    const Visit ours =
        StoreApply(db, own, reportDamaged, damaged, outcome).Run(kept.foreign ? oldFiles : QStringList{}, beside);
    if (outcome.stored > stored) {
        outcome.storedBeside = outcome.stored - stored;
        outcome.beside = own;
    }
    if (reportDamaged && kept.foreign && !kept.ours && (ours.name || !ours.reached))
        outcome.otherShape = path;
    outcome.damagedKeptAs = damaged.join(QStringLiteral("\r\n"));
    return outcome;
}

KeptResultsOutcome Apply(CAdoConnection& db, bool reportDamaged)
{
    std::lock_guard lock(StoreLock());
    return ApplyHeld(db, reportDamaged);
}

}  // namespace

}  // namespace foundation::kept

namespace foundation {

KeptResultsOutcome ApplyKeptResults(CAdoConnection& db)
{
    using namespace kept;
    return Apply(db, true);
}

std::optional<KeptResultsOutcome> TryApplyKeptResults(CAdoConnection& db)
{
    using namespace kept;
    std::unique_lock lock(StoreLock(), std::try_to_lock);
    if (!lock.owns_lock())
        return std::nullopt;
    return ApplyHeld(db, true);
}

KeptForItems KeptResultsForItems(CAdoConnection& db, const QString& kind, const std::vector<int32_t>& itemIds)
{
    using namespace kept;
    KeptForItems out;
    if (!db.IsOpen() || !db.Object() || itemIds.empty())
        return out;
    const QString databasePath = db.Object()->Path();
    const QSet<int32_t> rows(itemIds.begin(), itemIds.end());
    // Results of the previous build's file are moved into the kept store first; while one that
    // reads back whole is still there, its rows are not known.
    const QString oldPath = OldKeptResultsPath(db.Object()->Path());
    if (QFile::exists(oldPath)) {
        const KeptResultsOutcome moved = Apply(db, false);
        if (QFile::exists(oldPath) && ReadsBackWhole(oldPath)) {
            out.unknown = true;
            out.error = moved.error.isEmpty() ? oldPath : moved.error;
            return out;
        }
    }
    const Kind known = KindOf(kind);
    // The kept results of the rows; nothing when the kept store cannot be read.
    const auto count = [&]() -> std::optional<int> {
        std::lock_guard lock(StoreLock());
        int held = 0;
        for (const QString& path : {KeptResultsPath(databasePath), OwnKeptResultsPath(databasePath)}) {
            const std::optional<std::vector<Record>> records = KeptRecordsOf(db, path, kind, &out.error);
            if (!records)
                return std::nullopt;
            for (const Record& r : *records) {
                // A record that cannot be read or is of another format is the next login's to set
                // aside: it holds back no row. One that names no row holds back every row of its kind.
                const KeptRecordInfo info = InfoOf(known, r.bytes);
                if (info.state == KeptRecordInfo::State::Ok && (!info.item || rows.contains(*info.item)))
                    ++held;
            }
        }
        return held;
    };
    const std::optional<int> found = count();
    if (found && *found == 0)
        return out;
    const KeptResultsOutcome applied = Apply(db, false);
    const std::optional<int> left = count();
    if (!found || !left) {
        out.unknown = true;
        return out;
    }
    out.found = *found;
    out.left = *left;
    if (out.left > 0)
        out.error = applied.error.isEmpty() ? applied.stuck : applied.error;
    return out;
}

}  // namespace foundation
