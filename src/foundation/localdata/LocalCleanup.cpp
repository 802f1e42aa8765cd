/*
 * Removes outdated rows from the local database and tells whether another program holds it.
 * CleanupLocalData empties the temporary tables on each call, then does the dated deletes only
 * when forced or due, with one transaction around both parts. The outcome goes into the settings:
 * LastCleanup feeds the next IsCleanupDue, and CompactPending is what OpenAccountDatabase reads
 * before it connects.
 */
#include "foundation/localdata/LocalCleanup.h"

#include "foundation/ConnectionSettings.h"
#include "platform/Clock.h"
#include "platform/OleDateTime.h"
#include "platform/SystemTime.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoEngine.h"
#include "public/ado/AdoTransaction.h"

#include <optional>

namespace localdata {
namespace {

// The result of OpenWith is dropped on purpose of the flow: a failing statement does not keep the
// later ones from running. Closing leaves the record set free for the next statement.
void Run(CAdoRecordSet& rs, const QString& sql, const AdoParams& params = {})
{
    rs.OpenWith(sql, params, adCmdText, adOpenStatic, adLockOptimistic);
    rs.Close();
}

// The boxes of one kind created before the cut-off, with their items.
void DeleteOldBoxes(CAdoRecordSet& recordSetA, CAdoRecordSet& recordSetB, const QString& boxType,
                    const CAdoVariant& cutOff)
{
    // Items go first, because they are found through their boxes; with the boxes deleted, the
    // subselect would no longer match them.
    Run(recordSetB,
        QStringLiteral("delete from smsitem where BoxID in (select BoxID from smsbox where BoxType=? and CreateTime<?)"),
        {boxType, cutOff});
    // Also boxes whose items were gone already.
    Run(recordSetA, QStringLiteral("delete from smsbox where BoxType=? and CreateTime<?"), {boxType, cutOff});
}

}  // namespace

// A table name cannot be bound as an SQL parameter, so it is put into the statement text as it
// stands.
bool EmptyTable(CAdoRecordSet& rs, const QString& table)
{
    // A table that could not be read is emptied all the same.
    const bool empty = rs.Open(QStringLiteral("select 1 from %1 limit 1").arg(table)) && rs.IsEOF();
    rs.Close();
    if (empty)
        return true;
    const bool deleted = rs.OpenWith(QStringLiteral("delete from %1").arg(table), {}, adCmdText, adOpenStatic,
                                     adLockOptimistic);
    rs.Close();
    return deleted;
}

bool HeldByAnother(CAdoConnection& db, int waitMs)
{
    if (!db.IsOpen() || !db.Object())
        return false;
    // Exclusive: a reader of another program holds back the login's commits as a writer would.
    const bool held = db.Object()->HeldByAnother(waitMs);
    db.SetBusyTimeout(-1);
    return held;
}

bool IsCleanupDue(const ConnectionSettings& settings, const QDateTime& now)
{
    // Zero or a negative interval switches the periodic run off; a forced run does not ask here.
    if (settings.CleanupIntervalDays <= 0)
        return false;
    const QDateTime last = platform::FromSystemTime(settings.LastCleanup);
    if (!last.isValid())
        return false;
    // Counts elapsed time, not calendar days: 7 days are 604800 seconds. The qint64 keeps the
    // product from overflowing an int, which would happen from 24856 days on. A clock set back
    // before LastCleanup gives a negative span, so nothing is due.
    return last.secsTo(now) >= qint64(settings.CleanupIntervalDays) * 24 * 3600;
}

QDateTime CleanupCutOff(int autoDeleteDays, const QDate& today)
{
    // Today counts as one of the kept days. With 3 days on the 10th, addDays(-2) gives midnight of
    // the 8th, so the 8th, 9th and 10th stay. With 0 the cut-off is the coming midnight, and
    // today's rows go as well.
    return QDateTime(today.addDays(1 - qint64(autoDeleteDays)), QTime(0, 0));
}

bool CleanupLocalData(CAdoRecordSet& recordSetA, CAdoRecordSet& recordSetB, ConnectionSettings& settings, bool forced,
                      const std::function<bool()>& saveSettings)
{
    // Stays empty when recordSetA has no connection, hence the double check before each commit.
    std::optional<CAdoTransaction> work;
    if (CAdoConnection* db = recordSetA.GetAdoConnection())
        work.emplace(*db);
    for (const char* table : {"sendtemp2", "faxsendtemp", "mmssendtemp"})
        EmptyTable(recordSetA, QString::fromLatin1(table));

    const QDateTime now = platform::Clock::Now();
    if (!forced && !IsCleanupDue(settings, now)) {
        // The temporary tables were emptied inside the transaction, so it is committed even though
        // no dated delete follows.
        if (work && work->IsOpen())
            (void)work->Commit();
        return false;
    }

    const CAdoVariant cutOff(COleDateTime::FromQDateTime(CleanupCutOff(settings.AutoDeleteDays, now.date())));
    if (settings.CleanUnsent)
        DeleteOldBoxes(recordSetA, recordSetB, QStringLiteral("0"), cutOff);
    if (settings.CleanSent)
        DeleteOldBoxes(recordSetA, recordSetB, QStringLiteral("1"), cutOff);
    if (settings.CleanReceived)
        Run(recordSetA, QStringLiteral("delete from smsRecv where RecvTime<?"), {cutOff});
    if (settings.CleanSendLog)
        Run(recordSetA, QStringLiteral("delete from smslog where SubTime<?"), {cutOff});

    // Committed before the settings are saved: a program ending between the two leaves the run
    // unrecorded, rather than recorded without its deletes.
    if (work && work->IsOpen())
        (void)work->Commit();
    // Deleted rows leave free pages inside an SQLite file; the compaction at the next opening
    // deals with them.
    settings.CompactPending = 1;
    settings.LastCleanup = platform::ToSystemTime(now);
    if (saveSettings)
        saveSettings();
    return true;
}

}  // namespace localdata
