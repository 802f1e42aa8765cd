#include "foundation/database/KeptResults.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/RecordByRecord.h"
#include "platform/Clock.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace foundation {

namespace {

// The end of the name of an unreadable kept store moved aside while results were kept, until
// a login has told the user of it.
const QString kUnreported = QStringLiteral(".unreported");
// The kept store's schema name on the connection that applies it.
const QString kSchema = QStringLiteral("kept");
// The kept store's tables (%1: the schema with its dot, or nothing). `headed`: the record begins
// with its format version (0 in stores made before formats were kept: format 1 without one).
const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS %1keptresult (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, record BLOB NOT NULL,"
    " headed INTEGER NOT NULL DEFAULT 0)");
// Records set aside: not readable, or of another format; `told` once a login has named them.
const QString kCreateAside = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS %1keptaside (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, record BLOB NOT NULL,"
    " reason TEXT, told INTEGER NOT NULL DEFAULT 0)");
// The tables a kept store of this shape may hold; any other makes it a store of another shape.
const QStringList kOwnTables = {QStringLiteral("keptresult"), QStringLiteral("keptaside"), QStringLiteral("keptmoved"),
                                QStringLiteral("keptforeign"), QStringLiteral("sqlite_sequence")};
// Hashes of the previous build's files whose results were moved into the store.
const QString kCreateMoved = QStringLiteral("CREATE TABLE IF NOT EXISTS %1keptmoved (hash BLOB PRIMARY KEY)");
// In our own store: the hash of the store of another shape beside it the login last named.
const QString kCreateForeign = QStringLiteral("CREATE TABLE IF NOT EXISTS %1keptforeign (hash BLOB NOT NULL)");
// Why the kept store failed, when the driver tells nothing of its own (%1: the file).
const QString kNotOpenedWhy = QStringLiteral("无法打开上次退出时保留的文件（%1）");
const QString kNotReadWhy = QStringLiteral("无法读取上次退出时保留的文件（%1）");
const QString kNotWrittenWhy = QStringLiteral("无法写入上次退出时保留的文件（%1）");
const QString kNotRemovedWhy = QStringLiteral("无法删除上次退出时保留的文件（%1）");
const QString kNotMovedAsideWhy = QStringLiteral("上次退出时保留的文件无法读取，也无法改名保留（%1）");
const QString kOtherShapeWhy = QStringLiteral("上次退出时保留的文件格式不符，也无法改名保留（%1）");
const QString kOldNotMovedWhy = QStringLiteral("无法将旧版本保留的文件移入新的保留文件（%1）");
const QString kDatabaseNotOpenedWhy = QStringLiteral("本地数据库无法打开");
const QString kDatabaseNotWrittenWhy = QStringLiteral("本地数据库正被其他程序占用或无法写入");
const QString kRefusedWhy = QStringLiteral("数据库拒绝了该记录");
// Records stored in one transaction at most; a piece the database refuses is split down to the records it refuses alone.
constexpr int kPiece = 500;

struct Kind {
    KeptResultsWriter write;
    KeptRecordReader read;
};

struct Record {
    int64_t id = 0;
    QString kind;
    QByteArray bytes;   // headed: format version first
};

// What the kept store holds besides its records.
struct Shape {
    bool results = false;   // a keptresult table of this shape
    bool headed = false;    // ... with its `headed` column
    bool aside = false;     // a keptaside table
    bool marks = false;     // a keptforeign table
    bool foreign = false;   // a table of another shape: never written
};

// Every user of the kept store in the process goes through it under this lock: two lists
// keeping their results at the same close add to the one store in turn.
std::mutex& StoreLock()
{
    static std::mutex lock;
    return lock;
}

// The highest row id given to a record of each kept store in this session, by the store's file
// (under StoreLock): a store made anew after one was removed starts its ids above it, so that an
// id never names two records (the pages know a kept record by its id).
QHash<QString, int64_t>& GivenIds()
{
    static QHash<QString, int64_t> given;
    return given;
}

void NoteGiven(const QString& path, int64_t id)
{
    int64_t& given = GivenIds()[QFileInfo(path).absoluteFilePath()];
    given = std::max(given, id);
}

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

Kind KindOf(const QString& kind)
{
    std::lock_guard lock(KindsLock());
    return Kinds().value(kind);
}

QHash<QString, KeptApplyObserver>& Observers()
{
    static QHash<QString, KeptApplyObserver> observers;
    return observers;
}

KeptApplyObserver ObserverOf(const QString& kind)
{
    std::lock_guard lock(KindsLock());
    return Observers().value(kind);
}

std::function<void()>& CommitHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<QString()>& KeepFaultHook()
{
    static std::function<QString()> hook;
    return hook;
}

bool SyncFolder(const QString& file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QString ErrorOf(const CAdoConnection& db, const QString& fallback)
{
    const QString text = ado::ReasonOf(db);
    return text.isEmpty() ? fallback : text;
}

// The name an unreadable kept store is moved aside to.
QString AsideName(const QString& path)
{
    return path + platform::Clock::Now().toString(QStringLiteral(".'damaged'-yyyyMMddHHmmsszzz"));
}

// The first value of the first row of `sql` on `db`; nothing when it fails.
std::optional<CAdoVariant> Scalar(CAdoConnection& db, const QString& sql, const AdoParams& params = {})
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
std::optional<Shape> ShapeOf(CAdoConnection& db, const QString& schema = kSchema)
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
    return shape;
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
        SyncFolder(path);
    }
    if (!QFile::exists(path)) {
        if (!create)
            return std::nullopt;
        if (!CAdoConnection::CreateDB(path, password)) {
            *error = ado::FileNotMadeReason(path);
            return std::nullopt;
        }
        SyncFolder(path);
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
        if (!QFile::rename(path, AsideName(path) + kUnreported) || !CAdoConnection::CreateDB(path, password)
            || !store.ConnectAccess(path, password)) {
            *error = kNotMovedAsideWhy.arg(path);
            return std::nullopt;
        }
        SyncFolder(path);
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
            && !store.Execute(QStringLiteral("alter table keptresult add column headed INTEGER NOT NULL DEFAULT 0")))) {
        *error = ErrorOf(store, kNotWrittenWhy.arg(path));
        return std::nullopt;
    }
    shape->results = shape->headed = true;
    return shape;
}

// A record's id as the pages know it: its row id in the store beside the database, or in our
// own store moved past every id the other can hold, so that the two stores never share one.
constexpr int64_t kOwnStoreIds = int64_t(1) << 48;

int64_t KeptIdIn(const QString& storePath, const QString& databasePath, int64_t rowId)
{
    return storePath == OwnKeptResultsPath(databasePath) ? kOwnStoreIds + rowId : rowId;
}

bool MoveAside(const QString& path, bool told, QStringList* damaged);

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

// A record kept without its format version, as one with it: format 1.
QByteArray Headed(const QByteArray& bare)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(1);
    return bytes + bare;
}

// The records of the kept store attached to `db` (of `kind` only, unless empty), in their
// order, each with its format version first.
std::optional<std::vector<Record>> ReadRecords(CAdoConnection& db, const Shape& shape, const QString& kind = {})
{
    std::vector<Record> records;
    if (!shape.results)
        return records;
    const QString select = QStringLiteral("select id, kind, record, %1 from kept.keptresult")
                               .arg(shape.headed ? QStringLiteral("headed") : QStringLiteral("0"));
    CAdoRecordSet rs(&db);
    const bool open = kind.isEmpty() ? rs.Open(select + QStringLiteral(" order by id"))
                                     : rs.OpenWith(select + QStringLiteral(" where kind=? order by id"), {kind});
    if (!open)
        return std::nullopt;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        CAdoVariant id, k, bytes, headed;
        if (!rs.GetCollect(0, id) || !rs.GetCollect(1, k) || !rs.GetCollect(2, bytes) || !rs.GetCollect(3, headed))
            return std::nullopt;
        records.push_back({id.Integer(), k.Text(), headed.Integer() != 0 ? bytes.Bytes() : Headed(bytes.Bytes())});
    }
    rs.Close();
    return records;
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

// A connection of its own to the database of `db`, with the kept store beside it attached,
// its statements waiting at most kApplyBusyMs for a lock.
enum class Attached { Ok, Locked, Unreadable };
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

// Stores `piece` (records of one kind) and takes them out of the kept store, in one transaction.
bool StorePiece(CAdoConnection& apply, const KeptResultsWriter& write, const std::vector<Record>& records, size_t from,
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
    if (CommitHook())
        CommitHook()();
    return true;
}

// Removes the kept store once it is empty; false with the reason when it stays.
bool RemoveStore(const QString& path, QString* error)
{
    if (!QFile::remove(path) && QFile::exists(path)) {
        *error = kNotRemovedWhy.arg(path);
        return false;
    }
    QFile::remove(path + QStringLiteral("-journal"));
    SyncFolder(path);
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
    SyncFolder(path);
    if (told)
        *damaged << aside;
    return true;
}

KeptRecordInfo InfoOf(const Kind& kind, const QByteArray& bytes)
{
    return kind.read ? kind.read(bytes) : KeptRecordInfo{KeptRecordInfo::State::Ok, {}, {}, {}};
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
                readable.push_back({id.Integer(), kind.Text(), bytes.Bytes()});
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

// Makes the kept store's file, empty and readable by the user alone, when it is missing: the
// attach keys it.
bool MakeStoreFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    SyncFolder(path);
    return true;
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
        SyncFolder(file);
    }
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

// Stores what the kept store at `path` keeps (moving the previous build's `oldFiles` into it
// first, unless it is of another shape) and removes it once it keeps nothing.
Visit ApplyStore(CAdoConnection& db, const QString& path, const QStringList& oldFiles, bool reportDamaged,
                 const Beside& beside, QStringList& damaged, KeptResultsOutcome& outcome)
{
    Visit visit;
    const QString databasePath = db.Object()->Path();
    const bool make = !oldFiles.isEmpty() || (beside.note && !beside.hash.isEmpty());
    if (make && !MakeStoreFile(path)) {
        outcome.stuck = path;
        outcome.error = ado::FileNotMadeReason(path);
        return visit;
    }
    visit.reached = true;
    if (!QFile::exists(path))
        return visit;
    QString error;
    if (!make && QFileInfo(path).size() == 0) {
        // Left empty by a move that failed: no store, and no damage.
        if (!RemoveStore(path, &error)) {
            outcome.stuck = path;
            outcome.error = error;
        }
        return visit;
    }

    CAdoConnection apply;
    const Attached attached = AttachStore(db, path, apply, &error);
    if (attached != Attached::Ok) {
        apply.Close();
        if (attached == Attached::Locked || !MoveAside(path, reportDamaged, &damaged)) {
            visit.reached = false;
            outcome.stuck = path;
            outcome.error = error;
        }
        return visit;
    }
    std::optional<Shape> shape = ShapeOf(apply);
    if (shape && shape->foreign && path == OwnKeptResultsPath(databasePath)) {
        // Our own store of another shape is no store of ours: moved aside as a damaged one is,
        // and a fresh one made when there is something to note in it.
        apply.Detach(kSchema);
        apply.Close();
        if (!MoveAside(path, reportDamaged, &damaged)) {
            visit.reached = false;
            outcome.stuck = path;
            outcome.error = kOtherShapeWhy.arg(path);
            return visit;
        }
        return ApplyStore(db, path, oldFiles, reportDamaged, beside, damaged, outcome);
    }
    if (shape && !shape->foreign && !oldFiles.isEmpty()) {
        MoveOldFiles(apply, path, oldFiles, reportDamaged, outcome);
        shape = ShapeOf(apply);
    }
    // Records set aside that this build reads are stored with the others (still aside when
    // the store cannot be written now).
    if (shape && shape->aside && shape->results && (shape->headed || !shape->foreign) && TakeBackReadable(apply, *shape, path))
        shape = ShapeOf(apply);
    const std::optional<std::vector<Record>> records = shape ? ReadRecords(apply, *shape) : std::nullopt;
    if (!records) {
        outcome.error = ErrorOf(apply, kNotReadWhy.arg(path));
        const bool locked = apply.LastFailureIsStore();
        apply.Detach(kSchema);
        apply.Close();
        if (!locked && MoveAside(path, reportDamaged, &damaged)) {
            outcome.error.clear();
        } else {
            visit.reached = false;
            outcome.stuck = path;
        }
        return visit;
    }
    for (const Record& r : *records)
        NoteGiven(path, r.id);
    visit.foreign = shape->foreign;
    visit.ours = shape->results;
    const int leftBefore = outcome.left;
    const std::vector<Record>& all = *records;
    bool locked = false;
    QString lockedWhy;   // why the store failed, once it did
    const auto fail = [&] {
        locked = true;
        lockedWhy = ErrorOf(apply, kDatabaseNotWrittenWhy);
    };
    bool aside = shape->aside;
    for (size_t at = 0; at < all.size();) {
        // The run of records of one kind from `at`, stored a piece at a time.
        size_t end = at;
        while (end < all.size() && all[end].kind == all[at].kind)
            ++end;
        const Kind kind = KindOf(all[at].kind);
        const KeptApplyObserver observer = ObserverOf(all[at].kind);
        std::vector<Record> usable;
        std::vector<KeptRecordInfo> infos;
        if (locked
            || !SplitUsable(apply, kind, {all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(end)}, usable,
                            infos, aside)) {
            QString why = lockedWhy;
            if (!locked) {
                // The set-aside could not be written.
                why = ErrorOf(apply, kDatabaseNotWrittenWhy);
                if (apply.LastFailureIsStore())
                    fail();
            }
            for (size_t i = at; i < end; ++i)
                Leave(outcome, InfoOf(kind, all[i].bytes), why);
            at = end;
            continue;
        }
        // Each piece follows the writers' rule (RecordByRecord.h): only a record the database
        // refuses alone stays kept, and a store that fails leaves the rest kept for later.
        for (size_t from = 0; from < usable.size(); from += kPiece) {
            const size_t n = std::min(size_t(kPiece), usable.size() - from);
            const WrittenInOrder written =
                locked ? WrittenInOrder{0, true}
                       : WriteRecordByRecord(
                             n,
                             [&](size_t i, size_t count) {
                                 if (!StorePiece(apply, kind.write, usable, from + i, count))
                                     return false;
                                 outcome.stored += int(count);
                                 if (observer.stored) {
                                     std::vector<int64_t> ids;
                                     ids.reserve(count);
                                     for (size_t k = from + i; k < from + i + count; ++k)
                                         ids.push_back(KeptIdIn(path, databasePath, usable[k].id));
                                     observer.stored(databasePath, ids);
                                 }
                                 return true;
                             },
                             [&] { return apply.LastFailureIsStore(); },
                             [&](size_t i) {
                                 const KeptRecordInfo& info = infos[from + i];
                                 if (info.received)
                                     outcome.leftRecords << KeptReceivedText(*info.received);
                                 else if (!info.label.isEmpty())
                                     outcome.leftNumbers << info.label;
                                 const QString why = ErrorOf(apply, kRefusedWhy);
                                 Leave(outcome, info, why);
                                 if (observer.refused) {
                                     const Record& r = usable[from + i];
                                     observer.refused(databasePath, KeptIdIn(path, databasePath, r.id), r.bytes, why);
                                 }
                             });
            if (written.storeFailed) {
                if (!locked)
                    fail();
                for (size_t i = from + written.done; i < from + n; ++i)
                    Leave(outcome, infos[i], lockedWhy);
            }
        }
        at = end;
    }
    if (aside && reportDamaged)
        NameSetAside(apply, path, outcome);
    if (aside) {
        // Records taken back and stored leave the set-aside table empty.
        const std::optional<CAdoVariant> n = Scalar(apply, QStringLiteral("select count(*) from kept.keptaside"));
        aside = !n || n->Integer() > 0;
    }
    bool marked = shape->marks;
    if (beside.note) {
        visit.name = NoteBeside(apply, *shape, beside.hash);
        marked = !beside.hash.isEmpty();
    }
    apply.Detach(kSchema);
    apply.Close();
    // A store that keeps records set aside, tables of another shape or a note of the store
    // beside it stays; so does one that notes a previous build's file still there.
    const QString oldPath = OldKeptResultsPath(db.Object()->Path());
    if (outcome.left == leftBefore && !aside && !shape->foreign && !marked && !(QFile::exists(oldPath) && ParseOld(oldPath))
        && !RemoveStore(path, &error)) {
        outcome.stuck = path;
        outcome.error = error;
    }
    return visit;
}

KeptResultsOutcome Apply(CAdoConnection& db, bool reportDamaged)
{
    KeptResultsOutcome outcome;
    if (!db.IsOpen() || !db.Object())
        return outcome;
    std::lock_guard lock(StoreLock());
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
    const Visit kept = ApplyStore(db, path, oldFiles, reportDamaged, {}, damaged, outcome);
    // Our own store, while the store beside the database is of another shape (and after).
    Beside beside{reportDamaged && kept.reached, {}};
    if (kept.foreign && !kept.ours)
        beside.hash = HashOf(path);
    const int stored = outcome.stored;
    const Visit ours =
        ApplyStore(db, own, kept.foreign ? oldFiles : QStringList{}, reportDamaged, beside, damaged, outcome);
    if (outcome.stored > stored) {
        outcome.storedBeside = outcome.stored - stored;
        outcome.beside = own;
    }
    if (reportDamaged && kept.foreign && !kept.ours && (ours.name || !ours.reached))
        outcome.otherShape = path;
    outcome.damagedKeptAs = damaged.join(QStringLiteral("\r\n"));
    return outcome;
}

// The records of `kind` the kept store at `path` holds (none when it is missing); nothing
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
    return records;
}

}  // namespace

QString KeptResultsPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".kept");
}

QString OwnKeptResultsPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".own.kept");
}

QString OldKeptResultsPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".unsaved");
}

void ForgetOldKeptFiles(const KeptResultsOutcome& outcome)
{
    for (const QString& file : outcome.oldUnreadable)
        QFile::remove(file);
    if (!outcome.oldUnreadable.isEmpty())
        SyncFolder(outcome.oldUnreadable.front());
}

bool KeepResults(const QString& databasePath, const QString& password, const QString& kind,
                 const QList<QByteArray>& records, QString* error)
{
    return KeepResults(databasePath, password, kind, records, error, nullptr);
}

bool KeepResults(const QString& databasePath, const QString& password, const QString& kind,
                 const QList<QByteArray>& records, QString* error, std::vector<int64_t>* ids)
{
    QString ignored;
    if (!error)
        error = &ignored;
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
    for (const QByteArray& r : records) {
        if (!store.Execute(QStringLiteral("insert into keptresult (kind, record, headed) values (?, ?, 1)"), {kind, r})) {
            *error = ErrorOf(store, kNotWrittenWhy.arg(storePath));
            return false;   // rolled back as the transaction leaves scope
        }
        rowIds.push_back(store.GetLastInsertId());
    }
    if (!transaction.Commit()) {
        *error = ErrorOf(store, kNotWrittenWhy.arg(storePath));
        return false;
    }
    for (int64_t id : rowIds)
        NoteGiven(storePath, id);
    if (ids) {
        ids->clear();
        for (int64_t id : rowIds)
            ids->push_back(KeptIdIn(storePath, databasePath, id));
    }
    return true;
}

bool KeepResults(const QString& databasePath, const QString& kind, const QList<QByteArray>& records, QString* error)
{
    return KeepResults(databasePath, LocalDatabasePassword(), kind, records, error);
}

int KeptResultCount(const QString& databasePath, const QString& password)
{
    std::lock_guard lock(StoreLock());
    int count = 0;
    for (const QString& path : {KeptResultsPath(databasePath), OwnKeptResultsPath(databasePath)}) {
        CAdoConnection store;
        QString error;
        const std::optional<Shape> shape = OpenStoreAt(path, password, false, store, &error);
        if (!shape || !shape->results)
            continue;
        const std::optional<CAdoVariant> n = Scalar(store, QStringLiteral("select count(*) from keptresult"));
        count += n ? int(n->Integer()) : 0;
    }
    return count;
}

int KeptResultCount(const QString& databasePath)
{
    return KeptResultCount(databasePath, LocalDatabasePassword());
}

void RegisterKeptResults(const QString& kind, KeptResultsWriter write, KeptRecordReader read)
{
    std::lock_guard lock(KindsLock());
    Kinds().insert(kind, {std::move(write), std::move(read)});
}

void ObserveKeptApply(const QString& kind, KeptApplyObserver observer)
{
    std::lock_guard lock(KindsLock());
    Observers().insert(kind, std::move(observer));
}

KeptResultsOutcome ApplyKeptResults(CAdoConnection& db)
{
    return Apply(db, true);
}

QStringList KeptResultsMessages(const KeptResultsOutcome& outcome)
{
    QStringList texts;
    for (const KeptNotice& notice : KeptResultsNotices(outcome))
        texts << notice.text;
    return texts;
}

std::vector<KeptNotice> KeptResultsNotices(const KeptResultsOutcome& outcome)
{
    std::vector<KeptNotice> notices;
    // The warnings, gathered as texts; the records read and stored are told as information.
    QStringList texts;
    const auto flush = [&] {
        for (const QString& text : texts)
            notices.push_back({text, true});
        texts.clear();
    };
    if (!outcome.oldUnreadable.isEmpty())
        texts << kKeptResultsOldUnreadableText.arg(outcome.oldUnreadable.join(QStringLiteral("\r\n")));
    if (!outcome.damagedKeptAs.isEmpty())
        texts << kKeptResultsDamagedText.arg(outcome.damagedKeptAs);
    if (outcome.setAside > 0)
        texts << kKeptResultsSetAsideText.arg(outcome.setAside).arg(outcome.setAsideIn);
    if (!outcome.otherShape.isEmpty())
        texts << kKeptResultsOtherShapeText.arg(outcome.otherShape);
    flush();
    if (outcome.storedBeside > 0)
        notices.push_back({kKeptResultsBesideText.arg(outcome.storedBeside).arg(outcome.beside), false});
    // Records left, and those the database refused named (20 at most, then their count).
    const auto left = [&](const QString& text, int n, const QString& why, const QStringList& named, const QString& list,
                          const QString& separator, const QString& more) {
        if (n <= 0)
            return;
        constexpr qsizetype kNamed = 20;
        QString told = text.arg(n).arg(why);
        if (!named.isEmpty()) {
            QString names = named.mid(0, kNamed).join(separator);
            if (named.size() > kNamed)
                names += more.arg(named.size());
            told += list.arg(names);
        }
        texts << told;
    };
    left(kKeptResultsLeftText, outcome.left - outcome.leftReceived, outcome.error, outcome.leftNumbers,
         kKeptResultsLeftNumbersText, QStringLiteral("、"), QStringLiteral("等%1个"));
    left(kKeptReceivedLeftText, outcome.leftReceived, outcome.receivedError, outcome.leftRecords,
         kKeptReceivedLeftRecordsText, QStringLiteral("\r\n"), QStringLiteral("\r\n等%1条"));
    if (outcome.left == 0 && !outcome.stuck.isEmpty()) {
        texts << kKeptResultsStuckText.arg(outcome.stuck, outcome.error);
    }
    flush();
    return notices;
}

KeptForItems KeptResultsForItems(CAdoConnection& db, const QString& kind, const std::vector<int32_t>& itemIds)
{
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
        if (QFile::exists(oldPath) && ParseOld(oldPath)) {
            out.unknown = true;
            out.error = moved.error.isEmpty() ? oldPath : moved.error;
            return out;
        }
    }
    const Kind kept = KindOf(kind);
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
                const KeptRecordInfo info = InfoOf(kept, r.bytes);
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

QString KeptReceivedText(const KeptReceived& record)
{
    // The start of the text, on one line.
    constexpr qsizetype kStart = 20;
    QString text = record.text.simplified();
    if (text.size() > kStart)
        text = text.left(kStart) + QStringLiteral("…");
    return kKeptReceivedLineText.arg(record.what, record.sender, text);
}

std::optional<std::vector<KeptReceived>> KeptReceivedRecords(CAdoConnection& db, const QString& kind)
{
    std::vector<KeptReceived> out;
    if (!db.IsOpen() || !db.Object())
        return out;
    const Kind kept = KindOf(kind);
    const QString databasePath = db.Object()->Path();
    std::lock_guard lock(StoreLock());
    for (const QString& path : {KeptResultsPath(databasePath), OwnKeptResultsPath(databasePath)}) {
        QString error;
        const std::optional<std::vector<Record>> records = KeptRecordsOf(db, path, kind, &error);
        if (!records)
            return std::nullopt;
        for (const Record& r : *records) {
            KeptRecordInfo info = InfoOf(kept, r.bytes);
            if (info.state == KeptRecordInfo::State::Ok && info.received)
                out.push_back(std::move(*info.received));
        }
    }
    return out;
}

void SetKeptResultsCommitHook(std::function<void()> hook)
{
    CommitHook() = std::move(hook);
}

void SetKeepResultsFaultHook(std::function<QString()> hook)
{
    KeepFaultHook() = std::move(hook);
}

std::optional<bool> IsLogged(CAdoConnection& db, const QString& logTable, int32_t sendId)
{
    const std::optional<CAdoVariant> n =
        Scalar(db, QStringLiteral("select count(*) from %1 where SendID=?").arg(logTable), {CAdoVariant(sendId)});
    if (!n)
        return std::nullopt;
    return n->Integer() > 0;
}

}  // namespace foundation
