/*
 * Exercises a record set over a password-protected SQLite database: opening statements, walking
 * rows, changing them and reading typed values. Each test starts from a fresh table of three
 * people. An edit begins with AddNew, PutCollect or AppendChunk, stays pending in the set, and
 * reaches the database only with Update; CancelUpdate or Close drops it. Results are mostly read
 * back through a second connection, so a value that lives only in the set's own memory cannot pass
 * for a stored one. The later tests cover Access-style SQL, bound values, the program clock,
 * record bindings and commands.
 */
#include "DbTestUtil.h"

#include "public/ado/AdoCommand.h"
#include "public/ado/AdoConvert.h"

#include <QRegularExpression>

using namespace dbtest;

namespace {

// The counter numbers these rows 1 to 3. The gaps are used by the tests: bob has no Born or Note,
// Cid has no Age, and Cid's Note starts with digits to test reading text as a number. NOCASE on
// Name makes 'ann' find Ann and sorts bob between Ann and Cid.
const QStringList kPeople = {
    QStringLiteral("CREATE TABLE people (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(24) COLLATE NOCASE, "
                   "Age INT, Born DATETIME, Note LONGTEXT COLLATE NOCASE, Pic BLOB, Score DOUBLE)"),
    QStringLiteral("INSERT INTO people (Name, Age, Born, Note) VALUES ('Ann', 31, '1993-02-03 04:05:06', 'first')"),
    QStringLiteral("INSERT INTO people (Name, Age, Born, Note) VALUES ('bob', 7, NULL, NULL)"),
    QStringLiteral("INSERT INTO people (Name, Age, Born, Note) VALUES ('Cid', NULL, '2012-05-01 08:30:00', '12abc')"),
};

// Gives each test its own database, an open connection and a set bound to it but not yet opened.
class RecordSet : public testing::Test {
protected:
    void SetUp() override
    {
        // The clock is stopped first, so now() in a statement has a known value until a test moves
        // it.
        platform::Clock::Freeze(kNow);
        path = NewDatabase(QStringLiteral("people.dat"), kPeople);
        ASSERT_TRUE(connection.ConnectAccess(path, kPassword));
        rs.SetAdoConnection(&connection);
    }

    // What plain SQL on a second connection reads: one line per row.
    QStringList Rows(const QString& sql)
    {
        // A new connection sees only committed data, so a test that opens a transaction must
        // commit it before calling this.
        CAdoConnection other;
        EXPECT_TRUE(other.ConnectAccess(path, kPassword));
        CAdoRecordSet q(&other);
        QStringList rows;
        // The marker keeps a failed statement from looking like one that found no rows.
        if (!q.Open(sql))
            return {QStringLiteral("<failed>")};
        for (; !q.IsEOF(); q.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < q.GetFieldsCount(); ++i) {
                CAdoVariant v;
                q.GetCollect(i, v);
                // NULL is spelled out here so that it differs from an empty text, whose cell stays
                // blank.
                cells << (v.vt() == VT_NULL ? QStringLiteral("NULL") : VariantToString(v));
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Members are destroyed in reverse order, so the set goes before the connection it points to.
    // Keep `rs` declared after `connection`.
    QString path;
    CAdoConnection connection;
    CAdoRecordSet rs;
};

TEST_F(RecordSet, OpenWalkAndCount)
{
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people order by Name")));
    EXPECT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.GetRecordCount(), 3);
    EXPECT_EQ(rs.GetFieldsCount(), 7);
    QStringList names;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString name;
        EXPECT_TRUE(rs.GetValueString(QStringLiteral("Name"), name));
        names << name;
    }
    EXPECT_EQ(names, (QStringList{"Ann", "bob", "Cid"}));   // without regard to case
    EXPECT_FALSE(rs.MoveNext());                            // already at the end
    QString name;
    EXPECT_FALSE(rs.GetValueString(QStringLiteral("Name"), name));
    EXPECT_TRUE(name.isEmpty());

    // The offset counts from the first row starting at zero, so 2 lands on the third row, Cid. The
    // set had already run to its end, which does not prevent going back.
    EXPECT_TRUE(rs.Move(2, adBookmarkFirst));
    rs.GetValueString(QStringLiteral("Name"), name);
    EXPECT_EQ(name, "Cid");
    EXPECT_TRUE(rs.MoveFirst());
    rs.GetValueString(QStringLiteral("name"), name);        // field names without regard to case
    EXPECT_EQ(name, "Ann");
    // Five is beyond the three rows: the move still reports success and leaves the set at its end.
    EXPECT_TRUE(rs.Move(5, adBookmarkFirst));
    EXPECT_TRUE(rs.IsEOF());

    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people where Age > 100")));
    // A query that finds nothing leaves an open set with a count of 0, unlike the -1 of a closed
    // one.
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
}

TEST_F(RecordSet, StatementsWithoutRowsLeaveTheSetClosed)
{
    ASSERT_TRUE(rs.Open(QStringLiteral("update people set Age=Age+1 where Name='Ann'")));
    // Open succeeded, but an update yields no rows, so there is nothing to walk: the count is -1
    // and the set counts as at its end.
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(rs.GetRecordCount(), -1);
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(Rows(QStringLiteral("select Age from people where Name='ann'")), QStringList{"32"});
    EXPECT_EQ(connection.GetLastSql(), "update people set Age=Age+1 where Name='Ann'");

    // an empty text runs the previous statement again
    ASSERT_TRUE(rs.Open(QString()));
    // Ann's age went 31, 32, 33, which shows the update ran a second time. Rows works on its own
    // connection and set, so the check in between did not replace the statement to be repeated.
    EXPECT_EQ(Rows(QStringLiteral("select Age from people where Name='ann'")), QStringList{"33"});
    EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(RecordSet, OpenBeforeBindingAndEmptyTextFailWithoutLog)
{
    CAdoRecordSet unbound;
    EXPECT_FALSE(unbound.Open(QStringLiteral("select * from people")));
    EXPECT_TRUE(unbound.IsEOF());
    EXPECT_EQ(unbound.GetRecordCount(), -1);
    // This set is bound, but it has run nothing yet, so an empty text has no previous statement to
    // repeat.
    EXPECT_FALSE(rs.Open(QString()));
    EXPECT_TRUE(LogEntries().isEmpty());
    EXPECT_FALSE(QFile::exists(testenv::Path(QStringLiteral("Log"))));
}

TEST_F(RecordSet, RejectedStatementIsFalseAndLogsTwoEntries)
{
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people")));
    // The percent sign checks that the statement reaches the log as it stands and is not taken for
    // a format.
    const QString bad = QStringLiteral("selec * from people where Name like '100%'");
    EXPECT_FALSE(rs.Open(bad));
    EXPECT_FALSE(rs.IsOpen());   // the open set was closed first
    const QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], bad);
    // The whole entry is compared, including the number after 行, so a change to any part of the
    // message shows here. Native 1 is SQLite's general error code.
    EXPECT_EQ(entries[1], QStringLiteral("0 Warning: 打开记录集发生异常. 行: 288 错误信息: Description: near \"selec\": syntax error\r\n"
                                         "State: 42000, Native: 1, Source: SQLCipher\r\n\r\n"));
    // The driver's own message comes first in the last error, with the longer description after
    // it.
    EXPECT_TRUE(rs.GetLastError().startsWith(QStringLiteral("near \"selec\": syntax error   Description:")));

    // a missing table: one attempt, two more entries
    EXPECT_FALSE(rs.Open(QStringLiteral("select * from nothere")));
    EXPECT_EQ(LogEntries().size(), 4);
}

TEST_F(RecordSet, OnlyOneStatementPerText)
{
    // The text is refused as a whole: all three rows remain, so not even the first statement ran.
    EXPECT_FALSE(rs.Open(QStringLiteral("delete from people; drop table people")));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from people")), QStringList{"3"});
    // a closing semicolon and blanks are fine
    EXPECT_TRUE(rs.Open(QStringLiteral("delete from people where Age=7 ;  ")));
    // Only bob is 7, so two rows are left.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from people")), QStringList{"2"});
}

TEST_F(RecordSet, BoundValuesAreNotSql)
{
    // Pasted between quotes into the SQL, this would make the condition true for every row. As a
    // bound value it is just a name that nobody has.
    const QString hostile = QStringLiteral("x' or '1'='1");
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("select * from people where Name=?"), {hostile}));
    EXPECT_EQ(rs.GetRecordCount(), 0);
    // Age>5 lets Ann and bob through, and the pattern, matched without regard to case, keeps only
    // bob. Cid's missing age fails the comparison.
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("select Name from people where Age>? and Name like ?"), {int32_t(5), QStringLiteral("%O%")}));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    // too few values
    EXPECT_FALSE(rs.OpenWith(QStringLiteral("select * from people where Age>? and Age<?"), {int32_t(1)}));
}

TEST_F(RecordSet, AddChangeDeleteThroughTheSetIsWhatSqlReads)
{
    // With adCmdTable the text is the name of a table and not a statement.
    ASSERT_TRUE(rs.Open(QStringLiteral("people"), adCmdTable));
    ASSERT_TRUE(rs.AddNew());
    EXPECT_EQ(rs.GetEditMode(), adEditAdd);
    EXPECT_TRUE(rs.PutCollect(QStringLiteral("Name"), QStringLiteral("Dee")));
    EXPECT_TRUE(rs.PutCollect(QStringLiteral("Age"), int32_t(40)));
    EXPECT_TRUE(rs.PutCollect(QStringLiteral("Born"), COleDateTime(2001, 9, 8, 7, 6, 5)));
    EXPECT_TRUE(rs.PutCollect(QStringLiteral("Note"), QString()));   // empty text: NULL
    ASSERT_TRUE(rs.Update());
    // After Update the new row stays the current one, so this put starts a second edit on it
    // without another AddNew.
    ASSERT_TRUE(rs.PutCollect(QStringLiteral("Score"), 2.5));
    ASSERT_TRUE(rs.PutCollect(QStringLiteral("Born"), COleDateTime::Null()));   // a null date: no value
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(rs.GetEditMode(), adEditNone);
    int32_t id = 0;
    ASSERT_TRUE(rs.GetCollect(QStringLiteral("ID"), id));   // the new row's counter
    // The table already held IDs 1 to 3.
    EXPECT_EQ(id, 4);
    // Born was written by the first Update and cleared by the second. The double is printed with
    // eight decimals.
    EXPECT_EQ(Rows(QStringLiteral("select ID, Name, Age, Born, Note, Score from people where ID=4")),
              QStringList{"4|Dee|40|NULL|NULL|2.50000000"});

    // change the row found by a statement
    ASSERT_TRUE(rs.OpenWith(QStringLiteral("select * from people where ID=?"), {id}));
    // Putting a value starts the edit by itself; there is no separate call for it.
    EXPECT_TRUE(rs.PutCollect(QStringLiteral("Age"), int32_t(41)));
    EXPECT_EQ(rs.GetEditMode(), adEditInProgress);
    int32_t age = 0;
    rs.GetCollect(QStringLiteral("Age"), age);
    // The set already reads the pending value, before Update has written it.
    EXPECT_EQ(age, 41);
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(Rows(QStringLiteral("select Age from people where ID=4")), QStringList{"41"});

    // a change that is cancelled writes nothing
    EXPECT_TRUE(rs.PutCollect(QStringLiteral("Age"), int32_t(99)));
    EXPECT_TRUE(rs.CancelUpdate());
    EXPECT_EQ(rs.GetEditMode(), adEditNone);
    rs.GetCollect(QStringLiteral("Age"), age);
    // Cancelling brings back the last written value, 41, in the set as well.
    EXPECT_EQ(age, 41);

    ASSERT_TRUE(rs.Delete());
    // The set held this one row, and a deleted row leaves the count at once.
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from people where ID=4")), QStringList{"0"});

    // a read-only set refuses changes
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people"), adCmdText, adOpenForwardOnly, adLockReadOnly));
    EXPECT_FALSE(rs.AddNew());
    // Fields are numbered from zero here, so 1 is Name.
    EXPECT_FALSE(rs.PutCollect(1, QStringLiteral("x")));
}

TEST_F(RecordSet, NullRoundTripAndTypedGetters)
{
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people where Name='bob'")));
    EXPECT_TRUE(rs.PutCollect(QStringLiteral("Name"), QString()));
    ASSERT_TRUE(rs.Update());
    // The row is looked up by its age, since its name is now NULL.
    EXPECT_EQ(Rows(QStringLiteral("select Name from people where Age=7")), QStringList{"NULL"});
    QString text = QStringLiteral("x");
    // Reading a NULL as text succeeds and gives an empty text. IsFieldNull is what tells that the
    // value is missing.
    EXPECT_TRUE(rs.GetValueString(QStringLiteral("Name"), text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(rs.IsFieldNull(QStringLiteral("Name")));

    // Starting from -1 shows that the 0 was really written by the call.
    int32_t n = -1;
    EXPECT_TRUE(rs.GetCollect(QStringLiteral("Note"), n));   // NULL reads as 0
    EXPECT_EQ(n, 0);
    COleDateTime born;
    EXPECT_TRUE(rs.GetCollect(QStringLiteral("Born"), born));
    // A missing date is also a successful read; the status of the date says that there is none.
    EXPECT_EQ(born.GetStatus(), COleDateTime::null);
    EXPECT_FALSE(rs.GetCollect(QStringLiteral("NoSuchField"), n));
    EXPECT_EQ(n, 0);
    // by name an unknown field is accepted and ignored; by number it is refused
    EXPECT_TRUE(rs.PutCollect(QStringLiteral("NoSuchField"), int32_t(1)));
    // The seven fields are numbered 0 to 6, so 7 is the first number out of range.
    EXPECT_FALSE(rs.PutCollect(7, int32_t(1)));
    // Drops any edit the two puts may have begun before the set is opened again.
    rs.CancelUpdate();

    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people where Name='Cid'")));
    EXPECT_TRUE(rs.GetCollect(QStringLiteral("Note"), n));   // text "12abc"
    // Only the leading digits of "12abc" count.
    EXPECT_EQ(n, 12);
    EXPECT_TRUE(rs.GetValueString(QStringLiteral("Born"), text));
    EXPECT_EQ(text, "2012-05-01 08:30:00");
    SYSTEMTIME st;
    EXPECT_TRUE(rs.GetCollect(QStringLiteral("Born"), st));
    EXPECT_EQ(st.wYear, 2012);
    EXPECT_EQ(st.wHour, 8);
    EXPECT_TRUE(rs.GetValueString(QStringLiteral("Age"), text));
    // Cid has no age, and a NULL number reads as empty text and not as "0".
    EXPECT_TRUE(text.isEmpty());
    QString byNumber;
    EXPECT_TRUE(rs.GetValueString(1, byNumber));
    EXPECT_EQ(byNumber, "Cid");
    EXPECT_FALSE(rs.GetValueString(7, byNumber));   // the field count
    // The refused read also empties the variable, which held "Cid" until then.
    EXPECT_TRUE(byNumber.isEmpty());

    char16_t buffer[3];
    // The size counts the closing zero, so three units leave room for two characters of "12abc".
    EXPECT_TRUE(rs.GetValueString(QStringLiteral("Note"), buffer, 3));   // cut to the buffer
    EXPECT_EQ(QString::fromUtf16(buffer), "12");

    // a date at the end of the set
    rs.MoveNext();
    EXPECT_FALSE(rs.GetCollect(QStringLiteral("Born"), born));
    EXPECT_EQ(born.GetStatus(), COleDateTime::null);

    // on a closed set
    rs.Close();
    EXPECT_FALSE(rs.GetCollect(QStringLiteral("Age"), n));
    // A closed set has no fields to count, which is told apart from zero by -1.
    EXPECT_EQ(rs.GetFieldsCount(), -1);
}

TEST_F(RecordSet, LongDataInChunks)
{
    // 7 and 256 share no factor, so i * 7 cut to a byte gives 250 different values, zero among
    // them. A chunk that is lost, repeated or put in the wrong place changes the comparison.
    QByteArray picture(250, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people where Name='Ann'")));
    EXPECT_FALSE(rs.AppendChunk(QStringLiteral("Name"), picture.constData(), 10));   // not a long field
    // The refused chunk must not have begun an edit.
    EXPECT_EQ(rs.GetEditMode(), adEditNone);
    // Each call adds to the end of the pending value: 100, 100 and 50 bytes make 250. Update then
    // writes them as one field.
    ASSERT_TRUE(rs.AppendChunk(QStringLiteral("Pic"), picture.constData(), 100));
    ASSERT_TRUE(rs.AppendChunk(QStringLiteral("Pic"), picture.constData() + 100, 100));
    ASSERT_TRUE(rs.AppendChunk(QStringLiteral("Pic"), picture.constData() + 200, 50));
    ASSERT_TRUE(rs.Update());

    // Opened again so that the bytes come from the database and not from the pending edit.
    ASSERT_TRUE(rs.Open(QStringLiteral("select Pic from people where Name='Ann'")));
    EXPECT_EQ(rs.GetFieldActualSize(QStringLiteral("Pic")), 250);
    QString text;
    rs.GetValueString(QStringLiteral("Pic"), text);
    // Binary data has no text form, so a fixed marker stands in its place.
    EXPECT_EQ(text, "[BLOB]");
    // Filled with another value beforehand, so bytes that GetChunk left alone would show.
    QByteArray back(250, 'x');
    ASSERT_TRUE(rs.GetChunk(QStringLiteral("Pic"), back.data(), back.size()));
    EXPECT_EQ(back, picture);
    EXPECT_FALSE(rs.GetChunk(QStringLiteral("Nope"), back.data(), back.size()));

    // an empty long field reads as nothing
    ASSERT_TRUE(rs.Open(QStringLiteral("select Pic from people where Name='bob'")));
    // bob's Pic is NULL: its size is 0, and reading it succeeds although there is nothing to copy.
    EXPECT_EQ(rs.GetFieldActualSize(QStringLiteral("Pic")), 0);
    EXPECT_TRUE(rs.GetChunk(QStringLiteral("Pic"), back.data(), back.size()));
}

TEST_F(RecordSet, ClosingWithAPendingRowCancelsIt)
{
    ASSERT_TRUE(rs.Open(QStringLiteral("people"), adCmdTable));
    ASSERT_TRUE(rs.AddNew());
    rs.PutCollect(QStringLiteral("Name"), QStringLiteral("ghost"));
    // Closing without Update is a normal way to give up a row, so it leaves no row and no log
    // entry.
    rs.Close();
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from people where Name='ghost'")), QStringList{"0"});
    EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_F(RecordSet, FailedUpdateLeavesNothingPending)
{
    ASSERT_TRUE(rs.Open(QStringLiteral("CREATE TABLE strict (ID INTEGER PRIMARY KEY, Code VARCHAR(4) NOT NULL)")));
    ASSERT_TRUE(rs.Open(QStringLiteral("strict"), adCmdTable));
    ASSERT_TRUE(rs.AddNew());
    // An empty text is put as NULL, which the NOT NULL column refuses when Update writes the row.
    rs.PutCollect(QStringLiteral("Code"), QString());   // NULL where none is allowed
    EXPECT_FALSE(rs.Update());
    // The refused row is dropped and not kept for another try, so the set is free for the next
    // edit.
    EXPECT_EQ(rs.GetEditMode(), adEditNone);
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from strict")), QStringList{"0"});
}

TEST_F(RecordSet, AccessFormsOfTheStatements)
{
    ASSERT_TRUE(rs.Open(QStringLiteral("select top 2 * from people order by Name desc")));
    EXPECT_EQ(rs.GetRecordCount(), 2);
    // Dates between # signs are Access literals. Cid's 08:30:00 lies one second below the upper
    // bound, Ann was born too early, and bob's NULL matches nothing.
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people where Born>=#2000-01-01# and Born<#2012-05-01 08:30:01#")));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    // The functions count from 1: mid('Ann',2,1) is 'n'. The last one is written with a capital
    // and a blank before its bracket, which must work too.
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people where len(Name)=3 and left(Name,1)='A' and mid(Name,2,1)='n' and Right (Name, 2)='nn'")));
    EXPECT_EQ(rs.GetRecordCount(), 1);
    ASSERT_TRUE(rs.Open(QStringLiteral("select iif(Age>10,'old','young') as k, now() as t from people where Name='bob'")));
    QString k;
    QString t;
    rs.GetValueString(QStringLiteral("k"), k);
    rs.GetValueString(QStringLiteral("t"), t);
    // bob is 7, so the condition fails and iif gives its last value.
    EXPECT_EQ(k, "young");
    EXPECT_EQ(t, "2024-01-05 09:03:07");   // the program clock
    COleDateTime when;
    // A computed column has no declared type, yet its text still reads as a date.
    EXPECT_TRUE(rs.GetCollect(QStringLiteral("t"), when));
    EXPECT_EQ(when.GetStatus(), COleDateTime::valid);
    ASSERT_TRUE(rs.Open(QStringLiteral("select count(*) as abc from people")));
    int32_t count = 0;
    EXPECT_TRUE(rs.GetCollect(QStringLiteral("abc"), count));
    EXPECT_EQ(count, 3);
}

// A bound text is stored as it was given and reads back the same: an empty one as an empty
// text (not a missing value), every character of other scripts and beyond the 16-bit range.
// A lone half of a surrogate pair (no character) is stored as U+FFFD, the rest kept.
TEST_F(RecordSet, BoundTextsAreStoredAndReadBackExactly)
{
    const QString replaced(QChar(0xFFFD));
    // Each pair holds the text as given and the text expected back.
    const std::pair<QString, QString> texts[] = {
        {QString(), QStringLiteral("")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("张三，联系人"), QStringLiteral("张三，联系人")},
        {QString::fromUtf16(u"\U0001F600 smile"), QString::fromUtf16(u"\U0001F600 smile")},
        {QString(QChar(0xD83D)) + QStringLiteral("half"), replaced + QStringLiteral("half")},
        {QStringLiteral("tail") + QChar(0xDE00), QStringLiteral("tail") + replaced},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
    };
    for (const auto& [text, expected] : texts) {
        // The trace shows the text as hex of its 16-bit units, two bytes each, since a lone
        // surrogate or a zero character cannot be printed usefully.
        SCOPED_TRACE(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2).toHex().toStdString());
        ASSERT_TRUE(connection.Execute(QStringLiteral("delete from people")));
        ASSERT_TRUE(connection.Execute(QStringLiteral("insert into people (Name, Note) values ('t', ?)"), {CAdoVariant(text)}));
        // typeof tells a stored empty text, "text", from a missing value, "null".
        ASSERT_TRUE(rs.Open(QStringLiteral("select Note, typeof(Note) as kind, length(Note) as n from people")));
        CAdoVariant stored;
        ASSERT_TRUE(rs.GetCollect(QStringLiteral("Note"), stored));
        EXPECT_EQ(stored.vt(), VT_BSTR);
        EXPECT_EQ(stored.Text(), expected);
        QString kind;
        rs.GetValueString(QStringLiteral("kind"), kind);
        EXPECT_EQ(kind, "text");
        // The text is found again by itself.
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("select count(*) from people where Note=?"), {CAdoVariant(expected)}));
        int32_t found = 0;
        rs.GetCollect(0, found);
        EXPECT_EQ(found, 1);
    }
}

// now() is the program clock's moment of each statement, to the second, also when one
// statement of many rows follows another as the clock moves.
TEST_F(RecordSet, NowFollowsTheClockFromStatementToStatement)
{
    // The counter of the emptied table goes on rising, so ordering by ID below gives the order of
    // the inserts.
    ASSERT_TRUE(connection.Execute(QStringLiteral("delete from people")));
    const QString insert = QStringLiteral("insert into people (Name, Note) values (?, now())");
    ASSERT_TRUE(connection.Execute(insert, {CAdoVariant(QStringLiteral("a"))}));
    ASSERT_TRUE(connection.Execute(insert, {CAdoVariant(QStringLiteral("b"))}));
    // 999 milliseconds leave the time within second 07. The one millisecond added further down
    // completes the second, so "d" reads 08.
    platform::Clock::Advance(999);
    ASSERT_TRUE(connection.Execute(insert, {CAdoVariant(QStringLiteral("c"))}));
    platform::Clock::Advance(1);
    ASSERT_TRUE(connection.Execute(insert, {CAdoVariant(QStringLiteral("d"))}));
    platform::Clock::SetNow(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    ASSERT_TRUE(connection.Execute(insert, {CAdoVariant(QStringLiteral("e"))}));
    // Setting the clock back must show as well: "f" gets the earlier time again, not the latest
    // one seen.
    platform::Clock::SetNow(kNow);
    ASSERT_TRUE(connection.Execute(insert, {CAdoVariant(QStringLiteral("f"))}));
    EXPECT_EQ(Rows(QStringLiteral("select Name, Note from people order by ID")),
              (QStringList{"a|2024-01-05 09:03:07", "b|2024-01-05 09:03:07", "c|2024-01-05 09:03:07",
                           "d|2024-01-05 09:03:08", "e|2025-12-31 23:59:59", "f|2024-01-05 09:03:07"}));
}

// A WHERE or ORDER BY may name a column by its select-list alias or by its number, in every
// form a statement takes; the rows stay updatable through the alias.
TEST_F(RecordSet, AliasesAndColumnNumbersInWhereAndOrderBy)
{
    // Rows of dbtest prints a NULL as an empty cell, so Cid's missing age appears as "Cid|". That
    // NULL also drops Cid from `a > 5` and puts Cid last when ages are sorted downwards.
    const struct {
        const char* sql;
        AdoParams params;
        QStringList rows;
    } cases[] = {
        {"select Name as n, Age from people order by n", {}, {"Ann|31", "bob|7", "Cid|"}},
        {"select Name as n, Age from people order by n desc", {}, {"Cid|", "bob|7", "Ann|31"}},
        {"select Name n, Age a from people where a > 5 order by a", {}, {"bob|7", "Ann|31"}},
        {"select Name as n from people where n like 'b%'", {}, {"bob"}},
        {"select p.Name as n from people p where n <> ? order by n", {CAdoVariant(QStringLiteral("bob"))}, {"Ann", "Cid"}},
        {"select [Name] as [the name], Age from people order by [the name] desc", {}, {"Cid|", "bob|7", "Ann|31"}},
        {"select top 2 Name as n from people order by n desc", {}, {"Cid", "bob"}},
        {"select Name as n from people where Born >= #2000-01-01# or n = 'Ann' order by n", {}, {"Ann", "Cid"}},
        {"select Name, Age from people order by 2 desc, 1", {}, {"Ann|31", "bob|7", "Cid|"}},
        {"select Age, Name from people where Age is not null order by 1", {}, {"7|bob", "31|Ann"}},
        {"select Name from people where ID in (select ID from people where Age > 10)", {}, {"Ann"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        // The helper of dbtest is named in full because the fixture's own Rows hides it and takes
        // no bound values.
        EXPECT_EQ(dbtest::Rows(rs, QString::fromUtf8(c.sql), c.params), c.rows);
    }
    ASSERT_TRUE(rs.Open(QStringLiteral("select Name as n, Age from people where n = 'bob' order by n")));
    // The alias stands for the column Name, so the put must end up there. That bob no longer
    // matches the condition afterwards does not stop the write.
    ASSERT_TRUE(rs.PutCollect(QStringLiteral("n"), CAdoVariant(QStringLiteral("Bo"))));
    ASSERT_TRUE(rs.Update());
    EXPECT_EQ(Rows(QStringLiteral("select Name from people order by ID")), (QStringList{"Ann", "Bo", "Cid"}));
}

TEST_F(RecordSet, AggregatesAndGroupsAreReadOnlyButWalk)
{
    ASSERT_TRUE(rs.Open(QStringLiteral("select Age, count(*) as n from people group by Age order by Age")));
    // The ages 31, 7 and NULL form three groups; the missing age is a group of its own.
    EXPECT_EQ(rs.GetRecordCount(), 3);
    // A grouped row stands for no single row of the table, so there is nowhere to add to.
    EXPECT_FALSE(rs.AddNew());
    int rows = 0;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
        ++rows;
    EXPECT_EQ(rows, 3);
    ASSERT_TRUE(rs.Open(QStringLiteral("PRAGMA table_info(people)")));
    EXPECT_EQ(rs.GetRecordCount(), 7);
}

// A forward-only, read-only open of one table walks the same rows and values, bound, and
// cannot be written through.
TEST_F(RecordSet, ForwardOnlyReadOnlyWalksTheSameRowsAndIsNotWritable)
{
    // Cid comes in through the missing age and Ann through 31 > 10; bob, at 7, is left out.
    const QString sql = QStringLiteral("select ID, Name, Born from people where Age is null or Age > ? order by Name desc");
    const auto walk = [&](long cursor, long lock) {
        QStringList rows;
        EXPECT_TRUE(rs.OpenWith(sql, {CAdoVariant(int32_t(10))}, adCmdText, cursor, lock));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString name;
            COleDateTime born;
            rs.GetValueString(1, name);
            // A NULL date reads successfully, so the status has to be checked as well.
            const bool hasBorn = rs.GetCollect(2, born) && born.GetStatus() == COleDateTime::valid;
            rows << name + QLatin1Char('|') + (hasBorn ? born.ToDbText() : QStringLiteral("-"));
        }
        return rows;
    };
    const QStringList expected = {QStringLiteral("Cid|2012-05-01 08:30:00"), QStringLiteral("Ann|1993-02-03 04:05:06")};
    EXPECT_EQ(walk(adOpenStatic, adLockOptimistic), expected);
    EXPECT_EQ(walk(adOpenForwardOnly, adLockReadOnly), expected);
    // Opened once more because the walk has run to the end of its set.
    ASSERT_TRUE(rs.OpenWith(sql, {CAdoVariant(int32_t(10))}, adCmdText, adOpenForwardOnly, adLockReadOnly));
    EXPECT_FALSE(rs.AddNew());
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from people")), QStringList{QStringLiteral("3")});
}

// Larger than one chunk of rows, in an order other than the table's, changed while walked.
TEST_F(RecordSet, ManyRowsChangedWhileWalked)
{
    // One transaction around all the inserts spares SQLite a commit for each of the 1500 rows.
    ASSERT_TRUE(connection.BeginTrans() == 1);
    ASSERT_TRUE(rs.Open(QStringLiteral("people"), adCmdTable));
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(rs.AddNew());
        rs.PutCollect(QStringLiteral("Name"), QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')));
        // Ages fall from 1500 to 1 while IDs rise, so sorting by Age runs through the table
        // backwards.
        rs.PutCollect(QStringLiteral("Age"), int32_t(1500 - i));
        ASSERT_TRUE(rs.Update());
    }
    ASSERT_TRUE(connection.CommitTrans());
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people where Name like 'n%' order by Age")));
    EXPECT_EQ(rs.GetRecordCount(), 1500);
    ASSERT_TRUE(connection.BeginTrans() == 1);
    int seen = 0;
    int32_t last = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int32_t age = 0;
        rs.GetCollect(QStringLiteral("Age"), age);
        // Strictly rising ages show that no row comes twice and that the order holds across
        // chunks.
        EXPECT_GT(age, last);
        last = age;
        // moving the row to the end of the order does not make the walk see it twice
        rs.PutCollect(QStringLiteral("Age"), int32_t(age + 10000));
        // The new age is larger than those of all rows still to come. A walk that followed the
        // live order would meet this row again.
        ASSERT_TRUE(rs.Update());
        ++seen;
    }
    EXPECT_EQ(seen, 1500);
    // Committed before Rows, whose second connection would otherwise still read the old ages.
    ASSERT_TRUE(connection.CommitTrans());
    EXPECT_EQ(Rows(QStringLiteral("select min(Age), max(Age) from people where Name like 'n%'")), QStringList{"10001|11500"});
    // Row 1200 counted from zero is the 1201st, whose age was 1201 and is now 11201.
    ASSERT_TRUE(rs.Move(1200, adBookmarkFirst));
    int32_t age = 0;
    rs.GetCollect(QStringLiteral("Age"), age);
    EXPECT_EQ(age, 11201);   // the snapshot keeps its order; the values are the current ones
    ASSERT_TRUE(rs.MovePrevious());
    rs.GetCollect(QStringLiteral("Age"), age);
    EXPECT_EQ(age, 11200);
}

TEST_F(RecordSet, RecordBindingFillsAndAdds)
{
    // Ties fields of the current row to members of this struct. Bindings number fields from one,
    // unlike GetCollect, so 1, 2 and 4 are ID, Name and Born. The name's size of 4 includes the
    // closing zero.
    struct Person : CADORecordBinding {
        int32_t id = 0, idStatus = 0;
        char16_t name[4] = {};
        int32_t nameStatus = 0;
        COleDateTime born;
        int32_t bornStatus = 0;
        std::vector<Entry> GetBindingEntries() override
        {
            return {Int(1, &id, &idStatus), Text(2, name, 4, &nameStatus), Date(4, &born, &bornStatus)};
        }
    } person;
    CAdoRecordSet unbound(&connection);
    ASSERT_TRUE(unbound.Open(QStringLiteral("people"), adCmdTable));
    EXPECT_FALSE(unbound.AddNew(person));   // no binding yet

    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people order by ID")));
    ASSERT_TRUE(rs.RecordBinding(person));
    // Binding fills the struct from the current row at once; later moves fill it again.
    EXPECT_EQ(person.id, 1);
    EXPECT_EQ(QString::fromUtf16(person.name), "Ann");
    EXPECT_EQ(person.born.GetYear(), 1993);
    rs.MoveNext();
    EXPECT_EQ(QString::fromUtf16(person.name), "bob");
    // A NULL field is reported through the status beside the value.
    EXPECT_EQ(person.bornStatus, adFldNull);

    std::u16string longName = u"Zed";
    std::copy(longName.begin(), longName.end(), person.name);
    person.name[3] = 0;
    person.born = COleDateTime(2020, 1, 2, 3, 4, 5);
    // The status still says NULL from bob's row, so it is set together with the date.
    person.bornStatus = adFldOK;
    ASSERT_TRUE(rs.AddNew(person));
    // The struct's id was last filled from bob's row, yet the new row gets the next counter value,
    // 4.
    EXPECT_EQ(Rows(QStringLiteral("select ID, Name, Born from people where Name='Zed'")),
              QStringList{"4|Zed|2020-01-02 03:04:05"});
}

TEST_F(RecordSet, ANewBindingTakesOverTheWalk)
{
    // Two objects of one type, so that values landing in the wrong one are noticed.
    struct Names : CADORecordBinding {
        char16_t name[8] = {};
        int32_t nameStatus = 0;
        int32_t age = 0, ageStatus = 0;
        std::vector<Entry> GetBindingEntries() override
        {
            return {Text(2, name, 8, &nameStatus), Int(3, &age, &ageStatus)};
        }
    } first, second;
    ASSERT_TRUE(rs.Open(QStringLiteral("select * from people order by ID")));
    ASSERT_TRUE(rs.RecordBinding(first));
    EXPECT_EQ(QString::fromUtf16(first.name), "Ann");
    // The set fills the binding it was given last, with that binding's own fields.
    ASSERT_TRUE(rs.RecordBinding(second));
    rs.MoveNext();
    EXPECT_EQ(QString::fromUtf16(second.name), "bob");
    EXPECT_EQ(second.age, 7);
    // The first binding keeps Ann's values: once replaced, it is no longer written to.
    EXPECT_EQ(QString::fromUtf16(first.name), "Ann");
    EXPECT_EQ(first.age, 31);
    // A set taken over from elsewhere fills no binding.
    ASSERT_TRUE(rs.Attach(connection.Execute(QStringLiteral("select * from people where ID=3"))));
    rs.MoveFirst();
    // The attached set stands on Cid, but the struct still holds bob, so the move did not fill it.
    EXPECT_EQ(QString::fromUtf16(second.name), "bob");
}

TEST_F(RecordSet, ExecuteAndCommandsBindTheirValues)
{
    int32_t affected = -1;
    // Only Cid has no age, so one row is affected. The query after it finds Cid by the new age of
    // 3.
    RecordsetPtr result = connection.Execute(QStringLiteral("update people set Age=? where Age is null"), {int32_t(3)}, &affected);
    ASSERT_TRUE(result);
    EXPECT_EQ(affected, 1);
    result = connection.Execute(QStringLiteral("select Name from people where Age<?"), {int32_t(5)}, &affected);
    ASSERT_TRUE(result);
    // Attach hands back the set it was given, and `rs` then reads its current row without being
    // opened.
    ASSERT_EQ(rs.Attach(result), result);
    QString name;
    rs.GetValueString(QStringLiteral("Name"), name);
    EXPECT_EQ(name, "Cid");

    EXPECT_FALSE(connection.Execute(QStringLiteral("update nothere set x=1"), &affected));
    EXPECT_EQ(affected, 0);
    const QStringList entries = LogEntries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0], "update nothere set x=1");
    // Compared only up to the line number, which may differ.
    EXPECT_TRUE(entries[1].startsWith(QStringLiteral("0 Warning2: Execute 方法发生异常. 错误信息: no such table: nothere; 文件: AdoConnection.cpp; 行: ")));

    // a command binds its input parameters in order; an empty text parameter is NULL
    CAdoCommand insert(&connection, QStringLiteral("insert into people (Name, Age, Note) values (?, ?, ?)"));
    CAdoParameter nameParameter(adVarWChar, 0, adParamInput, QStringLiteral("name"));
    EXPECT_TRUE(nameParameter.SetValue(QStringLiteral("Eve's")));
    // The size follows from the value: "Eve's" has five characters.
    EXPECT_EQ(nameParameter.GetSize(), 5);
    // Append answers 0 when the parameter was taken.
    EXPECT_EQ(insert.Append(nameParameter.GetParameter()), 0);
    EXPECT_EQ(insert.Append(insert.CreateParameter(QStringLiteral("age"), adInteger, adParamInput, 4, int32_t(22))), 0);
    CAdoParameter note;
    note.SetValue(QString());
    insert.Append(note.GetParameter());
    ASSERT_TRUE(insert.Execute(&affected, adCmdText));
    EXPECT_EQ(affected, 1);
    // The quote in the name needs no doubling, because the value is bound and never becomes part
    // of the SQL.
    EXPECT_EQ(Rows(QStringLiteral("select Name, Age, Note from people where Age=22")), QStringList{"Eve's|22|NULL"});
    int32_t age = 0;
    // Parameters are found by name without regard to case.
    EXPECT_TRUE(insert.GetParam(QStringLiteral("AGE")).GetValue(age));
    EXPECT_EQ(age, 22);
    // There are only three parameters; a number beyond them gives a NULL value and no failure.
    EXPECT_EQ(insert.GetParameterValue(5).vt(), VT_NULL);
    // Two placeholders for a single column, with no parameters appended: the statement cannot run,
    // and Execute returns an empty result.
    CAdoCommand broken(&connection, QStringLiteral("insert into people (Name) values (?, ?)"));
    EXPECT_FALSE(broken.Execute());
}
}  // namespace
