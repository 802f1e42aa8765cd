/*
 * Ties a transaction to an object's lifetime: the constructor begins it, and Commit, Rollback or
 * the destructor ends it.
 */
#include "public/ado/AdoTransaction.h"

#include "public/ado/AdoConnection.h"

namespace {
// Counted per thread, so an object must end on the thread that began it.
thread_local int t_open = 0;
}

CAdoTransaction::CAdoTransaction(CAdoConnection& db, bool forWrite) : m_db(db)
{
    const long level = m_db.BeginTrans(forWrite);
    if (level > 0) {
        m_begun = m_level = level;
        ++t_open;
    }
}

CAdoTransaction::~CAdoTransaction()
{
    Rollback();
}

void CAdoTransaction::Ended()
{
    // Makes IsOpen false, so t_open drops once per begun transaction.
    m_level = 0;
    --t_open;
}

bool CAdoTransaction::Commit()
{
    if (!IsOpen())
        return false;
    const bool committed = m_db.CommitTrans();
    // A failed commit rolled its own level back already: the outer transaction, if any, stays.
    Ended();
    return committed;
}

bool CAdoTransaction::Rollback()
{
    if (!IsOpen())
        return false;
    const bool rolledBack = m_db.RollbackTrans();
    Ended();
    return rolledBack;
}

int CAdoTransaction::OpenOnThisThread()
{
    return t_open;
}
