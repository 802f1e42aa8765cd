#include "faxmms/FaxSendTemp.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

namespace faxmms {

QString FaxSendTemp::Sql(const char* before, const char* after) const
{
    return QLatin1String(before) + m_table + QLatin1String(after);
}

FaxSendTemp::FaxSendTemp(const char* table) : m_table(QLatin1String(table)) {}

FaxSendTemp::~FaxSendTemp()
{
    m_batchDepth = 0;
    PauseBatch();
}

void FaxSendTemp::SetDatabase(CAdoConnection* db)
{
    if (db == m_db)
        return;
    PauseBatch();
    m_insert.reset();
    m_db = db;
    m_stale = false;
}

bool FaxSendTemp::Clear()
{
    m_insert.reset();
    if (!m_db)
        return false;
    OpenBatch();
    // Without a condition the whole table goes at once rather than row by row.
    const bool cleared = m_db->Execute(Sql("delete from ", "")) != nullptr;
    if (cleared)
        m_stale = false;
    return cleared;
}

bool FaxSendTemp::Insert(const QString& number)
{
    if (!m_db)
        return false;
    OpenBatch();
    if (!m_insert) {
        auto rs = std::make_unique<CAdoRecordSet>(m_db);
        if (!rs->Open(Sql("select Mobile from ", " where 0=1"), adCmdText, adOpenStatic,
                      adLockOptimistic))
            return false;
        m_insert = std::move(rs);
    }
    if (!m_insert->AddNew() || !m_insert->PutCollect(0, CAdoVariant(number)))
        return false;
    if (!m_insert->Update()) {
        m_insert.reset();
        return false;
    }
    return true;
}

int FaxSendTemp::FirstItemId(const QString& number)
{
    if (!m_db)
        return -1;
    CAdoRecordSet rs(m_db);
    int32_t id = -1;
    if (!rs.OpenWith(Sql("select ItemID from ", " where Mobile=? order by Mobile limit 1"),
                     {CAdoVariant(number)})
        || rs.IsEOF() || !rs.GetCollect(0, id))
        return -1;
    return id;
}

bool FaxSendTemp::Rename(const QString& number, const QString& newNumber)
{
    OpenBatch();
    const int id = FirstItemId(number);
    return id >= 0
           && m_db->Execute(Sql("update ", " set Mobile=? where ItemID=?"),
                            {CAdoVariant(newNumber), CAdoVariant(int32_t(id))});
}

bool FaxSendTemp::Remove(const QString& number)
{
    OpenBatch();
    const int id = FirstItemId(number);
    return id >= 0 && m_db->Execute(Sql("delete from ", " where ItemID=?"), {CAdoVariant(int32_t(id))});
}

bool FaxSendTemp::Contains(const QString& number)
{
    return FirstItemId(number) >= 0;
}

void FaxSendTemp::BeginBatch()
{
    ++m_batchDepth;
}

void FaxSendTemp::OpenBatch()
{
    if (m_batchDepth == 0 || m_transaction || !m_db)
        return;
    m_transaction = std::make_unique<CAdoTransaction>(*m_db);
    if (!m_transaction->IsOpen())
        m_transaction.reset();   // the batch's writes go on one by one
}

bool FaxSendTemp::EndBatch()
{
    if (m_batchDepth == 0)
        return true;
    if (--m_batchDepth > 0)
        return true;
    return PauseBatch();
}

bool FaxSendTemp::PauseBatch()
{
    if (!m_transaction)
        return true;
    // The prepared insert is made again inside the next transaction.
    m_insert.reset();
    const bool committed = m_transaction->Commit();
    m_transaction.reset();
    if (!committed)
        m_stale = true;
    return committed;
}

}  // namespace faxmms
