#include "foundation/localdata/AutoBackup.h"

#include "foundation/database/DatabasePassword.h"
#include "foundation/database/UpgradeDatabase.h"
#include "foundation/localdata/LocalFiles.h"
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/FileSync.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace localdata {
namespace {

// The book columns a copy takes; the copy numbers its rows itself.
const char* const kBookColumns =
    "UserType,GroupID,Name,NickName,Sex,Birthday,Ltd,Addr,Job,Tel,Fax,Email,Mobile,QQ,CreateTime,BZ";
constexpr int kBookColumnCount = 16;
constexpr int kBatchRows = 500;
constexpr int kWaitSliceMs = 50;

class Statement {
public:
    Statement(ado::ConnectionObject& db, const QString& sql) : m_stmt(db.Prepare(sql)) {}
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt;
};

// Copies the live book into the copy's paddress in batches, each batch one transaction, while
// the session runs.
bool FillCopy(CAdoConnection& live, const QString& table, CAdoConnection& copy, const std::atomic<int>& running)
{
    ado::ConnectionObject& from = *live.Object();
    ado::ConnectionObject& to = *copy.Object();
    const QString columns = QString::fromLatin1(kBookColumns);
    Statement read(from, QStringLiteral("SELECT rowid,%1 FROM %2 WHERE rowid>?1 ORDER BY rowid LIMIT %3")
                             .arg(columns, table)
                             .arg(kBatchRows));
    Statement write(to, QStringLiteral("INSERT INTO paddress (%1) VALUES (%2)")
                            .arg(columns, QStringList(kBookColumnCount, QStringLiteral("?")).join(QLatin1Char(','))));
    int64_t last = std::numeric_limits<int64_t>::min();
    for (;;) {
        if (!running.load())
            return true;   // the program closes: the copy stays as far as it got
        sqlite3_bind_int64(read.get(), 1, last);
        int rows = 0;
        CAdoTransaction batch(copy);
        if (!batch.IsOpen())
            throw CAdoError(copy.GetLastError());
        int rc;
        while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            last = sqlite3_column_int64(read.get(), 0);
            for (int c = 0; c < kBookColumnCount; ++c)
                sqlite3_bind_value(write.get(), c + 1, sqlite3_column_value(read.get(), c + 1));
            if (sqlite3_step(write.get()) != SQLITE_DONE) {
                const int failed = sqlite3_extended_errcode(to.Db());
                sqlite3_reset(write.get());
                sqlite3_reset(read.get());
                batch.Rollback();
                to.Fail(failed);
            }
            sqlite3_reset(write.get());
            ++rows;
        }
        sqlite3_reset(read.get());
        if (rc != SQLITE_DONE) {
            batch.Rollback();
            from.Fail(sqlite3_extended_errcode(from.Db()));
        }
        if (!batch.Commit())
            throw CAdoError(copy.GetLastError());
        if (rows < kBatchRows)
            return true;
    }
}

// Upgrades the fresh copy of the template at `draft` and fills its paddress from the live
// book's `table`. False with the cause in `why` when a step failed; true also when the program
// closes meanwhile (the copy is then partial). The copy's connections end before it returns.
bool FillDraft(const AccountFiles& files, const QString& table, const QString& draft, const std::atomic<int>& running,
               QString& why)
{
    const QString password = foundation::LocalDatabasePassword();
    try {
        CAdoConnection copy;
        if (!copy.ConnectAccess(draft, password, -1)) {
            why = copy.GetLastError();
            return false;
        }
        {
            CAdoRecordSet rs(&copy);
            foundation::UpgradeDatabase(&copy, &rs);
        }
        const auto livePath = LiveDatabasePath(files.folder, files.corpId, files.userName);
        if (!livePath) {
            why = QStringLiteral("no live database for the account");
            return false;
        }
        CAdoConnection live;
        if (!live.ConnectAccess(*livePath, password, -1)) {
            why = live.GetLastError();
            return false;
        }
        return FillCopy(live, table, copy, running);
    } catch (const CAdoError& e) {
        why = e.Message();
        return false;
    }
}

}  // namespace

bool IsPrunedCopy(int daysBack, const QDate& date)
{
    return daysBack == 0 || (daysBack > 5 && date.day() != 1) || daysBack > 100;
}

bool AutoBackupBook(const AccountFiles& files, const QString& book, const std::atomic<int>& running,
                    const QDate& today)
{
    QString table;
    if (book == QLatin1String("GAddress"))
        table = QStringLiteral("gaddress");
    else if (book == QLatin1String("PAddress"))
        table = QStringLiteral("paddress");
    else
        return false;

    const QString folder = AutoBackupFolder(files.folder);
    platform::MakePrivateFolder(folder);
    // Today's copy of an earlier login (0 days back) is not removed here: the new one takes
    // its place once it is whole.
    for (int i = 1; i < 200 && running.load(); ++i) {
        const QDate date = today.addDays(-i);
        if (IsPrunedCopy(i, date))
            QFile::remove(AutoBookCopyPath(folder, book, date));
    }

    RemoveAutoBookCopyLeftovers(folder, book);
    const QString target = AutoBookCopyPath(folder, book, today);
    // The copy is made and filled under a name of its own and takes today's name only when
    // whole: a failed step, a full disk or the program closing leaves nothing of it there.
    const QString draft = AutoBookCopyDraftPath(target);
    QString why;
    bool made = CopyTemplateTo(files.templatePath, draft, true, &why) && FillDraft(files, table, draft, running, why);
    const auto discard = [&draft] {
        QFile::remove(draft);
        QFile::remove(draft + QStringLiteral("-journal"));
    };
    if (made && !running.load()) {
        discard();   // the program closes: the copy is not whole, and nothing failed
        return false;
    }
    // Flushed whole, then put in place with its folder's entry flushed too.
    if (made && platform::CommitWhole(draft, target, &why, platform::FolderEntry::Synced))
        return true;
    discard();
    // One line of the log: the copy's cause may be a text of several.
    why.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    LogAppError(QStringLiteral("Today's copy of the book %1 not made, %2 left as it was: %3")
                    .arg(book, QFileInfo(target).fileName(), why));
    return false;
}

int AutoBackupThread(const AccountFiles& files, const std::atomic<int>& running, int waitSteps, int stepMs)
{
    try {
        // The waits look at the flag often, so that closing the program does not wait for them.
        for (int i = 0; i < waitSteps && running.load(); ++i) {
            for (int slept = 0; slept < stepMs && running.load(); slept += kWaitSliceMs)
                QThread::msleep(static_cast<unsigned long>(std::min(kWaitSliceMs, stepMs - slept)));
        }
        const QDate today = platform::Clock::Now().date();
        if (running.load())
            AutoBackupBook(files, QStringLiteral("GAddress"), running, today);
        if (running.load())
            AutoBackupBook(files, QStringLiteral("PAddress"), running, today);
        return 0;
    } catch (...) {
        return -1;
    }
}

AutoBackupWorker::AutoBackupWorker() = default;

AutoBackupWorker::~AutoBackupWorker()
{
    Wait();
}

bool AutoBackupWorker::Start(const AccountFiles& files, const std::atomic<int>& running, int waitSteps, int stepMs)
{
    if (m_thread.joinable())
        return false;
    m_thread = std::thread([this, files, &running, waitSteps, stepMs] {
        m_result = AutoBackupThread(files, running, waitSteps, stepMs);
        std::lock_guard lock(m_lock);
        m_done = true;
        m_ended.notify_all();
    });
    return true;
}

bool AutoBackupWorker::IsRunning() const
{
    std::lock_guard lock(m_lock);
    return m_thread.joinable() && !m_done;
}

bool AutoBackupWorker::Wait(int timeoutMs)
{
    if (!m_thread.joinable())
        return true;
    {
        std::unique_lock lock(m_lock);
        const auto done = [this] { return m_done; };
        if (timeoutMs < 0)
            m_ended.wait(lock, done);
        else if (!m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), done))
            return false;
    }
    m_thread.join();
    return true;
}

}  // namespace localdata
