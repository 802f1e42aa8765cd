#include "faxmms/FaxSendTemp.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

#include <utility>

namespace faxmms {

QString FaxSendTemp::Sql(const char* before, const char* after) const
{
    return QLatin1String(before) + m_table + QLatin1String(after);
}

FaxSendTemp::FaxSendTemp(const char* table) : m_table(QLatin1String(table)) {}

FaxSendTemp::~FaxSendTemp()
{
    // The writer belongs to a window that is going: what is left is written as it is.
    Flush(true);
}

void FaxSendTemp::SetDatabase(CAdoConnection* db)
{
    if (db == m_db)
        return;
    Flush();
    m_kept.clear();
    m_db = db;
    m_stale = false;
}

bool FaxSendTemp::Clear()
{
    // The changes kept before would be emptied with the rest; what follows makes the table
    // again (a failed write leaves it stale once more).
    m_kept.clear();
    m_stale = false;
    return Keep({Op::Clear, {}, {}});
}

bool FaxSendTemp::Insert(const QString& number)
{
    return Keep({Op::Insert, number, {}});
}

bool FaxSendTemp::Rename(const QString& number, const QString& newNumber)
{
    return Keep({Op::Rename, number, newNumber});
}

bool FaxSendTemp::Remove(const QString& number)
{
    return Keep({Op::Remove, number, {}});
}

int FaxSendTemp::FirstItemId(const QString& number)
{
    if (!m_db)
        return -1;
    CAdoRecordSet rs(m_db);
    int32_t id = -1;
    if (!rs.OpenWith(Sql("select ItemID from ", " where Mobile=? order by Mobile limit 1"), {CAdoVariant(number)})
        || rs.IsEOF() || !rs.GetCollect(0, id))
        return -1;
    return id;
}

bool FaxSendTemp::Contains(const QString& number)
{
    return FirstItemId(number) >= 0;
}

bool FaxSendTemp::Keep(Change change)
{
    if (!m_db)
        return false;
    m_kept.push_back(std::move(change));
    return m_batchDepth > 0 || Flush();
}

void FaxSendTemp::BeginBatch()
{
    ++m_batchDepth;
}

bool FaxSendTemp::EndBatch()
{
    if (m_batchDepth == 0)
        return true;
    if (--m_batchDepth > 0)
        return true;
    return Flush();
}

bool FaxSendTemp::PauseBatch()
{
    return Flush();
}

bool FaxSendTemp::Flush(bool direct)
{
    // A change made while the writer lets the window's events run waits for the next pass, so
    // that the changes reach the table in the order they were made.
    if (m_flushing)
        return true;
    m_flushing = true;
    bool written = true;
    while (!m_kept.empty() && m_db) {
        const std::vector<Change> changes = std::exchange(m_kept, {});
        const auto write = [this, &changes] { return WriteChanges(changes); };
        if (!((direct || !m_writer) ? write() : m_writer(write))) {
            m_stale = true;
            written = false;
        }
    }
    m_flushing = false;
    return written;
}

bool FaxSendTemp::WriteChanges(const std::vector<Change>& changes)
{
    CAdoTransaction transaction(*m_db);
    if (!transaction.IsOpen())
        return false;
    std::unique_ptr<CAdoRecordSet> insert;
    for (const Change& c : changes) {
        switch (c.op) {
        case Op::Clear:
            // Without a condition the whole table goes at once rather than row by row.
            if (!m_db->Execute(Sql("delete from ", "")))
                return false;
            break;
        case Op::Insert:
            if (!insert) {
                insert = std::make_unique<CAdoRecordSet>(m_db);
                if (!insert->Open(Sql("select Mobile from ", " where 0=1"), adCmdText, adOpenStatic, adLockOptimistic))
                    return false;
            }
            if (!insert->AddNew() || !insert->PutCollect(0, CAdoVariant(c.number)) || !insert->Update())
                return false;
            break;
        case Op::Rename:
        case Op::Remove: {
            const int id = FirstItemId(c.number);
            if (id < 0)
                break;   // no row holds it
            const bool done = c.op == Op::Rename
                                  ? m_db->Execute(Sql("update ", " set Mobile=? where ItemID=?"),
                                                  {CAdoVariant(c.newNumber), CAdoVariant(int32_t(id))})
                                        != nullptr
                                  : m_db->Execute(Sql("delete from ", " where ItemID=?"), {CAdoVariant(int32_t(id))})
                                        != nullptr;
            if (!done)
                return false;
            break;
        }
        }
    }
    insert.reset();
    return transaction.Commit();
}

}  // namespace faxmms
