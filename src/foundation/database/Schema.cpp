/*
 * Holds the schema as data and renders it as SQLite DDL. Two builders fill the lists of tables and
 * indexes, made on first use and constant from then on; the table and column lookups scan them by
 * name, and the SQL functions turn one entry at a time into text. Nothing here touches a database:
 * the template maker and the upgrade run the statements. A column's type is rendered in one place,
 * TypeSql, so a created table, an added column and a widened column get the same definition.
 */
#include "foundation/database/Schema.h"

#include "public/ado/AdoSql.h"

#include <QStringList>

namespace dbschema {
namespace {

using T = ColumnType;

// The key column. A table needs one for a counterStart above 1 to work: SQLite keeps the counter
// in sqlite_sequence, which comes into being with the first AUTOINCREMENT table.
Column C(const char* name) { return {name, T::Counter, 0, nullptr, false}; }
// `def` is SQL text, not a value: "0" gives INT DEFAULT 0. With nullptr the clause is left out,
// and a row inserted without the column holds NULL there.
Column I(const char* name, const char* def = nullptr) { return {name, T::Int, 0, def, false}; }
// SQLite does not enforce the length in VARCHAR(n) and stores longer text whole, so the width
// binds only where code asks for it. Raising a width here does not reach existing files by itself:
// the upgrade's Widen threshold for the column has to rise with it.
Column S(const char* name, int width, const char* def = nullptr) { return {name, T::Text, width, def, false}; }
Column M(const char* name) { return {name, T::Memo, 0, nullptr, false}; }
Column D(const char* name, const char* def = nullptr) { return {name, T::Date, 0, def, false}; }
Column B(const char* name) { return {name, T::Binary, 0, nullptr, false}; }
// Marks a copy of the column. The flag only makes CreateTableSql leave the column out when
// withAdded is false; it adds nothing to an existing file. A new Added column therefore also needs
// its AddMissingColumn call in the upgrade, or files made from the base tables stay without it.
Column Added(Column c)
{
    c.added = true;
    return c;
}

// SQLite takes an expression as a default only in parentheses. Such a default does not suit an
// Added column, because ALTER TABLE ADD COLUMN can refuse a default that is not constant.
const char* const kNow = "(now())";

// Each entry gives name, base, counterStart and columns. The order of columns is the order in
// CREATE TABLE; Added columns stand last, where ALTER TABLE ADD COLUMN puts them, so a table made
// whole and one brought up to date agree on positions.
std::vector<Table> BuildTables()
{
    std::vector<Table> t;
    // ---- base tables of the template -------------------------------------------------
    t.push_back({"users", true, 1,
                 {I("UserID"), I("CorpID"), S("UserType", 1), S("GroupID", 16), S("Name", 16), S("NickName", 16),
                  S("Sex", 8), D("Birthday"), S("Job", 16), S("Tel", 16), S("Fax", 16), S("Mobile", 16), S("Email", 30),
                  S("QQ", 16), S("LoginName", 16), S("Passwd", 40), I("PurviewType"), I("Purview"), S("SMSNum", 8),
                  I("SMSUsed"), I("SMSSendAll"), I("LoginCount"), D("LoginTime"), S("CreateUser", 12), D("CreateTime"),
                  S("BZ", 50), Added(I("AccessGroup")), Added(I("MmsUsed", "0")), Added(I("MmsSendAll", "0"))}});
    t.push_back({"paddress", true, 1,
                 {C("UserID"), S("UserType", 1), S("GroupID", 16), S("Name", 24), S("NickName", 24), S("Sex", 8),
                  D("Birthday"), S("Ltd", 50), S("Job", 32), S("Tel", 32), S("Fax", 32), S("Mobile", 32), S("Email", 64),
                  S("QQ", 32), D("CreateTime"), S("BZ", 160), S("Place", 64), Added(S("Addr", 64))}});
    t.push_back({"kaddress", true, 1,
                 {C("UserID"), S("UserType", 1), S("GroupID", 16), S("Name", 32), S("CarNum", 16), S("Province", 16),
                  S("Addr", 50), S("Corp", 50), S("Postcode", 10), S("Tel", 20), S("Mobile", 20), S("SFZ", 20),
                  D("Birthday"), D("BuyDate"), D("RegDate"), D("SCDate"), S("BuyProvince", 16), S("BuyCity", 16),
                  S("CarType", 16), S("FDJNum", 32), S("DPNum", 32), S("SCNum", 32), S("FWNum", 16), S("FWName", 32),
                  D("CreateTime"), S("BZ", 130)}});
    t.push_back({"saddress", true, 1,
                 {C("UserID"), S("UserType", 1), S("GroupID", 16), S("BH", 16), S("Name", 32), S("NickName", 32),
                  S("Sex", 8), D("Birthday"), D("InDate"), D("OutDate"), S("Tel", 32), S("Mobile", 16), S("Email", 48),
                  S("Addr", 48), S("YWY", 24), S("Price", 16), D("CreateTime"), S("BZ", 128)}});
    t.push_back({"caddress", true, 1,
                 {C("UserID"), S("UserType", 1), S("GroupID", 16), S("Name", 50), S("CarNum", 16), S("CarType", 32),
                  S("FDJNum", 32), S("DPNum", 32), D("BuyDate"), D("BXDate"), D("CreateTime"), S("BZ", 258), S("LXR", 32),
                  S("Addr", 50), S("Corp", 50), S("Postcode", 10), S("Tel", 32), S("Mobile", 32), D("Birthday"),
                  S("LXR2", 32), S("Addr2", 50), S("Corp2", 50), S("Postcode2", 10), S("Tel2", 32), S("Mobile2", 32),
                  D("Birthday2")}});
    // The default of KF also reaches rows that are there before the upgrade adds the column:
    // SQLite reads a constant default for them, so old rows show 1 and not NULL.
    t.push_back({"smslog", true, 1,
                 {C("SmsID"), I("SendID"), S("Sender", 25), S("SendNum", 25), S("Recver", 25), S("RecvNum", 25), M("Msg"),
                  I("Status"), D("SubTime"), D("SendTime"), D("RecvTime"), Added(I("KF", "1"))}});
    t.push_back({"smsrecv", true, 1,
                 {C("RecvID"), S("SendNum", 25), S("RecvNum", 25), S("Sender", 25), S("Recver", 25), M("Msg"), D("RecvTime"),
                  I("Reader", "0"), S("Province", 16), S("City", 36)}});
    t.push_back({"smsbox", true, 1,
                 {C("BoxID"), S("BoxType", 1), M("Msg"), D("Timer"), D("CreateTime"), Added(I("Task", "0")),
                  Added(I("LongSms", "0")), Added(I("FD", "0"))}});
    t.push_back({"smsitem", true, 1,
                 {C("ItemID"), I("BoxID"), S("GroupID", 20), S("Name", 24), S("NikeName", 24), S("Mobile", 24), M("BZ"),
                  S("Status", 1), I("SendID")}});
    t.push_back({"smsdy", true, 1, {C("DYID"), M("Msg"), S("Type", 16)}});
    t.push_back({"calendar", true, 1,
                 {I("CalendarID"), I("CorpID"), I("UserID"), I("Type"), M("Msg"), S("AddMsg", 32), D("Alarm"), I("Status"),
                  Added(S("AddMobile", 32))}});
    t.push_back({"email", true, 1,
                 {I("EmailID"), I("CorpID"), I("UserID"), S("Name", 60), S("IP", 64), S("UserName", 64), S("Passwd", 64),
                  I("Status")}});
    t.push_back({"emailfilt", true, 1, {I("EmailFiltID"), I("EmailID"), I("CorpID"), I("UserID"), S("Name", 64), I("Status")}});
    t.push_back({"RecvType", true, 1, {C("ID"), I("ID2"), S("Name", 50), I("Type")}});

    // ---- tables the upgrade creates ----------------------------------------------------
    t.push_back({"smsdytype", false, 100, {C("DYID"), S("Title", 128)}});
    // There is no Counter column here, so the start value has no effect and QueryLogID has to be
    // supplied by whoever inserts the row.
    t.push_back({"QueryLog", false, 1,
                 {I("QueryLogID"), I("QueryID"), I("CorpID"), I("UserID"), I("SendID"), I("Reader"), I("Status"),
                  S("Sender", 25), S("SendNum", 25), S("RecvMsg", 180), S("RetMsg", 255), D("SendTime")}});
    // The upgrade does not create the table from this entry but from the columns paddress has in
    // the file. The entry serves the lookups: widths, and the definitions used when Addr is added
    // or a column is widened.
    t.push_back({"gaddress", false, 1,
                 {I("UserID"), S("UserType", 1), S("GroupID", 16), S("Name", 24), S("NickName", 24), S("Sex", 8),
                  D("Birthday"), S("Ltd", 50), S("Job", 32), S("Tel", 32), S("Fax", 32), S("Mobile", 32), S("Email", 64),
                  S("QQ", 32), D("CreateTime"), S("BZ", 160), S("Place", 64), S("Addr", 64)}});
    // A start of 100 makes the upgrade store 99 as the last value used, so the first BackID handed
    // out is 100.
    t.push_back({"Back", false, 100, {C("BackID"), I("Status", "1"), S("Mobile", 25), S("BZ", 64)}});
    t.push_back({"sendtemp", false, 100,
                 {C("ItemID"), S("GroupID", 16), S("Name", 20), S("NikeName", 20), S("Mobile", 16), S("BZ", 180),
                  S("Status", 1), I("SendID")}});
    t.push_back({"sendtemp2", false, 100, {C("ItemID"), S("Mobile", 25)}});
    t.push_back({"faxbox", false, 100,
                 {C("BoxID"), S("BoxType", 1, "0"), I("FaxUpID", "0"), S("Title", 64), S("FileName1", 64),
                  S("FileName2", 64), S("FileName3", 64), S("FileName4", 64), S("FileName5", 64), D("Timer"),
                  D("CreateTime", kNow)}});
    t.push_back({"faxitem", false, 100,
                 {C("ItemID"), I("BoxID", "0"), S("GroupID", 16), S("Name", 20), S("FaxNum", 16), S("Status", 1, "0"),
                  I("SendID", "0")}});
    t.push_back({"faxlog", false, 100,
                 {C("SmsID"), I("SendID", "0"), I("FaxFileID", "0"), S("SendNum", 25), S("Recver", 25), S("RecvNum", 25),
                  S("Title", 64), I("Status", "0"), S("StatusMsg", 128), I("times", "0"), D("SubTime"), D("SendTime"),
                  D("RecvTime")}});
    t.push_back({"faxsendtemp", false, 100, {C("ItemID"), S("Mobile", 25)}});
    t.push_back({"mmsbox", false, 100,
                 {C("BoxID"), S("BoxType", 1, "0"), I("MmsUpID", "0"), S("Title", 250), I("mmSize", "0"), B("mm"),
                  D("Timer"), D("CreateTime", kNow), I("Task", "0"), I("FD", "0")}});
    t.push_back({"mmsitem", false, 100,
                 {C("ItemID"), I("BoxID", "0"), S("GroupID", 16), S("Name", 20), S("mmsNum", 16), S("Status", 1, "0"),
                  I("SendID", "0"), S("NikeName", 20), S("BZ", 60)}});
    t.push_back({"mmslog", false, 100,
                 {C("SmsID"), I("SendID", "0"), I("MmsFileID", "0"), S("SendNum", 25), S("Recver", 25), S("RecvNum", 25),
                  S("Title", 64), I("mmSize", "0"), I("Status", "0"), S("StatusMsg", 128), I("times", "0"), D("SubTime"),
                  D("SendTime"), D("RecvTime")}});
    t.push_back({"mmssendtemp", false, 100, {C("ItemID"), S("Mobile", 25)}});
    t.push_back({"uboxlog", false, 100,
                 {C("UboxID"), I("Status", "0"), S("CallNum", 32), D("CallTime", kNow), I("KHAddID", "0"),
                  I("YWYAddID", "0"), S("SendSms", 250), S("BZ", 250)}});
    t.push_back({"WLLog", false, 100,
                 {C("WLLogID"), I("Rtx_GroupTaskID", "0"), S("Sender", 25), I("Rtx_GroupID"), S("GroupID", 25),
                  S("GroupName", 65), I("Status"), D("Timer"), I("MsgType"), I("MsgDataType"), I("MobileAll"),
                  I("MobileSent"), D("SubTime"), M("MsgData"), I("Reader", "0"), S("Mobile", 25)}});
    return t;
}

// The step number ties an index to the CreateIndexes call of that number in the upgrade. An entry
// with a step that no call names is never created, and a step must not come before the one that
// makes the table.
std::vector<Index> BuildIndexes()
{
    std::vector<Index> x;
    auto add = [&](const char* table, std::initializer_list<const char*> columns, int step) {
        // Each string becomes an index of its own: {"Mobile", "Status"} makes two. Only a comma
        // inside one string makes a composite index, as in "Rtx_GroupID,SubTime".
        for (const char* c : columns)
            x.push_back({table, c, step});
    };
    add("QueryLog", {"SendTime"}, 2);
    add("gaddress", {"UserID", "UserType", "GroupID", "Mobile", "CreateTime"}, 3);
    add("users", {"CreateTime"}, 3);
    add("paddress", {"CreateTime"}, 3);
    add("Back", {"Mobile", "Status"}, 4);
    add("sendtemp", {"ItemID", "Mobile"}, 11);
    add("users", {"UserID", "UserType", "GroupID", "Mobile"}, 11);
    add("smsrecv", {"RecvID", "SendNum", "RecvNum", "RecvTime"}, 11);
    add("smslog", {"SmsID", "SendID", "SendNum", "RecvNum", "SubTime"}, 11);
    add("smsitem", {"ItemID", "BoxID"}, 11);
    add("smsbox", {"BoxID", "BoxType", "CreateTime"}, 11);
    // The table is made in step 2, so it exists by the time step 11 asks for these.
    add("QueryLog", {"QueryLogID", "SendID"}, 11);
    add("paddress", {"UserID", "UserType", "GroupID", "Mobile"}, 11);
    add("kaddress", {"UserID", "UserType", "GroupID", "Mobile"}, 11);
    add("caddress", {"UserID", "UserType", "GroupID", "Mobile"}, 11);
    add("sendtemp2", {"ItemID", "Mobile"}, 12);
    add("faxbox", {"BoxID", "BoxType", "CreateTime", "Title"}, 17);
    add("faxitem", {"ItemID", "BoxID", "Name", "Status", "SendID"}, 17);
    add("faxlog", {"SmsID", "SendID", "RecvNum", "Status", "SubTime"}, 17);
    add("faxsendtemp", {"ItemID", "Mobile"}, 17);
    add("mmsbox", {"BoxID", "BoxType", "CreateTime", "Title"}, 18);
    add("mmsitem", {"ItemID", "BoxID", "Name", "Status", "SendID"}, 18);
    add("mmslog", {"SmsID", "SendID", "RecvNum", "Status", "SubTime"}, 18);
    add("mmssendtemp", {"ItemID", "Mobile"}, 18);
    add("uboxlog", {"UboxID", "Status", "CallNum", "CallTime", "KHAddID", "YWYAddID"}, 20);
    add("WLLog", {"WLLogID", "Rtx_GroupTaskID", "Status", "SubTime"}, 25);
    // The duplicate check of imports into the member book looks rows up by Mobile.
    add("saddress", {"Mobile"}, 28);
    // A conversation reads its newest rows by group; the unread checks look for received rows.
    add("WLLog", {"Rtx_GroupID,SubTime", "MsgType,Reader"}, 29);
    return x;
}

}  // namespace

// Built on the first call, which C++ guards against concurrent callers, and not changed
// afterwards. The pointers FindTable and FindColumn hand out point into this list, so callers may
// keep them and must not delete them.
const std::vector<Table>& Tables()
{
    static const std::vector<Table> tables = BuildTables();
    return tables;
}

const std::vector<Index>& Indexes()
{
    static const std::vector<Index> indexes = BuildIndexes();
    return indexes;
}

// Ignores case because SQLite does so for table names: "wllog" finds WLLog. Returns nullptr for a
// name the schema does not list.
const Table* FindTable(const QString& name)
{
    for (const Table& t : Tables()) {
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// An unknown table and an unknown column both give nullptr, so a caller cannot tell the two apart
// from the result.
const Column* FindColumn(const QString& table, const QString& column)
{
    const Table* t = FindTable(table);
    if (!t)
        return nullptr;
    for (const Column& c : t->columns) {
        if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// For example users.Name gives 16, smslog.Msg gives 0 and users.Birthday gives -1. A caller has to
// tell 0 from -1 before using the result as a limit: 0 means any length, -1 means there is no text
// column to measure.
int ColumnWidth(const QString& table, const QString& column)
{
    const Column* c = FindColumn(table, column);
    if (!c)
        return -1;
    if (c->type == ColumnType::Text)
        return c->width;
    if (c->type == ColumnType::Memo)
        return 0;
    return -1;
}

// Puts the clauses together in the order type, default, collation: a Text column of width 1 with
// default "0" gives VARCHAR(1) DEFAULT 0 COLLATE NOCASE.
QString TypeSql(const Column& column)
{
    QString sql;
    switch (column.type) {
    case ColumnType::Counter:
        // Returns at once, since a key takes neither a default nor a collation. The type must read
        // INTEGER exactly: with INT, SQLite would not make the column an alias of the rowid and
        // would reject AUTOINCREMENT.
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::Int:
        sql = QStringLiteral("INT");
        break;
    case ColumnType::Text:
        sql = QStringLiteral("VARCHAR(%1)").arg(column.width);
        break;
    case ColumnType::Memo:
        sql = QStringLiteral("LONGTEXT");
        break;
    case ColumnType::Date:
        sql = QStringLiteral("DATETIME");
        break;
    case ColumnType::Binary:
        sql = QStringLiteral("BLOB");
        break;
    case ColumnType::Real:
        sql = QStringLiteral("DOUBLE");
        break;
    }
    if (column.defaultValue)
        sql += QStringLiteral(" DEFAULT ") + QLatin1String(column.defaultValue);
    // The collation belongs to the column, so comparisons and indexes on it ignore case without
    // each query asking for it. SQLite's NOCASE folds only the ASCII letters.
    if (column.type == ColumnType::Text || column.type == ColumnType::Memo)
        sql += QStringLiteral(" COLLATE NOCASE");
    return sql;
}

QString ColumnSql(const Column& column)
{
    return adosql::QuoteIdentifier(QLatin1String(column.name)) + QLatin1Char(' ') + TypeSql(column);
}

// For smsdytype the result is CREATE TABLE "smsdytype" ("DYID" INTEGER PRIMARY KEY AUTOINCREMENT,
// "Title" VARCHAR(128) COLLATE NOCASE). There is no IF NOT EXISTS, so the statement fails on a
// table that is already there and callers check first.
QString CreateTableSql(const Table& table, bool withAdded)
{
    QString sql = QStringLiteral("CREATE TABLE ") + adosql::QuoteIdentifier(QLatin1String(table.name)) + QStringLiteral(" (");
    // Tracks whether a column has been written, not which one the loop is at, so skipped Added
    // columns leave no stray comma.
    bool first = true;
    for (const Column& c : table.columns) {
        if (c.added && !withAdded)
            continue;
        if (!first)
            sql += QStringLiteral(", ");
        first = false;
        sql += ColumnSql(c);
    }
    return sql + QLatin1Char(')');
}

// The columns are part of the name, so an index over other columns gets another name:
// "Rtx_GroupID,SubTime" on WLLog becomes iWLLog_Rtx_GroupID_SubTime.
QString IndexName(const Index& index)
{
    QString columns = QLatin1String(index.column);
    columns.replace(QLatin1Char(','), QLatin1Char('_'));
    return QLatin1Char('i') + QLatin1String(index.table) + QLatin1Char('_') + columns;
}

// IF NOT EXISTS goes by the name alone, which lets the upgrade run the statement each time.
QString CreateIndexSql(const Index& index)
{
    // A composite index names its columns separated by commas.
    QStringList columns;
    // Each part is quoted on its own; quoting the whole list would name a single column with a
    // comma in it. Spaces are not trimmed, so the list must be written without them.
    for (const QString& column : QString::fromLatin1(index.column).split(QLatin1Char(',')))
        columns.push_back(adosql::QuoteIdentifier(column));
    return QStringLiteral("CREATE INDEX IF NOT EXISTS ") + adosql::QuoteIdentifier(IndexName(index)) + QStringLiteral(" ON ")
           + adosql::QuoteIdentifier(QLatin1String(index.table)) + QStringLiteral(" (")
           + columns.join(QLatin1Char(',')) + QLatin1Char(')');
}

}  // namespace dbschema
