#pragma once
// One dBASE table (.dbf), read and written record by record, with the memo file of FoxPro
// tables (.FPT), optional byte-range record locking for tables shared between processes, a
// record buffer that holds a block of N records, typed field access, linear and binary search,
// appending, blanking and deleting records, creating and emptying tables, and two text lines
// that show the column titles and the current record.
//
// Texts are narrow (the ANSI code page), as they stand in the file. Results are 1 for success
// and 0 for failure unless said otherwise. Nothing is printed.
//
// Record numbers are 1-based. Record r sits in slot (r - 1) modulo N of the record buffer.
// Writes go straight to the file; only FlushAppend composes several new records in the
// buffer before writing them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbf {

#pragma pack(push, 1)
// The 32 bytes at the start of a table.
struct DbfHeader {
    uint8_t version;          // 3 for tables made here; 0xF5: a FoxPro table with a memo file
    uint8_t date[3];          // last change: year modulo 100, month, day
    int32_t recordCount;
    uint16_t headerLength;    // 32 + 32 per field + 1
    uint16_t recordLength;    // 1 + the field widths
    uint8_t reserved[20];
};
// One field descriptor.
struct DbfField {
    char name[11];            // NUL-padded, upper case
    char type;                // 'C' text, 'N' number, 'D' yyyymmdd, 'M' memo block; others read as text
    uint8_t unused1[4];
    uint8_t width;            // 'N': the width; other types: low byte of a 16-bit width
    uint8_t decimals;         // 'N': the decimals; other types: high byte of the width
    uint8_t unused2[14];
};
#pragma pack(pop)
static_assert(sizeof(DbfHeader) == 32);
static_assert(offsetof(DbfHeader, recordCount) == 4);
static_assert(offsetof(DbfHeader, headerLength) == 8);
static_assert(offsetof(DbfHeader, recordLength) == 10);
static_assert(sizeof(DbfField) == 32);
static_assert(offsetof(DbfField, type) == 11);
static_assert(offsetof(DbfField, width) == 16);
static_assert(offsetof(DbfField, decimals) == 17);

// A descriptor for Create: name, type, width and decimals.
DbfField MakeField(const char* name, char type, int width, int decimals = 0);

// Today as the number yyyymmdd, the time of day as hhmmss (the program clock).
int32_t TodayNumber();
int32_t TimeNumber();
// Removes leading and trailing blanks of a narrow text in place; returns it.
char* TrimBlanks(char* text);

}  // namespace dbf

class Dbf {
public:
    // Lock regions (added to the start of each range).
    static constexpr int64_t kRecordLockBase = 0x40000000;
    static constexpr int64_t kCountLockBase = 1000000000;
    static constexpr int64_t kTopLockEnd = 0x7FFFFFFE;
    static constexpr int kTitleSlots = 40;
    // The display lines: the longest line shown (longer lines stop after the cell that passed
    // it) and the bytes the lines are built in.
    static constexpr int kLineStop = 130;
    static constexpr int kHeaderLineBytes = 144;
    static constexpr int kRecordLineBytes = 140;
    // Memo blocks of the .FPT file.
    static constexpr int kMemoBlock = 64;
    // A locked attempt gives up after this many milliseconds.
    static constexpr int kLockWaitMs = 2000;

    Dbf();
    virtual ~Dbf();
    Dbf(const Dbf&) = delete;
    Dbf& operator=(const Dbf&) = delete;

    // Opens a table: mode 1 read-only, anything else read-write; `blockRecords` records are
    // buffered at once (N, at least 1); a `recordLength` above 0 opens a headerless file of
    // records of that length; `memoName` names the memo file of a FoxPro table (default: the
    // table's name ending in "FPT"). No record is read yet; the current record is 1.
    int Open(const char* fileName, int mode = 2, int blockRecords = 1, int recordLength = 0,
             const char* memoName = nullptr);
    int Close();
    // Writes a new empty table of the descriptors (a run ended by one with an empty name;
    // each name is upper-cased in the caller's list) and opens it read-write with N = 1.
    int Create(const char* fileName, dbf::DbfField* descriptors);
    // Rewrites the open table empty.
    int Zap();

    bool IsOpen() const { return m_fd >= 0; }
    // The record count of the header copy; -1 when closed.
    int32_t RecordCount() const;
    // Reads the record count again from the file; -1 when closed.
    int32_t ReadRecordCount();
    // The current record; 0 when closed or empty.
    int32_t RecNo() const;

    // Positioning with reading.
    int GoTo(int32_t record);
    int GoTop() { return GoTo(1); }
    int Skip(int32_t count = 1);
    // Positioning without reading.
    int SetRecNo(int32_t record);
    int First();
    int Next();

    void EnableLocking() { m_locking = true; }
    void DisableLocking() { m_locking = false; }
    bool IsLocking() const { return m_locking; }

    // The text of a field of the current record, written into `out` (at most outSize - 1
    // bytes and a NUL). Raw: the field's bytes as they stand, or an empty text when there is
    // no such field; the result is out. Otherwise null when there is no such field; the type
    // character goes to `type`; blanks are trimmed and, except in 'N' fields, "$Y", "$M" and
    // "$D" become today's year modulo 100 ("%2d"), month and day ("%02d").
    const char* GetFieldText(char* out, size_t outSize, const char* name, int raw = 0, char* type = nullptr);
    // The field as a number; `out` keeps its value when there is no such field.
    int32_t GetLong(int32_t& out, const char* name);
    int GetInt(int& out, const char* name);
    int16_t GetShort(int16_t& out, const char* name);
    float GetFloat(float& out, const char* name);
    double GetDouble(double& out, const char* name);
    // A memo of the current record: the memo file's handle with the memo's offset and length
    // in it (length 0 for a picture), or -1.
    int GetMemo(int32_t& offset, int32_t& length, const char* name);

    // Writes a text (at most 255 bytes) into a field of the current record in the buffer:
    // 'N' fields formatted to their width and decimals, right-aligned, others left-aligned and
    // blank-padded. A text that does not fit leaves the field as it was. 1 whenever the field
    // exists.
    int PutField(const char* text, const char* name);
    int PutLong(int32_t value, const char* name);
    int PutInt(int value, const char* name);
    int PutShort(int16_t value, const char* name);
    int PutFloat(float value, const char* name);
    int PutDouble(double value, const char* name);

    // Fills the current record's slot with blanks.
    int BlankRecord();
    // Writes the current record's slot as record r (0: the current record).
    int WriteRecord(int32_t record = 0);
    // Writes the buffered records of r's block up to r: flag 0 when r ends its block, flag 1
    // when it does not.
    int WriteBlock(int32_t record, int flag);
    // Appends the current slot as a new record (N = 1 only); with setNumber 1 the new record
    // number goes into the field "REC_NUM" first.
    int AppendRecord(int setNumber = 0);
    int AppendBlank();
    // Appends the records composed in the buffer (see the source for the rules).
    int FlushAppend(int force);
    // Marks the current slot deleted and writes it as record r (0: the current record).
    int DeleteRecord(int32_t record = 0);

    // The first record from the top whose field starts with the text; -1 when none.
    int32_t Locate(const char* text, const char* name);
    // Binary search of a table sorted on the field; 'C' fields compare as texts, 'N' and 'D'
    // fields as numbers; the record or -1.
    int32_t Seek(const char* text, const char* name);

    // Chooses a field and its title for the display lines (the first free of 40 slots).
    void SetAlias(const char* name, const char* title);
    // The column titles and the current record as lines (texts shared by all tables, valid
    // until the next call).
    virtual const char* HeaderLine();
    virtual const char* RecordLine();

    // The n-th descriptor (from 0), or null.
    const dbf::DbfField* GetFieldDescriptor(int n) const;
    static int FieldWidth(const dbf::DbfField& field);
    const dbf::DbfHeader& Header() const { return m_header; }
    int MemoHandle() const { return m_memoFd; }
    int BlockRecords() const { return m_blockRecords; }

protected:
    // Called after GoTo changed the current record.
    virtual void OnRecord() {}

private:
    struct Found {
        const dbf::DbfField* field = nullptr;
        int offset = 0;   // from the start of the record
        int width = 0;
    };
    // A lock range: start and length.
    struct Range {
        int64_t start, length;
    };
    bool FindField(const char* name, Found* found) const;
    char* Slot(int32_t record);
    char* CurrentSlot() { return Slot(m_current < 1 ? 1 : m_current); }
    std::vector<Range> RecordRanges(int32_t first, int32_t count) const;
    static std::vector<Range> FileRanges();
    // Takes every range or none, retrying with a pause until kLockWaitMs has passed.
    bool Lock(const std::vector<Range>& ranges);
    void Unlock(const std::vector<Range>& ranges);
    bool WriteAt(int64_t offset, const void* data, size_t size);
    bool ReadAt(int64_t offset, void* data, size_t size, size_t* got = nullptr);
    bool WriteDate();
    bool WriteSkeleton();   // header, descriptors, 0x0D (and padding), 0x1A
    void FreeState();
    const char* BuildLine(bool header, char* line, int bytes);

    int m_fd = -1;
    int m_memoFd = -1;
    int m_openMode = 2;
    bool m_locking = false;
    bool m_headerless = false;
    std::string m_fileName;
    int32_t m_current = 0;
    int m_blockRecords = 1;
    int32_t m_loadedBlock = 0;   // first record of the block the buffer holds; 0: none
    dbf::DbfHeader m_header{};
    std::vector<dbf::DbfField> m_fields;
    std::vector<char> m_buffer;
    struct Alias {
        int field = -1;
        std::string title;
    };
    Alias m_aliases[kTitleSlots];
};
