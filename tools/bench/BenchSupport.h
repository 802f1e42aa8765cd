#pragma once
// What the benchmarks share: milliseconds of a timer, the raw baseline's keyed connection and the
// process's memory figures.
#include "foundation/database/DatabasePassword.h"
#include "platform/Prompt.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "Verdict.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>

#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

namespace bench {

inline double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// A plain SQLCipher connection to an existing file, keyed as the wrapper keys it and with its key
// derived (the first statement on a keyed connection pays the key derivation, about 47 ms), so
// that a baseline opened before its timer pays no more inside it than the path does; null when
// the file does not open or the key does not fit.
inline sqlite3* OpenKeyed(const QString& path, const QString& password)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    const QByteArray key = ado::KeyBytes(password);
    sqlite3_key(db, key.constData(), int(key.size()));
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// The same, keyed with the local database's password; a file that does not open ends the run.
inline sqlite3* OpenRaw(const QString& path)
{
    sqlite3* db = OpenKeyed(path, foundation::LocalDatabasePassword());
    if (!db)
        std::abort();
    return db;
}

// Runs a statement of the baseline; a failure ends the run.
inline void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::abort();
    }
}

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
inline long StatusKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts the peak resident size ("VmHWM:") afresh.
inline void ResetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}


// Two copies of one encrypted local database in `folder`: the template filled by `generate`
// and a byte copy for the raw baseline. `db` is connected to the first; the raw connection to
// the second is returned. A failure ends the run.
inline sqlite3* MakeTwinDatabases(const QString& folder, const std::function<void(const QString& path)>& generate,
                                  CAdoConnection& db)
{
    const QString password = foundation::LocalDatabasePassword();
    const QString ours = folder + QStringLiteral("/ours.dat");
    const QString raw = folder + QStringLiteral("/raw.dat");
    if (!foundation::CreateTemplateDatabase(ours, password))
        std::abort();
    generate(ours);
    if (!QFile::copy(ours, raw) || !db.ConnectAccess(ours, password))
        std::abort();
    return OpenRaw(raw);
}

// A text column of the current row.
inline QString ColumnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, column)),
                              sqlite3_column_bytes16(stmt, column) / 2);
}

// A text bound by position, copied.
inline void BindText(sqlite3_stmt* stmt, int at, const QString& text)
{
    sqlite3_bind_text16(stmt, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// A generator's insert: a transaction begun and `sql` prepared.
inline sqlite3_stmt* BeginInsert(sqlite3* db, const char* sql)
{
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
    return insert;
}

// Runs the bound insert and readies it for the next row; a failure ends the run.
inline void StepInsert(sqlite3_stmt* insert)
{
    if (sqlite3_step(insert) != SQLITE_DONE)
        std::abort();
    sqlite3_reset(insert);
}

// Ends a generator: the insert finalised, the transaction committed, the database closed.
inline void FinishInsert(sqlite3* db, sqlite3_stmt* insert)
{
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The raw baseline's list: `columns`, `width` x 600, shown.
inline void ShowRawList(CReportCtrl& list, const QString& columns, int width)
{
    list.SetColumns(columns);
    list.resize(width, 600);
    list.show();
}

// A benchmark's run: its own PRAVLEN_HOME and the application object; a run with windows
// (QApplication) also gets the offscreen platform and prompts answered by script. Made first
// in main.
template <typename App>
class RunOf {
public:
    RunOf(int& argc, char** argv) : m_ready(Prepare(m_home)), m_app(argc, argv)
    {
        if constexpr (kWindows)
            platform::Prompts::SetScripted(true);
    }
    QString Home() const { return m_home.path(); }

private:
    static constexpr bool kWindows = std::is_same_v<App, QApplication>;
    static bool Prepare(const QTemporaryDir& home)
    {
        qputenv("PRAVLEN_HOME", home.path().toLocal8Bit());
        if constexpr (kWindows)
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }

    QTemporaryDir m_home;
    bool m_ready;
    App m_app;
};
using GuiRun = RunOf<QApplication>;
using CoreRun = RunOf<QCoreApplication>;

}  // namespace bench

namespace bench {

// A digest of every row `sql` selects from `db` (each column's text, nulls apart), to compare
// the rows a path left with its baseline's outside both timers. A query that fails to prepare
// or to step to its end ends the run: two failures never compare as the same rows.
inline QByteArray RowsDigest(sqlite3* db, const char* sql, long long* rows = nullptr)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    long long n = 0;
    // PRAVLEN_BENCH_ROWS=n prints the first n rows, to find where two outputs part.
    const long long shown = qEnvironmentVariableIntValue("PRAVLEN_BENCH_ROWS");
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (n < shown) {
            QByteArray row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row += (text ? QByteArray(text) : QByteArray("<null>")) + '|';
            }
            std::fprintf(stderr, "row %lld: %s\n", n, row.constData());
        }
        ++n;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                hash.addData(QByteArrayView("\x01N", 2));
                continue;
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            hash.addData(QByteArrayView(text, sqlite3_column_bytes(stmt, c)));
            hash.addData(QByteArrayView("\x00", 1));
        }
        hash.addData(QByteArrayView("\n", 1));
    }
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::abort();
    }
    sqlite3_finalize(stmt);
    if (rows)
        *rows = n;
    return hash.result();
}

// The same digest of a file at `path` opened with the local password (a file that does not
// open ends the run).
inline QByteArray FileRowsDigest(const QString& path, const char* sql, long long* rows = nullptr)
{
    sqlite3* db = OpenRaw(path);
    const QByteArray digest = RowsDigest(db, sql, rows);
    sqlite3_close(db);
    return digest;
}

// Whether two files hold the same rows under `sql`, row by row, and at least one: an empty
// output is no output.
inline bool SameFileRows(const QString& a, const QString& b, const char* sql)
{
    long long rowsA = 0, rowsB = 0;
    const QByteArray digestA = FileRowsDigest(a, sql, &rowsA);
    return digestA == FileRowsDigest(b, sql, &rowsB) && rowsA == rowsB && rowsA > 0;
}

// Whether two files hold the same bytes.
inline bool SameFileBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

// Whether two lists hold the same rows: every row's text in each of the first `columns` columns
// (all of `a`'s when negative), its image and its item data. Compared outside the timings.
inline bool SameListRows(const CReportCtrl& a, const CReportCtrl& b, int columns = -1)
{
    const int rows = a.GetItemCount();
    if (rows != b.GetItemCount())
        return false;
    if (columns < 0)
        columns = a.GetColumnCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (a.GetItemText(r, c) != b.GetItemText(r, c))
                return false;
        }
        if (a.GetItemData(r) != b.GetItemData(r) || a.GetItemImage(r) != b.GetItemImage(r))
            return false;
    }
    return true;
}

// This program run again in a fresh process with `--first <side> <size>` (a first run of one
// side, timed by the child): the fields of the child's line that starts with "FIRST", without
// that word; empty when the child failed or printed no such line.
inline QList<QByteArray> RunFirstChild(const char* side, int size)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--first"), QString::fromLatin1(side), QString::number(size)});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {};
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() > 1 && parts[0] == "FIRST") {
            parts.removeFirst();
            return parts;
        }
    }
    return {};
}

}  // namespace bench
