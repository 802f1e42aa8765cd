#pragma once
// CAdoTransaction: one transaction on a connection for as long as the object lives. It begins
// when made and is rolled back when it leaves scope uncommitted, so no early return or thrown
// error leaves work open on the connection. A transaction made while another is open on the
// same connection is a savepoint inside it: its failed commit undoes its own work only, and the
// outer transaction stays open for its owner to commit or roll back.
//
// No transaction stays open on the user-interface thread while a question, a modal window or
// any other nested event loop runs: other work (the status workers, another window's send)
// writes to the same file and would wait for it. The modal helpers ask the connections
// themselves (OpenWork.h); OpenOnThisThread counts the objects of this kind.
#include <QString>

class CAdoConnection;

class CAdoTransaction {
public:
    // `forWrite`: see CAdoConnection::BeginTrans (a transaction that only reads passes false).
    explicit CAdoTransaction(CAdoConnection& db, bool forWrite = true);
    ~CAdoTransaction();
    CAdoTransaction(const CAdoTransaction&) = delete;
    CAdoTransaction& operator=(const CAdoTransaction&) = delete;

    // Begun, and neither committed nor rolled back yet.
    bool IsOpen() const { return m_level > 0; }
    // The nesting level it was begun at (1 for the outer transaction); 0 when it could not begin.
    long Level() const { return m_begun; }
    // Commits; false when it was not open or the commit failed (its work then rolled back, the
    // connection's error list naming why). Either way the transaction has ended.
    [[nodiscard]] bool Commit();
    // Rolls back what is still open; false when nothing was open or the rollback failed.
    bool Rollback();

    // Transactions of this kind open on the calling thread.
    static int OpenOnThisThread();

private:
    void Ended();

    CAdoConnection& m_db;
    long m_begun = 0;
    long m_level = 0;
};
