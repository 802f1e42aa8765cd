/*
 * Runs SQL on SQLCipher files behind a connection and a record set shaped like ADO's. A
 * ConnectionObject opens and keys a file, lends out prepared statements and takes them back for
 * reuse, follows the nesting of transactions, and turns a failed database call into a recorded
 * ErrorRecord plus a thrown CAdoError. A RecordsetObject reads through its connection in one of
 * three ways: by a snapshot of rowids, by stepping a query a block at a time, or over rows handed
 * to it. Closing a connection abandons its registered record sets first, while the handle their
 * statements belong to is still live. Process-wide tables, each under a mutex, hold the open
 * connections, files in use, derived keys and earlier passwords, while one connection serves one
 * thread at a time.
 */
#include "public/ado/AdoEngine.h"

#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/FileSync.h"
#include "public/ado/AdoConstants.h"
#include "public/ado/AdoKey.h"
#include "public/ado/AdoLog.h"
#include "public/ado/AdoSql.h"
#include "public/ado/OpenWork.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado {
namespace {

// Rows are cached in blocks that begin at multiples of this number: position 700 lies in the block
// 512 to 767. It is also the count of placeholders in the IN list of LoadKeyedChunk, so a full
// block fits that statement.
constexpr int kChunkRows = 256;
const char* const kSource = "SQLCipher";
// The name under which ExportTo attaches its target. It goes into the SQL text without quotes, so
// it has to stay a plain identifier.
const char* const kExportSchema = "pravlen_export";

// Every open connection of the process, for OpenOnThisThread. A connection is in the list from
// the moment its handle is set until just before the handle is closed, so the handle of a
// listed connection is always live.
std::mutex g_liveMutex;
// The pointers are not owned. Adopt adds one and Close takes it out, both under g_liveMutex.
std::vector<const ConnectionObject*> g_live;

// SQLite gives a null pointer for the table, origin and declared type of a computed column; it
// becomes an empty text, which the record set tests with isEmpty.
QString Utf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The error-list state of a database result: a lock wait that ran out is a time-out (HYT00),
// a file that cannot be read or written a lost link (08S01), one that cannot be opened a
// failed connect (08001). The wrapper reconnects only when the connection is really gone
// (ConnectionObject::IsGone), never for a lock another connection holds.
QString SqlState(int rc)
{
    // Tested on the full code, before the mask below: the low byte of this code is
    // SQLITE_CONSTRAINT, so the switch would report it as 23000.
    if (rc == SQLITE_CONSTRAINT_COMMITHOOK)
        return QStringLiteral("25000");   // a statement outside the transaction its caller holds
    // The low byte of an extended result code is its primary code, so one case covers a whole
    // family: SQLITE_BUSY_SNAPSHOT (517) gives 517 & 255 = 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("HYT00");
    case SQLITE_IOERR:
        return QStringLiteral("08S01");
    case SQLITE_READONLY:
        // Of the read-only results, the one for a file moved away from under the connection counts
        // as a lost link. The others leave the connection usable for reading.
        return rc == SQLITE_READONLY_DBMOVED ? QStringLiteral("08S01") : QStringLiteral("HY000");
    case SQLITE_CANTOPEN:
        return QStringLiteral("08001");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("23000");
    case SQLITE_ERROR:
        return QStringLiteral("42000");
    case SQLITE_MISMATCH:
        return QStringLiteral("22018");
    case SQLITE_RANGE:
        return QStringLiteral("07009");
    default:
        return QStringLiteral("HY000");
    }
}

const QString& BofEofText()
{
    static const QString text = QStringLiteral(
        "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record.");
    return text;
}

// How many users each file has in this process, by the file's key; shared by its threads.
class FileUsers {
public:
    // Counts users instead of setting a flag: with two connections on one file the key stays until
    // both have been removed. A key not yet in the table starts at 0.
    void Add(const QString& key)
    {
        std::lock_guard lock(m_mutex);
        ++m_users[key];
    }
    void Remove(const QString& key)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_users.find(key);
        // The entry goes when its count reaches 0, which lets Contains test the mere presence of
        // the key. A removal without a matching Add finds nothing and is ignored.
        if (it != m_users.end() && --*it <= 0)
            m_users.erase(it);
    }
    bool Contains(const QString& key) const
    {
        std::lock_guard lock(m_mutex);
        return m_users.contains(key);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, int> m_users;
};

// The files open in this process, so that compaction refuses a file in use.
FileUsers& OpenFiles()
{
    static FileUsers files;
    return files;
}

// Symbolic links and relative spellings of one file resolve to the same canonical path and so
// share a key. A file that does not exist has no canonical path, and its absolute path stands in.
QString FileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

// Earlier passwords by the password that replaced them.
std::mutex g_earlierMutex;
// Guarded by g_earlierMutex, which a caller has to hold for as long as it uses the reference.
QHash<QString, QStringList>& Earlier()
{
    static QHash<QString, QStringList> earlier;
    return earlier;
}

// A code unit of this range stands for one raw key byte from 0x80 to 0xFF, its value less 0xDC00:
// U+DCE9 is the byte 0xE9. KeyBytes and PasswordFromKeyBytes rely on this mapping.
bool IsLowSurrogateByte(char16_t c)
{
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Device and inode name the file itself and not its path, so a file replaced under the same name
// is told apart. On failure the outputs are left as they were.
bool FileIdentity(const QString& path, uint64_t* device, uint64_t* inode)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = uint64_t(st.st_dev);
    *inode = uint64_t(st.st_ino);
    return true;
}

// The journal goes with the file: a rollback journal left behind could be taken for that of a
// later database of the same name and be played back into it. A file that is not there is passed
// over.
void RemoveDatabaseFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// The temporary file a copy (CopyFile) and a rewrite (RewriteFile) make beside their target.
const char* const kCopySuffix = ".new";
// Appended to the whole file name, so a rewrite of base.db works in base.dbt and its journal is
// base.dbt-journal. RemoveLeftovers strips both endings to get back to base.db.
const char* const kRewriteSuffix = "t";

// Held in a function so that it is built at first use. ExportTo calls the hook after the copy is
// detached and before it is checked; an empty function means no call.
std::function<void(const QString&)>& BeforeCopyCheck()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// The temporary files of the copies and rewrites running in this process, which a removal of
// leftovers passes over.
FileUsers& WorkingFiles()
{
    static FileUsers files;
    return files;
}

// Unlike FileKey this does not resolve the file itself: the temporary file does not exist yet when
// it is marked, and a canonical path would differ before and after its creation.
QString WorkingKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Marks a temporary file as in use while it lives.
class WorkingFile {
public:
    explicit WorkingFile(const QString& path) : m_key(WorkingKey(path)) { WorkingFiles().Add(m_key); }
    ~WorkingFile() { WorkingFiles().Remove(m_key); }
    // A copy would remove the key a second time when it dies, and the file could then look unused
    // while the work on it still runs.
    WorkingFile(const WorkingFile&) = delete;
    WorkingFile& operator=(const WorkingFile&) = delete;

private:
    // Worked out once and kept, so that the destructor takes away exactly the key that the
    // constructor added, whatever has become of the path or the working directory.
    QString m_key;
};

// ---- SQL functions of the statements written for Access -------------------------------

QString ArgText(sqlite3_value* v)
{
    // The text is fetched before its length: this call converts the value to UTF-16, and the byte
    // count then is that of the converted text. Half the bytes is the number of code units; an SQL
    // NULL gives a null string.
    const void* data = sqlite3_value_text16(v);
    const int bytes = sqlite3_value_bytes16(v);
    return data ? QString::fromUtf16(static_cast<const char16_t*>(data), bytes / 2) : QString();
}

void ResultText(sqlite3_context* ctx, const QString& text)
{
    // SQLITE_TRANSIENT makes SQLite take a copy, since the string is often a temporary that is
    // gone when the caller returns. The length is in bytes, two for each UTF-16 unit.
    sqlite3_result_text16(ctx, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

void FnNow(sqlite3_context* ctx, int, sqlite3_value**)
{
    // An insert of many rows calls it once a row: the text of a second is made once.
    thread_local COleDateTime last = COleDateTime::Null();
    // One cached text for each thread: connections on different threads may run this at the same
    // moment, and no lock is needed this way.
    thread_local QByteArray text;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    if (!(now == last)) {
        last = now;
        text = now.ToDbText().toUtf8();
    }
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// The time is fixed at midnight, so the result has the 19 characters of a full date and time, such
// as 2024-03-05 00:00:00, and compares as text with stored values of that form.
void FnDate(sqlite3_context* ctx, int, sqlite3_value**)
{
    ResultText(ctx, COleDateTime::GetCurrentTime().Format("%Y-%m-%d 00:00:00"));
}

// Counts UTF-16 units, not bytes or code points: a character outside the basic plane counts as 2.
// A number is measured by its text, so len(123) is 3, and NULL stays NULL.
void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_int64(ctx, sqlite3_value_bytes16(argv[0]) / 2);
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // A negative count becomes 0 and gives an empty text. A count beyond the text's length returns
    // the whole text, and the cap keeps very large numbers in range for the conversion:
    // jet_left('abcd', 10) is 'abcd'.
    const int64_t n = std::max<int64_t>(0, sqlite3_value_int64(argv[1]));
    ResultText(ctx, ArgText(argv[0]).left(qsizetype(std::min<int64_t>(n, std::numeric_limits<int>::max()))));
}

void FnRight(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The same limits as in FnLeft, applied from the end: jet_right('abcd', 2) is 'cd' and a count
    // of -1 gives an empty text.
    const int64_t n = std::max<int64_t>(0, sqlite3_value_int64(argv[1]));
    ResultText(ctx, ArgText(argv[0]).right(qsizetype(std::min<int64_t>(n, std::numeric_limits<int>::max()))));
}

// Positions count from 1, as in Access. mid('abcdef', 3, 2) starts at index 2 and takes min(2, 6 -
// 2) = 2 characters, 'cd'. Without a third argument the length begins as that of the whole text
// and is cut to what remains.
void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = ArgText(argv[0]);
    const int64_t start = std::max<int64_t>(1, sqlite3_value_int64(argv[1]));
    int64_t length = argc > 2 ? std::max<int64_t>(0, sqlite3_value_int64(argv[2])) : int64_t(text.size());
    // Further past the end the remaining length worked out below would be negative, and
    // QString::mid takes a negative length to mean everything to the end.
    if (start > text.size()) {
        ResultText(ctx, QString());
        return;
    }
    length = std::min<int64_t>(length, text.size() - (start - 1));
    ResultText(ctx, text.mid(qsizetype(start - 1), qsizetype(length)));
}

// A NULL condition counts as false. A text condition is read as a number, so 'abc' is 0 and picks
// the last argument. Both branches are already evaluated when the function runs; it just passes
// one on with its type unchanged.
void FnIif(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const bool condition = sqlite3_value_type(argv[0]) != SQLITE_NULL && sqlite3_value_double(argv[0]) != 0.0;
    sqlite3_result_value(ctx, argv[condition ? 1 : 2]);
}

// Replaces NULL alone: an empty text or a 0 passes through unchanged. With one argument NULL
// becomes the number 0, even where the column holds text; with two it becomes the second argument.
void FnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_int(ctx, 0);
}

// Jet's IsDate for a stored text: 1 when it reads as a date of the calendar (2023-02-30 does
// not), else 0.
void FnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // The storage type is tested first, so a number or NULL answers 0 without being parsed, even
    // if its digits could be read as a date.
    const bool date = sqlite3_value_type(argv[0]) == SQLITE_TEXT
                      && COleDateTime::Parse(ArgText(argv[0])).GetStatus() == COleDateTime::valid;
    sqlite3_result_int(ctx, date ? 1 : 0);
}

// QString's case mapping covers letters beyond ASCII, which SQLite's built-in upper() leaves as
// they are. FnLcase does the same for lower case.
void FnUcase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        ResultText(ctx, ArgText(argv[0]).toUpper());
}

void FnLcase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        ResultText(ctx, ArgText(argv[0]).toLower());
}

// Functions belong to one database handle, so Adopt calls this for each handle it takes over,
// before any of its statements is prepared.
void RegisterFunctions(sqlite3* db)
{
    // The flag promises the same result for the same arguments, which lets SQLite work out a
    // constant call once. now and date are registered without it because their result changes with
    // the clock.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "now", 0, SQLITE_UTF8, nullptr, FnNow, nullptr, nullptr);
    // Registered for zero arguments alone, so a call of date with arguments still reaches SQLite's
    // own function.
    sqlite3_create_function(db, "date", 0, SQLITE_UTF8, nullptr, FnDate, nullptr, nullptr);
    sqlite3_create_function(db, "len", 1, pure, nullptr, FnLen, nullptr, nullptr);
    sqlite3_create_function(db, "jet_left", 2, pure, nullptr, FnLeft, nullptr, nullptr);
    sqlite3_create_function(db, "jet_right", 2, pure, nullptr, FnRight, nullptr, nullptr);
    // SQLite picks a function by name and number of arguments, so each permitted count needs its
    // own entry. FnMid reads argc to tell the two apart; FnNz is registered twice in the same way
    // below.
    sqlite3_create_function(db, "mid", 2, pure, nullptr, FnMid, nullptr, nullptr);
    sqlite3_create_function(db, "mid", 3, pure, nullptr, FnMid, nullptr, nullptr);
    sqlite3_create_function(db, "iif", 3, pure, nullptr, FnIif, nullptr, nullptr);
    sqlite3_create_function(db, "nz", 1, pure, nullptr, FnNz, nullptr, nullptr);
    sqlite3_create_function(db, "nz", 2, pure, nullptr, FnNz, nullptr, nullptr);
    sqlite3_create_function(db, "isdate", 1, pure, nullptr, FnIsDate, nullptr, nullptr);
    sqlite3_create_function(db, "ucase", 1, pure, nullptr, FnUcase, nullptr, nullptr);
    sqlite3_create_function(db, "lcase", 1, pure, nullptr, FnLcase, nullptr, nullptr);
}

// Checks the shape alone, digits with - at 4 and 7, a space at 10 and : at 13 and 16. 2023-02-30
// 00:00:00 passes here; whether the day exists is left to COleDateTime::Parse in CellValue. The
// length is tested first because the text in the arena is not closed by a zero.
bool LooksLikeStoredDate(const char* text, int len)
{
    if (len != 19)
        return false;
    for (int i = 0; i < 19; ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        switch (i) {
        case 4:
        case 7:
            if (c != '-')
                return false;
            break;
        case 10:
            if (c != ' ')
                return false;
            break;
        case 13:
        case 16:
            if (c != ':')
                return false;
            break;
        default:
            if (!digit)
                return false;
        }
    }
    return true;
}

// Lists the same types as the switch in BindValue and has to change together with it. SetValue
// uses it to refuse a value when it is assigned, not later when Update binds it.
bool IsBindable(uint16_t vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_BOOL:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_LPSTR:
    case VT_LPWSTR:
    case VT_ARRAY | VT_UI1:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- keys ----------------------------------------------------------------------------------

QByteArray KeyBytes(const QString& password)
{
    // Text becomes UTF-8 except for the lone units U+DC80 to U+DCFF, each of which becomes the one
    // byte it stands for: a, U+DCE9, b gives the bytes 61 E9 62. The stretches between such units
    // are converted whole.
    QByteArray key;
    // Three bytes for each UTF-16 unit is the most that UTF-8 needs, so the buffer does not grow
    // on the way and leave partial copies of the key in freed memory.
    key.reserve(password.size() * 3);
    const char16_t* text = reinterpret_cast<const char16_t*>(password.utf16());
    const qsizetype n = password.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // A low half that follows a high half belongs to an ordinary character and is no raw byte.
        // U+1F480 is D83D DC80, whose second unit falls in the raw range; it has to become four
        // bytes of UTF-8.
        const bool paired = i > 0 && QChar::isHighSurrogate(text[i - 1]);
        if (!IsLowSurrogateByte(text[i]) || paired)
            continue;
        key += QStringView(text + runStart, i - runStart).toUtf8();
        key += char(text[i] - 0xDC00);
        runStart = i + 1;
    }
    // The stretch after the last raw byte, or the whole password when it holds none.
    key += QStringView(text + runStart, n - runStart).toUtf8();
    return key;
}

// The reverse of KeyBytes for any byte string: a byte below 0x80 stays an ASCII character and 0xE9
// becomes U+DCE9. No high half is ever produced, so KeyBytes sees every unit of the raw range as
// unpaired and gives back the same bytes.
QString PasswordFromKeyBytes(QByteArrayView key)
{
    QString password;
    password.reserve(key.size());
    for (const char byte : key) {
        const auto b = static_cast<unsigned char>(byte);
        password += b < 0x80 ? QChar(char16_t(b)) : QChar(char16_t(0xDC00 + b));
    }
    return password;
}

namespace {

constexpr int kKeySaltBytes = 16;   // the file's first bytes
constexpr int kRawKeyBytes = 32;    // AES-256
// When the table is this full, KeepRawKey empties it for a new entry. The price is a fresh
// derivation for the files in it, not a failed open.
constexpr qsizetype kKeptRawKeys = 64;

std::atomic<uint64_t> g_keyDerivations{0};
std::mutex g_keptKeysMutex;
// The index is a SHA-256 over the file's salt and the key bytes. A file made anew with another
// salt, or opened with another password, therefore finds no entry.
QHash<QByteArray, SecretBytes>& KeptRawKeys()   // guarded by g_keptKeysMutex
{
    static QHash<QByteArray, SecretBytes> kept;
    return kept;
}

// If the library's settings cannot be learnt, the defaults stay, and RawKeyOf then returns no key,
// so the password itself is given to SQLCipher.
struct KdfParameters {
    const EVP_MD* digest = nullptr;   // null: unknown, passwords only
    int iterations = 0;
};

QByteArray KdfPragmaText(sqlite3* db, const char* sql)
{
    QByteArray text;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        text = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return text;
}

// What the linked library derives keys of new connections with: PBKDF2 with HMAC-SHA1 up to
// version 3 and with the algorithm it names from version 4 on, over its default count of
// iterations.
KdfParameters AskKdfParameters()
{
    KdfParameters p;
    sqlite3* db = nullptr;
    // A database in memory answers the questions without touching a file. The handle is closed
    // after a failed open too, since SQLite may hand one out even then.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return p;
    }
    const int major = KdfPragmaText(db, "PRAGMA cipher_version").split('.').value(0).toInt();
    bool counted = false;
    const int iterations = KdfPragmaText(db, "PRAGMA cipher_default_kdf_iter").toInt(&counted);
    const QByteArray algorithm =
        major >= 4 ? KdfPragmaText(db, "PRAGMA cipher_default_kdf_algorithm") : QByteArray("PBKDF2_HMAC_SHA1");
    sqlite3_close_v2(db);
    if (major < 1 || !counted || iterations <= 0)
        return p;
    if (algorithm == "PBKDF2_HMAC_SHA1")
        p.digest = EVP_sha1();
    else if (algorithm == "PBKDF2_HMAC_SHA256")
        p.digest = EVP_sha256();
    else if (algorithm == "PBKDF2_HMAC_SHA512")
        p.digest = EVP_sha512();
    // An algorithm with a name not listed above leaves the digest null. RawKeyOf looks at the
    // digest, so the count set here does no harm then.
    p.iterations = iterations;
    return p;
}

// Asked once in the life of the process; the language runs the initialiser a single time even when
// several threads arrive together.
const KdfParameters& LibraryKdf()
{
    static const KdfParameters p = AskKdfParameters();
    return p;
}

}  // namespace

namespace {
// Atomic because key bytes may be released on one thread while another sets the observer.
std::atomic<KeyReleaseObserver> g_keyReleaseObserver{nullptr};
}  // namespace

void ZeroReleasedKeyBytes(char* bytes, size_t size) noexcept
{
    // OPENSSL_cleanse is not dropped by the optimiser, as a plain memset just before a free may
    // be. The observer runs afterwards and so sees the zeroed bytes. It is loaded once into a
    // local, so a change to null between the test and the call cannot matter.
    OPENSSL_cleanse(bytes, size);
    if (const KeyReleaseObserver observer = g_keyReleaseObserver.load())
        observer(bytes, size);
}

void SetKeyReleaseObserver(KeyReleaseObserver observer)
{
    g_keyReleaseObserver.store(observer);
}

SecretBytes& SecretBytes::operator=(const SecretBytes& other)
{
    // Wiping comes first so that the old key leaves through a released buffer and is not
    // overwritten in place. In a self-assignment that would destroy the very key to be copied,
    // hence the test.
    if (this != &other) {
        Wipe();
        m_bytes = other.m_bytes;
    }
    return *this;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        Wipe();
        m_bytes = std::move(other.m_bytes);
        // A moved-from container is valid but its content is not defined by the language; clearing
        // makes the source plainly empty.
        other.m_bytes.clear();
    }
    return *this;
}

// Swapping with a temporary gives the buffer up at the end of the statement. A clear() would keep
// the allocation, and with it the old key bytes.
void SecretBytes::Wipe()
{
    decltype(m_bytes)().swap(m_bytes);
}

// Gives the raw key of this file and password, from the kept ones or by a new derivation. An empty
// key tells the caller to hand over the password itself. The result is not stored here: callers do
// that with KeepRawKey once a read has proved the key right.
RawKey RawKeyOf(const QString& path, const QByteArray& keyBytes)
{
    RawKey raw;
    const KdfParameters& p = LibraryKdf();
    if (!p.digest || keyBytes.isEmpty())
        return raw;
    unsigned char salt[kKeySaltBytes];
    {
        // The salt is read from the file at each call, so a file replaced since the last open is
        // noticed by its new salt. A file shorter than 16 bytes gives no key.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char*>(salt), kKeySaltBytes) != kKeySaltBytes)
            return raw;
    }
    // The salt has a fixed length, so the joined bytes can be split in one way only and two
    // different pairs do not feed the same input to the hash.
    QCryptographicHash id(QCryptographicHash::Sha256);
    id.addData(QByteArrayView(reinterpret_cast<const char*>(salt), kKeySaltBytes));
    id.addData(keyBytes);
    raw.id = id.result();
    {
        // The lock covers the look-up alone, so the slow derivation below does not hold up other
        // threads. Two threads may then derive the same key at once; both reach the same result.
        std::lock_guard lock(g_keptKeysMutex);
        raw.key = KeptRawKeys().value(raw.id);
    }
    if (!raw.key.IsEmpty())
        return raw;
    unsigned char key[kRawKeyBytes];
    CountKeyDerivation();
    if (PKCS5_PBKDF2_HMAC(keyBytes.constData(), int(keyBytes.size()), salt, kKeySaltBytes, p.iterations, p.digest,
                          kRawKeyBytes, key) == 1) {
        // x'<hex>' written straight into its own buffer: no other copy of it is made.
        static const char kHex[] = "0123456789abcdef";
        // x, a quote, 64 digits and a closing quote make 3 + 2 * 32 = 67 characters, the length
        // that IsRawForm expects. A byte 3f is written as the digits 3 and f.
        raw.key = SecretBytes(3 + 2 * kRawKeyBytes);
        char* out = raw.key.Data();
        *out++ = 'x';
        *out++ = '\'';
        for (const unsigned char b : key) {
            *out++ = kHex[b >> 4];
            *out++ = kHex[b & 0xf];
        }
        *out = '\'';
    }
    // Runs whether or not the derivation succeeded, so that the key does not stay on the stack.
    OPENSSL_cleanse(key, sizeof key);
    return raw;
}

void KeepRawKey(const RawKey& key)
{
    if (key.key.IsEmpty())
        return;
    std::lock_guard lock(g_keptKeysMutex);
    // A key already in the table is replaced without emptying it, since the number of entries does
    // not grow.
    if (KeptRawKeys().size() >= kKeptRawKeys && !KeptRawKeys().contains(key.id))
        KeptRawKeys().clear();
    KeptRawKeys().insert(key.id, key.key);
}

// Called when a raw key did not open the file, so that the next attempt does not take the same key
// from the table. An id that is not there is ignored.
void DropRawKey(const RawKey& key)
{
    std::lock_guard lock(g_keptKeysMutex);
    KeptRawKeys().remove(key.id);
}

namespace {

// A key of raw form (x'<64 hex digits>'): SQLCipher takes it as the key itself.
bool IsRawForm(QByteArrayView key)
{
    // Looks at the length and the opening characters. OpenKeyed uses the answer to leave a raw key
    // out of the count of derivations.
    return key.size() == 3 + 2 * kRawKeyBytes && key.startsWith("x'");
}

// Attaches `path` as `schema` with `key` and reads it once. SQLITE_OK when attached: `verified`
// then tells whether the read succeeded (not when another connection holds the file locked).
// A failed read detaches it again; `message` then names the failure.
int AttachWith(sqlite3* db, const QString& path, const QString& schema, QByteArrayView key, bool* verified,
               QString* message)
{
    *verified = false;
    // A schema name cannot be bound as a parameter, so it is quoted as an identifier and put into
    // the text. The path and the key are bound.
    const QByteArray quoted = adosql::QuoteIdentifier(schema).toUtf8();
    const QByteArray attach = "ATTACH DATABASE ?1 AS " + quoted + " KEY ?2";
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, attach.constData(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray file = path.toUtf8();
        sqlite3_bind_text(stmt, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT);
        // No key is sent as a zero-length text and not left NULL, because SQLCipher takes an
        // ATTACH without a key to mean the key of the main database. The key buffer is the
        // caller's and outlives the statement, so it is bound without a copy.
        if (key.isEmpty())
            sqlite3_bind_text(stmt, 2, "", 0, SQLITE_STATIC);
        else
            sqlite3_bind_blob(stmt, 2, key.data(), int(key.size()), SQLITE_STATIC);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);   // the bound key goes with it
    if (rc != SQLITE_OK) {
        *message = Utf8(sqlite3_errmsg(db));
        return sqlite3_extended_errcode(db);
    }
    const QByteArray read = "SELECT count(*) FROM " + quoted + ".sqlite_master";
    rc = sqlite3_exec(db, read.constData(), nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY) {
        *verified = rc == SQLITE_OK;
        return SQLITE_OK;
    }
    // Code and message are read before the DETACH below, which would replace them on the handle.
    rc = sqlite3_extended_errcode(db);
    *message = Utf8(sqlite3_errmsg(db));
    sqlite3_exec(db, ("DETACH DATABASE " + quoted).constData(), nullptr, nullptr, nullptr);
    return rc;
}

}  // namespace

// Tries the raw key first and goes on to the password when that key does not fit. An empty
// password skips the raw key altogether. A file locked by another connection counts as attached,
// but its key is not kept because no read has confirmed it.
void AttachKeyedFile(ConnectionObject& db, const QString& path, const QString& schema, const QString& password)
{
    db.RequireOpen();
    const QByteArray keyBytes = KeyBytes(password);
    QString message;
    bool verified = false;
    if (!keyBytes.isEmpty()) {
        const RawKey raw = RawKeyOf(path, keyBytes);
        if (!raw.key.IsEmpty()) {
            const int rc = AttachWith(db.Db(), path, schema, raw.key.View(), &verified, &message);
            if (rc == SQLITE_OK) {
                if (verified)
                    KeepRawKey(raw);
                return;
            }
            // Fail throws, so just a file that does not open under this key goes on to the second
            // attempt. Another error, such as a file that cannot be read, would meet the password
            // as well.
            if ((rc & 0xff) != SQLITE_NOTADB)
                db.Fail(message, SqlState(rc), rc);
            DropRawKey(raw);
        }
        CountKeyDerivation();   // SQLCipher derives the key from the password
    }
    const int rc = AttachWith(db.Db(), path, schema, keyBytes, &verified, &message);
    if (rc != SQLITE_OK)
        db.Fail(message, (rc & 0xff) == SQLITE_NOTADB ? QStringLiteral("HY000") : SqlState(rc), rc);
}

uint64_t KeyDerivations()
{
    return g_keyDerivations.load();
}

void CountKeyDerivation()
{
    g_keyDerivations.fetch_add(1);
}

// Open tries the list in its order when the present password does not fit the file. A second call
// for the same password replaces the list.
void SetEarlierPasswords(const QString& password, const QStringList& earlier)
{
    std::lock_guard lock(g_earlierMutex);
    Earlier().insert(password, earlier);
}

// Returns a copy, so the caller can walk it without the lock. A password with no entry gives an
// empty list.
QStringList EarlierPasswords(const QString& password)
{
    std::lock_guard lock(g_earlierMutex);
    return Earlier().value(password);
}

// The counterpart of ParseConnectionString. The password stands unquoted and is closed by one
// semicolon, of which the parser takes off exactly one: the password a;b; is written as a;b;; and
// read back whole.
QString AccessConnectionString(const QString& path, const QString& password)
{
    QString text = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") + path;
    if (!password.isEmpty())
        text += QStringLiteral("; Jet OLEDB:Database Password=") + password + QLatin1Char(';');
    return text;
}

// Read from the settings for each handle that is opened. A text that is no number, or a negative
// one, falls back to the default; 0 is accepted and means not waiting at all.
int BusyTimeoutMs()
{
    bool ok = false;
    const int ms = platform::Config::Value(QString::fromLatin1(kBusyTimeoutSetting), kDefaultBusyTimeoutMs).toInt(&ok);
    return ok && ms >= 0 ? ms : kDefaultBusyTimeoutMs;
}

// ---- field descriptions ----------------------------------------------------------------

QString ColumnText(sqlite3_stmt* stmt, int column)
{
    // The length is passed along, so a text with a zero character inside is read to its end.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// Goes by the storage type of the value alone. CellValue, its counterpart for record sets, also
// looks at the declared type of the field and so can give a date or a truth value.
CAdoVariant ColumnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
        // The value is 32-bit if it survives the round trip: 3000000000 comes back as -1294967296,
        // differs, and is given as a 64-bit number.
        return v == sqlite3_int64(int32_t(v)) ? CAdoVariant(int32_t(v)) : CAdoVariant(int64_t(v));
    }
    case SQLITE_FLOAT:
        return CAdoVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT:
        return CAdoVariant(ColumnText(stmt, column));
    case SQLITE_BLOB:
        return CAdoVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                                      sqlite3_column_bytes(stmt, column)));
    default:
        return CAdoVariant(nullptr);
    }
}

// Sorts a declared type by the words it contains, and the first match wins, so the order of the
// tests matters. Compared in upper case; BIT has to be the whole name.
void DescribeDeclType(const QString& declType, FieldDesc& field)
{
    const QString t = declType.toUpper();
    field.isDate = field.isBool = field.isLong = false;
    // A computed column has no declared type. It is described as a variant with size -1, and
    // CellValue judges its text by shape.
    if (t.isEmpty()) {
        field.type = adVariant;
        field.definedSize = -1;
    } else if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME"))) {
        field.type = adDate;
        field.definedSize = 8;
        field.isDate = true;
    } else if (t.contains(QLatin1String("BOOL")) || t == QLatin1String("BIT") || t.contains(QLatin1String("YESNO"))) {
        field.type = adBoolean;
        field.definedSize = 2;
        field.isBool = true;
    } else if (t.contains(QLatin1String("INT")) || t.contains(QLatin1String("COUNTER"))) {
        field.type = adInteger;
        field.definedSize = 4;
    } else if (t.contains(QLatin1String("CHAR"))) {
        field.type = adVarWChar;
        field.definedSize = 255;
        // For VARCHAR(50) the brackets stand at 7 and 10 and the text between them is 50. Without
        // brackets, or with something like (10,2) that is no single number, the size stays 255.
        const qsizetype open = t.indexOf(QLatin1Char('('));
        const qsizetype close = t.indexOf(QLatin1Char(')'), open + 1);
        if (open >= 0 && close > open) {
            bool ok = false;
            const int n = t.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
            if (ok && n > 0)
                field.definedSize = n;
        }
    } else if (t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("MEMO"))) {
        field.type = adLongVarWChar;
        field.definedSize = 536870910;
        field.isLong = true;
    } else if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("IMAGE")) || t.contains(QLatin1String("BINARY"))) {
        field.type = adLongVarBinary;
        field.definedSize = 1073741823;
        field.isLong = true;
    } else if (t.contains(QLatin1String("CURRENCY")) || t.contains(QLatin1String("MONEY"))) {
        field.type = adCurrency;
        field.definedSize = 8;
    } else {
        // A type that holds none of the words tested above ends up here as well.
        field.type = adDouble;   // REAL, FLOAT, DOUBLE, NUMERIC
        field.definedSize = 8;
    }
}

// ---- connection --------------------------------------------------------------------------

ConnectionObject::~ConnectionObject()
{
    Close();
}

bool ConnectionObject::ParseConnectionString(const QString& text, QString* path, QString* password)
{
    // "Provider=...; Data Source=<path>[; Jet OLEDB:Database Password=<password>;]". Values
    // stand unquoted: the password runs to the closing semicolon at the end of the text and
    // may itself hold semicolons.
    static const QLatin1String provider("Provider=Microsoft.Jet.OLEDB.4.0");
    static const QLatin1String source("Data Source=");
    static const QLatin1String passwordKey("Jet OLEDB:Database Password=");
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(provider, Qt::CaseInsensitive))
        return false;
    const qsizetype s = trimmed.indexOf(source, 0, Qt::CaseInsensitive);
    if (s < 0)
        return false;
    const qsizetype valueStart = s + source.size();
    // Looked for behind the start of the path, so everything from there up to the password key is
    // the path with its separating semicolon.
    const qsizetype p = trimmed.indexOf(passwordKey, valueStart, Qt::CaseInsensitive);
    QString file;
    QString secret;
    if (p < 0) {
        file = trimmed.mid(valueStart);
        if (file.endsWith(QLatin1Char(';')))
            file.chop(1);
    } else {
        file = trimmed.mid(valueStart, p - valueStart).trimmed();
        if (file.endsWith(QLatin1Char(';')))
            file.chop(1);
        // Cut from the untrimmed text, so blanks at the end of a password that no semicolon closes
        // are kept. One semicolon is taken off: the ending Password=a;b; yields a;b.
        secret = text.mid(text.indexOf(passwordKey, 0, Qt::CaseInsensitive) + passwordKey.size());
        if (secret.endsWith(QLatin1Char(';')))
            secret.chop(1);
    }
    *path = file.trimmed();
    *password = secret;
    // The outputs are written just before this, so a refused text leaves them unchanged.
    return true;
}

// `resultCode` is SQLITE_BUSY when the file is opened but its first read was refused by another
// connection's lock: the key is not tried yet then.
sqlite3* ConnectionObject::OpenKeyed(const QString& path, const QByteArray& key, int* resultCode)
{
    // The caller owns the handle that is returned. On failure the result is null, the handle is
    // already closed and m_errors holds the one error of this attempt.
    sqlite3* db = nullptr;
    bool busy = false;
    // Never create: a missing file is a failed open. NOMUTEX: each connection is used by one
    // thread at a time.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK && !key.isEmpty()) {
        if (!IsRawForm(key))
            CountKeyDerivation();   // SQLCipher derives the key from the password
        // The key has to be set before anything is read from the file. This call alone does not
        // show whether it is right; the read below does.
        rc = sqlite3_key(db, key.constData(), int(key.size()));
    }
    if (rc == SQLITE_OK) {
        // How long a statement waits for another connection's lock before it fails.
        sqlite3_busy_timeout(db, BusyTimeoutMs());
        // Without extended codes SqlState could not tell a moved file from other read-only
        // results, nor a refused commit from a violated constraint.
        sqlite3_extended_result_codes(db, 1);
        // The key is only tried at the first read: a wrong key or a file that is no database
        // fails here, before anything could be written to it. A file that another connection
        // holds locked beyond the busy time-out cannot be read yet; its key is tried at the
        // first statement then.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        busy = (rc & 0xff) == SQLITE_BUSY;
        if (busy)
            rc = SQLITE_OK;
    }
    *resultCode = busy ? SQLITE_BUSY : rc;
    if (rc == SQLITE_OK)
        return db;
    // Text and code belong to the handle and are copied before it is closed. The handle itself is
    // null when SQLite had no memory to make one; the result code then supplies both.
    ErrorRecord e{Utf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), SqlState(rc), db ? sqlite3_extended_errcode(db) : rc,
                  QString::fromLatin1(kSource)};
    if ((rc & 0xff) == SQLITE_NOTADB)
        e.sqlState = QStringLiteral("HY000");
    sqlite3_close_v2(db);
    m_errors = {e};
    return nullptr;
}

// Takes ownership of the handle, which Close gives up again. While the connection is open the
// object must stay at its address: the commit hook and the list of live connections both hold a
// pointer to it.
void ConnectionObject::Adopt(sqlite3* db, const QString& path)
{
    RegisterFunctions(db);
    sqlite3_commit_hook(db, &ConnectionObject::RefuseLostCommit, this);
    m_db = db;
    m_user.store(std::this_thread::get_id(), std::memory_order_relaxed);
    {
        std::lock_guard live(g_liveMutex);
        g_live.push_back(this);
    }
    m_path = path;
    // Remembers which file was opened, for IsGone to compare with what stands under the path
    // later.
    if (!FileIdentity(path, &m_fileDevice, &m_fileInode))
        m_fileDevice = m_fileInode = 0;
    // The key is stored and not worked out again at Close: by then the path may lead elsewhere,
    // and the count of the wrong file would drop.
    m_registeredPath = FileKey(path);
    OpenFiles().Add(m_registeredPath);
}

void ConnectionObject::Open(const QString& connectionString)
{
    // An object that is already open lets its old file, record sets and transaction go before the
    // new string is even looked at.
    Close();
    m_errors.clear();
    QString path;
    QString password;
    if (!ParseConnectionString(connectionString, &path, &password))
        Fail(QStringLiteral("Provider cannot be found. It may not be properly installed."), QStringLiteral("IM002"));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        Fail(QStringLiteral("Could not find file '%1'.").arg(path), QStringLiteral("HY000"), SQLITE_CANTOPEN);
    // SQLite would accept an empty file as a new, empty database. Refusing it here keeps a
    // truncated file from passing for one without tables.
    if (info.size() == 0)
        Fail(QStringLiteral("Unrecognized database format '%1'.").arg(path), QStringLiteral("HY000"), SQLITE_NOTADB);

    int rc = SQLITE_OK;
    // Keyed with the key derived once for the file's salt and password, given raw; with the
    // password itself when no raw key can be made or the one made does not open the file.
    const QByteArray key = KeyBytes(password);
    const RawKey raw = RawKeyOf(path, key);
    // The raw key is handed over in place (its buffer is not copied).
    sqlite3* opened = raw.key.IsEmpty()
                          ? nullptr
                          : OpenKeyed(path, QByteArray::fromRawData(raw.key.View().data(), raw.key.View().size()), &rc);
    // Kept only once a read through it succeeded: a first read refused by another connection's
    // lock has not tried it.
    if (opened && rc == SQLITE_OK)
        KeepRawKey(raw);
    else if (!opened && !raw.key.IsEmpty())
        DropRawKey(raw);
    // The password itself is tried when there is no raw key or the raw key did not fit. Any other
    // failure would come back the same, so it is reported at once.
    if (!opened && (raw.key.IsEmpty() || (rc & 0xff) == SQLITE_NOTADB))
        opened = OpenKeyed(path, key, &rc);
    if (opened) {
        Adopt(opened, path);
        return;
    }
    if ((rc & 0xff) == SQLITE_NOTADB) {
        // Every attempt below overwrites m_errors. If no earlier password fits either, the failure
        // of the present one is what gets reported.
        const std::vector<ErrorRecord> refused = m_errors;
        for (const QString& earlier : EarlierPasswords(password)) {
            int earlierRc = SQLITE_OK;
            sqlite3* old = OpenKeyed(path, KeyBytes(earlier), &earlierRc);
            if (!old)
                continue;
            // The file still carries an earlier key: it gets the present one in one step.
            sqlite3_close_v2(old);
            // A rewrite that fails is logged and does not fail the open: the file is then still
            // under the earlier key and can be used with it.
            try {
                RewriteFile(path, earlier, password);
            } catch (const CAdoError& e) {
                LogSqlError(QStringLiteral("数据库文件换用新密钥失败: %1: %2").arg(path, e.Message()));
            }
            // The present password fits when the rewrite succeeded, the earlier one when it did
            // not, so the file is opened under whichever key it now carries.
            for (const QString& candidate : {password, earlier}) {
                if (sqlite3* db = OpenKeyed(path, KeyBytes(candidate), &earlierRc)) {
                    m_errors.clear();
                    Adopt(db, path);
                    return;
                }
            }
            // The key that fits has been found, and the remaining ones cannot open the file, so
            // the search ends here even if the file could not be opened again.
            break;
        }
        m_errors = refused;
    }
    throw CAdoError(m_errors.empty() ? Utf8(sqlite3_errstr(rc)) : m_errors.front().description);
}

// Does nothing on a connection without a handle, so it may be called repeatedly and from the
// destructor.
void ConnectionObject::Close()
{
    if (!m_db)
        return;
    // The sets give their statements back through Release, which needs the live handle, so this
    // comes before the handle is closed. The list is moved out first, so the loop walks one that
    // nothing else changes.
    const std::vector<RecordsetObject*> sets = std::move(m_recordsets);
    m_recordsets.clear();
    for (RecordsetObject* rs : sets)
        rs->Abandon();
    // Comes after the sets, because the statements they just released have gone into the idle
    // store.
    DropIdleStatements();
    {
        std::lock_guard live(g_liveMutex);
        g_live.erase(std::remove(g_live.begin(), g_live.end(), this), g_live.end());
    }
    sqlite3_close_v2(m_db);   // rolls back an open transaction
    m_db = nullptr;
    m_transactionLevel = 0;
    OpenFiles().Remove(m_registeredPath);
    m_registeredPath.clear();
}

// Tells a lost file from a passing failure. An I/O error, a failed open or a moved file as the
// recorded error settles it; otherwise the file now under the path is compared with the one
// opened. A file deleted and made again under the same name counts as gone, although the old
// handle still works.
bool ConnectionObject::IsGone() const
{
    if (!m_db)
        return true;
    if (!m_errors.empty()) {
        const int code = m_errors.front().native;
        if ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_CANTOPEN || code == SQLITE_READONLY_DBMOVED)
            return true;
    }
    uint64_t device = 0;
    uint64_t inode = 0;
    if (!FileIdentity(m_path, &device, &inode))
        return true;
    return device != m_fileDevice || inode != m_fileInode;
}

void ConnectionObject::Create(const QString& path, const QString& password, bool synced)
{
    // The file is made here, empty and private, so that no moment exists in which another
    // user could open it; the database then starts in it.
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the call fail when the name is taken, so an existing file is not touched. The
    // mode gives access to the owner alone.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        // A full disk in the driver's own words, as its other steps tell it.
        const bool full = errno == ENOSPC || errno == EDQUOT;
        throw CAdoError(errno == EEXIST ? QStringLiteral("Database already exists.")
                        : full          ? Utf8(sqlite3_errstr(SQLITE_FULL))
                                        : QStringLiteral("Cannot create '%1': %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))),
                        full ? SQLITE_FULL : SQLITE_CANTOPEN);
    }
    ::close(fd);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK && !password.isEmpty()) {
        const QByteArray key = KeyBytes(password);
        rc = sqlite3_key(db, key.constData(), int(key.size()));
    }
    // Set for a caller that brings the finished file to disk by itself, as ExportTo does at its
    // end.
    if (rc == SQLITE_OK && !synced)
        rc = sqlite3_exec(db, "PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
    // the first write gives the file its (encrypted) header, with one commit
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN; CREATE TABLE pravlen_init (x); DROP TABLE pravlen_init; COMMIT;", nullptr, nullptr,
                          nullptr);
    const QString message = rc == SQLITE_OK ? QString() : Utf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        // The file was made by this call, since the exclusive open above would have failed
        // otherwise, so removing it takes nothing away that existed before.
        RemoveDatabaseFile(path);
        throw CAdoError(message, rc);
    }
}

void ConnectionObject::ExportTo(const QString& target, const QString& targetPassword)
{
    // Has to run outside a transaction: the plain BEGIN below is refused by SQLite inside one.
    RequireOpen();
    // Nothing of the copy needs to reach the disk before the whole of it is written and checked:
    // it is synced once at the end, and removed on any failure.
    Create(target, targetPassword, false);
    const QString schema = QString::fromLatin1(kExportSchema);
    bool attached = false;
    // The clean-up below removes the target. Create stands before the try, so a target that
    // existed already makes it throw and is left alone.
    try {
        // The key goes as bytes: a text would be converted on its way in.
        const CAdoVariant key = targetPassword.isEmpty() ? CAdoVariant(QString()) : CAdoVariant(KeyBytes(targetPassword));
        ExecNoRows(QStringLiteral("ATTACH DATABASE ?1 AS %1 KEY ?2").arg(schema), {target, key});
        attached = true;
        ExecNoRows(QStringLiteral("PRAGMA %1.synchronous=OFF").arg(schema));
        // One transaction: the copy is written with one commit whatever the number of its
        // tables and indexes, not one commit for each.
        ExecNoRows(QStringLiteral("BEGIN"));
        try {
            ExecNoRows(QStringLiteral("SELECT sqlcipher_export('%1')").arg(schema));
            ExecNoRows(QStringLiteral("COMMIT"));
        } catch (...) {
            // The failure's own error stays the one recorded, not the roll-back's (a failed
            // commit has rolled back already).
            const std::vector<ErrorRecord> errors = m_errors;
            try {
                ExecNoRows(QStringLiteral("ROLLBACK"));
            } catch (const CAdoError&) {
            }
            m_errors = errors;
            throw;
        }
        // Cleared before the DETACH runs, so the handler at the end does not try it a second time
        // if it fails.
        attached = false;
        ExecNoRows(QStringLiteral("DETACH DATABASE %1").arg(schema));
        if (BeforeCopyCheck())
            BeforeCopyCheck()(target);

        // The copy must open with its password and be whole.
        ConnectionObject check;
        // A separate connection with its own key reads the copy as a later user would, so a wrong
        // key or damaged pages show up here and not in use.
        check.Open(AccessConnectionString(target, targetPassword));
        const bool whole = check.AnswersOk(QStringLiteral("PRAGMA integrity_check"));
        check.Close();
        if (!whole)
            Fail(QStringLiteral("The copy of the database is not whole."), QStringLiteral("HY000"), SQLITE_CORRUPT);
        if (!platform::SyncToDisk(target))
            Fail(QStringLiteral("The copy of the database cannot be written to disk."), QStringLiteral("08S01"),
                 errno == ENOSPC || errno == EDQUOT ? SQLITE_FULL : SQLITE_IOERR);
    } catch (...) {
        if (attached) {
            const std::vector<ErrorRecord> errors = m_errors;
            try {
                ExecNoRows(QStringLiteral("DETACH DATABASE %1").arg(schema));
            } catch (const CAdoError&) {
            }
            // A failed DETACH would have recorded its own error; the one that made the export fail
            // is put back.
            m_errors = errors;
        }
        RemoveDatabaseFile(target);
        throw;
    }
}

bool ConnectionObject::AnswersOk(const QString& check)
{
    sqlite3_stmt* stmt = Prepare(check);
    const bool ok = sqlite3_step(stmt) == SQLITE_ROW
                    && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
    sqlite3_finalize(stmt);
    return ok;
}

// Checks the main database alone, with the quicker form that does not compare indexes with their
// tables. CopyFile calls it after a failed export to decide which side was at fault, so an error
// here is an answer and not an exception.
bool ConnectionObject::ReadsWhole()
{
    try {
        return AnswersOk(QStringLiteral("PRAGMA main.quick_check"));
    } catch (const CAdoError&) {
        return false;
    }
}

void ConnectionObject::RewriteFile(const QString& path, const QString& readPassword, const QString& writePassword)
{
    // Covers the connections of this process. Those of other processes are kept off by the
    // exclusive lock taken further down.
    if (IsFileOpen(path))
        throw CAdoError(QStringLiteral("The file is already in use."));
    const QString temp = path + QLatin1String(kRewriteSuffix);
    const WorkingFile working(temp);
    // The remains of an interrupted rewrite would make Create refuse the name.
    RemoveDatabaseFile(temp);
    ConnectionObject source;
    source.Open(AccessConnectionString(path, readPassword));
    // The exclusive lock: taken by an exclusive transaction and, in exclusive locking mode,
    // kept after it ends, until the connection closes after the rename. Others wait for it
    // or fail; a connection of another program that holds the file keeps it from us.
    source.ExecNoRows(QStringLiteral("PRAGMA main.locking_mode=EXCLUSIVE"));
    source.ExecNoRows(QStringLiteral("BEGIN EXCLUSIVE"));
    source.ExecNoRows(QStringLiteral("COMMIT"));
    source.ExportTo(temp, writePassword);
    // No journal can belong to the file now (we hold it); one left empty from our own
    // transaction must not stand beside the new file.
    QFile::remove(path + QStringLiteral("-journal"));
    // The rename puts the new file in place in one step: another program finds either the old file
    // whole or the new one. Both names are in one folder and so on one file system, which a rename
    // needs.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        RemoveDatabaseFile(temp);
        throw CAdoError(QStringLiteral("Cannot put the rewritten database in place: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Brings the changed folder entry to disk, so that the rename outlasts a power cut. The
    // content was synced at the end of ExportTo.
    platform::SyncFolderOf(path);
    source.Close();
}

void ConnectionObject::CopyFile(const QString& source, const QString& sourcePassword, const QString& target,
                                const QString& targetPassword, bool replace, CopyFailure* failure)
{
    // Fills the caller's failure record if one was passed. The first field tells whether the
    // source or the copy was at fault.
    const auto failed = [failure](bool atSource, ErrorRecord error) {
        if (failure)
            *failure = {atSource, std::move(error)};
    };
    // The error a step of `object` recorded, or one of `code` with the exception's text.
    const auto errorOf = [](const ConnectionObject& object, const CAdoError& e, int code) {
        return object.Errors().empty() ? ErrorRecord{e.Message(), QStringLiteral("HY000"), code, {}}
                                       : object.Errors().front();
    };
    // Spares the whole export when the answer is known from the start. The name can still be taken
    // while the copy is written, which the link further down finds out.
    if (!replace && QFileInfo::exists(target)) {
        const CAdoError exists(QStringLiteral("Database already exists."));
        failed(false, {exists.Message(), QStringLiteral("HY000"), SQLITE_CANTOPEN, {}});
        throw exists;
    }
    const QString temp = target + QLatin1String(kCopySuffix);
    const WorkingFile working(temp);
    RemoveDatabaseFile(temp);
    {
        // The scope closes the source before the copy is put in place.
        ConnectionObject from;
        // The source is opened with its key tried at once: a file missing, foreign or under
        // another key fails here.
        try {
            from.Open(AccessConnectionString(source, sourcePassword));
        } catch (const CAdoError& e) {
            failed(true, errorOf(from, e, SQLITE_CANTOPEN));
            throw;
        }
        try {
            from.ExportTo(temp, targetPassword);
        } catch (const CAdoError& e) {
            // A source that does not read whole is at fault; else the copy is (its folder, the
            // disk). Read again on its own: the export's error does not tell which side failed.
            const ErrorRecord error = errorOf(from, e, SQLITE_IOERR);
            // The check reads the whole source, so it is left out when nobody asked for the
            // failure record.
            failed(failure && !from.ReadsWhole(), error);
            throw;
        }
    }
    const QByteArray from = QFile::encodeName(temp);
    const QByteArray to = QFile::encodeName(target);
    // Without `replace` the copy is linked in under the target name only when that name is
    // still free, so that a file made meanwhile is never replaced. Once linked it is in place;
    // a temporary name that stays beside it goes with the next removal of leftovers.
    const bool placed =
        replace ? std::rename(from.constData(), to.constData()) == 0 : ::link(from.constData(), to.constData()) == 0;
    if (placed && !replace)
        ::unlink(from.constData());
    if (!placed) {
        // Saved at once, because the calls that follow may change errno.
        const int code = errno;
        const QString reason = QString::fromLocal8Bit(std::strerror(code));
        RemoveDatabaseFile(temp);
        const QString message = QStringLiteral("Cannot put the copy of the database in place: %1").arg(reason);
        failed(false, {message, QStringLiteral("HY000"), code == ENOSPC ? SQLITE_FULL : SQLITE_IOERR, {}});
        throw CAdoError(message);
    }
    platform::SyncFolderOf(target);
}

// Strips -journal and then the suffix of a copy or rewrite from each name and asks the caller
// whether the rest is one of its files: base.db.new-journal leads to base.db. Asking is needed
// because t is a common ending; report.txt would be put forward as report.tx.
void ConnectionObject::RemoveLeftovers(const QString& folder, const std::function<bool(const QString& target)>& ours)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    bool removed = false;
    const QString journal = QStringLiteral("-journal");
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const QString base = name.endsWith(journal) ? name.chopped(journal.size()) : name;
        bool leftover = false;
        for (const char* suffix : {kCopySuffix, kRewriteSuffix}) {
            const QLatin1String tail(suffix);
            if (base.size() > tail.size() && base.endsWith(tail) && ours(base.chopped(tail.size())))
                leftover = true;
        }
        if (!leftover)
            continue;
        // A copy or rewrite under way in this process still needs its file and journal. The
        // journal is covered by the key of the file it belongs to.
        if (WorkingFiles().Contains(WorkingKey(dir.filePath(base))))
            continue;
        // The removal stands on the left so that it runs for every leftover; the other way round,
        // the first success would skip the rest.
        removed = QFile::remove(dir.absoluteFilePath(name)) || removed;
    }
    if (removed)
        platform::SyncToDisk(dir.absolutePath());
}

void SetBeforeCopyCheck(std::function<void(const QString& copy)> hook)
{
    BeforeCopyCheck() = std::move(hook);
}

// Knows the connections of this process that finished opening. The trial handles made during an
// open are not counted.
bool ConnectionObject::IsFileOpen(const QString& path)
{
    return OpenFiles().Contains(FileKey(path));
}

namespace {
const char* const kLostTransaction =
    "The transaction was rolled back by the database; it must be ended before more work is done.";
}  // namespace

void ConnectionObject::Fail(int resultCode)
{
    ErrorRecord e;
    // The handle's extended code is more exact than the code passed in, but it describes the last
    // call made on the handle. Fail therefore has to come before any other use of it. The function
    // throws in every case.
    e.native = m_db ? sqlite3_extended_errcode(m_db) : resultCode;
    // A write refused by RefuseLostCommit names the lost transaction, not a constraint.
    e.description = e.native == SQLITE_CONSTRAINT_COMMITHOOK ? QString::fromLatin1(kLostTransaction)
                    : m_db                                   ? Utf8(sqlite3_errmsg(m_db))
                                                             : Utf8(sqlite3_errstr(resultCode));
    e.sqlState = SqlState(e.native);
    e.source = QString::fromLatin1(kSource);
    m_errors = {e};
    throw CAdoError(e.description);
}

// With finalize the statement is destroyed; without it the statement is reset and unbound but
// stays valid, for those a record set keeps in m_statements. Code and message are read first,
// while they still belong to the failure.
void ConnectionObject::FailStatement(sqlite3_stmt* stmt, bool finalize)
{
    const int code = sqlite3_extended_errcode(m_db);
    const QString message =
        code == SQLITE_CONSTRAINT_COMMITHOOK ? QString::fromLatin1(kLostTransaction) : Utf8(sqlite3_errmsg(m_db));
    if (finalize) {
        sqlite3_finalize(stmt);
    } else {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    Fail(message, SqlState(code), code);
}

void ConnectionObject::Fail(const QString& description, const QString& sqlState, int native)
{
    // The new record replaces what was there, so m_errors holds the latest failure alone.
    m_errors = {ErrorRecord{description, sqlState, native, QString::fromLatin1(kSource)}};
    throw CAdoError(description);
}

void ConnectionObject::RequireOpen()
{
    if (!m_db)
        Fail(QStringLiteral("Operation is not allowed when the object is closed."), QStringLiteral("HY000"));
}

// A small store of rewritten texts, the latest used at the back. A hit moves its entry to the
// back: from A, B, C a request for A leaves B, C, A. When the store is full the front entry goes,
// which is the one unused for longest.
QByteArray ConnectionObject::Rewritten(const QString& sql)
{
    for (auto it = m_rewritten.rbegin(); it != m_rewritten.rend(); ++it) {
        if (it->first == sql) {
            // Copied before the rotation, which moves the entries about under the iterator.
            QByteArray text = it->second;
            if (it != m_rewritten.rbegin())
                std::rotate(std::prev(it.base()), it.base(), m_rewritten.end());
            return text;
        }
    }
    QByteArray text = adosql::RewriteAccessSql(sql).toUtf8();
    if (m_rewritten.size() >= kRewrittenTexts)
        m_rewritten.erase(m_rewritten.begin());
    m_rewritten.emplace_back(sql, text);
    return text;
}

// The caller owns the statement it gets and has to give it to Release or finalize it. An idle one
// with the same rewritten text is taken out of the store and not shared, so two users do not step
// the same statement.
sqlite3_stmt* ConnectionObject::Prepare(const QString& sql)
{
    RequireOpen();
    RequireLiveTransaction();
    const QByteArray utf8 = Rewritten(sql);
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
        if (it->sql == utf8) {
            sqlite3_stmt* stmt = it->stmt;
            m_idle.erase(std::prev(it.base()));
            return stmt;
        }
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        Fail(rc);
    // SQLite succeeds with no statement for a text that is empty or holds just a comment.
    if (!stmt)
        Fail(QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."),
             QStringLiteral("42000"), SQLITE_ERROR);
    // SQLite compiles the first statement and points at the rest. A second statement would be
    // silently left out, so the text is refused; whether the rest holds one is for
    // HasTrailingStatement to say.
    if (tail && tail < utf8.constData() + utf8.size()) {
        const QString rest = QString::fromUtf8(tail, int(utf8.constData() + utf8.size() - tail));
        if (adosql::HasTrailingStatement(rest, 0)) {
            sqlite3_finalize(stmt);
            Fail(QStringLiteral("Characters found after end of SQL statement."), QStringLiteral("42000"), SQLITE_ERROR);
        }
    }
    return stmt;
}

namespace {

// Whether a statement changes the schema (CREATE, ALTER, DROP), by its first word.
bool ChangesSchema(sqlite3_stmt* stmt, const char* text)
{
    if (sqlite3_stmt_readonly(stmt))
        return false;
    // Passes over blanks and opening brackets to reach the first word, which is then compared
    // without regard to case.
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '(')
        ++text;
    for (const char* word : {"CREATE", "ALTER", "DROP"}) {
        if (qstrnicmp(text, word, uint(std::strlen(word))) == 0)
            return true;
    }
    return false;
}

}  // namespace

// Takes back a statement from Prepare. It goes into the idle store for the next user of the same
// text, or is finalized when it changed the schema, the connection is closed, or the store already
// has one of that text. A null pointer is ignored.
void ConnectionObject::Release(sqlite3_stmt* stmt)
{
    if (!stmt)
        return;
    // The key is the text the statement was prepared from, as the database keeps it.
    const char* text = sqlite3_sql(stmt);
    if (!m_db || !text || ChangesSchema(stmt, text)) {
        sqlite3_finalize(stmt);
        // This is reached with a live handle after a schema change. The idle statements were
        // compiled before it, and a kept SELECT * would describe the old columns until it is
        // stepped, while DescribeFields reads the columns before that.
        if (m_db && text)
            DropIdleStatements();
        return;
    }
    // The reset ends the statement's hold on the file's shared lock, and clearing the bindings
    // drops the values, so neither a lock nor a parameter carries over to the next user.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const QByteArrayView key(text);
    for (const IdleStatement& idle : m_idle) {
        if (idle.sql == key) {
            // one kept statement per text is enough
            sqlite3_finalize(stmt);
            return;
        }
    }
    // New entries are added at the back, so the front one has been idle for longest.
    if (m_idle.size() >= kIdleStatements) {
        sqlite3_finalize(m_idle.front().stmt);
        m_idle.erase(m_idle.begin());
    }
    m_idle.push_back({key.toByteArray(), stmt});
}

void ConnectionObject::DropIdleStatements()
{
    for (const IdleStatement& idle : m_idle)
        sqlite3_finalize(idle.stmt);
    m_idle.clear();
}

namespace {

// A text bound as UTF-8 in a buffer that the statement takes over: the database neither
// copies it nor converts it as the statement runs. A lone half of a surrogate pair, which
// UTF-8 cannot hold, is stored as U+FFFD in its place; the characters around it are kept.
int BindUtf8(sqlite3_stmt* stmt, int index, const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The space asked for is an upper bound, and the extra byte keeps the request above zero, for
    // which sqlite3_malloc64 returns null.
    auto* buffer = static_cast<char*>(sqlite3_malloc64(sqlite3_uint64(encoder.requiredSpace(text.size())) + 1));
    if (!buffer)
        return SQLITE_NOMEM;
    const char* end = encoder.appendToBuffer(buffer, text);
    // SQLite calls sqlite3_free on the buffer when it is done with it, and does so even if the
    // bind fails, so no branch here has to free it.
    return sqlite3_bind_text64(stmt, index, buffer, sqlite3_uint64(end - buffer), sqlite3_free, SQLITE_UTF8);
}

}  // namespace

// Parameter numbers begin at 1. A failure throws and leaves the statement with the caller, who has
// to reset or release it.
void ConnectionObject::BindValue(sqlite3_stmt* stmt, int index, const CAdoVariant& v)
{
    int rc = SQLITE_OK;
    switch (v.vt()) {
    case VT_EMPTY:
    case VT_NULL:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case VT_I2:
    case VT_I4:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_BOOL:
        rc = sqlite3_bind_int64(stmt, index, v.Integer());
        break;
    case VT_R4:
    case VT_R8:
    case VT_DECIMAL:
        rc = sqlite3_bind_double(stmt, index, v.Real());
        break;
    case VT_CY:
        // A currency value is kept as a whole number of ten-thousandths and stored as a real:
        // 123400 becomes 12.34.
        rc = sqlite3_bind_double(stmt, index, double(v.Integer()) / 10000.0);
        break;
    case VT_DATE: {
        const QString text = v.Date().ToDbText();
        // Dates are stored as text. The string is local to this case, so SQLite has to take its
        // own copy.
        rc = sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR:
        // An empty text (most fields of a new record) is bound without a copy: the literal
        // outlives the statement.
        if (v.Text().isEmpty())
            rc = sqlite3_bind_text(stmt, index, "", 0, SQLITE_STATIC);
        else
            rc = BindUtf8(stmt, index, v.Text());
        break;
    case VT_ARRAY | VT_UI1:
        rc = sqlite3_bind_blob(stmt, index, v.Bytes().constData(), int(v.Bytes().size()), SQLITE_TRANSIENT);
        break;
    default:
        Fail(QStringLiteral("Type mismatch."), QStringLiteral("22018"), SQLITE_MISMATCH);
    }
    if (rc != SQLITE_OK)
        Fail(rc);
}

void ConnectionObject::Bind(sqlite3_stmt* stmt, const AdoParams& params)
{
    // This is the highest parameter number, not the count of marks: a statement that uses ?1 twice
    // wants one value. The number given has to match exactly, as one too many is refused like one
    // too few.
    const int wanted = sqlite3_bind_parameter_count(stmt);
    if (wanted != params.size())
        Fail(params.size() < wanted ? QStringLiteral("No value given for one or more required parameters.")
                                    : QStringLiteral("Too many parameters were given for the statement."),
             QStringLiteral("07002"), SQLITE_RANGE);
    for (int i = 0; i < wanted; ++i)
        BindValue(stmt, i + 1, params[i]);
}

// Steps to the end and drops any rows, so a SELECT run for its effect, such as sqlcipher_export,
// runs in full. Returns the number of rows changed.
int64_t ConnectionObject::ExecNoRows(const QString& sql, const AdoParams& params)
{
    sqlite3_stmt* stmt = Prepare(sql);
    try {
        Bind(stmt, params);
    } catch (...) {
        Release(stmt);
        throw;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        FailStatement(stmt, true);
    // SQLite keeps the count of the last write, so asking after a read-only statement would give
    // the number of an earlier one.
    const int64_t changed = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(m_db);
    Release(stmt);
    return changed;
}

// Tries to take the exclusive lock for up to waitMs and gives it back at once. The answer is true
// for a busy result alone: no handle, or a failure of another kind, gives false.
bool ConnectionObject::HeldByAnother(int waitMs)
{
    if (!m_db)
        return false;
    sqlite3_busy_timeout(m_db, waitMs);
    const int rc = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return (rc & 0xff) == SQLITE_BUSY;
}

int ConnectionObject::RefuseLostCommit(void* connection)
{
    // SQLite calls this before a commit, and a return of 1 turns the commit into a roll-back. With
    // a level above 0 the commits let through are those of CommitTrans. So if the database has
    // dropped a transaction on its own, a following INSERT cannot be committed by itself as if the
    // transaction still held. The hook must not use the connection.
    const auto* self = static_cast<const ConnectionObject*>(connection);
    if (self->m_transactionLevel > 0 && !self->m_committing)
        return 1;
    self->m_commits.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// SQLite may roll a transaction back by itself, for example on a full disk, and is then in
// autocommit again. A level above 0 together with autocommit is the sign of it.
bool ConnectionObject::TransactionLost() const
{
    return m_db && m_transactionLevel > 0 && sqlite3_get_autocommit(m_db);
}

// Runs before work on the connection and refuses it while a lost transaction has not been ended.
// It also notes the calling thread for OpenOnThisThread; relaxed order is enough because the id
// guards no other data.
void ConnectionObject::RequireLiveTransaction()
{
    const std::thread::id here = std::this_thread::get_id();
    if (m_user.load(std::memory_order_relaxed) != here)
        m_user.store(here, std::memory_order_relaxed);
    if (TransactionLost())
        Fail(QString::fromLatin1(kLostTransaction), QStringLiteral("25000"));
}

// The result is dropped and m_errors stays untouched, so that a roll-back after a failure does not
// hide what failed.
void ConnectionObject::Quietly(const char* sql)
{
    sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

// A write lock taken at the begin is taken on every file of the connection: one attached
// read-only (a backup restored from a read-only copy) would refuse the begin. Such a transaction
// begins deferred and takes the locks as its statements need them.
bool ConnectionObject::HasReadOnlyFile()
{
    sqlite3_stmt* stmt = Prepare(QStringLiteral("PRAGMA database_list"));
    bool readOnly = false;
    while (!readOnly && sqlite3_step(stmt) == SQLITE_ROW)
        readOnly = sqlite3_db_readonly(m_db, reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))) == 1;
    Release(stmt);
    return readOnly;
}

// The first level is a real transaction and deeper ones are savepoints named after their level:
// the second call runs SAVEPOINT level2. Returns the new level, which is raised after the
// statement has succeeded.
long ConnectionObject::BeginTrans(bool forWrite)
{
    RequireOpen();
    RequireLiveTransaction();
    // BEGIN IMMEDIATE takes the write lock now, so waiting for another writer happens here and not
    // at the first write inside the transaction.
    if (m_transactionLevel == 0)
        ExecNoRows(forWrite && !HasReadOnlyFile() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    else
        ExecNoRows(QStringLiteral("SAVEPOINT level%1").arg(m_transactionLevel + 1));
    return ++m_transactionLevel;
}

// The level always follows the database: a commit that fails, after the busy handler waited
// out the busy time-out for another connection's lock, is rolled back before it is reported,
// so that no later work runs inside a transaction that will never be committed.
void ConnectionObject::CommitTrans()
{
    RequireOpen();
    if (m_transactionLevel == 0)
        Fail(QStringLiteral("No transaction is active."), QStringLiteral("25000"));
    // The level is lowered in spite of the error, so the callers of a nested transaction can each
    // end their own level and each learn that nothing was kept.
    if (TransactionLost()) {
        --m_transactionLevel;
        Fail(QStringLiteral("The transaction was rolled back by the database; nothing of it was committed."),
             QStringLiteral("25000"));
    }
    const int level = m_transactionLevel;
    try {
        if (level == 1) {
            // Lets the hook RefuseLostCommit pass this one commit. The flag is cleared on success
            // and on failure alike; left set, it would let the commit of a later lost transaction
            // through.
            m_committing = true;
            try {
                ExecNoRows(QStringLiteral("COMMIT"));
            } catch (...) {
                m_committing = false;
                throw;
            }
            m_committing = false;
        } else
            ExecNoRows(QStringLiteral("RELEASE level%1").arg(level));
    } catch (const CAdoError&) {
        const std::vector<ErrorRecord> failure = m_errors;
        if (level == 1) {
            // Some failures have already made SQLite roll back, and then there is no transaction
            // left for a ROLLBACK to end.
            if (!sqlite3_get_autocommit(m_db))
                Quietly("ROLLBACK");
            m_transactionLevel = 0;
        } else {
            // ROLLBACK TO undoes the work of the savepoint but leaves it open; the RELEASE then
            // removes it. The outer levels stay active.
            const QByteArray back = QStringLiteral("ROLLBACK TO level%1; RELEASE level%1").arg(level).toLatin1();
            if (!sqlite3_get_autocommit(m_db))
                Quietly(back.constData());
            --m_transactionLevel;
        }
        m_errors = failure;
        throw;
    }
    --m_transactionLevel;
}

void ConnectionObject::RollbackTrans()
{
    RequireOpen();
    // Nothing to roll back (a failed commit rolled it back already): the error of what
    // failed stays the one reported.
    if (m_transactionLevel == 0)
        throw CAdoError(QStringLiteral("No transaction is active."));
    // The database rolled the whole transaction back already (a failed write it could not
    // keep): what the caller asks for is done.
    if (TransactionLost()) {
        --m_transactionLevel;
        return;
    }
    // The level goes down before the statements run, so it is lowered even if one of them throws.
    const int level = m_transactionLevel;
    --m_transactionLevel;
    if (level == 1) {
        ExecNoRows(QStringLiteral("ROLLBACK"));
    } else {
        // Undoes the innermost level alone. At level 3 the savepoint level3 is rolled back and
        // removed, and the work of the two outer levels remains.
        ExecNoRows(QStringLiteral("ROLLBACK TO level%1").arg(level));
        ExecNoRows(QStringLiteral("RELEASE level%1").arg(level));
    }
}

// The pointer is not owned. A set is listed once, and RecordsetObject::Close, which its destructor
// calls, takes it off the list before it dies.
void ConnectionObject::Register(RecordsetObject* rs)
{
    if (std::find(m_recordsets.begin(), m_recordsets.end(), rs) == m_recordsets.end())
        m_recordsets.push_back(rs);
}

void ConnectionObject::Unregister(RecordsetObject* rs)
{
    m_recordsets.erase(std::remove(m_recordsets.begin(), m_recordsets.end(), rs), m_recordsets.end());
}

// ---- record set ----------------------------------------------------------------------------

RecordsetObject::~RecordsetObject()
{
    Close();
}

// Recorded on the connection where the set has one; a set without a connection just throws the
// text.
void RecordsetObject::Fail(const QString& description, const QString& sqlState)
{
    if (m_connection)
        m_connection->Fail(description, sqlState);
    throw CAdoError(description);
}

void RecordsetObject::RequireOpen()
{
    if (m_mode == Mode::Closed)
        Fail(QStringLiteral("Operation is not allowed when the object is closed."));
}

// Statements return to the idle store of the connection, where the next set with the same text
// finds them. Without a connection they are finalized.
void RecordsetObject::ReleaseStatements()
{
    if (m_stmt) {
        m_connection ? m_connection->Release(m_stmt) : void(sqlite3_finalize(m_stmt));
        m_stmt = nullptr;
    }
    for (sqlite3_stmt* s : std::as_const(m_statements))
        m_connection ? m_connection->Release(s) : void(sqlite3_finalize(s));
    m_statements.clear();
}

// Closes the set from the connection's side. It does not unregister, since the connection has
// emptied its list already, and it keeps the field descriptions, which Close clears.
void RecordsetObject::Abandon()
{
    // Has to come before the connection is let go below, because the statements are given back
    // through it.
    ReleaseStatements();
    m_mode = Mode::Closed;
    m_connection.reset();
    m_chunk.Clear();
    m_rowids.clear();
    m_rowids.shrink_to_fit();
    m_rows.clear();
    m_editMode = 0;
    m_pending.clear();
}

void RecordsetObject::Close()
{
    if (m_connection)
        m_connection->Unregister(this);
    Abandon();
    m_fields.clear();
    m_deleted.clear();
    m_deletedCount = 0;
    m_snapshotReady = false;
    m_onAddedRow = false;
    m_params.clear();
    // -1 means that the number of rows is not known yet; 0 is a known, empty result.
    m_total = -1;
    m_stmtNext = 0;
    m_stmtDone = false;
    m_eof = m_bof = true;
    m_pos = 0;
}

// Reads the statement's columns before it is stepped. The caller sets m_lockType first, as the
// updatable flag depends on it.
void RecordsetObject::DescribeFields(sqlite3_stmt* stmt, bool keyed)
{
    const int count = sqlite3_column_count(stmt);
    m_fields.clear();
    m_fields.reserve(count);
    for (int c = 0; c < count; ++c) {
        FieldDesc f;
        f.name = Utf8(sqlite3_column_name(stmt, c));
        f.declType = Utf8(sqlite3_column_decltype(stmt, c));
        f.originTable = Utf8(sqlite3_column_table_name(stmt, c));
        f.originColumn = Utf8(sqlite3_column_origin_name(stmt, c));
        DescribeDeclType(f.declType, f);
        f.attributes = adFldMayBeNull | adFldIsNullable;
        if (f.isLong)
            f.attributes |= adFldLong;
        else if (f.type != adVarWChar && f.type != adVariant)
            f.attributes |= adFldFixed;
        // A computed column has no origin in a table, so it cannot be written even in a set that
        // is otherwise updatable. SetValue makes the same test.
        if (keyed && !f.originColumn.isEmpty() && m_lockType != adLockReadOnly)
            f.attributes |= adFldUpdatable;
        // The pointers are asked for again, as the names must reach SQLite as it gave them. A
        // counter is a primary key column that is also declared as auto-increment.
        if (keyed && !f.originColumn.isEmpty()) {
            int primaryKey = 0;
            int autoIncrement = 0;
            const char* table = sqlite3_column_table_name(stmt, c);
            const char* column = sqlite3_column_origin_name(stmt, c);
            if (sqlite3_table_column_metadata(m_connection->Db(), nullptr, table, column, nullptr, nullptr, nullptr,
                                              &primaryKey, &autoIncrement) == SQLITE_OK)
                f.isCounter = primaryKey && autoIncrement;
        }
        m_fields.push_back(std::move(f));
    }
}

void RecordsetObject::Open(const ConnectionPtr& connection, const QString& source, long options, long cursorType,
                           long lockType, const AdoParams& params, int64_t* affected)
{
    Close();
    if (affected)
        *affected = 0;
    if (!connection)
        throw CAdoError(QStringLiteral("Operation is not allowed when the object is closed."));
    connection->RequireOpen();
    m_connection = connection;
    // Negative arguments stand for not given and fall back to a forward-only, read-only set.
    m_cursorType = cursorType < 0 ? adOpenForwardOnly : cursorType;
    m_lockType = lockType < 0 ? adLockReadOnly : lockType;

    // A source that is a table name becomes a SELECT over the table and needs no analysis; its
    // shape is filled in by hand below.
    const bool tableOpen = options == adCmdTable || options == adCmdTableDirect;
    QString sql;
    adosql::SelectShape shape;
    if (tableOpen) {
        QString name = source.trimmed();
        // One pair of enclosing brackets or quotes is taken off, because QuoteIdentifier puts on
        // its own.
        if (name.size() >= 2
            && ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
                || (name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))))
            name = name.mid(1, name.size() - 2);
        if (name.isEmpty()) {
            // The set gives up the connection before the error is thrown, so that a failed open
            // leaves it closed.
            m_connection.reset();
            connection->Fail(QStringLiteral("The database cannot find the input table or query ''."),
                             QStringLiteral("42S02"));
        }
        sql = QStringLiteral("SELECT * FROM ") + adosql::QuoteIdentifier(name);
        shape.keyed = true;
        shape.table = name;
        shape.qualifier = adosql::QuoteIdentifier(name);
        shape.selectList = QStringLiteral("*");
        shape.tableRef = shape.qualifier;
        shape.fromClause = QStringLiteral("FROM ") + shape.qualifier;
    } else {
        // Prepare sends its text through Rewritten too, so this text passes through the rewrite
        // twice. The rewritten form is needed here because AnalyzeSelect and the lazy set work
        // from it.
        sql = QString::fromUtf8(connection->Rewritten(source));
    }

    sqlite3_stmt* stmt = nullptr;
    try {
        stmt = connection->Prepare(sql);
        connection->Bind(stmt, params);
    } catch (...) {
        if (stmt)
            connection->Release(stmt);
        m_connection.reset();
        throw;
    }
    sqlite3* db = connection->Db();

    // A statement without result columns is no query.
    if (sqlite3_column_count(stmt) == 0) {
        // insert, update, delete, DDL: run it; the set stays closed
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            // Done first because FailStatement throws; the parameter still holds the connection
            // for the call.
            m_connection.reset();
            connection->FailStatement(stmt, true);
        }
        if (affected && !sqlite3_stmt_readonly(stmt))
            *affected = sqlite3_changes(db);
        connection->Release(stmt);
        m_connection.reset();
        return;
    }

    // A forward-only, read-only set is walked once and never written: its rows stream from the
    // statement, with no snapshot of row ids taken first (and no look at its shape).
    const bool streamed = !tableOpen && m_cursorType == adOpenForwardOnly && m_lockType == adLockReadOnly;
    if (!tableOpen && !streamed)
        shape = adosql::AnalyzeSelect(sql);
    // Writing back goes by rowid, so the source has to be an ordinary table. A view, or a name not
    // found in sqlite_master, makes the set fall back to the lazy, read-only form.
    if (shape.keyed) {
        // only real tables have rowids
        bool isTable = false;
        sqlite3_stmt* q = nullptr;
        try {
            q = connection->Prepare(QStringLiteral("SELECT type FROM sqlite_master WHERE name=? COLLATE NOCASE"));
        } catch (const CAdoError&) {
            q = nullptr;
        }
        if (q) {
            const QByteArray name = shape.table.toUtf8();
            sqlite3_bind_text(q, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(q) == SQLITE_ROW)
                isTable = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "table") == 0;
            connection->Release(q);
        }
        shape.keyed = isTable;
    }
    if (shape.keyed) {
        // A column that comes from another table, as in a join, means that one rowid does not
        // identify the row. Computed columns have no origin and do not stand in the way.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const QString origin = Utf8(sqlite3_column_table_name(stmt, c));
            if (!origin.isEmpty() && origin.compare(shape.table, Qt::CaseInsensitive) != 0)
                shape.keyed = false;
        }
    }

    DescribeFields(stmt, shape.keyed);
    if (shape.keyed) {
        // A keyed set reads its rows by rowid through statements of its own; this one has served
        // to describe the columns.
        connection->Release(stmt);
        m_mode = Mode::Keyed;
        m_table = shape.table;
        // Takes the name as the schema spells it, from the first column that has an origin. Update
        // and Delete write to this table.
        for (const FieldDesc& f : m_fields) {
            if (!f.originTable.isEmpty()) {
                m_table = f.originTable;
                break;
            }
        }
        m_qualifier = shape.qualifier;
        m_selectList = shape.selectList;
        m_tableRef = shape.tableRef;
        // The snapshot needs only the rowids; the select list goes along where the WHERE or
        // ORDER BY names its aliases or column numbers (the rowid then comes last, so that
        // the numbers stay those of the list).
        m_snapshotSql = shape.needsSelectList
                            ? QStringLiteral("SELECT ") + m_selectList + QStringLiteral(", ") + m_qualifier + QStringLiteral(".rowid ")
                                  + shape.fromClause
                            : QStringLiteral("SELECT ") + m_qualifier + QStringLiteral(".rowid ") + shape.fromClause;
        m_params = params;
        m_updatable = m_lockType != adLockReadOnly;
        connection->Register(this);
        // A table opened by name takes its snapshot when first walked, so that opening a
        // large table to add rows costs nothing.
        if (!tableOpen) {
            try {
                EnsureSnapshot();
            } catch (...) {
                Close();
                throw;
            }
        }
        return;
    }

    m_mode = Mode::Lazy;
    m_lazySql = sql;
    m_params = params;
    m_stmt = stmt;
    m_stmtNext = 0;
    m_updatable = false;
    connection->Register(this);
    try {
        m_pos = 0;
        // Loads the first block at once. Both flags set together mark an empty set.
        m_eof = m_bof = !LazyHasRow(0);
    } catch (...) {
        Close();
        throw;
    }
}

// For rows the caller has put together: the set is read-only and no SQL runs. Every row needs a
// value for each field, as Value indexes them without a check. The connection may be null.
void RecordsetObject::OpenRows(const ConnectionPtr& connection, std::vector<FieldDesc> fields,
                               std::vector<std::vector<CAdoVariant>> rows)
{
    Close();
    m_connection = connection;
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_mode = Mode::Rows;
    m_cursorType = adOpenStatic;
    m_lockType = adLockReadOnly;
    m_pos = 0;
    m_eof = m_bof = m_rows.empty();
    if (m_connection)
        m_connection->Register(this);
}

// ---- keyed sets ----------------------------------------------------------------------------

void RecordsetObject::EnsureSnapshot()
{
    // Fixes the membership and order of a keyed set as a list of rowids, once. Rows that other
    // connections add later do not appear; the contents are read block by block afterwards.
    if (m_mode != Mode::Keyed || m_snapshotReady)
        return;
    sqlite3_stmt* stmt = m_connection->Prepare(m_snapshotSql);
    // The rowid is the last column whether or not the select list stands before it.
    const int rowidColumn = sqlite3_column_count(stmt) - 1;
    std::vector<int64_t> rowids;
    try {
        m_connection->Bind(stmt, m_params);
    } catch (...) {
        m_connection->Release(stmt);
        throw;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rowids.push_back(sqlite3_column_int64(stmt, rowidColumn));
    if (rc != SQLITE_DONE)
        m_connection->FailStatement(stmt, true);
    m_connection->Release(stmt);
    // Moved in after the whole result has been read, so a failure on the way leaves the set
    // without a snapshot and not with half of one.
    m_rowids = std::move(rowids);
    m_deleted.clear();
    m_deletedCount = 0;
    m_snapshotReady = true;
    m_chunk.Clear();
    if (m_onAddedRow) {
        m_onAddedRow = false;
        // A row added before the first walk is the current one and has to stay so. Searching from
        // the end finds it soonest, as new rows tend to come last. With 5 rowids and a match on
        // the last, the distance to rend is 5 and the position 4.
        auto it = std::find(m_rowids.rbegin(), m_rowids.rend(), m_addedRowid);
        if (it != m_rowids.rend()) {
            m_pos = int64_t(m_rowids.rend() - it) - 1;
            m_eof = m_bof = false;
            return;
        }
    }
    m_pos = 0;
    m_eof = m_bof = m_rowids.empty();
}

// Statements that the set uses again and again, by a key for their purpose. The set owns them
// until ReleaseStatements, and a caller has to reset one after use. A hit does not pass through
// Prepare, so the check for a lost transaction is made here.
sqlite3_stmt* RecordsetObject::CachedStatement(const QString& key, const QString& sql)
{
    auto it = m_statements.constFind(key);
    if (it != m_statements.cend()) {
        m_connection->RequireLiveTransaction();
        return *it;
    }
    sqlite3_stmt* stmt = m_connection->Prepare(sql);
    m_statements.insert(key, stmt);
    return stmt;
}

// Copies the current row into the cells of one slot. Texts and blobs go to the end of the shared
// arena, and a cell holds an offset, since a pointer would break when the arena grows. It reads as
// many columns as there are fields, which leaves out the rowid behind them.
void RecordsetObject::FillCells(sqlite3_stmt* stmt, std::vector<Cell>& cells, int slot)
{
    const int cols = int(m_fields.size());
    for (int c = 0; c < cols; ++c) {
        Cell& cell = cells[size_t(slot) * cols + c];
        cell.type = sqlite3_column_type(stmt, c);
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.i = sqlite3_column_int64(stmt, c);
            break;
        case SQLITE_FLOAT:
            cell.d = sqlite3_column_double(stmt, c);
            break;
        case SQLITE_TEXT: {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            cell.len = sqlite3_column_bytes(stmt, c);
            cell.off = int(m_chunk.arena.size());
            m_chunk.arena.append(text, cell.len);
            break;
        }
        case SQLITE_BLOB: {
            const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            cell.len = sqlite3_column_bytes(stmt, c);
            cell.off = int(m_chunk.arena.size());
            // SQLite returns a null pointer for an empty blob.
            if (cell.len)
                m_chunk.arena.append(data, cell.len);
            break;
        }
        default:
            break;
        }
    }
}

void RecordsetObject::LoadKeyedChunk(int64_t position)
{
    EnsureSnapshot();
    if (m_chunk.start >= 0 && position >= m_chunk.start && position < m_chunk.start + m_chunk.rows)
        return;
    const int cols = int(m_fields.size());
    // Position 700 gives 700 - 188 = 512, so the block holds 512 to 767 or ends with the snapshot.
    const int64_t start = position - position % kChunkRows;
    const int64_t end = std::min<int64_t>(start + kChunkRows, SnapshotSize());
    m_chunk.Clear();
    if (start >= end)
        return;
    m_chunk.start = start;
    m_chunk.rows = int(end - start);
    // The slots start out blank. Rows deleted in this set are not asked for, and a row that has
    // left the table since the snapshot is not returned, so their slots stay as set here.
    m_chunk.cells.assign(size_t(m_chunk.rows) * cols, Cell{});

    std::vector<std::pair<int64_t, int>> wanted;   // rowid, slot
    wanted.reserve(m_chunk.rows);
    for (int64_t p = start; p < end; ++p) {
        if (m_deleted.empty() || !m_deleted[size_t(p)])
            wanted.emplace_back(m_rowids[size_t(p)], int(p - start));
    }
    if (wanted.empty())
        return;
    bool ascending = true;
    for (size_t k = 1; k < wanted.size() && ascending; ++k)
        ascending = wanted[k - 1].first < wanted[k].first;
    sqlite3_stmt* stmt = nullptr;
    const QString head = QStringLiteral("SELECT ") + m_selectList + QStringLiteral(", ") + m_qualifier
                         + QStringLiteral(".rowid FROM ") + m_tableRef + QStringLiteral(" WHERE ") + m_qualifier
                         + QStringLiteral(".rowid ");
    const QString order = QStringLiteral(" ORDER BY ") + m_qualifier + QStringLiteral(".rowid");
    // Rowids 1001 to 1256 span 255, below the limit of 528, and are read by one range scan even
    // with some gaps. Out of order or widely scattered rowids go through the IN list.
    if (ascending && wanted.back().first - wanted.front().first < int64_t(2 * kChunkRows + 16)) {
        // a dense run in table order: one range scan
        stmt = CachedStatement(QStringLiteral("range"), head + QStringLiteral("BETWEEN ?1 AND ?2") + order);
        sqlite3_bind_int64(stmt, 1, wanted.front().first);
        sqlite3_bind_int64(stmt, 2, wanted.back().first);
    } else {
        // Sorted by rowid, the order in which the rows come back, so one pass can match both
        // lists. Each entry carries its slot along, which puts the row where the set's own order
        // wants it.
        std::sort(wanted.begin(), wanted.end());
        QString list;
        list.reserve(kChunkRows * 6);
        // There are 256 marks however many rows are wanted, so one prepared statement serves every
        // block. Marks without a value stay NULL and match no row.
        for (int k = 1; k <= kChunkRows; ++k) {
            if (k > 1)
                list += QLatin1Char(',');
            list += QLatin1Char('?') + QString::number(k);
        }
        stmt = CachedStatement(QStringLiteral("in"), head + QStringLiteral("IN (") + list + QLatin1Char(')') + order);
        // A fuller block read earlier has left values in the higher marks; they would fetch rows
        // that do not belong here.
        sqlite3_clear_bindings(stmt);
        for (size_t k = 0; k < wanted.size(); ++k)
            sqlite3_bind_int64(stmt, int(k) + 1, wanted[k].first);
    }
    size_t j = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const int64_t rowid = sqlite3_column_int64(stmt, cols);
        // Wanted 3, 5, 9 against rows 3, 4, 9: row 4 moves past 3 and matches nothing, then row 9
        // moves past 5, whose slot stays blank, and fills that of 9.
        while (j < wanted.size() && wanted[j].first < rowid)
            ++j;
        if (j < wanted.size() && wanted[j].first == rowid) {
            FillCells(stmt, m_chunk.cells, wanted[j].second);
            ++j;
        }
    }
    if (rc != SQLITE_DONE) {
        // A half-filled block must not be taken for a loaded one at the next read. The statement
        // itself stays in m_statements for another attempt.
        m_chunk.Clear();
        m_connection->FailStatement(stmt, false);
    }
    sqlite3_reset(stmt);
}

void RecordsetObject::RefreshRow(int64_t position)
{
    // A row outside the loaded block needs nothing, as it is read fresh when its block is loaded.
    if (!(m_chunk.start >= 0 && position >= m_chunk.start && position < m_chunk.start + m_chunk.rows))
        return;
    const int cols = int(m_fields.size());
    const int slot = int(position - m_chunk.start);
    for (int c = 0; c < cols; ++c)
        m_chunk.cells[size_t(slot) * cols + c] = Cell{};
    sqlite3_stmt* stmt = CachedStatement(QStringLiteral("one"), QStringLiteral("SELECT ") + m_selectList + QStringLiteral(", ")
                                                                  + m_qualifier + QStringLiteral(".rowid FROM ") + m_tableRef
                                                                  + QStringLiteral(" WHERE ") + m_qualifier + QStringLiteral(".rowid=?1"));
    // Reading the row back shows what the table really holds after the write, including
    // conversions and the work of triggers. Its new texts are added to the arena; the old ones
    // stay there until the block is dropped.
    sqlite3_bind_int64(stmt, 1, m_rowids[size_t(position)]);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        FillCells(stmt, m_chunk.cells, slot);
    sqlite3_reset(stmt);
}

// The nearest position from here on, in the given direction, whose row is not deleted. With rows 1
// and 2 deleted, going up from 1 gives 3 and going down from 2 gives 0. It may run off either end
// and return -1 or the size of the snapshot, so the caller checks the result.
int64_t RecordsetObject::LivePosition(int64_t from, int direction) const
{
    if (m_deleted.empty())
        return from;
    int64_t p = from;
    while (p >= 0 && p < SnapshotSize() && m_deleted[size_t(p)])
        p += direction;
    return p;
}

// ---- lazy sets ---------------------------------------------------------------------------------

void RecordsetObject::LoadLazyChunk(int64_t position)
{
    if (m_chunk.start >= 0 && position >= m_chunk.start && position < m_chunk.start + m_chunk.rows)
        return;
    // The end is already known, so the query is not run again for a position behind it.
    if (m_total >= 0 && position >= m_total)
        return;
    const int cols = int(m_fields.size());
    const int64_t start = position - position % kChunkRows;
    auto fail = [&](int) {
        // the statement goes: the next read prepares and binds it afresh
        sqlite3_stmt* failed = m_stmt;
        m_stmt = nullptr;
        m_stmtNext = 0;
        m_chunk.Clear();
        m_connection->FailStatement(failed, true);
    };
    if (!m_stmt) {
        m_stmt = m_connection->Prepare(m_lazySql);
        m_connection->Bind(m_stmt, m_params);
        m_stmtNext = 0;
    } else if (m_stmtNext > start) {
        // A statement steps forward only. Going back to an earlier block runs the query again from
        // its first row and skips ahead to the block.
        sqlite3_reset(m_stmt);
        m_stmtNext = 0;
    }
    while (m_stmtNext < start) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            ++m_stmtNext;
        } else if (rc == SQLITE_DONE) {
            // The result ended before the block began. The steps taken so far are the number of
            // rows, and the empty block tells LazyHasRow that the position does not exist.
            m_total = m_stmtNext;
            sqlite3_reset(m_stmt);
            m_stmtNext = 0;
            m_chunk.Clear();
            return;
        } else {
            fail(rc);
        }
    }
    m_chunk.Clear();
    m_chunk.start = start;
    while (m_chunk.rows < kChunkRows) {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            // Room for the rows that come (a look-up of one row makes room for one).
            m_chunk.cells.resize(size_t(m_chunk.rows + 1) * cols);
            FillCells(m_stmt, m_chunk.cells, m_chunk.rows);
            ++m_chunk.rows;
            ++m_stmtNext;
        } else if (rc == SQLITE_DONE) {
            // the whole result is known: let go of the statement's read lock
            m_total = m_stmtNext;
            sqlite3_reset(m_stmt);
            m_stmtNext = 0;
            break;
        } else {
            fail(rc);
        }
    }
}

bool RecordsetObject::LazyHasRow(int64_t position)
{
    if (position < 0)
        return false;
    LoadLazyChunk(position);
    return m_chunk.start >= 0 && position >= m_chunk.start && position < m_chunk.start + m_chunk.rows;
}

// ---- navigation --------------------------------------------------------------------------------

bool RecordsetObject::HasRow(int64_t position)
{
    // In a keyed set a deleted row still has its position here. The moves therefore go through
    // LivePosition before they ask.
    if (position < 0)
        return false;
    switch (m_mode) {
    case Mode::Keyed:
        EnsureSnapshot();
        return position < SnapshotSize();
    case Mode::Lazy:
        return LazyHasRow(position);
    case Mode::Rows:
        return position < int64_t(m_rows.size());
    default:
        return false;
    }
}

bool RecordsetObject::IsEOF()
{
    // A keyed set opened by table name has not looked at its rows yet, so the flags are settled by
    // taking the snapshot. After an AddNew on such a set the added row is current without one, and
    // taking it is put off.
    if (m_mode == Mode::Keyed && !m_onAddedRow)
        EnsureSnapshot();
    return m_mode == Mode::Closed || m_eof;
}

bool RecordsetObject::IsBOF()
{
    if (m_mode == Mode::Keyed && !m_onAddedRow)
        EnsureSnapshot();
    return m_mode == Mode::Closed || m_bof;
}

void RecordsetObject::RequireCurrentRow()
{
    RequireOpen();
    if (m_mode == Mode::Keyed)
        EnsureSnapshot();
    if (m_eof || m_bof)
        Fail(BofEofText());
    // Delete leaves the position on the removed row until the next move; there is no current
    // record for that time.
    if (m_mode == Mode::Keyed && !m_deleted.empty() && m_deleted[size_t(m_pos)])
        Fail(BofEofText());
}

void RecordsetObject::BeginMove()
{
    RequireOpen();
    if (m_mode == Mode::Keyed)
        EnsureSnapshot();
    if (m_editMode != 0)
        Update();   // moving away saves a pending change first
}

void RecordsetObject::MoveFirst()
{
    BeginMove();
    // Position 0 may have been deleted, so the first row is the first one still live.
    const int64_t p = m_mode == Mode::Keyed ? LivePosition(0, 1) : 0;
    if (HasRow(p)) {
        m_pos = p;
        m_eof = m_bof = false;
    } else {
        m_pos = 0;
        m_eof = m_bof = true;
    }
}

void RecordsetObject::MoveNext()
{
    BeginMove();
    if (m_eof)
        Fail(BofEofText());
    const int64_t p = m_mode == Mode::Keyed ? LivePosition(m_pos + 1, 1) : m_pos + 1;
    m_bof = false;
    if (HasRow(p)) {
        m_pos = p;
    } else {
        // The position goes one past the end together with the flag, where a relative move finds
        // its base.
        m_pos = p;
        m_eof = true;
    }
}

void RecordsetObject::MovePrevious()
{
    BeginMove();
    if (m_bof)
        Fail(BofEofText());
    // The count of a keyed set leaves out deleted rows, but positions include them. With 10 rows,
    // 3 of them deleted, 7 - 1 + 3 = 9 is the last position, from which LivePosition goes down.
    int64_t p = m_eof ? RowCountKnown() - 1 + m_deletedCount : m_pos - 1;
    if (m_mode == Mode::Keyed)
        p = LivePosition(p, -1);
    m_eof = false;
    if (p >= 0 && HasRow(p)) {
        m_pos = p;
    } else {
        m_pos = -1;
        m_bof = true;
    }
}

void RecordsetObject::MoveLast()
{
    BeginMove();
    // Positions in a keyed set run over the whole snapshot, deleted rows included. A lazy set may
    // have to count its result first.
    const int64_t total = m_mode == Mode::Keyed ? SnapshotSize() : RowCountKnown();
    int64_t p = total - 1;
    if (m_mode == Mode::Keyed)
        p = LivePosition(p, -1);
    if (p >= 0 && HasRow(p)) {
        m_pos = p;
        m_eof = m_bof = false;
    } else {
        m_pos = 0;
        m_eof = m_bof = true;
    }
}

// Moves by a number of rows from the first, the last or the current one. Landing before the start
// or behind the end sets the flag for that side and is no error; starting from there in the same
// direction is.
void RecordsetObject::Move(int64_t count, long start)
{
    BeginMove();
    int64_t base;
    if (start == adBookmarkFirst) {
        base = m_mode == Mode::Keyed ? LivePosition(0, 1) : 0;
    } else if (start == adBookmarkLast) {
        base = m_mode == Mode::Keyed ? LivePosition(SnapshotSize() - 1, -1) : RowCountKnown() - 1;
    } else {
        if ((m_eof && count > 0) || (m_bof && count < 0))
            Fail(BofEofText());
        base = m_pos;
    }
    int64_t target = base;
    if (m_mode == Mode::Keyed && !m_deleted.empty()) {
        const int direction = count < 0 ? -1 : 1;
        // Counts live rows, not positions: with row 2 deleted, a move by 2 from row 1 goes to 3
        // and then 4.
        for (int64_t k = 0; k != count && target >= 0 && target < SnapshotSize(); k += direction)
            target = LivePosition(target + direction, direction);
    } else {
        target = base + count;
    }
    if (target < 0) {
        m_pos = -1;
        m_bof = true;
        // An empty set has both flags set, which callers use to recognise it; the same is done for
        // the other end below.
        m_eof = !HasRow(0);
    } else if (!HasRow(target)) {
        m_pos = target;
        m_eof = true;
        m_bof = !HasRow(0);
    } else {
        m_pos = target;
        m_eof = m_bof = false;
    }
}

int64_t RecordsetObject::RowCountKnown()
{
    switch (m_mode) {
    case Mode::Keyed:
        EnsureSnapshot();
        return SnapshotSize() - m_deletedCount;
    case Mode::Rows:
        return int64_t(m_rows.size());
    case Mode::Lazy: {
        if (m_total >= 0)
            return m_total;
        // Count without keeping rows: let the database count the statement's result, or step
        // a second copy of it where the statement cannot be nested.
        int64_t total = 0;
        sqlite3_stmt* counter = nullptr;
        bool counted = false;
        try {
            counter = m_connection->Prepare(QStringLiteral("SELECT count(*) FROM (") + m_lazySql + QStringLiteral(")"));
            m_connection->Bind(counter, m_params);
            if (sqlite3_step(counter) == SQLITE_ROW) {
                total = sqlite3_column_int64(counter, 0);
                counted = true;
            }
        } catch (const CAdoError&) {
        }
        // Finalized and not released, so this one-off text does not push a useful statement out of
        // the idle store.
        if (counter)
            sqlite3_finalize(counter);
        if (!counted) {
            sqlite3_stmt* copy = m_connection->Prepare(m_lazySql);
            try {
                m_connection->Bind(copy, m_params);
            } catch (...) {
                sqlite3_finalize(copy);
                throw;
            }
            int rc;
            total = 0;
            while ((rc = sqlite3_step(copy)) == SQLITE_ROW)
                ++total;
            sqlite3_finalize(copy);
            if (rc != SQLITE_DONE)
                m_connection->Fail(rc);
        }
        // Kept, so the counting is done once for an open set. LoadLazyChunk uses the number as
        // well, to stop at the end.
        m_total = total;
        return total;
    }
    default:
        return 0;
    }
}

int64_t RecordsetObject::RecordCount()
{
    RequireOpen();
    return RowCountKnown();
}

int64_t RecordsetObject::AbsolutePosition()
{
    RequireOpen();
    if (m_eof || m_bof)
        return -3;   // the platform's "unknown position" value
    // Counted from 1 over the snapshot, so rows deleted through this set are still part of the
    // number.
    return m_pos + 1;
}

// ---- fields ----------------------------------------------------------------------------------

int RecordsetObject::FieldCount() const
{
    return int(m_fields.size());
}

// An index out of range throws, including the -1 that FieldIndex gives for an unknown name. The
// reference is good until the set is closed or opened again.
const FieldDesc& RecordsetObject::Field(int index) const
{
    if (index < 0 || index >= int(m_fields.size())) {
        static const QString text =
            QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal.");
        if (m_connection)
            m_connection->Fail(text, QStringLiteral("HY000"));
        throw CAdoError(text);
    }
    return m_fields[size_t(index)];
}

// A name spelt exactly the same wins over one that differs in case: with columns ID and id, the
// name id finds the second.
int RecordsetObject::FieldIndex(const QString& name) const
{
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (m_fields[size_t(i)].name == name)
            return i;
    }
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (m_fields[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

CAdoVariant RecordsetObject::CellValue(const Cell& cell, const FieldDesc& field) const
{
    switch (cell.type) {
    case SQLITE_INTEGER:
        // The database stores truth values as numbers, so the declared type decides, and any
        // number but 0 is true.
        if (field.isBool)
            return CAdoVariant(cell.i != 0);
        if (cell.i >= std::numeric_limits<int32_t>::min() && cell.i <= std::numeric_limits<int32_t>::max())
            return CAdoVariant(int32_t(cell.i));
        return CAdoVariant(int64_t(cell.i));
    case SQLITE_FLOAT:
        return CAdoVariant(cell.d);
    case SQLITE_TEXT: {
        const char* text = m_chunk.arena.constData() + cell.off;
        // A date is text in a column declared as a date, or text of the stored form in a column
        // without a declared type, such as a computed one. A column declared as text keeps its
        // value even if it looks like a date, and a text that does not parse stays text.
        if (field.isDate || (field.declType.isEmpty() && LooksLikeStoredDate(text, cell.len))) {
            const COleDateTime date = COleDateTime::Parse(QString::fromUtf8(text, cell.len));
            if (date.GetStatus() == COleDateTime::valid)
                return CAdoVariant(date);
        }
        return CAdoVariant(QString::fromUtf8(text, cell.len));
    }
    case SQLITE_BLOB:
        return CAdoVariant(QByteArray(m_chunk.arena.constData() + cell.off, cell.len));
    default:
        return CAdoVariant(nullptr);
    }
}

// During an edit the value just set comes before the stored one. In a row being added the fields
// not yet set give an empty variant, without touching the database.
CAdoVariant RecordsetObject::Value(int index)
{
    RequireOpen();
    const FieldDesc& field = Field(index);
    if (m_editMode != 0 && m_pending[size_t(index)])
        return *m_pending[size_t(index)];
    if (m_editMode == adEditAdd)
        return CAdoVariant();
    RequireCurrentRow();
    switch (m_mode) {
    case Mode::Rows:
        return m_rows[size_t(m_pos)][size_t(index)];
    case Mode::Keyed:
        LoadKeyedChunk(m_pos);
        break;
    case Mode::Lazy:
        LoadLazyChunk(m_pos);
        break;
    default:
        break;
    }
    // The slot is counted from the start of the loaded block: position 700 in the block from 512
    // is slot 188.
    const size_t slot = size_t(m_pos - m_chunk.start);
    return CellValue(m_chunk.cells[slot * m_fields.size() + size_t(index)], field);
}

// A text is measured in bytes of UTF-16, so abc gives 6. Fixed types answer with their defined
// size.
int64_t RecordsetObject::ActualSize(int index)
{
    const CAdoVariant v = Value(index);
    switch (v.vt()) {
    case VT_NULL:
    case VT_EMPTY:
        return 0;
    case VT_ARRAY | VT_UI1:
        return v.Bytes().size();
    case VT_BSTR:
        return v.Text().size() * 2;
    default:
        return Field(index).definedSize;
    }
}

void RecordsetObject::SetValue(int index, const CAdoVariant& value)
{
    RequireOpen();
    const FieldDesc& field = Field(index);
    if (m_mode != Mode::Keyed || !m_updatable || field.originColumn.isEmpty())
        Fail(QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, "
                            "or of the selected locktype."));
    // Checked before the edit begins, so a refused value does not leave the set in edit mode.
    if (!IsBindable(value.vt()))
        Fail(QStringLiteral("Type mismatch."), QStringLiteral("22018"));
    if (m_editMode == 0) {
        RequireCurrentRow();
        m_editMode = adEditInProgress;
        // One slot for each field; an empty slot means that the field was not set and stays out of
        // the statement. A value of NULL fills its slot and is written.
        m_pending.assign(m_fields.size(), std::nullopt);
    }
    m_pending[size_t(index)] = value;
}

void RecordsetObject::AppendChunk(int index, const QByteArray& data)
{
    RequireOpen();
    const FieldDesc& field = Field(index);
    if (!field.isLong)
        Fail(QStringLiteral("Operation is not allowed in this context."));
    if (m_mode != Mode::Keyed || !m_updatable || field.originColumn.isEmpty())
        Fail(QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, "
                            "or of the selected locktype."));
    if (m_editMode == 0) {
        RequireCurrentRow();
        m_editMode = adEditInProgress;
        m_pending.assign(m_fields.size(), std::nullopt);
    }
    std::optional<CAdoVariant>& slot = m_pending[size_t(index)];
    if (field.type == adLongVarBinary) {
        // the first chunk of an edit replaces the field's data, later ones append
        QByteArray bytes = slot && slot->IsByteArray() ? slot->Bytes() : QByteArray();
        bytes += data;
        slot = CAdoVariant(bytes);
    } else {
        QString text = slot && slot->vt() == VT_BSTR ? slot->Text() : QString();
        // The data of a text field is taken as UTF-16 units in the machine's byte order, two bytes
        // for each.
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2);
        slot = CAdoVariant(text);
    }
}

// Begins a row in memory; nothing reaches the table before Update. A pending edit is saved first,
// as with a move.
void RecordsetObject::AddNew()
{
    RequireOpen();
    if (m_mode != Mode::Keyed || !m_updatable)
        Fail(QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, "
                            "or of the selected locktype."));
    if (m_editMode != 0)
        Update();
    m_editMode = adEditAdd;
    m_pending.assign(m_fields.size(), std::nullopt);
}

void RecordsetObject::Update()
{
    RequireOpen();
    if (m_editMode == 0)
        return;
    // A cached statement is taken straight from m_statements below, without the check that
    // CachedStatement or Prepare would make, so it is made here.
    m_connection->RequireLiveTransaction();
    sqlite3* db = m_connection->Db();
    // The statement for this set of columns is prepared once and kept: adding many rows
    // through the set costs one bind and one step each.
    QString key = m_editMode == adEditAdd ? QStringLiteral("I") : QStringLiteral("U");
    std::vector<int> columns;
    columns.reserve(m_fields.size());
    for (int i = 0; i < int(m_fields.size()); ++i) {
        if (m_pending[size_t(i)]) {
            columns.push_back(i);
            key += QChar(char16_t(0x100 + i));
        }
    }
    // An edit in which nothing was set has nothing to write; an added row without values is still
    // inserted, with the column defaults.
    if (m_editMode == adEditInProgress && columns.empty()) {
        m_editMode = 0;
        m_pending.clear();
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    auto cached = m_statements.constFind(key);
    if (cached != m_statements.cend()) {
        stmt = *cached;
    } else {
        const QString table = adosql::QuoteIdentifier(m_table);
        QString sql;
        if (m_editMode == adEditAdd) {
            if (columns.empty()) {
                sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES");
            } else {
                QString names;
                QString marks;
                for (size_t k = 0; k < columns.size(); ++k) {
                    if (k) {
                        names += QLatin1Char(',');
                        marks += QLatin1Char(',');
                    }
                    names += adosql::QuoteIdentifier(m_fields[size_t(columns[k])].originColumn);
                    marks += QLatin1Char('?');
                }
                sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names + QStringLiteral(") VALUES (") + marks
                      + QLatin1Char(')');
            }
        } else {
            QString sets;
            for (size_t k = 0; k < columns.size(); ++k) {
                if (k)
                    sets += QLatin1Char(',');
                sets += adosql::QuoteIdentifier(m_fields[size_t(columns[k])].originColumn) + QStringLiteral("=?");
            }
            sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets + QStringLiteral(" WHERE rowid=?");
        }
        stmt = CachedStatement(key, sql);
    }

    try {
        // The values go in the order of the field indexes, the same order in which the columns
        // entered the key and the SQL text.
        for (size_t k = 0; k < columns.size(); ++k)
            m_connection->BindValue(stmt, int(k) + 1, *m_pending[size_t(columns[k])]);
        if (m_editMode == adEditInProgress) {
            const int64_t rowid = m_onAddedRow ? m_addedRowid : m_rowids[size_t(m_pos)];
            sqlite3_bind_int64(stmt, int(columns.size()) + 1, rowid);
        }
    } catch (...) {
        // The statement is kept for the next attempt and must not hold on to values of this one.
        // The edit stays pending, so the caller may correct it or call CancelUpdate.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        throw;
    }
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE)
        m_connection->FailStatement(stmt, false);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (m_editMode == adEditAdd) {
        const int64_t rowid = sqlite3_last_insert_rowid(db);
        if (m_snapshotReady) {
            m_rowids.push_back(rowid);
            // The flags exist from the first deletion on and then have to stay as long as the list
            // of rowids.
            if (!m_deleted.empty())
                m_deleted.push_back(false);
            m_pos = SnapshotSize() - 1;
            // The new row may fall in the loaded block, if that block was the last and not full:
            // with 612 rows it has position 612, inside 512 to 767. The block is dropped so that
            // the next read includes the row.
            if (m_chunk.start >= 0 && m_pos < m_chunk.start + kChunkRows)
                m_chunk.Clear();
        } else {
            // Remembers the rowid and takes no snapshot, so adding to a large table by name stays
            // cheap. EnsureSnapshot finds the row again when the set is walked.
            m_onAddedRow = true;
            m_addedRowid = rowid;
        }
        m_eof = m_bof = false;
    } else if (m_snapshotReady) {
        RefreshRow(m_pos);
    }
    m_editMode = 0;
    m_pending.clear();
}

void RecordsetObject::CancelUpdate()
{
    m_editMode = 0;
    m_pending.clear();
}

void RecordsetObject::Delete()
{
    RequireOpen();
    if (m_mode != Mode::Keyed || !m_updatable)
        Fail(QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, "
                            "or of the selected locktype."));
    // A row being added is not in the table yet, so deleting it means dropping it. A pending edit
    // of an existing row is dropped as well, and then the row itself is deleted.
    if (m_editMode == adEditAdd) {
        CancelUpdate();
        return;
    }
    CancelUpdate();
    RequireCurrentRow();
    sqlite3_stmt* stmt = CachedStatement(QStringLiteral("delete"),
                                         QStringLiteral("DELETE FROM ") + adosql::QuoteIdentifier(m_table) + QStringLiteral(" WHERE rowid=?1"));
    sqlite3_bind_int64(stmt, 1, m_rowids[size_t(m_pos)]);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        m_connection->Fail(rc);
    if (m_deleted.empty())
        m_deleted.assign(m_rowids.size(), false);
    // The row is marked and its rowid stays in the list, so the positions of the other rows do not
    // shift. The moves skip it.
    m_deleted[size_t(m_pos)] = true;
    ++m_deletedCount;
}

QStringList OpenOnThisThread()
{
    QStringList open;
    const std::thread::id here = std::this_thread::get_id();
    // Held for the whole walk: Close takes a connection off the list under the same mutex before
    // it closes the handle, so no handle seen here can be closed meanwhile.
    std::lock_guard live(g_liveMutex);
    for (const ConnectionObject* connection : g_live) {
        // Compares with the thread that last used the connection, as noted by
        // RequireLiveTransaction.
        if (connection->UserThread() != here)
            continue;
        // Off autocommit, the connection holds a transaction however it was begun; one that
        // has only read still holds the file's shared lock, which every writer waits for.
        sqlite3* db = connection->Db();
        const QString file = QFileInfo(connection->Path()).fileName();
        if (!sqlite3_get_autocommit(db))
            open.append(QStringLiteral("%1: transaction open").arg(file));
        // A statement stepped and not yet reset (a record set walked a chunk at a time and
        // left open) holds the file's shared lock as well, in autocommit or not.
        for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt)) {
            if (sqlite3_stmt_busy(stmt))
                open.append(QStringLiteral("%1: statement in progress (%2)").arg(file, Utf8(sqlite3_sql(stmt)).left(160)));
        }
    }
    return open;
}

}  // namespace ado
