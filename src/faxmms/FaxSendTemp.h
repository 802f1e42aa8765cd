#pragma once
// The mirror of a send list's numbers in table faxsendtemp, or mmssendtemp for the MMS list
// (ItemID, Mobile): one row per list row. Its changes are kept in order and written together in
// one transaction: at once outside a batch, at the batch's end inside one, through the writer
// given (which may let the window's events run between tries). Every number is a bound parameter.
#include <QString>

#include <functional>
#include <vector>

class CAdoConnection;

namespace faxmms {

class FaxSendTemp {
public:
    // Runs `write` (the transaction of the kept changes, which writes nothing when it fails)
    // once or more: whether it was written in the end.
    using Writer = std::function<bool(const std::function<bool()>& write)>;

    // `table`: one of the fixed table names above.
    explicit FaxSendTemp(const char* table = "faxsendtemp");
    ~FaxSendTemp();
    FaxSendTemp(const FaxSendTemp&) = delete;
    FaxSendTemp& operator=(const FaxSendTemp&) = delete;

    // The connection to write on; what a batch kept for the one before is written first.
    void SetDatabase(CAdoConnection* db);
    CAdoConnection* Database() const { return m_db; }
    // How the kept changes are written; none: the transaction is run once, as it is.
    void SetWriter(Writer writer) { m_writer = std::move(writer); }

    // Every row goes (changes kept before it with them).
    bool Clear();
    bool Insert(const QString& number);
    // The first row holding `number` then holds `newNumber` (nothing when there is none).
    bool Rename(const QString& number, const QString& newNumber);
    // The first row holding `number` goes (nothing when there is none).
    bool Remove(const QString& number);
    // Whether a row holds `number` (what is written so far).
    bool Contains(const QString& number);

    // Changes between these two (nested calls count) are kept and written at EndBatch, in one
    // transaction; false when that failed (the batch's changes are then missing and the mirror
    // Stale). Outside a batch each change is written at once, and returns so.
    void BeginBatch();
    bool EndBatch();
    // Writes what the batch kept so far (before a question or any other nested loop runs, so
    // that the table holds what the user has seen); the batch goes on. False when that failed.
    bool PauseBatch();
    // A write of kept changes failed: the table no longer holds every number of the list.
    bool Stale() const { return m_stale; }

private:
    enum class Op { Clear, Insert, Rename, Remove };
    struct Change {
        Op op;
        QString number;
        QString newNumber;
    };

    QString Sql(const char* before, const char* after) const;
    int FirstItemId(const QString& number);
    // A change kept: written now outside a batch.
    bool Keep(Change change);
    // Writes the kept changes through the writer (`direct`: without it); true when none wait.
    bool Flush(bool direct = false);
    // One transaction of `changes`: false (nothing written) when a statement or the commit failed.
    bool WriteChanges(const std::vector<Change>& changes);

    QString m_table;
    CAdoConnection* m_db = nullptr;
    Writer m_writer;
    std::vector<Change> m_kept;
    int m_batchDepth = 0;
    bool m_flushing = false;
    bool m_stale = false;
};

}  // namespace faxmms
