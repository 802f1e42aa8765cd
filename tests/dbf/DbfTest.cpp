// dBASE tables: the bytes written, what an independent reader (python3-dbfread) reads back,
// FoxPro memos made by python3-dbf, searching, appending in blocks, the display lines and
// the byte-range locks against another process.
#include "foundation/dbf/Dbf.h"

#include "lib/PythonJson.h"
#include "TestEnv.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

using dbf::MakeField;

// Gives a path in the test environment as a UTF-8 std::string, ready for the char pointers that
// Dbf takes.
std::string Path(const char* name)
{
    return testenv::Path(QString::fromUtf8(name)).toStdString();
}

// Reads through a handle of its own, so it shows what has reached the file and not what a table
// still holds in memory. A file that cannot be opened gives an empty array, so tests check the
// size before they index.
QByteArray Bytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The records as python3-dbfread reads them, each field as text (numbers through str()).
QJsonArray ReadBack(const std::string& path)
{
    // Strict decoding turns a wrong GBK byte into a failure instead of a replacement character.
    // Empty values arrive as "" and not as null.
    static const char script[] = R"PY(
import sys, json, dbfread
t = dbfread.DBF(sys.argv[1], encoding="gbk", char_decode_errors="strict")
rows = [{k: ("" if v is None else str(v)) for k, v in r.items()} for r in t]
print(json.dumps({"rows": rows}))
)PY";
    QString error;
    const auto result = testenv::RunPythonJson(script, {QString::fromStdString(path)}, &error);
    // A failed script is reported here with its error text, and the caller gets an empty array, so
    // its own size check fails too.
    EXPECT_TRUE(result.has_value()) << error.toStdString();
    return result ? result->value(QStringLiteral("rows")).toArray() : QJsonArray();
}

std::string Field(Dbf& table, const char* name, int raw = 0)
{
    char out[300];
    const char* text = table.GetFieldText(out, sizeof out, name, raw);
    return text ? std::string(text) : std::string("<none>");
}

// Freezes the date because it is written into the table header and replaces marks in field texts.
// The clock is shared, so TearDown hands it back to the system for later tests.
class DbfTable : public testing::Test {
protected:
    void SetUp() override { platform::Clock::Freeze(QDateTime(QDate(2026, 3, 7), QTime(10, 0, 0))); }
    void TearDown() override { platform::Clock::UseSystem(); }

    // NAME C 10, AGE N 3.0 (the caller's names in lower case).
    int CreatePeople(Dbf& table, const std::string& path)
    {
        // The entry with an empty name ends the list; Create gets no count.
        dbf::DbfField fields[] = {MakeField("name", 'C', 10), MakeField("age", 'N', 3), MakeField("", 0, 0)};
        const int created = table.Create(path.c_str(), fields);
        // Create changes the caller's array: the names are in upper case afterwards.
        EXPECT_STREQ(fields[0].name, "NAME");
        return created;
    }
};

TEST_F(DbfTable, CreateAndAppendWriteTheFileLayout)
{
    const std::string path = Path("people.dbf");
    Dbf table;
    ASSERT_EQ(CreatePeople(table, path), 1);
    QByteArray bytes = Bytes(path);
    // 32 bytes of header, two descriptors of 32 and the closing 0D make 97; the end mark 1A is
    // byte 98.
    ASSERT_EQ(bytes.size(), 98);
    EXPECT_EQ(uint8_t(bytes[0]), 3);
    EXPECT_EQ(bytes.mid(1, 3), QByteArray("\x1A\x03\x07", 3));   // 2026-03-07 as year % 100, month, day
    // The record count, four bytes with the lowest first.
    EXPECT_EQ(bytes.mid(4, 4), QByteArray(4, '\0'));
    // Header length at 8 and record length at 10, both with the low byte first. A record is one
    // deletion flag plus 10 plus 3, so 14.
    EXPECT_EQ(uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8, 97);
    EXPECT_EQ(uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8, 14);
    EXPECT_EQ(bytes.mid(32, 4), QByteArray("NAME"));
    // Descriptors start at 32 and are 32 bytes long, with the type letter at offset 11 after the
    // name.
    EXPECT_EQ(bytes[32 + 11], 'C');
    EXPECT_EQ(bytes[64 + 11], 'N');
    EXPECT_EQ(bytes.mid(96), QByteArray("\x0D\x1A"));
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.RecNo(), 0);

    // Moving the date by two days shows that an append renews the header's date, not just its
    // count.
    platform::Clock::SetNow(QDateTime(QDate(2026, 3, 9), QTime(8, 0, 0)));
    ASSERT_EQ(table.AppendBlank(), 1);
    bytes = Bytes(path);
    ASSERT_EQ(bytes.size(), 112);
    // The new record starts at 97, where the end mark was, and a new mark follows it: 98 + 14 =
    // 112 bytes.
    EXPECT_EQ(bytes.mid(97, 14), QByteArray(14, ' '));
    EXPECT_EQ(bytes.back(), '\x1A');
    // Date and count in one piece: 26, 3, 9, then 1 as four bytes.
    EXPECT_EQ(bytes.mid(1, 7), QByteArray("\x1A\x03\x09\x01\x00\x00\x00", 7));
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(DbfTable, WrittenFieldsReadBackInAnIndependentReader)
{
    const std::string path = Path("prices.dbf");
    Dbf table;
    // The record is 1 + 10 + 3 + 5 + 8 = 27 bytes; the price has two decimals within its width of
    // 5.
    dbf::DbfField fields[] = {MakeField("NAME", 'C', 10), MakeField("AGE", 'N', 3), MakeField("PRICE", 'N', 5, 2),
                              MakeField("DAY", 'D', 8), MakeField("", 0, 0)};
    ASSERT_EQ(table.Create(path.c_str(), fields), 1);

    struct Row {
        const char* name;
        int32_t age;
        double price;
    };
    for (const Row& r : {Row{"\xD5\xC5\xC8\xFD", 7, 2.5}, Row{"Bob", 123, -9.99}}) {   // 张三 in GBK
        ASSERT_EQ(table.AppendBlank(), 1);
        EXPECT_EQ(table.PutField(r.name, "name"), 1);
        EXPECT_EQ(table.PutLong(r.age, "AGE"), 1);
        EXPECT_EQ(table.PutDouble(r.price, "PRICE"), 1);
        EXPECT_EQ(table.PutField("20240305", "DAY"), 1);
        // The Put calls change the record in memory; this call writes it. 0 stands for the current
        // record, here the one just appended.
        ASSERT_EQ(table.WriteRecord(0), 1);
    }
    // Texts that do not fit leave the field as it was and still report the field.
    EXPECT_EQ(table.PutField("1234", "AGE"), 1);
    // Eleven characters for a width of 10 still return 1, so the result says that the field exists
    // and not that the text was stored. The 256 characters below are refused with 0.
    EXPECT_EQ(table.PutField("12345678901", "NAME"), 1);
    EXPECT_EQ(table.PutField("1", "NOPE"), 0);
    EXPECT_EQ(table.PutField(std::string(256, 'x').c_str(), "NAME"), 0);
    // Writes record 2 again after the refused texts; the byte comparison below then proves that
    // they left no trace.
    ASSERT_EQ(table.WriteRecord(2), 1);
    const QByteArray bytes = Bytes(path);
    // Header 33 + 4 x 32 = 161 bytes, records of 27.
    EXPECT_EQ(bytes.mid(161 + 27, 27), QByteArray(" Bob       123-9.9920240305"));
    // Skips the flag and the name of record 1. Numbers are right-aligned: 7 fills three places as
    // "  7", 2.5 fills five as " 2.50".
    EXPECT_EQ(bytes.mid(161 + 11, 8), QByteArray("  7 2.50"));

    const QJsonArray rows = ReadBack(path);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject().value("NAME").toString(), QStringLiteral("张三"));
    EXPECT_EQ(rows[0].toObject().value("AGE").toString(), QStringLiteral("7"));
    EXPECT_EQ(rows[0].toObject().value("PRICE").toString(), QStringLiteral("2.5"));
    EXPECT_EQ(rows[0].toObject().value("DAY").toString(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(rows[1].toObject().value("NAME").toString(), QStringLiteral("Bob"));
    EXPECT_EQ(rows[1].toObject().value("AGE").toString(), QStringLiteral("123"));
    EXPECT_EQ(rows[1].toObject().value("PRICE").toString(), QStringLiteral("-9.99"));

    // Reopened: fields by name, typed reads, positions.
    Dbf again;
    ASSERT_EQ(again.Open(path.c_str()), 1);
    EXPECT_EQ(again.RecordCount(), 2);
    // Records count from 1. Both 0 and a number past the end are refused.
    EXPECT_EQ(again.GoTo(0), 0);
    EXPECT_EQ(again.GoTo(3), 0);
    ASSERT_EQ(again.GoTo(2), 1);
    EXPECT_EQ(Field(again, "name"), "Bob");
    int32_t age = -1;
    EXPECT_EQ(again.GetLong(age, "AGE"), 123);
    double price = 0;
    EXPECT_DOUBLE_EQ(again.GetDouble(price, "PRICE"), -9.99);
    int32_t kept = 55;
    // For a missing field the caller's own value comes back, so 55 acts as the default.
    EXPECT_EQ(again.GetLong(kept, "MISSING"), 55);
    ASSERT_EQ(again.Skip(-1), 1);
    EXPECT_EQ(again.RecNo(), 1);
    EXPECT_EQ(Field(again, "AGE", 1), "  7");
}

TEST_F(DbfTable, FieldTextsTrimTerminateAndFillInToday)
{
    const std::string path = Path("texts.dbf");
    Dbf table;
    dbf::DbfField fields[] = {MakeField("NOTE", 'C', 12), MakeField("FLAG", 'C', 1), MakeField("QTY", 'N', 6),
                              MakeField("", 0, 0)};
    ASSERT_EQ(table.Create(path.c_str(), fields), 1);
    ASSERT_EQ(table.AppendBlank(), 1);
    table.PutField("ab$Dcd$Y$M", "NOTE");
    table.PutField("Y", "FLAG");
    table.PutField("$D", "QTY");   // a number field: read as a number
    ASSERT_EQ(table.WriteRecord(0), 1);
    // Reads the record back from the file, so the texts below are not just what was left in
    // memory.
    ASSERT_EQ(table.GoTo(1), 1);

    char type = 0;
    char out[64];
    // Fills the buffer with 'x' so that a missing terminator would show up as extra characters.
    std::memset(out, 'x', sizeof out);
    // $D, $Y and $M become day, year and month of the frozen 2026-03-07: ab + 07 + cd + 26 + 03.
    EXPECT_STREQ(table.GetFieldText(out, sizeof out, "note", 0, &type), "ab07cd2603");
    EXPECT_EQ(type, 'C');
    std::memset(out, 'x', sizeof out);
    EXPECT_STREQ(table.GetFieldText(out, sizeof out, "FLAG", 0, &type), "Y");   // width 1, terminated
    // The raw read replaces nothing and keeps the two blanks that pad ten characters to twelve.
    EXPECT_EQ(Field(table, "NOTE", 1), "ab$Dcd$Y$M  ");
    EXPECT_EQ(Field(table, "QTY"), "0");
    EXPECT_EQ(Field(table, "NONE"), "<none>");
    EXPECT_EQ(Field(table, "NONE", 1), "");
    // A small buffer gets what fits.
    char small[4];
    // Four bytes hold three characters and the terminator.
    EXPECT_STREQ(table.GetFieldText(small, sizeof small, "NOTE", 1), "ab$");

    // The record is not written again, so a changed result shows that the marks are replaced on
    // reading and not on storing.
    platform::Clock::SetNow(QDateTime(QDate(2009, 11, 5), QTime(8, 0, 0)));
    EXPECT_EQ(Field(table, "NOTE"), "ab05cd 911");   // a year below 10 is a blank and a digit
}

TEST_F(DbfTable, FoxProMemosAreFoundInTheMemoFile)
{
    // The second memo has 14 x 12 = 168 characters and so runs over several blocks of 64 bytes.
    // The third is Chinese, where characters and bytes differ in number.
    static const char script[] = R"PY(
import sys, json, dbf
t = dbf.Table(sys.argv[1], "NAME C(10); NOTE M", dbf_type="fp", memo_size=64, codepage="cp936")
t.open(dbf.READ_WRITE)
memos = ["short memo", "a longer memo " * 12, "第三条备注"]
for i, m in enumerate(memos):
    t.append(("n%d" % i, m))
t.close()
print(json.dumps({"memos": memos}))
)PY";
    const std::string path = Path("memo.dbf");
    QString error;
    const auto made = testenv::RunPythonJson(script, {QString::fromStdString(path)}, &error);
    ASSERT_TRUE(made.has_value()) << error.toStdString();
    const QJsonArray memos = made->value(QStringLiteral("memos")).toArray();

    Dbf table;
    ASSERT_EQ(table.Open(path.c_str()), 1);
    ASSERT_GE(table.MemoHandle(), 0);
    const QByteArray memoFile = Bytes(Path("memo.fpt"));
    for (int r = 1; r <= 3; ++r) {
        ASSERT_EQ(table.GoTo(r), 1);
        int32_t offset = -1, length = -1;
        // Returns the handle of the memo file and fills in where the text starts and how many
        // bytes it has; the caller does the reading.
        EXPECT_EQ(table.GetMemo(offset, length, "note"), table.MemoHandle());
        // The text starts 8 bytes into its block, behind the memo's head.
        EXPECT_EQ(offset % Dbf::kMemoBlock, 8);
        EXPECT_EQ(memoFile.mid(offset, length), platform::ToAnsi(memos[r - 1].toString())) << r;
        // NAME exists but is not a memo field, and that is refused like a missing one.
        EXPECT_EQ(table.GetMemo(offset, length, "NAME"), -1);
    }
    // Closed first because the next step changes the file underneath.
    table.Close();

    // The same table marked as a plain dBASE table opens no memo file.
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write("\x03", 1);
    file.close();
    ASSERT_EQ(table.Open(path.c_str()), 1);
    // memo.fpt still lies beside the table, so it is the first byte that decides whether a memo
    // file is opened.
    EXPECT_EQ(table.MemoHandle(), -1);
    int32_t offset = 0, length = 0;
    EXPECT_EQ(table.GetMemo(offset, length, "NOTE"), -1);
}

// Block numbers and memo heads that would overflow an offset are refused; a sound memo
// beside them is still found.
TEST_F(DbfTable, HostileMemoBlocksAndHeadsAreRefused)
{
    const std::string path = Path("hostile.dbf");
    {
        Dbf table;
        // A note field of 20 characters has room for a block number too large for 64 bits.
        dbf::DbfField fields[] = {MakeField("name", 'C', 10), MakeField("note", 'M', 20), MakeField("", 0, 0)};
        ASSERT_EQ(table.Create(path.c_str(), fields), 1);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(table.AppendBlank(), 1);
        table.Close();
    }
    QByteArray bytes = Bytes(path);
    // Positions are taken from the header that was written, so the patching below follows the real
    // layout.
    const int headerBytes = uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8;
    const int recordBytes = uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8;
    ASSERT_EQ(recordBytes, 31);
    const QByteArray blocks[] = {"99999999999999999999", "8", "9"};
    // Offset 11 skips the deletion flag and the ten bytes of the name.
    for (int r = 0; r < 3; ++r)
        bytes.replace(headerBytes + r * recordBytes + 11, 20, blocks[r].leftJustified(20, ' '));
    // Marks the table as one with a FoxPro memo file, so that Open looks for hostile.fpt.
    bytes[0] = char(0xF5);
    // Eight empty blocks, so what is appended next starts at block 8.
    QByteArray memo(8 * Dbf::kMemoBlock, '\0');
    // The length in this head is FFFFFFFF, which is 4294967295 unsigned and -1 as a signed 32-bit
    // number.
    memo += QByteArray(8, char(0xFF)).leftJustified(Dbf::kMemoBlock, '\0');                      // block 8
    // Type 1 and length 5, highest byte first, then the text. The size 13 is given because the
    // literal contains zero bytes.
    memo += QByteArray("\0\0\0\1\0\0\0\5hello", 13).leftJustified(Dbf::kMemoBlock, '\0');    // block 9
    for (const auto& [name, content] : {std::pair{path, bytes}, std::pair{Path("hostile.fpt"), memo}}) {
        QFile file(QString::fromStdString(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    Dbf table;
    // The table still opens; bad references are refused memo by memo, when they are asked for.
    ASSERT_EQ(table.Open(path.c_str()), 1);
    ASSERT_GE(table.MemoHandle(), 0);
    int32_t offset = -1, length = -1;
    ASSERT_EQ(table.GoTo(1), 1);
    EXPECT_EQ(table.GetMemo(offset, length, "NOTE"), -1);
    ASSERT_EQ(table.GoTo(2), 1);
    EXPECT_EQ(table.GetMemo(offset, length, "NOTE"), -1);
    ASSERT_EQ(table.GoTo(3), 1);
    EXPECT_EQ(table.GetMemo(offset, length, "NOTE"), table.MemoHandle());
    EXPECT_EQ(offset, 9 * Dbf::kMemoBlock + 8);
    EXPECT_EQ(length, 5);
}

TEST_F(DbfTable, SeekAndLocateFindEveryRowOfASortedTable)
{
    const std::string path = Path("sorted.dbf");
    Dbf table;
    dbf::DbfField fields[] = {MakeField("CODE", 'C', 6), MakeField("QTY", 'N', 6), MakeField("DAY", 'D', 8),
                              MakeField("NOTE", 'M', 10), MakeField("", 0, 0)};
    ASSERT_EQ(table.Create(path.c_str(), fields), 1);
    // Sorted on every field at once; as texts "300" < "40" < "5", as numbers the other way.
    const char* codes[] = {"A1", "B2", "B3", "C4", "D5", "E6", "F7"};
    // 40 and 300 stand in numeric order but in the wrong order as texts, so a search that compared
    // digits as text would miss some rows.
    const char* qty[] = {"5", "40", "300", "301", "2000", "40000", "99999"};
    const char* days[] = {"19991231", "20000101", "20240229", "20240301", "20251231", "20260101", "20260307"};
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(table.AppendBlank(), 1);
        table.PutField(codes[i], "CODE");
        table.PutField(qty[i], "QTY");
        table.PutField(days[i], "DAY");
        ASSERT_EQ(table.WriteRecord(0), 1);
    }
    // Looking for all seven rows by three fields covers the first, the middle and the last
    // position for text, number and date.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(table.Seek(codes[i], "CODE"), i + 1) << codes[i];
        EXPECT_EQ(table.Seek(qty[i], "QTY"), i + 1) << qty[i];
        EXPECT_EQ(table.Seek(days[i], "day"), i + 1) << days[i];
        EXPECT_EQ(table.RecNo(), i + 1);
    }
    // One value before the first row, one between two rows and one after the last.
    for (const char* absent : {"A0", "B25", "Z"})
        EXPECT_EQ(table.Seek(absent, "CODE"), -1) << absent;
    EXPECT_EQ(table.Seek("41", "QTY"), -1);
    EXPECT_EQ(table.Seek("1", "NOTE"), -1);   // memo fields are not searched
    EXPECT_EQ(table.Seek("A1", "NONE"), -1);

    // Locate accepts the beginning of a value and stops at the first match: "B" gives B2 in record
    // 2, not B3. Seek above wants the whole value.
    EXPECT_EQ(table.Locate("B", "CODE"), 2);
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.Locate("F7", "CODE"), 7);
    EXPECT_EQ(table.Locate("G", "CODE"), -1);
    EXPECT_EQ(table.Locate("F7     ", "CODE"), -1);   // longer than the field
}

TEST_F(DbfTable, FlushAppendWritesEachComposedRecordOnce)
{
    const std::string path = Path("block.dbf");
    {
        Dbf maker;
        dbf::DbfField fields[] = {MakeField("CODE", 'C', 4), MakeField("", 0, 0)};
        ASSERT_EQ(maker.Create(path.c_str(), fields), 1);
    }
    Dbf table;
    // The last argument is the number of records per block; opened like this, appended records are
    // gathered in threes.
    ASSERT_EQ(table.Open(path.c_str(), 2, 3), 1);
    // Starts from a blank record so that nothing of the previous one remains. A failed assertion
    // leaves the lambda only, not the test.
    const auto compose = [&](const char* code) {
        ASSERT_EQ(table.BlankRecord(), 1);
        ASSERT_EQ(table.PutField(code, "CODE"), 1);
    };
    // A whole block of three, then two records flushed early, then the third of that block.
    for (const char* code : {"r1", "r2", "r3"}) {
        compose(code);
        ASSERT_EQ(table.FlushAppend(0), 1);
    }
    EXPECT_EQ(table.RecordCount(), 3);
    for (const char* code : {"r4", "r5"}) {
        compose(code);
        ASSERT_EQ(table.FlushAppend(0), 1);
    }
    // r4 and r5 are waiting in memory, so the count is unchanged although both calls returned 1.
    EXPECT_EQ(table.RecordCount(), 3);
    // The argument 1 writes a block that is not full yet.
    ASSERT_EQ(table.FlushAppend(1), 1);
    EXPECT_EQ(table.RecordCount(), 5);
    compose("r6");
    ASSERT_EQ(table.FlushAppend(0), 1);
    // r6 fills the third place of the block begun by r4, so it is written at once. A count of 6
    // shows that r4 and r5 were not appended a second time.
    EXPECT_EQ(table.RecordCount(), 6);
    EXPECT_EQ(table.AppendBlank(), 0);   // single appends need N = 1

    QStringList codes;
    for (const QJsonValue& row : ReadBack(path))
        codes << row.toObject().value("CODE").toString();
    EXPECT_EQ(codes, (QStringList{"r1", "r2", "r3", "r4", "r5", "r6"}));
    const QByteArray bytes = Bytes(path);
    // Header 33 + 32 = 65, six records of a flag and four characters, and one end mark: 96 bytes.
    EXPECT_EQ(bytes.size(), 65 + 6 * 5 + 1);
    EXPECT_EQ(bytes.back(), '\x1A');

    // Reading in blocks: a jump into the middle of a block reads that block.
    Dbf reader;
    ASSERT_EQ(reader.Open(path.c_str(), 1, 3), 1);
    ASSERT_EQ(reader.GoTo(5), 1);
    EXPECT_EQ(Field(reader, "CODE"), "r5");
    // From the block's second record to its third, then back into the earlier block: the position
    // within the block has to follow the record number both ways.
    ASSERT_EQ(reader.Skip(1), 1);
    EXPECT_EQ(Field(reader, "CODE"), "r6");
    ASSERT_EQ(reader.GoTo(2), 1);
    EXPECT_EQ(Field(reader, "CODE"), "r2");
    EXPECT_EQ(reader.GoTo(7), 0);
}

TEST_F(DbfTable, ZapDeleteAndHeaderlessFiles)
{
    const std::string path = Path("zap.dbf");
    Dbf table;
    ASSERT_EQ(CreatePeople(table, path), 1);
    for (const char* name : {"Ann", "Ben"}) {
        ASSERT_EQ(table.AppendBlank(), 1);
        table.PutField(name, "NAME");
        ASSERT_EQ(table.WriteRecord(0), 1);
    }
    ASSERT_EQ(table.GoTo(1), 1);
    // Deleting sets the flag byte of the current record to '*'; the data stays in the file.
    ASSERT_EQ(table.DeleteRecord(0), 1);
    EXPECT_EQ(Bytes(path).mid(97, 4), QByteArray("*Ann"));
    EXPECT_EQ(ReadBack(path).size(), 1);   // the reader skips deleted records

    ASSERT_EQ(table.Zap(), 1);
    // Back to the size of a table just created: 97 bytes of header and the end mark.
    EXPECT_EQ(Bytes(path).size(), 98);
    EXPECT_EQ(Bytes(path).right(2), QByteArray("\x0D\x1A"));
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.ReadRecordCount(), 0);

    // Fixed-length records without a header: 3 records of 4 bytes and a stray byte.
    const std::string raw = Path("raw.dat");
    QFile file(QString::fromStdString(raw));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("aaaabbbbccccd");
    file.close();
    Dbf fixed;
    // The fourth argument is the record length for a file without a header. 13 bytes divided by 4
    // give 3 records, and the remaining byte is ignored.
    ASSERT_EQ(fixed.Open(raw.c_str(), 1, 1, 4), 1);
    EXPECT_EQ(fixed.RecordCount(), 3);
    EXPECT_EQ(fixed.GetFieldDescriptor(0), nullptr);
    EXPECT_EQ(fixed.GoTo(3), 1);
    EXPECT_EQ(fixed.GoTo(4), 0);
    EXPECT_EQ(Field(fixed, "ANY"), "<none>");
    EXPECT_EQ(fixed.Close(), 1);
    // A second Close is harmless and says by its 0 that nothing was open.
    EXPECT_EQ(fixed.Close(), 0);
}

TEST_F(DbfTable, DisplayLinesShowTitlesAndValuesWithinTheirLength)
{
    const std::string path = Path("lines.dbf");
    Dbf table;
    ASSERT_EQ(CreatePeople(table, path), 1);
    ASSERT_EQ(table.AppendBlank(), 1);
    table.PutField("Bob", "NAME");
    table.PutField("42", "AGE");
    // Titles are right-aligned to the field width and followed by a blank: 10 + 1 + 3 + 1 = 15
    // characters.
    EXPECT_STREQ(table.HeaderLine(), "      NAME AGE ");
    // Values have no blank between them: "Bob" in ten places, then 42 in three.
    EXPECT_STREQ(table.RecordLine(), "       Bob 42");
    table.SetAlias("age", "\xC4\xEA\xC1\xE4");   // 年龄 in GBK, wider than the field
    table.SetAlias("nope", "x");                  // no such field: nothing
    // Once a field has an alias, fields without one disappear from both lines. The title takes 4
    // bytes, so the column grows from 3 to 4 and the value is shown as "  42".
    EXPECT_STREQ(table.HeaderLine(), "\xC4\xEA\xC1\xE4 ");
    EXPECT_STREQ(table.RecordLine(), "  42");

    // Eight fields of 30: the line stops after the cell that passes 130 and never passes
    // its own length.
    const std::string wide = Path("wide.dbf");
    std::vector<dbf::DbfField> fields;
    for (int i = 0; i < 8; ++i)
        fields.push_back(MakeField(("F" + std::to_string(i)).c_str(), 'C', 30));
    fields.push_back(MakeField("", 0, 0));
    Dbf many;
    ASSERT_EQ(many.Create(wide.c_str(), fields.data()), 1);
    ASSERT_EQ(many.AppendBlank(), 1);
    for (int i = 0; i < 8; ++i)
        many.PutField(std::string(30, char('a' + i)).c_str(), ("F" + std::to_string(i)).c_str());
    const std::string header = many.HeaderLine();
    EXPECT_EQ(header.size(), size_t(Dbf::kHeaderLineBytes - 1));
    // F0 ends at the 30th place, so it starts at offset 28, with the separating blank behind it.
    EXPECT_EQ(header.find_first_not_of(' '), 28u);
    EXPECT_EQ(header.substr(28, 3), "F0 ");
    const std::string record = many.RecordLine();
    EXPECT_EQ(record.size(), size_t(Dbf::kRecordLineBytes - 1));
    // Four cells of 30 fill the first 120 characters; the fifth passes 130 and is cut off by the
    // length of the line.
    EXPECT_EQ(record.substr(120, 19), std::string(19, 'e'));
}

// ---- Locks against another process.

// Holds a byte-range lock in a child process until the pipe closes.
class LockHolder {
public:
    // Returns once the child has reported, so the lock is in place, or known to have failed,
    // before the test goes on. A separate process is used because ordinary fcntl locks belong to a
    // process and do not conflict within it.
    LockHolder(const std::string& path, int64_t start, int64_t length)
    {
        // The child reports its result through ready and then waits on hold.
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        m_pid = ::fork();
        // The child must close its copy of the writing end of hold. Otherwise its own read would
        // never see the end of the pipe, and Release would wait forever.
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = start;
            fl.l_len = length;
            // F_SETLK does not wait, so a range that is already taken gives '0' at once.
            const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            // Returns when the parent closes its end. The child then leaves through _exit, which
            // skips the exit handlers and buffered output inherited from the test program.
            char c;
            (void)!::read(hold[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        char ok = '0';
        // If the fork failed, no writer is left, the read returns 0 and the lock counts as not
        // taken.
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~LockHolder() { Release(); }
    bool Locked() const { return m_locked; }
    // The pipe has to be closed before waiting, since that is what lets the child end. After
    // waitpid the child's lock is gone. Both members go back to -1, so the destructor can call
    // this again after an explicit release.
    void Release()
    {
        if (m_hold >= 0)
            ::close(m_hold);
        m_hold = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_hold = -1;
    bool m_locked = false;
};

// User and system time of the calling thread alone, so other threads do not distort the
// measurement. Used to tell sleeping from spinning.
double ThreadCpuSeconds()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Whether any handle but `fd`'s holds a lock on the range.
bool RangeFree(const std::string& path, int64_t start, int64_t length)
{
    // A new open gives its own file description, so locks held through the table's handle count as
    // foreign even in this process.
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    // Commands for locks on open file descriptions require a zero l_pid.
    fl.l_pid = 0;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &fl) == 0;
    ::close(fd);
    // The query sets l_type to F_UNLCK when nothing stands in the way. A failed query counts as
    // not free, so an error cannot pass for success.
    return asked && fl.l_type == F_UNLCK;
}

TEST_F(DbfTable, ALockedRecordMakesAWriteGiveUpWithoutSpinningAndHoldingNothing)
{
    const std::string path = Path("shared.dbf");
    Dbf table;
    ASSERT_EQ(CreatePeople(table, path), 1);
    ASSERT_EQ(table.AppendBlank(), 1);
    table.PutField("Ann", "NAME");
    // Switched on after the record was made, so the setup takes no part in the locking under test.
    table.EnableLocking();
    // Another process holds the last of record 1's three ranges.
    LockHolder other(path, Dbf::kTopLockEnd - 1, 1);
    ASSERT_TRUE(other.Locked());

    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    EXPECT_EQ(table.WriteRecord(1), 0);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A refusal at once would also return 0; the time shows that the write kept trying before it
    // gave up.
    EXPECT_GE(waited, 1.5);
    EXPECT_LT(ThreadCpuSeconds() - cpu, 0.5);   // a spinning retry would use about two seconds
    // All or none: neither the file's ranges nor record 1's first range stay taken.
    EXPECT_TRUE(RangeFree(path, Dbf::kRecordLockBase, 1));
    // Record 1 lies at offset 97 and is 14 bytes long, and its lock range uses the same numbers
    // above the base.
    EXPECT_TRUE(RangeFree(path, Dbf::kRecordLockBase + 97, 14));
    EXPECT_TRUE(RangeFree(path, Dbf::kCountLockBase, 2));
    // The other process still holds its byte. This also proves that RangeFree can see a lock,
    // which gives the three checks above their meaning.
    EXPECT_FALSE(RangeFree(path, Dbf::kTopLockEnd - 1, 1));
    // The file still has the blank record; "Ann" exists in memory only.
    EXPECT_EQ(Bytes(path).mid(97, 4), QByteArray("    "));
    EXPECT_EQ(table.GoTo(1), 0);   // a locked read gives up too

    other.Release();
    // Neither the failed write nor the failed read disturbed the record in memory, so the same
    // call now stores "Ann" without another PutField.
    EXPECT_EQ(table.WriteRecord(1), 1);
    EXPECT_EQ(Bytes(path).mid(97, 4), QByteArray(" Ann"));
    ASSERT_EQ(table.GoTo(1), 1);
    EXPECT_EQ(Field(table, "NAME"), "Ann");
}

}  // namespace
