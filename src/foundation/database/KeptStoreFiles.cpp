// The kept store's files and their shapes: making, opening and moving them aside, the ids of
// their records, and keeping records in them (KeepResults).
#include "foundation/database/KeptStore.h"

#include "foundation/database/DatabasePassword.h"
#include "platform/Clock.h"
#include "platform/FileSync.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

#include <sqlcipher/sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <utility>

#include <algorithm>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation::kept {

namespace {

// The highest row id given to a record of each kept store in this session, by the store's file
// (under StoreLock): a store made anew after one was removed starts its ids above it, so that an
// id never names two records (the pages know a kept record by its id).
QHash<QString, int64_t>& GivenIds()
{
    static QHash<QString, int64_t> given;
    return given;
}

std::function<QString()>& KeepFaultHook()
{
    static std::function<QString()> hook;
    return hook;
}

// The name an unreadable kept store is moved aside to.
QString AsideName(const QString& path)
{
    return path + platform::Clock::Now().toString(QStringLiteral(".'damaged'-yyyyMMddHHmmsszzz"));
}

// Opens (and makes, when missing and `create`) the kept store at `path` with `password`, and
// its shape; nothing when it is missing (and not to be made) or cannot be opened. An empty
// file (a move that failed left it) is no store: it is removed. An existing store the key
// cannot read is moved aside for the next login to name, and a new one made. With `create`, a
// store of ours gets the tables it lacks; one of another shape is left as it is.
std::optional<Shape> OpenStoreAt(const QString& path, const QString& password, bool create, CAdoConnection& store,
                                 QString* error)
{
    // An empty file holds nothing, whatever journal lies beside it: it is no damage.
    if (const QFileInfo file(path); file.exists() && file.size() == 0) {
        if (!QFile::remove(path))
            return std::nullopt;
        QFile::remove(path + QStringLiteral("-journal"));
        platform::SyncFolderOf(path);
    }
    if (!QFile::exists(path)) {
        if (!create || !CAdoConnection::CreateDB(path, password, error))
            return std::nullopt;
        platform::SyncFolderOf(path);
    }
    bool readable = store.ConnectAccess(path, password) && Scalar(store, QStringLiteral("select count(*) from sqlite_master"));
    if (!readable && !create) {
        *error = ErrorOf(store, kNotReadWhy.arg(path));
        return std::nullopt;
    }
    if (!readable) {
        if (store.IsOpen() && store.LastFailureIsStore()) {
            *error = ErrorOf(store, kNotReadWhy.arg(path));
            return std::nullopt;
        }
        // Not readable with the key: never written over, never dropped.
        store.Close();
        if (!QFile::rename(path, AsideName(path) + kUnreported)) {
            *error = kNotMovedAsideWhy.arg(path);
            return std::nullopt;
        }
        platform::SyncFolderOf(path);
        if (!CAdoConnection::CreateDB(path, password, error))
            return std::nullopt;
        platform::SyncFolderOf(path);
        if (!store.ConnectAccess(path, password)) {
            *error = ErrorOf(store, kNotOpenedWhy.arg(path));
            return std::nullopt;
        }
    }
    std::optional<Shape> shape = ShapeOf(store, QStringLiteral("main"));
    if (!shape) {
        *error = ErrorOf(store, kNotReadWhy.arg(path));
        return std::nullopt;
    }
    if (!create || shape->foreign)
        return shape;
    if (!store.Execute(kCreateTable.arg(QString()))
        || (shape->results && !shape->headed
            && !store.Execute(QStringLiteral("alter table keptresult add column headed INTEGER NOT NULL DEFAULT 0")))
        || (shape->results && !shape->owned && !store.Execute(QStringLiteral("alter table keptresult add column owner TEXT")))) {
        *error = ErrorOf(store, kNotWrittenWhy.arg(path));
        return std::nullopt;
    }
    shape->results = shape->headed = shape->owned = true;
    return shape;
}

// Where the ids of our own store's records begin (KeptIdIn).
constexpr int64_t kOwnStoreIds = int64_t(1) << 48;

// The kept store to add records to: the one beside the database, or ours beside it while that
// one is of another shape; false with the reason when neither can take them. Our own store is
// ours alone: one of another shape is moved aside as a damaged one is (for the next login to
// name) and a fresh one made.
bool OpenStore(const QString& databasePath, const QString& password, CAdoConnection& store, QString* error,
               QString* opened = nullptr)
{
    const QString own = OwnKeptResultsPath(databasePath);
    for (const QString& path : {KeptResultsPath(databasePath), own}) {
        std::optional<Shape> shape = OpenStoreAt(path, password, true, store, error);
        if (shape && shape->foreign && path == own) {
            store.Close();
            if (!MoveAside(path, false, nullptr)) {
                *error = kOtherShapeWhy.arg(path);
                return false;
            }
            shape = OpenStoreAt(path, password, true, store, error);
        }
        if (!shape)
            return false;
        if (!shape->foreign) {
            if (opened)
                *opened = path;
            return true;
        }
        store.Close();
    }
    *error = kOtherShapeWhy.arg(own);
    return false;
}

// The live copies of running writers, by their store's file and row (under LiveLock).
QSet<std::pair<QString, int64_t>>& LiveRows()
{
    static QSet<std::pair<QString, int64_t>> rows;
    return rows;
}

std::mutex& LiveLock()
{
    static std::mutex lock;
    return lock;
}

// A store's file as the live copies know it, whatever form of its path a caller has.
QString LiveKey(const QString& store)
{
    return QFileInfo(store).absoluteFilePath();
}

bool HasLive(const QString& store)
{
    const QString key = LiveKey(store);
    std::lock_guard lock(LiveLock());
    for (const auto& [path, row] : LiveRows()) {
        if (path == key)
            return true;
    }
    return false;
}

struct FileIdentity {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file at `path` (nothing of it when it is missing).
FileIdentity IdentityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

// The first line of a small file of the system; empty when it cannot be read.
QByteArray FirstLine(const char* path)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readLine(256).trimmed();
}

// Process `pid` as an owner names it: its pid, its start since boot and the boot; empty when no
// such process runs.
QString OwnerOf(pid_t pid)
{
    const QByteArray stat = FirstLine(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData());
    // The fields after the command's name (which may hold blanks) begin with the state; the start
    // time is the 22nd field of the line, the 20th of those.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 1).simplified().split(' ');
    if (stat.isEmpty() || fields.size() < 20)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(pid)
        .arg(QString::fromLatin1(fields[19]), QString::fromLatin1(FirstLine("/proc/sys/kernel/random/boot_id")));
}

// Adds `records` of `kind` to the kept store beside `databasePath`, each one's place in
// `copies`; `live`: as live copies, noted so before any other user of the store can see them.
bool Keep(const QString& databasePath, const QString& password, const QString& kind, const QList<QByteArray>& records,
          QString* error, std::vector<LiveCopy>* copies, bool live)
{
    QString ignored;
    if (!error)
        error = &ignored;
    copies->clear();
    if (records.isEmpty())
        return true;
    if (KeepFaultHook()) {
        if (const QString why = KeepFaultHook()(); !why.isEmpty()) {
            *error = why;
            return false;
        }
    }
    std::lock_guard lock(StoreLock());
    CAdoConnection store;
    QString storePath;
    if (!OpenStore(databasePath, password, store, error, &storePath))
        return false;
    CAdoTransaction transaction(store);
    if (!transaction.IsOpen() || !StartAboveGiven(store, QString(), storePath)) {
        *error = ErrorOf(store, kNotWrittenWhy.arg(storePath));
        return false;
    }
    std::vector<int64_t> rowIds;
    const CAdoVariant owner = live ? CAdoVariant(OwnOwner()) : CAdoVariant();
    for (const QByteArray& r : records) {
        if (!store.Execute(QStringLiteral("insert into keptresult (kind, record, headed, owner) values (?, ?, 1, ?)"),
                           {kind, r, owner})) {
            *error = ErrorOf(store, kNotWrittenWhy.arg(storePath));
            return false;   // rolled back as the transaction leaves scope
        }
        rowIds.push_back(store.GetLastInsertId());
    }
    if (live) {
        // Noted before the commit: an apply waiting for the store's lock never takes them.
        std::lock_guard noted(LiveLock());
        for (int64_t id : rowIds)
            LiveRows().insert({LiveKey(storePath), id});
    }
    if (!transaction.Commit()) {
        *error = ErrorOf(store, kNotWrittenWhy.arg(storePath));
        if (live) {
            std::lock_guard noted(LiveLock());
            for (int64_t id : rowIds)
                LiveRows().remove({LiveKey(storePath), id});
        }
        return false;
    }
    const FileIdentity file = IdentityOf(storePath);
    for (int64_t id : rowIds) {
        NoteGiven(storePath, id);
        copies->push_back({storePath, id, KeptIdIn(storePath, databasePath, id), file.device, file.inode});
    }
    return true;
}

}  // namespace

// Every user of the kept store in the process goes through it under this lock: two lists
// keeping their results at the same close add to the one store in turn.
std::mutex& StoreLock()
{
    static std::mutex lock;
    return lock;
}

void NoteGiven(const QString& path, int64_t id)
{
    int64_t& given = GivenIds()[QFileInfo(path).absoluteFilePath()];
    given = std::max(given, id);
}

QString ErrorOf(const CAdoConnection& db, const QString& fallback)
{
    const QString text = ado::ReasonOf(db);
    return text.isEmpty() ? fallback : text;
}

// The first value of the first row of `sql` on `db`; nothing when it fails.
std::optional<CAdoVariant> Scalar(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(sql, params))
        return std::nullopt;
    CAdoVariant v;
    if (rs.IsEOF() || !rs.GetCollect(0, v))
        v = CAdoVariant(int32_t(0));
    rs.Close();
    return v;
}

// Has the next record of the store at `path` (on `db` as `schema`, with its dot, or nothing)
// take an id above every one given this session; false when that could not be written.
bool StartAboveGiven(CAdoConnection& db, const QString& schema, const QString& path)
{
    const int64_t given = GivenIds().value(QFileInfo(path).absoluteFilePath());
    // A keptresult made without AUTOINCREMENT (none of ours) has no sequence to raise.
    const std::optional<CAdoVariant> sequence =
        Scalar(db, QStringLiteral("select count(*) from %1sqlite_master where name='sqlite_sequence'").arg(schema));
    if (given == 0 || (sequence && sequence->Integer() == 0))
        return true;
    return db.Execute(QStringLiteral("insert into %1sqlite_sequence (name, seq) select 'keptresult', ?"
                                     " where not exists (select 1 from %1sqlite_sequence where name='keptresult')")
                          .arg(schema),
                      {CAdoVariant(given)})
           && db.Execute(QStringLiteral("update %1sqlite_sequence set seq=? where name='keptresult' and seq<?").arg(schema),
                         {CAdoVariant(given), CAdoVariant(given)});
}

// The shape of the kept store attached to `db` as `schema`; nothing when it cannot be read.
std::optional<Shape> ShapeOf(CAdoConnection& db, const QString& schema)
{
    Shape shape;
    CAdoRecordSet rs(&db);
    if (!rs.Open(QStringLiteral("select name from %1.sqlite_master where type='table'").arg(schema)))
        return std::nullopt;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CAdoVariant name;
        if (!rs.GetCollect(0, name))
            return std::nullopt;
        shape.results |= name.Text() == QLatin1String("keptresult");
        shape.aside |= name.Text() == QLatin1String("keptaside");
        shape.marks |= name.Text() == QLatin1String("keptforeign");
        shape.foreign |= !kOwnTables.contains(name.Text());
    }
    rs.Close();
    if (shape.results
        && !Scalar(db, QStringLiteral("select count(id), count(kind), count(record) from %1.keptresult where 0").arg(schema))) {
        shape.results = false;   // a keptresult of another shape
        shape.foreign = true;
    }
    shape.headed = shape.results && Scalar(db, QStringLiteral("select count(headed) from %1.keptresult where 0").arg(schema));
    shape.owned = shape.results && Scalar(db, QStringLiteral("select count(owner) from %1.keptresult where 0").arg(schema));
    return shape;
}

int64_t KeptIdIn(const QString& storePath, const QString& databasePath, int64_t rowId)
{
    return storePath == OwnKeptResultsPath(databasePath) ? kOwnStoreIds + rowId : rowId;
}

// A connection of its own to the database of `db`, with the kept store beside it attached,
// its statements waiting at most kApplyBusyMs for a lock.
Attached AttachStore(CAdoConnection& db, const QString& path, CAdoConnection& apply, QString* error)
{
    apply.UseFileOf(db);
    if (!apply.Open(QString())) {
        *error = ErrorOf(apply, kDatabaseNotOpenedWhy);
        return Attached::Locked;
    }
    apply.SetBusyTimeout(kApplyBusyMs);
    if (!apply.AttachKeyed(path, kSchema)) {
        *error = ErrorOf(apply, kNotOpenedWhy.arg(path));
        return apply.LastFailureIsStore() ? Attached::Locked : Attached::Unreadable;
    }
    if (!Scalar(apply, QStringLiteral("select count(*) from kept.sqlite_master"))) {
        *error = ErrorOf(apply, kNotReadWhy.arg(path));
        const bool locked = apply.LastFailureIsStore();
        apply.Detach(kSchema);
        return locked ? Attached::Locked : Attached::Unreadable;
    }
    return Attached::Ok;
}

// Makes the kept store's file, empty and readable by the user alone, when it is missing: the
// attach keys it.
bool MakeStoreFile(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST)
            return true;
        *error = errno == ENOSPC || errno == EDQUOT ? ado::Reason(SQLITE_FULL, path)
                 : errno == EACCES || errno == EPERM ? ado::Reason(SQLITE_PERM, path)
                                                     : ado::FileNotMadeReason(path);
        return false;
    }
    ::close(fd);
    platform::SyncFolderOf(path);
    return true;
}

QString OwnOwner()
{
    return OwnerOf(::getpid());
}

bool HeldLive(const QString& path, const Record& r, QHash<QString, bool>& owners)
{
    if (IsLive(path, r.id))
        return true;
    if (r.owner.isEmpty())
        return false;
    const auto known = owners.constFind(r.owner);
    if (known != owners.constEnd())
        return *known;
    // This process's own rows are live only while one of its writers notes them (IsLive).
    const bool runs = r.owner != OwnOwner() && OwnerOf(pid_t(r.owner.section(QLatin1Char(':'), 0, 0).toInt())) == r.owner;
    owners.insert(r.owner, runs);
    return runs;
}

// Removes the kept store once it is empty; false with the reason when it stays.
bool RemoveStore(const QString& path, QString* error)
{
    if (!QFile::remove(path) && QFile::exists(path)) {
        *error = kNotRemovedWhy.arg(path);
        return false;
    }
    QFile::remove(path + QStringLiteral("-journal"));
    platform::SyncFolderOf(path);
    return true;
}

// Moves an unreadable kept store aside (still encrypted): named now when `told`, else by the
// next login.
bool MoveAside(const QString& path, bool told, QStringList* damaged)
{
    const QString aside = AsideName(path);
    if (!QFile::rename(path, told ? aside : aside + kUnreported))
        return false;
    QFile::remove(path + QStringLiteral("-journal"));
    platform::SyncFolderOf(path);
    if (told)
        *damaged << aside;
    return true;
}

// Names the unreadable stores moved aside from `path` that no login has named yet.
void TellDamaged(const QString& path, QStringList& damaged)
{
    const QFileInfo info(path);
    for (const QFileInfo& f :
         info.dir().entryInfoList({info.fileName() + QStringLiteral(".damaged-*") + kUnreported}, QDir::Files)) {
        const QString told = f.absoluteFilePath().chopped(kUnreported.size());
        damaged << (QFile::rename(f.absoluteFilePath(), told) ? told : f.absoluteFilePath());
    }
}

// The SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray HashOf(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return hash.result();
}

}  // namespace foundation::kept

namespace foundation {

QString KeptResultsPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".kept");
}

QString OwnKeptResultsPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".own.kept");
}

bool KeepResults(const QString& databasePath, const QString& password, const QString& kind,
                 const QList<QByteArray>& records, QString* error)
{
    return KeepResults(databasePath, password, kind, records, error, nullptr);
}

bool KeepResults(const QString& databasePath, const QString& password, const QString& kind,
                 const QList<QByteArray>& records, QString* error, std::vector<int64_t>* ids)
{
    using namespace kept;
    std::vector<LiveCopy> copies;
    if (!Keep(databasePath, password, kind, records, error, &copies, false))
        return false;
    if (ids) {
        ids->clear();
        for (const LiveCopy& c : copies)
            ids->push_back(c.id);
    }
    return true;
}

bool KeepLive(const QString& databasePath, const QString& password, const QString& kind,
              const QList<QByteArray>& records, std::vector<LiveCopy>* copies, QString* error)
{
    using namespace kept;
    return Keep(databasePath, password, kind, records, error, copies, true);
}

void ReleaseLive(const std::vector<LiveCopy>& copies)
{
    using namespace kept;
    std::lock_guard lock(LiveLock());
    for (const LiveCopy& c : copies) {
        if (c.row != 0)
            LiveRows().remove({LiveKey(c.store), c.row});
    }
}

void ForgetLive(const QString& databasePath, const QString& password, const std::vector<LiveCopy>& copies)
{
    using namespace kept;
    if (std::none_of(copies.begin(), copies.end(), [](const LiveCopy& c) { return c.row != 0; }))
        return;
    std::lock_guard lock(StoreLock());
    QStringList stores;
    {
        std::lock_guard live(LiveLock());
        for (const LiveCopy& c : copies) {
            if (c.row == 0)
                continue;
            LiveRows().remove({LiveKey(c.store), c.row});
            if (!stores.contains(c.store))
                stores << c.store;
        }
    }
    // A store that keeps nothing else (no record, none set aside, no note, no table of another
    // shape, no live copy) goes, as an apply that emptied it would remove it.
    for (const QString& path : stores) {
        if (HasLive(path) || QFile::exists(OldKeptResultsPath(databasePath)))
            continue;
        CAdoConnection store;
        QString error;
        const std::optional<Shape> shape = OpenStoreAt(path, password, false, store, &error);
        if (!shape || shape->aside || shape->marks || shape->foreign)
            continue;
        const std::optional<CAdoVariant> n =
            shape->results ? Scalar(store, QStringLiteral("select count(*) from keptresult")) : CAdoVariant(int32_t(0));
        const std::optional<CAdoVariant> moved =
            Scalar(store, QStringLiteral("select count(*) from sqlite_master where name='keptmoved'"));
        store.Close();
        if (n && n->Integer() == 0 && moved && moved->Integer() == 0)
            (void)RemoveStore(path, &error);   // an empty store left is removed by the next apply
    }
}

bool KeptStoreBusy()
{
    using namespace kept;
    std::unique_lock lock(StoreLock(), std::try_to_lock);
    return !lock.owns_lock();
}

void DropLostCopies(const QString& password, std::vector<LiveCopy>& copies)
{
    using namespace kept;
    QStringList stores;
    for (const LiveCopy& c : copies) {
        if (c.row != 0 && !stores.contains(c.store))
            stores << c.store;
    }
    if (stores.isEmpty())
        return;
    std::lock_guard lock(StoreLock());
    for (const QString& path : stores) {
        const auto first = std::find_if(copies.begin(), copies.end(), [&](const LiveCopy& c) { return c.row != 0 && c.store == path; });
        // Removed, or another file in its place: the copies went with the file.
        bool lost = !(IdentityOf(path) == FileIdentity{first->device, first->inode});
        if (!lost) {
            bool damaged = QFileInfo(path).size() == 0;
            if (!damaged) {
                CAdoConnection store;
                const bool read = store.ConnectAccess(path, password) && store.SetBusyTimeout(kApplyBusyMs)
                                  && Scalar(store, QStringLiteral("select count(*) from sqlite_master"))
                                  && Scalar(store, QStringLiteral("select count(id), count(record) from keptresult"));
                // Another connection holding it says nothing of its copies: they are looked at again.
                damaged = !read && !store.LastFailureIsLock();
            }
            lost = damaged && MoveAside(path, false, nullptr);
        }
        if (!lost)
            continue;
        std::vector<LiveCopy> gone;
        for (LiveCopy& c : copies) {
            if (c.row != 0 && c.store == path) {
                gone.push_back(c);
                c = {};
            }
        }
        ReleaseLive(gone);
    }
}

std::optional<std::vector<bool>> LiveCopiesIn(CAdoConnection& db, const QStringList& stores, const QStringList& schemas,
                                              const std::vector<LiveCopy>& copies)
{
    std::vector<QSet<int64_t>> rows(size_t(stores.size()));
    for (qsizetype s = 0; s < stores.size() && s < schemas.size(); ++s) {
        CAdoRecordSet rs(&db);
        if (!rs.Open(QStringLiteral("select id from %1.keptresult").arg(schemas[s])))
            return std::nullopt;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            CAdoVariant id;
            if (!rs.GetCollect(0, id))
                return std::nullopt;
            rows[size_t(s)].insert(id.Integer());
        }
    }
    std::vector<bool> present;
    present.reserve(copies.size());
    for (const LiveCopy& c : copies) {
        const qsizetype s = c.row != 0 ? stores.indexOf(c.store) : -1;
        present.push_back(s >= 0 && s < schemas.size() && rows[size_t(s)].contains(c.row));
    }
    return present;
}

bool LiveCopiesGone(const QString& password, const std::vector<LiveCopy>& copies)
{
    using namespace kept;
    QStringList stores;
    for (const LiveCopy& c : copies) {
        if (c.row != 0 && !stores.contains(c.store))
            stores << c.store;
    }
    for (const QString& path : stores) {
        CAdoConnection store;
        if (!QFile::exists(path) || !store.ConnectAccess(path, password))
            return false;
        const std::optional<std::vector<bool>> present = LiveCopiesIn(store, {path}, {QStringLiteral("main")}, copies);
        if (!present || std::find(present->begin(), present->end(), true) != present->end())
            return false;
    }
    return true;
}

bool IsLive(const QString& store, int64_t row)
{
    using namespace kept;
    const QString key = LiveKey(store);
    std::lock_guard lock(LiveLock());
    return LiveRows().contains({key, row});
}

bool KeepResults(const QString& databasePath, const QString& kind, const QList<QByteArray>& records, QString* error)
{
    return KeepResults(databasePath, LocalDatabasePassword(), kind, records, error);
}

int KeptResultCount(const QString& databasePath, const QString& password)
{
    using namespace kept;
    std::lock_guard lock(StoreLock());
    int count = 0;
    for (const QString& path : {KeptResultsPath(databasePath), OwnKeptResultsPath(databasePath)}) {
        CAdoConnection store;
        QString error;
        const std::optional<Shape> shape = OpenStoreAt(path, password, false, store, &error);
        if (!shape || !shape->results)
            continue;
        CAdoRecordSet rs(&store);
        if (!rs.Open(QStringLiteral("select id, %1 from keptresult").arg(shape->owned ? QStringLiteral("owner") : QStringLiteral("null"))))
            continue;
        QHash<QString, bool> owners;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            CAdoVariant id, owner;
            if (rs.GetCollect(0, id) && rs.GetCollect(1, owner)
                && !HeldLive(path, {id.Integer(), {}, {}, owner.IsNull() ? QString() : owner.Text()}, owners))
                ++count;
        }
    }
    return count;
}

int KeptResultCount(const QString& databasePath)
{
    return KeptResultCount(databasePath, LocalDatabasePassword());
}

void SetKeepResultsFaultHook(std::function<QString()> hook)
{
    using namespace kept;
    KeepFaultHook() = std::move(hook);
}

}  // namespace foundation
