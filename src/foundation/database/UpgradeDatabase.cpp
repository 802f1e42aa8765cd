/*
 * Brings a database file up to the schema by looking at what it contains, not at a stored version:
 * each step checks for a table, column or width and acts only on what is missing or too small.
 * Upgrader runs the steps in a fixed order inside one outer transaction, with nested ones for
 * table creations and rebuilds. Missing tables and columns come from the schema's DDL; a changed
 * width means rebuilding the table. All helpers share one record set, so each reads what it needs
 * into local variables and closes it before another statement runs.
 */
#include "foundation/database/UpgradeDatabase.h"

#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoLog.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoSql.h"
#include "public/ado/AdoTransaction.h"

#include <QHash>

#include <algorithm>
#include <functional>

#include <vector>

namespace foundation {
namespace {

struct ColumnInfo {
    QString name;
    QString type;
    bool notNull = false;
    QString defaultValue;   // SQL text; empty when none
    bool primaryKey = false;
};

// Decides which columns get COLLATE NOCASE when a definition is rebuilt. It matches parts of the
// type name, so VARCHAR(25) and LONGTEXT both count as text.
bool IsTextType(const QString& type)
{
    const QString t = type.toUpper();
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB"))
           || t.contains(QLatin1String("MEMO"));
}

class Upgrader {
public:
    Upgrader(CAdoConnection* connection, CAdoRecordSet* rs, bool waitForLock)
        : m_connection(connection), m_rs(rs), m_waitForLock(waitForLock)
    {
    }

    // The order matters: tables come before their indexes, and gaddress is copied from paddress
    // before both get Addr and their wider columns. A new step belongs after the ones whose tables
    // it uses, and has to do nothing on a file that already has its result.
    void Run()
    {
        // One outer transaction makes the whole upgrade one write; each table creation and
        // rebuild has its own inside it, so that a table never stays without its default rows
        // or half copied.
        CAdoTransaction all(*m_connection, m_waitForLock);

        // 0: text columns of the personal book accept empty text: always so here.

        // 1: phrase categories, the first one (DYID 100) holding every existing phrase
        if (!Exists(QStringLiteral("smsdytype"))) {
            // The fill runs only when the table has just been made, so categories assigned to
            // phrases later are not overwritten. The counter is seeded first, so the inserted row
            // gets DYID 100, the number the UPDATE writes; the two must change together. If either
            // statement fails the table is rolled back too, and the next run tries again.
            CreateTable(QStringLiteral("smsdytype"), [this] {
                return Exec(QStringLiteral("INSERT INTO smsdytype (Title) VALUES (?)"), {QStringLiteral("常用短语")})
                       && Exec(QStringLiteral("UPDATE smsdy SET Type='100'"));
            });
        }
        // 2
        EnsureTable(QStringLiteral("QueryLog"));
        CreateIndexes(2);
        // 3: the public book, an empty copy of the personal book's columns with a plain UserID
        if (!Exists(QStringLiteral("gaddress")))
            CreateCopyOfPersonalBook();
        CreateIndexes(3);
        AddMissingColumn(QStringLiteral("users"), "AccessGroup");
        // 4
        EnsureTable(QStringLiteral("Back"));
        CreateIndexes(4);
        // 5, 6
        for (const char* table : {"smsrecv", "smslog"}) {
            // A threshold equal to the schema width means that a column of 25 or more is left
            // alone and a second run finds nothing to do. A threshold above the schema width would
            // rebuild the table on every run.
            Widen(QLatin1String(table), {{"RecvNum", 25}, {"SendNum", 25}, {"Sender", 25}, {"Recver", 25}});
        }
        // 7
        Widen(QStringLiteral("QueryLog"), {{"RecvMsg", 180}, {"RetMsg", 255}});
        // 8: sendtemp2.Mobile is exactly 25 wide
        {
            // The size is -1 in a file without the table, which step 12 creates at the right
            // width.
            const long size = DefinedSize(QStringLiteral("sendtemp2"), QStringLiteral("Mobile"));
            // Calls Rebuild directly because Widen never narrows: a column of 40 is brought to 25
            // here. SQLite does not cut the text it copies, so longer values survive.
            if (size >= 0 && size != 25)
                Rebuild(QStringLiteral("sendtemp2"), {{QStringLiteral("Mobile"), SpecType("sendtemp2", "Mobile")}});
        }
        // 9, 10
        for (const char* table : {"paddress", "gaddress"}) {
            // gaddress needs the same treatment as paddress, since step 3 copied the columns as
            // they were before this point.
            AddMissingColumn(QLatin1String(table), "Addr");
            Widen(QLatin1String(table), {{"Tel", 32}, {"Fax", 32}, {"BZ", 160}, {"Name", 24}, {"NickName", 24},
                                         {"Job", 32}, {"Email", 64}, {"Mobile", 32}, {"QQ", 32}});
        }
        // 11: the SMS working list, and the indexes of the base tables
        EnsureTable(QStringLiteral("sendtemp"));
        CreateIndexes(11);
        // 12
        EnsureTable(QStringLiteral("sendtemp2"));
        CreateIndexes(12);
        // 13, 14
        AddMissingColumn(QStringLiteral("calendar"), "AddMobile");
        Widen(QStringLiteral("calendar"), {{"Msg", 200}});
        // 15
        Widen(QStringLiteral("smsitem"), {{"BZ", 200}});
        // 16
        Widen(QStringLiteral("smslog"), {{"Msg", 250}});
        AddMissingColumn(QStringLiteral("smslog"), "KF");
        // 17, 18: fax and MMS tables
        for (const char* table : {"faxbox", "faxitem", "faxlog", "faxsendtemp"})
            EnsureTable(QLatin1String(table));
        CreateIndexes(17);
        for (const char* table : {"mmsbox", "mmsitem", "mmslog", "mmssendtemp"})
            EnsureTable(QLatin1String(table));
        CreateIndexes(18);
        // 19
        AddMissingColumn(QStringLiteral("users"), "MmsUsed");
        AddMissingColumn(QStringLiteral("users"), "MmsSendAll");
        // 20
        EnsureTable(QStringLiteral("uboxlog"));
        CreateIndexes(20);
        // 21, 22, 23
        for (const char* column : {"Task", "LongSms", "FD"})
            AddMissingColumn(QStringLiteral("smsbox"), column);
        // On a table created a few lines above these calls find the columns in place; they act on
        // a table that was already in the file without them.
        for (const char* column : {"Task", "FD"})
            AddMissingColumn(QStringLiteral("mmsbox"), column);
        for (const char* column : {"NikeName", "BZ"})
            AddMissingColumn(QStringLiteral("mmsitem"), column);
        // 24
        Widen(QStringLiteral("smsdy"), {{"Msg", 250}});
        Widen(QStringLiteral("smsdytype"), {{"Title", 128}});
        // 25, 26, 27
        EnsureTable(QStringLiteral("WLLog"));
        CreateIndexes(25);
        AddMissingColumn(QStringLiteral("WLLog"), "Reader");
        AddMissingColumn(QStringLiteral("WLLog"), "Mobile");
        // 28: the member book's mobile numbers are looked up by the import's duplicate check
        if (Exists(QStringLiteral("saddress")))
            CreateIndexes(28);
        // 29: the group-message log's conversations and unread checks
        if (Exists(QStringLiteral("WLLog")))
            CreateIndexes(29);

        // No result set is left open when the outer transaction commits.
        m_rs->Close();
        Committed(all, "upgrade");
    }

private:
    // `below` is exclusive: a column whose size equals it is kept.
    struct Threshold {
        const char* column;
        long below;
    };

    // Commits one step (its failure, rolled back, is logged as a failing statement is).
    bool Committed(CAdoTransaction& step, const char* what)
    {
        if (step.Commit())
            return true;
        ado::LogSqlError(QStringLiteral("数据库升级的一步未能提交 (%1): %2").arg(QLatin1String(what), m_connection->GetLastError()));
        return false;
    }

    // Runs one statement on the shared record set, which replaces whatever result that held.
    // Callers must have finished reading any earlier rows.
    bool Exec(const QString& sql, const AdoParams& params = {})
    {
        return m_rs->OpenWith(sql, params);
    }

    // Matches the name in any case, as SQLite does. A query that fails also counts as not found.
    bool Exists(const QString& table)
    {
        const bool found = m_rs->OpenWith(
                               QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"), {table})
                           && !m_rs->IsEOF();
        m_rs->Close();
        return found;
    }

    std::vector<ColumnInfo> TableInfo(const QString& table)
    {
        std::vector<ColumnInfo> columns;
        if (!m_rs->Open(QStringLiteral("PRAGMA table_info(") + adosql::QuoteIdentifier(table) + QLatin1Char(')')))
            return columns;
        while (!m_rs->IsEOF()) {
            ColumnInfo c;
            int32_t flag = 0;
            m_rs->GetValueString(QStringLiteral("name"), c.name);
            m_rs->GetValueString(QStringLiteral("type"), c.type);
            m_rs->GetCollect(QStringLiteral("notnull"), flag);
            c.notNull = flag != 0;
            m_rs->GetValueString(QStringLiteral("dflt_value"), c.defaultValue);
            // `pk` is the column's position in the key, not just 0 or 1, so any nonzero value
            // marks a key column.
            m_rs->GetCollect(QStringLiteral("pk"), flag);
            c.primaryKey = flag != 0;
            columns.push_back(c);
            m_rs->MoveNext();
        }
        m_rs->Close();
        return columns;
    }

    // The defined size of a column as the record set reports it; -1 when the table or the
    // column is missing.
    long DefinedSize(const QString& table, const QString& column)
    {
        long size = -1;
        if (Exists(table) && m_rs->Open(table, adCmdTable)) {
            if (const FieldPtr field = m_rs->GetField(column))
                size = field->GetDefinedSize();
        }
        m_rs->Close();
        return size;
    }

    // Also false when the table cannot be opened, which is why AddMissingColumn checks for the
    // table first.
    bool HasColumn(const QString& table, const QString& column)
    {
        bool found = false;
        if (m_rs->Open(table, adCmdTable))
            found = m_rs->GetField(column) != nullptr;
        m_rs->Close();
        return found;
    }

    // The definition a rebuilt column is to take, such as VARCHAR(25) COLLATE NOCASE; an empty
    // string for a name the schema does not have.
    static QString SpecType(const char* table, const char* column)
    {
        const dbschema::Column* c = dbschema::FindColumn(QLatin1String(table), QLatin1String(column));
        return c ? dbschema::TypeSql(*c) : QString();
    }

    // Creates a schema table with all its columns, seeds its counter and runs `fill`, as one
    // nested transaction: the table appears with its first rows or not at all.
    bool CreateTable(const QString& name, const std::function<bool()>& fill = {})
    {
        const dbschema::Table* table = dbschema::FindTable(name);
        if (!table)
            return false;
        CAdoTransaction step(*m_connection);
        bool ok = Exec(dbschema::CreateTableSql(*table));
        // SQLite hands out seq + 1 next, so a start of 100 stores 99. The name comes from the
        // schema entry, the same spelling the CREATE TABLE used, because the counter is looked up
        // by it.
        if (ok && table->counterStart > 1) {
            ok = Exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                      {QString::fromLatin1(table->name), int32_t(table->counterStart - 1)});
        }
        if (ok && fill)
            ok = fill();
        // What failed is rolled back as the step leaves scope.
        return ok && Committed(step, "table");
    }

    void EnsureTable(const QString& name)
    {
        if (!Exists(name))
            CreateTable(name);
    }

    // Runs each index statement whatever became of the one before. Those already there pass
    // through IF NOT EXISTS unchanged.
    void CreateIndexes(int step)
    {
        for (const dbschema::Index& index : dbschema::Indexes()) {
            if (index.step == step)
                Exec(dbschema::CreateIndexSql(index));
        }
    }

    // For smslog and "KF" this runs ALTER TABLE "smslog" ADD COLUMN "KF" INT DEFAULT 1, which
    // places the column last and touches no row. A column the schema does not list is not added.
    void AddMissingColumn(const QString& table, const char* column)
    {
        if (!Exists(table) || HasColumn(table, QLatin1String(column)))
            return;
        const dbschema::Column* def = dbschema::FindColumn(table, QLatin1String(column));
        if (!def)
            return;
        Exec(QStringLiteral("ALTER TABLE ") + adosql::QuoteIdentifier(table) + QStringLiteral(" ADD COLUMN ")
             + dbschema::ColumnSql(*def));
    }

    // Every named column narrower than its threshold takes the width of the schema table; a
    // column is never narrowed.
    void Widen(const QString& table, std::initializer_list<Threshold> thresholds)
    {
        if (!Exists(table) || !m_rs->Open(table, adCmdTable)) {
            m_rs->Close();
            return;
        }
        // All changes of a table are collected first so that its rows are copied once, however
        // many columns grow. A paddress with Name 16 and Tel 20 is rebuilt once, for both.
        QHash<QString, QString> changes;
        for (const Threshold& t : thresholds) {
            const FieldPtr field = m_rs->GetField(QLatin1String(t.column));
            if (field && field->GetDefinedSize() < t.below) {
                // The key is the field's name as the file spells it, because Rebuild looks it up
                // by exact case. The new type is the schema's, not the threshold's: calendar.Msg
                // below 200 becomes LONGTEXT.
                const dbschema::Column* def = dbschema::FindColumn(table, QLatin1String(t.column));
                if (def)
                    changes.insert(field->GetName(), dbschema::TypeSql(*def));
            }
        }
        m_rs->Close();
        if (!changes.isEmpty())
            Rebuild(table, changes);
    }

    QString ColumnDefinition(const ColumnInfo& c, bool autoIncrement) const
    {
        QString sql = adosql::QuoteIdentifier(c.name) + QLatin1Char(' ');
        // Spelled out in full, because only INTEGER PRIMARY KEY makes the column the rowid, and so
        // lets the copied ids remain the row numbers.
        if (c.primaryKey && c.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            return sql + (autoIncrement ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral("INTEGER PRIMARY KEY"));
        sql += c.type;
        if (c.notNull)
            sql += QStringLiteral(" NOT NULL");
        if (!c.defaultValue.isEmpty()) {
            // the schema lists an expression default without its parentheses
            const QChar first = c.defaultValue[0];
            // A number, a quoted string or NULL can stand bare; anything else needs its
            // parentheses back. So 0 stays DEFAULT 0, while now() becomes DEFAULT (now()).
            const bool literal = first == QLatin1Char('\'') || first == QLatin1Char('-') || first == QLatin1Char('+')
                                 || first.isDigit() || c.defaultValue.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
            sql += QStringLiteral(" DEFAULT ") + (literal ? c.defaultValue : QLatin1Char('(') + c.defaultValue + QLatin1Char(')'));
        }
        if (IsTextType(c.type))
            sql += QStringLiteral(" COLLATE NOCASE");
        return sql;
    }

    // First column of the first row as text, with `name` bound to the one parameter. No row and a
    // failed query both give an empty string.
    QString MasterText(const QString& sql, const QString& name)
    {
        QString text;
        if (m_rs->OpenWith(sql, {name}) && !m_rs->IsEOF())
            m_rs->GetValueString(0, text);
        m_rs->Close();
        return text;
    }

    // Columns cannot change their type in place here: the table is made anew with the changed
    // definitions, its rows copied, its indexes and its counter restored, all in one step.
    void Rebuild(const QString& table, const QHash<QString, QString>& changes)
    {
        // The later lookups compare names exactly, so the file's own spelling is fetched first. A
        // table that does not exist ends the rebuild here.
        const QString realName =
            MasterText(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"), table);
        if (realName.isEmpty())
            return;
        // The CREATE text is the only place that tells whether the key was declared with
        // AUTOINCREMENT.
        const QString createSql =
            MasterText(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?"), realName);
        const bool autoIncrement = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        const std::vector<ColumnInfo> columns = TableInfo(realName);
        if (columns.empty())
            return;
        std::vector<QString> indexSql;
        // Read now because DROP TABLE takes the indexes with it. Entries without SQL are the ones
        // SQLite makes itself for UNIQUE and key constraints; they cannot be created by statement.
        if (m_rs->OpenWith(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL"),
                           {realName})) {
            while (!m_rs->IsEOF()) {
                QString sql;
                m_rs->GetValueString(0, sql);
                indexSql.push_back(sql);
                m_rs->MoveNext();
            }
        }
        m_rs->Close();
        // Also read before the drop, which deletes the table's row in sqlite_sequence. -1 stands
        // for no such row.
        int64_t sequence = -1;
        if (autoIncrement) {
            const QString seq = MasterText(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"), realName);
            if (!seq.isEmpty())
                sequence = seq.toLongLong();
        }

        QString definitions;
        QString names;
        for (const ColumnInfo& c : columns) {
            if (!definitions.isEmpty()) {
                definitions += QStringLiteral(", ");
                names += QStringLiteral(", ");
            }
            // A changed column takes the schema's type, default and collation in place of its
            // whole old definition; the others are written back as they were.
            auto change = changes.constFind(c.name);
            definitions += change != changes.cend() ? adosql::QuoteIdentifier(c.name) + QLatin1Char(' ') + *change
                                                    : ColumnDefinition(c, autoIncrement);
            names += adosql::QuoteIdentifier(c.name);
        }
        const QString quoted = adosql::QuoteIdentifier(realName);
        const QString temporary = realName + QStringLiteral("__upgrade");
        const QString quotedTemporary = adosql::QuoteIdentifier(temporary);

        CAdoTransaction step(*m_connection);
        // The copy names the columns on both sides, so each value lands in its own column and ids
        // are kept. The old table must be dropped before the rename, which needs the name free.
        bool ok = Exec(QStringLiteral("CREATE TABLE ") + quotedTemporary + QStringLiteral(" (") + definitions + QLatin1Char(')'))
                  && Exec(QStringLiteral("INSERT INTO ") + quotedTemporary + QStringLiteral(" (") + names + QStringLiteral(") SELECT ")
                          + names + QStringLiteral(" FROM ") + quoted)
                  && Exec(QStringLiteral("DROP TABLE ") + quoted)
                  && Exec(QStringLiteral("ALTER TABLE ") + quotedTemporary + QStringLiteral(" RENAME TO ") + quoted);
        // Run after the rename, because these statements name the table by its real name.
        for (const QString& sql : indexSql) {
            if (ok)
                ok = Exec(sql);
        }
        if (ok && autoIncrement) {
            // The copy and the rename may leave a counter row of their own, so both names are
            // cleared and one row is written.
            ok = Exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name IN (?, ?)"), {realName, temporary})
                 && Exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT ?, max(?, ifnull(max(rowid), 0)) FROM ")
                             + quoted,
                         {realName, CAdoVariant(int64_t(std::max<int64_t>(sequence, 0)))});
        }
        // What failed is rolled back as the step leaves scope.
        if (ok)
            Committed(step, "rebuild");
    }

    // Works from the columns paddress has in this file, so the public book matches it even where
    // the file differs from the schema. Without a paddress no table is made.
    void CreateCopyOfPersonalBook()
    {
        const std::vector<ColumnInfo> columns = TableInfo(QStringLiteral("paddress"));
        if (columns.empty())
            return;
        QString definitions;
        for (ColumnInfo c : columns) {
            // UserID loses its key and counter here, so the table neither numbers its rows nor
            // refuses an id that occurs twice.
            if (c.name.compare(QLatin1String("UserID"), Qt::CaseInsensitive) == 0) {
                c.type = QStringLiteral("INT");
                c.primaryKey = false;
                c.notNull = false;
                c.defaultValue.clear();
            }
            if (!definitions.isEmpty())
                definitions += QStringLiteral(", ");
            definitions += ColumnDefinition(c, false);
        }
        Exec(QStringLiteral("CREATE TABLE \"gaddress\" (") + definitions + QLatin1Char(')'));
    }

    // Neither pointer is owned: both objects belong to the caller and must outlive Run.
    CAdoConnection* m_connection;
    CAdoRecordSet* m_rs;
    // Used for the outer transaction only; the nested ones are begun without it.
    bool m_waitForLock;
};

}  // namespace

// Without a connection or a record set there is nothing to upgrade, and the call does no work.
bool UpgradeDatabase(CAdoConnection* connection, CAdoRecordSet* recordSet, bool waitForLock)
{
    if (!connection || !recordSet)
        return true;
    Upgrader(connection, recordSet, waitForLock).Run();
    return true;
}

}  // namespace foundation
