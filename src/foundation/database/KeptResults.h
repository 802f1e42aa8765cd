#pragma once
// Results a writer could not store before the program ended (the account database locked or
// unwritable at the close) are kept in a small database beside the account database,
// "<database>.kept", encrypted with the same key as the account database and readable by the
// user only. The next login of the account stores them before any list can send; a list does
// not send rows whose results are still kept.
//
// Storing them is atomic and idempotent: the kept store is attached to a connection of its own
// on the account database, and each record leaves the kept store in the very transaction that
// stores its results, so a kill or a power cut at any moment leaves every result either stored
// and gone from the kept store, or kept and not stored. A kind's writer for kept results also
// leaves out results already in its log (their SendID there), so that a result kept twice is
// stored once. A record the database refuses stays kept without holding back the others; the
// login names it, a result by its number, a received record by what it is, its sender and the
// start of its text.
// A kept store that cannot be read with the key is never dropped: it is renamed aside (still
// encrypted) and the user told.
//
// Each record begins with the format version of its result's stream (KeptRecordOf writes it,
// the reader RegisterKeptResultsOf registers checks it): a record that cannot be read, that
// is of another format, or that is of a kind this build has no writer for, is set aside in the
// kept store (table keptaside, still encrypted), named once by the login, and holds back no row. Records of stores made before formats were
// kept carry none (their row's `headed` is 0): they are read as format 1. A kept store that is
// not of this shape (tables of its own, or a keptresult without our columns) is never removed,
// never written and never altered: records are kept in a store of our own beside it,
// "<database>.own.kept" (OwnKeptResultsPath), which the login reads and stores too. The login
// names a store it leaves as it is once, and again only when its bytes change; a store of
// ours beside the database that holds a table of another program beside our records is read
// and stored, and not named. Our own store is ours alone: one of another shape is moved aside
// and named as an unreadable one is, and a fresh one made. An empty file in place of a kept
// store (left by a move that failed) is no damage: it is removed. Records set aside are tried
// again at each login: once a build reads their format (or has a writer for their kind) they
// are stored as any kept record.
// A kept record's id (KeepResults gives it, the apply's observer reports it) names one record
// in the session: our own store's ids begin past every id of the store beside the database,
// and a store made anew after the last was removed starts above every id given before.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CAdoConnection;

namespace foundation {

// The kept store beside `databasePath`.
QString KeptResultsPath(const QString& databasePath);
// The store of our own the records are kept in while the kept store is of another shape.
QString OwnKeptResultsPath(const QString& databasePath);

// Adds `records` of `kind` to the kept store beside `databasePath`, keyed with `password` (the
// key the account database is opened with); false with the reason in `error` when they could
// not be kept (the store then is as it was).
bool KeepResults(const QString& databasePath, const QString& password, const QString& kind,
                 const QList<QByteArray>& records, QString* error);
// The same, giving the id each record has in the kept store (in the order given) in `ids`.
bool KeepResults(const QString& databasePath, const QString& password, const QString& kind,
                 const QList<QByteArray>& records, QString* error, std::vector<int64_t>* ids);
// The same under the local database password (LocalDatabasePassword), the account database's.
bool KeepResults(const QString& databasePath, const QString& kind, const QList<QByteArray>& records, QString* error);

// A copy on disk of records a running writer holds while the database cannot take them now
// (another program holds it), so that a kill loses none of them. While the writer runs, its
// copies are its own: no apply of this process stores them, counts them or lists them, and the
// writer takes each out in the very transaction that stores its record, so that a kill at any
// moment leaves it either stored or copied, never both. A writer that ends with records unstored
// hands their copies over as kept records (ReleaseLive). Another process finds them as any kept
// record.
struct LiveCopy {
    QString store;      // the kept store's file
    int64_t row = 0;    // its row there (0: no copy)
    int64_t id = 0;     // its id as KeepResults gives it
    uint64_t device = 0, inode = 0;   // the store's file when the copy was made
};
// Copies `records` of `kind` into the kept store beside `databasePath` as live copies (in the
// order given, in `copies`); false with the reason when they could not be copied.
bool KeepLive(const QString& databasePath, const QString& password, const QString& kind,
              const QList<QByteArray>& records, std::vector<LiveCopy>* copies, QString* error);
// The copies become kept records, for an apply (the next login's) to store.
void ReleaseLive(const std::vector<LiveCopy>& copies);
// Forgets copies their writer took out of the store with their records stored, and removes the
// store once it keeps nothing.
void ForgetLive(const QString& databasePath, const QString& password, const std::vector<LiveCopy>& copies);
// Before a writer stores records with live copies: a copy whose store was removed, replaced,
// emptied or damaged from outside is gone (its row becomes 0; the record is stored all the same
// from the writer's memory, and copied again while the database cannot take it). A damaged or
// emptied store is moved aside, still encrypted, for the next login to name once. A store that
// cannot be read now (another connection holds it) keeps its copies.
void DropLostCopies(const QString& password, std::vector<LiveCopy>& copies);
// For each of `copies`, whether its row is in its store, attached to `db` as `schemas` (the
// schema of each of `stores`); false for a copy of none of them. Nothing when a store cannot be
// read.
std::optional<std::vector<bool>> LiveCopiesIn(CAdoConnection& db, const QStringList& stores, const QStringList& schemas,
                                              const std::vector<LiveCopy>& copies);
// Whether none of `copies` is in its store any more, each store read on a connection of its own
// with `password` (a commit that reported an error was made all the same); false when a store
// cannot be read.
bool LiveCopiesGone(const QString& password, const std::vector<LiveCopy>& copies);
// Whether row `row` of the kept store at `store` is a running writer's live copy.
bool IsLive(const QString& store, int64_t row);
// Whether another thread is using the kept stores now (a writer copying records or taking
// copies out): an apply asked now would wait for it.
bool KeptStoreBusy();

// How many results the kept store beside `databasePath` holds (0 when none, or unreadable);
// live copies are not counted.
int KeptResultCount(const QString& databasePath, const QString& password);
int KeptResultCount(const QString& databasePath);

// Stores records of one kind on `db` in one transaction; false when the store failed.
using KeptResultsWriter = std::function<bool(CAdoConnection& db, const QList<QByteArray>& records)>;
// A received record (an incoming SMS, a group message, a query record) as the user knows it:
// what it is, as its page names it, who sent it and its text. A record type tells it with a
// function `KeptReceivedOf(const Record&)` found beside the type.
struct KeptReceived {
    QString what;
    QString sender;
    QString text;
};
// What a kind's reader makes of one record.
struct KeptRecordInfo {
    enum class State { Ok, Unreadable, OtherFormat };
    State state = State::Unreadable;
    std::optional<int32_t> item;   // the ItemID (the list row) it is the result of, when it names one
    QString label;                 // the number it names, for messages (may be empty)
    std::optional<KeptReceived> received;   // a received record's own words
};
using KeptRecordReader = std::function<KeptRecordInfo(const QByteArray& record)>;
// The subsystems whose writers keep results register how their records are stored and read.
void RegisterKeptResults(const QString& kind, KeptResultsWriter write, KeptRecordReader read = {});

// The format version of a result type's stream in the kept store: its `kKeptFormat` when it
// has one, else 1. A change of a type's operator<< raises it, so that records kept by another
// build are set aside instead of being read wrong.
template <class Result>
constexpr uint32_t KeptFormatOf()
{
    if constexpr (requires { uint32_t(Result::kKeptFormat); })
        return uint32_t(Result::kKeptFormat);
    else
        return 1;
}

// One result as its record in the kept store: its format version, then its stream.
template <class Result>
QByteArray KeptRecordOf(const Result& r)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(KeptFormatOf<Result>()) << r;
    return bytes;
}

// Reads one record made by KeptRecordOf<Result> into `r`.
template <class Result>
KeptRecordInfo::State ReadKeptRecord(const QByteArray& bytes, Result& r)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 format = 0;
    in >> format;
    if (in.status() != QDataStream::Ok)
        return KeptRecordInfo::State::Unreadable;
    if (format != KeptFormatOf<Result>())
        return KeptRecordInfo::State::OtherFormat;
    in >> r;
    return in.status() == QDataStream::Ok && in.atEnd() ? KeptRecordInfo::State::Ok : KeptRecordInfo::State::Unreadable;
}

// A kind's writer from its result type: each record is read back with ReadKeptRecord, and the
// results written by `write`. A result with an `itemId` names its list row; one with a `mobile`
// or a `recvNum` its number.
template <class Result>
void RegisterKeptResultsOf(const QString& kind, std::function<bool(CAdoConnection&, const std::vector<Result>&)> write)
{
    KeptRecordReader read = [](const QByteArray& bytes) {
        KeptRecordInfo info;
        Result r{};
        info.state = ReadKeptRecord(bytes, r);
        if (info.state != KeptRecordInfo::State::Ok)
            return info;
        if constexpr (requires { KeptReceived(KeptReceivedOf(r)); })
            info.received = KeptReceivedOf(r);
        if constexpr (requires { int32_t(r.itemId); })
            info.item = int32_t(r.itemId);
        if constexpr (requires { QString(r.mobile); })
            info.label = r.mobile;
        else if constexpr (requires { QString(r.recvNum); })
            info.label = r.recvNum;
        return info;
    };
    RegisterKeptResults(kind, [write = std::move(write)](CAdoConnection& db, const QList<QByteArray>& records) {
        std::vector<Result> results;
        results.reserve(size_t(records.size()));
        for (const QByteArray& bytes : records) {
            Result r{};
            if (ReadKeptRecord(bytes, r) != KeptRecordInfo::State::Ok)
                return false;   // not a record of this kind: it stays kept
            results.push_back(std::move(r));
        }
        return write(db, results);
    }, std::move(read));
}

struct KeptResultsOutcome {
    int stored = 0;          // results stored now
    int left = 0;            // results the kept store still holds (refused, locked, or a kind unknown)
    QString error;           // why results were left (the database's error)
    QStringList leftNumbers; // the numbers of the results the database refused for their own reason
    int leftReceived = 0;    // of `left`: received records
    QString receivedError;   // why received records were left
    QStringList leftRecords; // the received records the database refused for their own reason (KeptReceivedText)
    QString damagedKeptAs;   // kept stores that could not be read were renamed to these (one a line)
    QString stuck;           // a kept store that could not be opened or removed (its path; `error` says why)
    int setAside = 0;        // records not named before that could not be read or are of another format
    QString setAsideIn;      // the kept store that keeps them (encrypted)
    QString otherShape;      // a kept store of another shape, left as it is (named once per change of its bytes)
    int storedBeside = 0;    // of `stored`: records read from our own store beside it
    QString beside;          // that store, while a store of another shape is in place
    QStringList oldUnreadable;   // files of the previous build's kind that cannot be read: named, then
                                 // removed by ForgetOldKeptFiles
};

// A received record in one line: what it is, its sender and the start of its text.
QString KeptReceivedText(const KeptReceived& record);

// The received records of `kind` the kept stores beside the database of `db` hold, in their
// order (records set aside or unreadable left out); nothing when a store cannot be read now.
std::optional<std::vector<KeptReceived>> KeptReceivedRecords(CAdoConnection& db, const QString& kind);

// What the login tells the user of an apply's outcome, one message each: a warning for what
// could not be stored (or was set aside, or left as it is), information for records read and
// stored.
struct KeptNotice {
    QString text;
    bool warning = true;
};
// `retriedInSession`: what is left is tried again in this session, without waiting for the next
// login (the words say so).
std::vector<KeptNotice> KeptResultsNotices(const KeptResultsOutcome& outcome, bool retriedInSession = false);
// Their texts, in the same order.
QStringList KeptResultsMessages(const KeptResultsOutcome& outcome, bool retriedInSession = false);
// Removes the files of the previous build's kind that could not be read (once the user was told).
void ForgetOldKeptFiles(const KeptResultsOutcome& outcome);

// The previous build kept results in a clear file, "<database>.unsaved" (and copies of it
// found damaged, "<...>.unsaved.damaged-<time>"). The login's apply moves the results of each
// such file that reads back whole into the kept store (one transaction, which also notes the
// file's hash so that a file found again after a kill is not moved twice), removes the file,
// and stores them as any kept result; a file that cannot be read is named (oldUnreadable).
QString OldKeptResultsPath(const QString& databasePath);

// Stores what the kept store beside the database of `db` keeps, on a connection of its own to
// that database whose statements wait at most kApplyBusyMs for another connection's lock: a
// store still locked leaves the results kept at once and never holds the window's thread for
// the busy time. Removes the kept store once it is empty.
inline constexpr int kApplyBusyMs = 300;
KeptResultsOutcome ApplyKeptResults(CAdoConnection& db);
// The same without waiting: nothing when another thread uses the kept store now (a writer copying
// records or taking copies out); nothing was tried then.
std::optional<KeptResultsOutcome> TryApplyKeptResults(CAdoConnection& db);

// Whether a list may send the rows `itemIds` of `kind`: the rows whose results the kept store
// held when asked (`found`), and those it still holds after one more try to store them
// (ApplyKeptResults, its unreadable stores left for the next login to name) (`left`, with
// `error` saying why). `unknown` when the kept store cannot be read now: the rows must not be
// sent then either.
struct KeptForItems {
    int found = 0;
    int left = 0;
    bool unknown = false;
    QString error;
};
KeptForItems KeptResultsForItems(CAdoConnection& db, const QString& kind, const std::vector<int32_t>& itemIds);

// What the apply did with the records of one kind, for the page that lists them: `stored` after
// each commit that stored some (their ids in the kept store, in the order written), `refused`
// for each record the database refused alone (it stays kept), with the store's reason. Each runs
// on the thread that applies, with the kept store's lock held: it must not use the kept store.
struct KeptApplyObserver {
    std::function<void(const QString& databasePath, const std::vector<int64_t>& ids)> stored;
    std::function<void(const QString& databasePath, int64_t id, const QByteArray& record, const QString& reason)> refused;
};
void ObserveKeptApply(const QString& kind, KeptApplyObserver observer);

// Test seam: runs after each commit of ApplyKeptResults, before anything else it does.
void SetKeptResultsCommitHook(std::function<void()> hook);
// Test seam: runs as KeepResults begins; a reason it returns fails that keep as a write that
// failed would (an I/O error, a full disk), with that reason.
void SetKeepResultsFaultHook(std::function<QString()> hook);

// The results of a kind's kept records that its log does not hold yet: those with a log row
// asked for and a SendID that `logTable` already holds are left out, so that a result kept
// twice, or stored before, is stored once. Nothing when the log cannot be read.
template <class Result>
std::optional<std::vector<Result>> NotLoggedYet(CAdoConnection& db, const QString& logTable,
                                                const std::vector<Result>& results);
// Whether `logTable` holds a row of `sendId`; nothing when it cannot be read.
std::optional<bool> IsLogged(CAdoConnection& db, const QString& logTable, int32_t sendId);

template <class Result>
std::optional<std::vector<Result>> NotLoggedYet(CAdoConnection& db, const QString& logTable,
                                                const std::vector<Result>& results)
{
    std::vector<Result> rest;
    rest.reserve(results.size());
    for (const Result& r : results) {
        if (r.log && r.sendId != 0) {
            const std::optional<bool> logged = IsLogged(db, logTable, r.sendId);
            if (!logged)
                return std::nullopt;
            if (*logged)
                continue;
        }
        rest.push_back(r);
    }
    return rest;
}

// The texts the login and the lists show about the kept store.
inline const QString kKeptResultsLeftText =
    QStringLiteral("上次退出时未保存的%1个提交结果仍无法保存到本地数据库，将在下次登录时再次保存。\r\n错误原因：%2");
// Added to kKeptResultsLeftText when results were refused for their own reason: their numbers.
inline const QString kKeptResultsLeftNumbersText = QStringLiteral("\r\n涉及的号码：%1");
inline const QString kKeptResultsSetAsideText =
    QStringLiteral("上次退出时未保存的%1个提交结果无法读取（格式不符或已损坏），未保存到本地数据库，已加密保留在:\r\n%2");
inline const QString kKeptResultsOldUnreadableText =
    QStringLiteral("上次退出时未保存的提交结果文件（旧版本）已损坏，无法读取，将被删除:\r\n%1");
inline const QString kKeptResultsOtherShapeText =
    QStringLiteral("上次退出时未保存的提交结果文件格式不符，无法读取，已原样保留:\r\n%1");
inline const QString kKeptResultsBesideText =
    QStringLiteral("上次退出时未保存的%1条记录已从以下文件读取并保存到本地数据库:\r\n%2");
inline const QString kKeptReceivedLeftText =
    QStringLiteral("上次退出时未保存的%1条收到的短信、群消息或查询记录仍无法保存到本地数据库，将在下次登录时再次保存。\r\n错误原因：%2");
// Added to kKeptReceivedLeftText when records were refused for their own reason: one a line.
inline const QString kKeptReceivedLeftRecordsText = QStringLiteral("\r\n涉及的记录：\r\n%1");
// One received record: what it is ("收到的短信"...), its sender, the start of its text.
inline const QString kKeptReceivedLineText = QStringLiteral("%1，来自%2：%3");
inline const QString kKeptResultsDamagedText =
    QStringLiteral("上次退出时未保存的提交结果文件已损坏，无法读取，其中的提交结果和收到的记录未能保存到本地数据库，"
                   "其中的号码再次发送时可能会被重复提交。原文件已保留为:\r\n%1");
inline const QString kKeptResultsStuckText =
    QStringLiteral("上次退出时未保存的提交结果文件无法处理，将在下次登录时再次处理:\r\n%1\r\n错误原因：%2");
// What is left that the session tries again: the same, saying it is stored without a new login.
inline const QString kKeptResultsLeftSoonText =
    QStringLiteral("上次退出时未保存的%1个提交结果暂时无法保存到本地数据库，程序将在数据库可以写入后自动保存，无需重新登录。\r\n错误原因：%2");
inline const QString kKeptReceivedLeftSoonText = QStringLiteral(
    "上次退出时未保存的%1条收到的短信、群消息或查询记录暂时无法保存到本地数据库，程序将在数据库可以写入后自动保存，无需重新登录。\r\n错误原因：%2");
inline const QString kKeptResultsStuckSoonText =
    QStringLiteral("上次退出时未保存的提交结果文件暂时无法处理，程序将自动再次处理:\r\n%1\r\n错误原因：%2");
// The session's later apply stored what the user was told would be stored.
inline const QString kKeptStoredLaterText = QStringLiteral("上次退出时未保存的%1条记录已保存到本地数据库。");
inline const QString kKeptResultsUnreadSendText =
    QStringLiteral("上次退出时未保存的提交结果暂时无法读取，为避免重复发送，暂不能发送，请稍后再试。\r\n错误原因：%1");
inline const QString kKeptResultsJustStoredText =
    QStringLiteral("发送列表中有%1个号码的提交结果（上次退出时保留）刚刚保存到本地数据库，发送列表已重新载入，请核对后再发送。");
inline const QString kKeptResultsHoldSendText =
    QStringLiteral("发送列表中有%1个号码的提交结果尚未保存到本地数据库（上次退出时保留），为避免重复发送，暂不能发送，请稍后再试。\r\n错误原因：%2");

}  // namespace foundation
