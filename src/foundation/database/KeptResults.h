#pragma once
// Results a writer could not store before the program ended (the account database locked or
// unwritable at the close) are kept in a small file beside the database, "<database>.unsaved",
// readable by the user only, written whole (a temporary file renamed over the old one, synced)
// so that it holds the old content or the new and never a part. The next login of the account
// stores them before any list can send, and removes the file once every result in it is stored.
//
// The file: the bytes "PRAVLEN-UNSAVED\n", a version (uint32, big-endian, now 1), the length of
// the body (uint32) and its SHA-256 (32 bytes), then the body: a count of sections (uint32) and
// per section its kind (a QDataStream string: "sms", "fax", "mms", ...), a count of records
// (uint32) and each record as a QDataStream byte array (the kind's own encoding of one result).
// A file that does not read back whole is never dropped: it is renamed aside and the user told.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

class CAdoConnection;

namespace foundation {

// The file beside `databasePath`.
QString KeptResultsPath(const QString& databasePath);

// Adds `records` of `kind` to the file beside `databasePath`, after what it holds; false with
// the reason in `error` when the file could not be written (the file then is as it was).
bool KeepResults(const QString& databasePath, const QString& kind, const QList<QByteArray>& records, QString* error);

// How many results of each kind the file beside `databasePath` holds (0 when none, or damaged).
int KeptResultCount(const QString& databasePath);

// Stores records of one kind on `db` in one transaction; false when the store failed.
using KeptResultsWriter = std::function<bool(CAdoConnection& db, const QList<QByteArray>& records)>;
// The subsystems whose writers keep results register how their records are stored.
void RegisterKeptResults(const QString& kind, KeptResultsWriter write);

// A kind's writer from its result type: each record is read back with QDataStream's
// operator>>, and the results written by `write`.
template <class Result>
void RegisterKeptResultsOf(const QString& kind, std::function<bool(CAdoConnection&, const std::vector<Result>&)> write)
{
    RegisterKeptResults(kind, [write = std::move(write)](CAdoConnection& db, const QList<QByteArray>& records) {
        std::vector<Result> results;
        results.reserve(size_t(records.size()));
        for (const QByteArray& bytes : records) {
            QDataStream in(bytes);
            in.setVersion(QDataStream::Qt_6_0);
            Result r{};
            in >> r;
            if (in.status() != QDataStream::Ok)
                return false;   // not a record of this kind: the section stays in the file
            results.push_back(std::move(r));
        }
        return write(db, results);
    });
}

// One result as its record in the file.
template <class Result>
QByteArray KeptRecordOf(const Result& r)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << r;
    return bytes;
}

struct KeptResultsOutcome {
    int stored = 0;          // results stored now
    int left = 0;            // results the file still holds (the store failed, or a kind unknown)
    QString error;           // why results were left (the database's error)
    QString damagedKeptAs;   // damaged files were renamed to these (one a line)
};

// Stores what the file beside the database of `db` keeps, each kind in its own transaction,
// then removes the file, or writes it anew with what is left.
KeptResultsOutcome ApplyKeptResults(CAdoConnection& db);

// The texts the login shows about the file.
inline const QString kKeptResultsLeftText =
    QStringLiteral("上次退出时未保存的%1个提交结果仍无法保存到本地数据库，将在下次登录时再次保存。\r\n错误原因：%2");
inline const QString kKeptResultsDamagedText =
    QStringLiteral("上次退出时未保存的提交结果文件已损坏，无法读取，原文件已保留为:\r\n%1");

}  // namespace foundation
