// The kept records and their formats: the kinds that store and read them, the records set
// aside, and the previous build's clear file whose results are moved into the kept store.
#include "foundation/database/KeptStore.h"

#include "platform/FileSync.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <utility>

namespace foundation::kept {

namespace {

std::mutex& KindsLock()
{
    static std::mutex lock;
    return lock;
}

QHash<QString, Kind>& Kinds()
{
    static QHash<QString, Kind> kinds;
    return kinds;
}

QHash<QString, KeptApplyObserver>& Observers()
{
    static QHash<QString, KeptApplyObserver> observers;
    return observers;
}

std::function<void()>& CommitHook()
{
    static std::function<void()> hook;
    return hook;
}

// A record kept without its format version, as one with it: format 1.
QByteArray Headed(const QByteArray& bare)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(1);
    return bytes + bare;
}

// Moves `records` (not readable, or of another format) to the kept store's keptaside table, in
// one transaction.
bool SetAside(CAdoConnection& apply, const std::vector<Record>& records, const QStringList& reasons)
{
    CAdoTransaction transaction(apply);
    if (!transaction.IsOpen() || !apply.Execute(kCreateAside.arg(kSchema + QLatin1Char('.'))))
        return false;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!apply.Execute(QStringLiteral("insert into kept.keptaside (kind, record, reason) values (?, ?, ?)"),
                           {records[i].kind, records[i].bytes, reasons[qsizetype(i)]})
            || !apply.Execute(QStringLiteral("delete from kept.keptresult where id=?"), {CAdoVariant(records[i].id)}))
            return false;
    }
    return transaction.Commit();
}

// ---- the previous build's clear file ----------------------------------------------------
// The bytes "PRAVLEN-UNSAVED\n", a version (uint32, big-endian, 1), the body's length (uint32)
// and its SHA-256 (32 bytes), then the body: a count of sections (uint32), per section its kind
// (a QDataStream string), a count of records (uint32) and each record as a QDataStream byte
// array (the result's stream, without a format version: format 1).
const QByteArray kOldMagic = QByteArrayLiteral("PRAVLEN-UNSAVED\n");
constexpr quint32 kOldVersion = 1;
constexpr int kOldHashSize = 32;

struct OldFile {
    QByteArray hash;
    std::vector<std::pair<QString, QByteArray>> records;   // kind, record (format 1, bare)
};

std::optional<OldFile> ParseOld(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    const qsizetype head = kOldMagic.size() + 8 + kOldHashSize;
    if (bytes.size() < head || !bytes.startsWith(kOldMagic))
        return std::nullopt;
    QDataStream in(bytes.mid(kOldMagic.size(), 8));
    quint32 version = 0, length = 0;
    in >> version >> length;
    if (version != kOldVersion || qsizetype(length) != bytes.size() - head)
        return std::nullopt;
    OldFile old;
    old.hash = bytes.mid(kOldMagic.size() + 8, kOldHashSize);
    const QByteArray body = bytes.mid(head);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != old.hash)
        return std::nullopt;
    QDataStream s(body);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 sections = 0;
    s >> sections;
    for (quint32 i = 0; i < sections && s.status() == QDataStream::Ok; ++i) {
        QString kind;
        quint32 n = 0;
        s >> kind >> n;
        // Each record takes at least its length's four bytes: a count beyond them is damage.
        if (qint64(n) * 4 > body.size())
            return std::nullopt;
        for (quint32 k = 0; k < n && s.status() == QDataStream::Ok; ++k) {
            QByteArray r;
            s >> r;
            old.records.emplace_back(kind, r);
        }
    }
    if (s.status() != QDataStream::Ok || !s.atEnd())
        return std::nullopt;
    return old;
}

// Moves the results of `old` into the kept store attached to `apply` in one transaction, unless
// its hash shows they were moved before.
bool MoveOld(CAdoConnection& apply, const Shape& shape, const OldFile& old, const QString& path)
{
    CAdoTransaction transaction(apply);
    const QString schema = kSchema + QLatin1Char('.');
    if (!transaction.IsOpen() || !apply.Execute(kCreateTable.arg(schema)) || !apply.Execute(kCreateMoved.arg(schema))
        || (shape.results && !shape.headed
            && !apply.Execute(QStringLiteral("alter table kept.keptresult add column headed INTEGER NOT NULL DEFAULT 0"))))
        return false;
    const std::optional<CAdoVariant> moved =
        Scalar(apply, QStringLiteral("select count(*) from kept.keptmoved where hash=?"), {old.hash});
    if (!moved)
        return false;
    if (moved->Integer() > 0)
        return true;
    if (!StartAboveGiven(apply, schema, path))
        return false;
    for (const auto& [kind, record] : old.records) {
        if (!apply.Execute(QStringLiteral("insert into kept.keptresult (kind, record, headed) values (?, ?, 1)"),
                           {kind, Headed(record)}))
            return false;
    }
    if (!apply.Execute(QStringLiteral("insert into kept.keptmoved (hash) values (?)"), {old.hash}) || !transaction.Commit())
        return false;
    if (CommitHook())
        CommitHook()();
    return true;
}

}  // namespace

Kind KindOf(const QString& kind)
{
    std::lock_guard lock(KindsLock());
    return Kinds().value(kind);
}

KeptApplyObserver ObserverOf(const QString& kind)
{
    std::lock_guard lock(KindsLock());
    return Observers().value(kind);
}

void RunCommitHook()
{
    if (CommitHook())
        CommitHook()();
}

KeptRecordInfo InfoOf(const Kind& kind, const QByteArray& bytes)
{
    return kind.read ? kind.read(bytes) : KeptRecordInfo{KeptRecordInfo::State::Ok, {}, {}, {}};
}

// The records of the kept store attached to `db` (of `kind` only, unless empty), in their
// order, each with its format version first.
std::optional<std::vector<Record>> ReadRecords(CAdoConnection& db, const Shape& shape, const QString& kind)
{
    std::vector<Record> records;
    if (!shape.results)
        return records;
    const QString select = QStringLiteral("select id, kind, record, %1, %2 from kept.keptresult")
                               .arg(shape.headed ? QStringLiteral("headed") : QStringLiteral("0"),
                                    shape.owned ? QStringLiteral("owner") : QStringLiteral("null"));
    CAdoRecordSet rs(&db);
    const bool open = kind.isEmpty() ? rs.Open(select + QStringLiteral(" order by id"))
                                     : rs.OpenWith(select + QStringLiteral(" where kind=? order by id"), {kind});
    if (!open)
        return std::nullopt;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CAdoVariant id, k, bytes, headed, owner;
        if (!rs.GetCollect(0, id) || !rs.GetCollect(1, k) || !rs.GetCollect(2, bytes) || !rs.GetCollect(3, headed)
            || !rs.GetCollect(4, owner))
            return std::nullopt;
        records.push_back({id.Integer(), k.Text(), headed.Integer() != 0 ? bytes.Bytes() : Headed(bytes.Bytes()),
                           owner.IsNull() ? QString() : owner.Text()});
    }
    rs.Close();
    return records;
}

// The records of `kind` the kept store at `path` holds (none when it is missing; a running
// writer's live copies left out); nothing
// when it cannot be read now (`error` says why).
std::optional<std::vector<Record>> KeptRecordsOf(CAdoConnection& db, const QString& path, const QString& kind,
                                                 QString* error)
{
    if (!QFile::exists(path) || QFileInfo(path).size() == 0)
        return std::vector<Record>{};
    CAdoConnection apply;
    if (AttachStore(db, path, apply, error) != Attached::Ok)
        return std::nullopt;
    const std::optional<Shape> shape = ShapeOf(apply);
    std::optional<std::vector<Record>> records = shape ? ReadRecords(apply, *shape, kind) : std::nullopt;
    if (!records)
        *error = ErrorOf(apply, kNotReadWhy.arg(path));
    else {
        QHash<QString, bool> owners;
        std::erase_if(*records, [&](const Record& r) { return HeldLive(path, r, owners); });   // a running writer's
    }
    return records;
}

// Records set aside that this build reads go back among the kept records, each in the one
// transaction that takes it out of the set-aside table, to be stored as any other; false when
// the store could not be written (they stay aside).
bool TakeBackReadable(CAdoConnection& apply, const Shape& shape, const QString& path)
{
    std::vector<Record> readable;
    {
        CAdoRecordSet rs(&apply);
        if (!rs.Open(QStringLiteral("select id, kind, record from kept.keptaside order by id")))
            return false;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            CAdoVariant id, kind, bytes;
            if (!rs.GetCollect(0, id) || !rs.GetCollect(1, kind) || !rs.GetCollect(2, bytes))
                return false;
            const Kind k = KindOf(kind.Text());
            if (k.write && InfoOf(k, bytes.Bytes()).state == KeptRecordInfo::State::Ok)
                readable.push_back({id.Integer(), kind.Text(), bytes.Bytes(), {}});
        }
        rs.Close();
    }
    if (readable.empty())
        return true;
    CAdoTransaction transaction(apply);
    // A store of ours made before records carried their format gets the column that says so.
    if (!transaction.IsOpen()
        || (!shape.headed
            && !apply.Execute(QStringLiteral("alter table kept.keptresult add column headed INTEGER NOT NULL DEFAULT 0")))
        || !StartAboveGiven(apply, kSchema + QLatin1Char('.'), path))
        return false;
    for (const Record& r : readable) {
        if (!apply.Execute(QStringLiteral("insert into kept.keptresult (kind, record, headed) values (?, ?, 1)"),
                           {r.kind, r.bytes})
            || !apply.Execute(QStringLiteral("delete from kept.keptaside where id=?"), {CAdoVariant(r.id)}))
            return false;
    }
    return transaction.Commit();
}

// The kept store's records of one kind that can be stored, the others set aside (they hold
// back nothing): those that cannot be read, are of another format, or are of a kind this build
// has no writer for. False when the set-aside could not be written (the records then stay kept).
bool SplitUsable(CAdoConnection& apply, const Kind& kind, std::vector<Record> run, std::vector<Record>& usable,
                 std::vector<KeptRecordInfo>& infos, bool& asideMade)
{
    std::vector<Record> aside;
    QStringList reasons;
    for (Record& r : run) {
        KeptRecordInfo info = InfoOf(kind, r.bytes);
        if (kind.write && info.state == KeptRecordInfo::State::Ok) {
            usable.push_back(std::move(r));
            infos.push_back(std::move(info));
            continue;
        }
        reasons << (!kind.write                                         ? QStringLiteral("no writer")
                    : info.state == KeptRecordInfo::State::OtherFormat ? QStringLiteral("another format")
                                                                        : QStringLiteral("cannot be read"));
        aside.push_back(std::move(r));
    }
    if (aside.empty())
        return true;
    if (!SetAside(apply, aside, reasons))
        return false;
    asideMade = true;
    return true;
}

// Names once the records set aside that no login has named yet.
void NameSetAside(CAdoConnection& apply, const QString& path, KeptResultsOutcome& outcome)
{
    const std::optional<CAdoVariant> n = Scalar(apply, QStringLiteral("select count(*) from kept.keptaside where told=0"));
    if (!n || n->Integer() == 0)
        return;
    outcome.setAside = int(n->Integer());
    outcome.setAsideIn = path;
    // Not marked (the store locked): named again by the next login rather than never.
    (void)apply.Execute(QStringLiteral("update kept.keptaside set told=1 where told=0"));
}

// The previous build's file beside the database and its copies found damaged.
QStringList OldFiles(const QString& databasePath)
{
    const QFileInfo info(OldKeptResultsPath(databasePath));
    QStringList files;
    if (info.exists())
        files << info.absoluteFilePath();
    for (const QFileInfo& f : info.dir().entryInfoList({info.fileName() + QStringLiteral(".damaged-*")}, QDir::Files))
        files << f.absoluteFilePath();
    return files;
}

bool ReadsBackWhole(const QString& path)
{
    return ParseOld(path).has_value();
}

// Moves the previous build's files beside the database into the kept store attached to
// `apply` and removes them; those that cannot be read are named at the login.
void MoveOldFiles(CAdoConnection& apply, const QString& path, const QStringList& files, bool reportDamaged,
                  KeptResultsOutcome& outcome)
{
    for (const QString& file : files) {
        const std::optional<OldFile> old = ParseOld(file);
        if (!old) {
            if (reportDamaged)
                outcome.oldUnreadable << file;
            continue;
        }
        const std::optional<Shape> shape = ShapeOf(apply);
        if (!shape || !MoveOld(apply, *shape, *old, path)) {
            outcome.error = ErrorOf(apply, kOldNotMovedWhy.arg(file));
            outcome.stuck = file;
            continue;
        }
        if (!QFile::remove(file) && QFile::exists(file)) {
            outcome.error = kNotRemovedWhy.arg(file);
            outcome.stuck = file;
            continue;
        }
        platform::SyncFolderOf(file);
    }
}

}  // namespace foundation::kept

namespace foundation {

QString OldKeptResultsPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".unsaved");
}

void ForgetOldKeptFiles(const KeptResultsOutcome& outcome)
{
    using namespace kept;
    for (const QString& file : outcome.oldUnreadable)
        QFile::remove(file);
    if (!outcome.oldUnreadable.isEmpty())
        platform::SyncFolderOf(outcome.oldUnreadable.front());
}

void RegisterKeptResults(const QString& kind, KeptResultsWriter write, KeptRecordReader read)
{
    using namespace kept;
    std::lock_guard lock(KindsLock());
    Kinds().insert(kind, {std::move(write), std::move(read)});
}

void ObserveKeptApply(const QString& kind, KeptApplyObserver observer)
{
    using namespace kept;
    std::lock_guard lock(KindsLock());
    Observers().insert(kind, std::move(observer));
}

std::optional<std::vector<KeptReceived>> KeptReceivedRecords(CAdoConnection& db, const QString& kind)
{
    using namespace kept;
    std::vector<KeptReceived> out;
    if (!db.IsOpen() || !db.Object())
        return out;
    const Kind known = KindOf(kind);
    const QString databasePath = db.Object()->Path();
    std::lock_guard lock(StoreLock());
    for (const QString& path : {KeptResultsPath(databasePath), OwnKeptResultsPath(databasePath)}) {
        QString error;
        const std::optional<std::vector<Record>> records = KeptRecordsOf(db, path, kind, &error);
        if (!records)
            return std::nullopt;
        for (const Record& r : *records) {
            KeptRecordInfo info = InfoOf(known, r.bytes);
            if (info.state == KeptRecordInfo::State::Ok && info.received)
                out.push_back(std::move(*info.received));
        }
    }
    return out;
}

void SetKeptResultsCommitHook(std::function<void()> hook)
{
    using namespace kept;
    CommitHook() = std::move(hook);
}

std::optional<bool> IsLogged(CAdoConnection& db, const QString& logTable, int32_t sendId)
{
    using namespace kept;
    const std::optional<CAdoVariant> n =
        Scalar(db, QStringLiteral("select count(*) from %1 where SendID=?").arg(logTable), {CAdoVariant(sendId)});
    if (!n)
        return std::nullopt;
    return n->Integer() > 0;
}

}  // namespace foundation
