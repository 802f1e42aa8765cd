#include "faxmms/FaxSendTemp.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"

namespace faxmms {

QString FaxSendTemp::Sql(const char* before, const char* after) const
{
    return QLatin1String(before) + m_table + QLatin1String(after);
}

FaxSendTemp::FaxSendTemp(const char* table) : m_table(QLatin1String(table)) {}

FaxSendTemp::~FaxSendTemp()
{
    m_insert.reset();
    if (m_inTransaction && m_db)
        m_db->CommitTrans();
}

void FaxSendTemp::SetDatabase(CAdoConnection* db)
{
    if (db == m_db)
        return;
    m_insert.reset();
    if (m_inTransaction && m_db)
        m_db->CommitTrans();
    m_inTransaction = false;
    m_db = db;
}

bool FaxSendTemp::Clear()
{
    m_insert.reset();
    // Without a condition the whole table goes at once rather than row by row.
    return m_db && m_db->Execute(Sql("delete from ", ""));
}

bool FaxSendTemp::Insert(const QString& number)
{
    if (!m_db)
        return false;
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
    const int id = FirstItemId(number);
    return id >= 0
           && m_db->Execute(Sql("update ", " set Mobile=? where ItemID=?"),
                            {CAdoVariant(newNumber), CAdoVariant(int32_t(id))});
}

bool FaxSendTemp::Remove(const QString& number)
{
    const int id = FirstItemId(number);
    return id >= 0 && m_db->Execute(Sql("delete from ", " where ItemID=?"), {CAdoVariant(int32_t(id))});
}

bool FaxSendTemp::Contains(const QString& number)
{
    return FirstItemId(number) >= 0;
}

void FaxSendTemp::BeginBatch()
{
    if (m_batchDepth++ == 0 && m_db)
        m_inTransaction = m_db->BeginTrans() > 0;
}

void FaxSendTemp::EndBatch()
{
    if (m_batchDepth == 0)
        return;
    if (--m_batchDepth == 0 && m_inTransaction && m_db) {
        m_insert.reset();
        m_db->CommitTrans();
        m_inTransaction = false;
    }
}

}  // namespace faxmms
