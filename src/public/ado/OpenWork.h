#pragma once
// The transactions that the connections in use on the calling thread hold open, as the
// database itself tells it (its autocommit state): begun in any way, a CAdoTransaction, a bare
// BeginTrans or SQL text such as "BEGIN" or "SAVEPOINT". One that has only read counts as
// well: the files keep a rollback journal, so a read holds the file against every writer, as
// a write holds it against everyone. So does a statement in progress (stepped and not yet
// reset: a record set walked a chunk at a time and left open), in a transaction or not. None
// may stay open while a question, a modal window or any other nested loop runs.
//
// A connection counts for the thread that opened it or ran its last statement; connections in
// use on other threads (the workers' own) are theirs to answer for.
#include <QStringList>

namespace ado {

// One line per connection of the calling thread that holds a transaction open ("<file name>:
// transaction open") and one per statement in progress on it ("<file name>: statement in
// progress (<its SQL text>)"). Empty when there is none.
QStringList OpenOnThisThread();

}  // namespace ado
