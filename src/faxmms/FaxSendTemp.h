#pragma once
// The mirror of a send list's numbers in table faxsendtemp, or mmssendtemp for the MMS list
// (ItemID, Mobile): one row per list row. Inserts go through one prepared statement; a bulk add puts its inserts in one
// transaction. Every number is a bound parameter.
#include <QString>

#include <memory>

class CAdoConnection;
class CAdoRecordSet;
class CAdoTransaction;

namespace faxmms {

class FaxSendTemp {
public:
    // `table`: one of the fixed table names above.
    explicit FaxSendTemp(const char* table = "faxsendtemp");
    ~FaxSendTemp();
    FaxSendTemp(const FaxSendTemp&) = delete;
    FaxSendTemp& operator=(const FaxSendTemp&) = delete;

    // The connection to write on; a change drops the prepared insert.
    void SetDatabase(CAdoConnection* db);
    CAdoConnection* Database() const { return m_db; }

    // "delete from faxsendtemp where 1=1".
    bool Clear();
    bool Insert(const QString& number);
    // The first row holding `number` now holds `newNumber`; false when there is none.
    bool Rename(const QString& number, const QString& newNumber);
    // The first row holding `number` goes; false when there is none.
    bool Remove(const QString& number);
    // Whether a row holds `number`.
    bool Contains(const QString& number);

    // Inserts between these two share one transaction (nested calls count), begun at the first
    // write of the batch. EndBatch commits it; false when that failed (the batch's rows are
    // then missing and the mirror Stale).
    void BeginBatch();
    bool EndBatch();
    // Commits what the batch wrote so far, before a question or any other nested loop runs:
    // the batch's next write begins a new transaction. False when the commit failed.
    bool PauseBatch();
    // A commit of a batch failed: the table no longer holds every number of the list.
    bool Stale() const { return m_stale; }

private:
    int FirstItemId(const QString& number);
    QString Sql(const char* before, const char* after) const;

    QString m_table;

    CAdoConnection* m_db = nullptr;
    std::unique_ptr<CAdoRecordSet> m_insert;
    // Begins the batch's transaction when a batch runs and none is open.
    void OpenBatch();
    int m_batchDepth = 0;
    std::unique_ptr<CAdoTransaction> m_transaction;
    bool m_stale = false;
};

}  // namespace faxmms
