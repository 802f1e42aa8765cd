#pragma once
// The parts of the kept store (KeptResults.h) its files share:
//   KeptStoreFiles.cpp  the store files and their shapes, keeping records in them;
//   KeptRecords.cpp     the records and their formats, the kinds that store them, records set
//                       aside, and the previous build's clear file;
//   KeptApply.cpp       the apply that stores them, step by step, and a Send's look;
//   KeptWords.cpp       what the login tells of an apply, and the store's own reasons.
#include "foundation/database/KeptResults.h"
#include "public/ado/AdoConnection.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace foundation::kept {

// ---- the store files and their shapes (KeptStoreFiles.cpp) --------------------------------

// The end of the name of an unreadable kept store moved aside while results were kept, until
// a login has told the user of it.
inline const QString kUnreported = QStringLiteral(".unreported");
// The kept store's schema name on the connection that applies it.
inline const QString kSchema = QStringLiteral("kept");
// The kept store's tables (%1: the schema with its dot, or nothing). `headed`: the record begins
// with its format version (0 in stores made before formats were kept: format 1 without one).
// `owner`: the process whose running writer holds the record as a live copy (OwnerOf), or none.
inline const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS %1keptresult (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, record BLOB NOT NULL,"
    " headed INTEGER NOT NULL DEFAULT 0, owner TEXT)");
// Records set aside: not readable, of another format or of a kind without a writer; `told`
// once a login has named them.
inline const QString kCreateAside = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS %1keptaside (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, record BLOB NOT NULL,"
    " reason TEXT, told INTEGER NOT NULL DEFAULT 0)");
// The tables a kept store of this shape may hold; any other makes it a store of another shape.
inline const QStringList kOwnTables = {QStringLiteral("keptresult"), QStringLiteral("keptaside"),
                                       QStringLiteral("keptmoved"), QStringLiteral("keptforeign"),
                                       QStringLiteral("sqlite_sequence")};
// Hashes of the previous build's files whose results were moved into the store.
inline const QString kCreateMoved = QStringLiteral("CREATE TABLE IF NOT EXISTS %1keptmoved (hash BLOB PRIMARY KEY)");
// In our own store: the hash of the store of another shape beside it the login last named.
inline const QString kCreateForeign = QStringLiteral("CREATE TABLE IF NOT EXISTS %1keptforeign (hash BLOB NOT NULL)");

// What the kept store holds besides its records.
struct Shape {
    bool results = false;   // a keptresult table of this shape
    bool headed = false;    // ... with its `headed` column
    bool owned = false;     // ... and its `owner` column
    bool aside = false;     // a keptaside table
    bool marks = false;     // a keptforeign table
    bool foreign = false;   // a table of another shape: never written
};

// Every user of the kept store in the process goes through it under this lock: two lists
// keeping their results at the same close add to the one store in turn.
std::mutex& StoreLock();
// The reason of the last failure on `db`, or `fallback` when the driver tells none.
QString ErrorOf(const CAdoConnection& db, const QString& fallback);
// The first value of the first row of `sql` on `db`; nothing when it fails.
std::optional<CAdoVariant> Scalar(CAdoConnection& db, const QString& sql, const AdoParams& params = {});
// The shape of the kept store attached to `db` as `schema`; nothing when it cannot be read.
std::optional<Shape> ShapeOf(CAdoConnection& db, const QString& schema = kSchema);

// Notes `id` as given to a record of the store at `path` in this session; StartAboveGiven has
// the store's next record (on `db` as `schema`, with its dot, or nothing) take an id above
// every one given, so that a store made anew never gives one again. False when that could not
// be written.
void NoteGiven(const QString& path, int64_t id);
bool StartAboveGiven(CAdoConnection& db, const QString& schema, const QString& path);
// A record's id as the pages know it: its row id in the store beside the database, or in our
// own store moved past every id the other can hold, so that the two stores never share one.
int64_t KeptIdIn(const QString& storePath, const QString& databasePath, int64_t rowId);

// A connection of its own to the database of `db`, with the kept store at `path` attached,
// its statements waiting at most kApplyBusyMs for a lock.
enum class Attached { Ok, Locked, Unreadable };
Attached AttachStore(CAdoConnection& db, const QString& path, CAdoConnection& apply, QString* error);
// Makes the kept store's file, empty and readable by the user alone, when it is missing: the
// attach keys it. False with the reason (a full disk named so) when it cannot be made.
bool MakeStoreFile(const QString& path, QString* error);
// Removes the kept store once it is empty; false with the reason when it stays.
bool RemoveStore(const QString& path, QString* error);
// Moves an unreadable kept store aside (still encrypted): named now (in `damaged`) when
// `told`, else by the next login.
bool MoveAside(const QString& path, bool told, QStringList* damaged);
// Names the unreadable stores moved aside from `path` that no login has named yet.
void TellDamaged(const QString& path, QStringList& damaged);
// The SHA-256 of a file's bytes; empty when it cannot be read.
QByteArray HashOf(const QString& path);

// ---- the records and their formats (KeptRecords.cpp) --------------------------------------

struct Kind {
    KeptResultsWriter write;
    KeptRecordReader read;
};

struct Record {
    int64_t id = 0;
    QString kind;
    QByteArray bytes;   // headed: format version first
    QString owner;      // the process that copied it live (empty: none)
};

// A live copy is its writer's alone while the process that made it runs: its row names that
// process by its pid, its start and the boot (a pid given again, or after a restart, names
// another). Another process takes the row as a kept record once that process is gone.
QString OwnOwner();
// Whether row `r` of the store at `path` is a running writer's live copy, of this process or of
// another; `owners` remembers what was found of each other process.
bool HeldLive(const QString& path, const Record& r, QHash<QString, bool>& owners);

Kind KindOf(const QString& kind);
KeptApplyObserver ObserverOf(const QString& kind);
// Runs after each commit of the apply (SetKeptResultsCommitHook).
void RunCommitHook();
// What a kind's reader makes of a record (a kind without a reader reads every record).
KeptRecordInfo InfoOf(const Kind& kind, const QByteArray& bytes);

// The records of the kept store attached to `db` (of `kind` only, unless empty), in their
// order, each with its format version first.
std::optional<std::vector<Record>> ReadRecords(CAdoConnection& db, const Shape& shape, const QString& kind = {});
// The records of `kind` the kept store at `path` holds (none when it is missing; a running
// writer's live copies left out); nothing
// when it cannot be read now (`error` says why).
std::optional<std::vector<Record>> KeptRecordsOf(CAdoConnection& db, const QString& path, const QString& kind,
                                                 QString* error);
// Records set aside that this build reads go back among the kept records; false when the store
// could not be written (they stay aside).
bool TakeBackReadable(CAdoConnection& apply, const Shape& shape, const QString& path);
// The records of one kind's `run` that can be stored (in `usable`, with what their reader made
// of them in `infos`), the others set aside (`asideMade`): false when the set-aside could not be
// written.
bool SplitUsable(CAdoConnection& apply, const Kind& kind, std::vector<Record> run, std::vector<Record>& usable,
                 std::vector<KeptRecordInfo>& infos, bool& asideMade);
// Names once the records set aside that no login has named yet.
void NameSetAside(CAdoConnection& apply, const QString& path, KeptResultsOutcome& outcome);

// The previous build's files beside the database (its clear file and copies of it found damaged).
QStringList OldFiles(const QString& databasePath);
// Whether the previous build's file at `path` reads back whole.
bool ReadsBackWhole(const QString& path);
// Moves the previous build's `files` into the kept store at `path` attached to `apply` and
// removes them; those that cannot be read are named at the login.
void MoveOldFiles(CAdoConnection& apply, const QString& path, const QStringList& files, bool reportDamaged,
                  KeptResultsOutcome& outcome);

// ---- the words (KeptWords.cpp) -----------------------------------------------------------

// Why the kept store failed, when the driver tells nothing of its own (%1: the file).
extern const QString kNotOpenedWhy;
extern const QString kNotReadWhy;
extern const QString kNotWrittenWhy;
extern const QString kNotRemovedWhy;
extern const QString kNotMovedAsideWhy;
extern const QString kOtherShapeWhy;
extern const QString kOldNotMovedWhy;
extern const QString kDatabaseNotOpenedWhy;
extern const QString kDatabaseNotWrittenWhy;
extern const QString kRefusedWhy;

}  // namespace foundation::kept
