/*
 * Reads and writes DBF tables: a header, field descriptors and fixed-length records, with memo
 * texts in a companion file. One buffer holds a block of records, and m_current picks the slot
 * that field access works on. GoTo fills the buffer, the Put methods change only the buffer, and a
 * write or append call carries it to the file, so a record must be loaded or composed before its
 * fields are used. Byte-range locks keep handles on one file apart: m_locking switches them for
 * block reads and record writes, while appends and deletes lock regardless.
 */
#include "foundation/dbf/Dbf.h"

#include "platform/Clock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using dbf::DbfField;
using dbf::DbfHeader;

namespace {

// The display lines and the append counter are shared by every table of the process.
char s_headerLine[Dbf::kHeaderLineBytes];
char s_recordLine[Dbf::kRecordLineBytes];
std::atomic<uint16_t> s_appended{0};

// The longest text PutField takes.
constexpr size_t kMaxPutText = 255;
// The largest record buffer (N x record length) an open accepts.
constexpr int64_t kMaxBufferBytes = 64 * 1024 * 1024;

std::string Upper(const char* name)
{
    // A null name becomes the empty string. The cast to unsigned char below is needed because
    // toupper is undefined for negative char values.
    std::string s(name ? name : "");
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A descriptor's name: up to the NUL in its 11 bytes, then its first blank-delimited word.
std::string DescriptorName(const DbfField& f)
{
    // A name may fill all 11 bytes without a NUL, so the length is bounded by the array and not
    // taken with strlen.
    const size_t n = strnlen(f.name, sizeof f.name);
    std::string s(f.name, n);
    const size_t blank = s.find(' ');
    return blank == std::string::npos ? s : s.substr(0, blank);
}

uint32_t BigEndian32(const unsigned char* p)
{
    // Each byte is widened to uint32_t before the shift, because a high first byte shifted by 24
    // would not fit a signed int. The bytes 00 00 01 F4 give 500.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The whole header: the 32 bytes, the descriptors, 0x0D, zeros up to the header length and
// the end mark 0x1A.
std::vector<char> Skeleton(const DbfHeader& header, const std::vector<DbfField>& fields)
{
    std::vector<char> bytes(sizeof header);
    std::memcpy(bytes.data(), &header, sizeof header);
    for (const DbfField& f : fields) {
        const char* p = reinterpret_cast<const char*>(&f);
        bytes.insert(bytes.end(), p, p + sizeof f);
    }
    bytes.push_back('\x0D');
    if (bytes.size() < header.headerLength)
        bytes.resize(header.headerLength, '\0');
    // The end mark sits just past headerLength, exactly where record 1 will go, so the first
    // append overwrites it and writes a new one behind the record.
    bytes.push_back('\x1A');
    return bytes;
}

void SetToday(DbfHeader& header)
{
    // Only the header in memory changes here; the caller still has to write it. The year keeps two
    // digits, so 2024 is stored as 24.
    const QDate today = platform::Clock::Now().date();
    header.date[0] = static_cast<uint8_t>(today.year() % 100);
    header.date[1] = static_cast<uint8_t>(today.month());
    header.date[2] = static_cast<uint8_t>(today.day());
}

// The memo file of a table: the given name, or the table's name ending in "FPT". Where file
// names have case, a file of the same name in another case is taken when the exact one is
// missing.
std::string MemoPath(const std::string& table, const char* memoName)
{
    std::string path;
    if (memoName && *memoName) {
        path = memoName;
    } else {
        if (table.size() < 3)
            return {};
        // The last three characters are replaced, whatever they are: "orders.dbf" gives
        // "orders.FPT", and the search below can then still find "orders.fpt". A table name
        // shorter than three characters has no memo path.
        path = table.substr(0, table.size() - 3) + "FPT";
    }
    const QString wanted = QFile::decodeName(path.c_str());
    if (QFileInfo::exists(wanted))
        return path;
    const QFileInfo info(wanted);
    const QStringList entries = info.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return QFile::encodeName(info.dir().filePath(entry)).toStdString();
    }
    // Nothing matched, so the wanted path goes back as it is and the caller's open decides.
    return path;
}

}  // namespace

namespace dbf {

// Builds one descriptor for Create. For types other than 'N' the width is spread over two bytes,
// low byte in width and high byte in decimals, since those types have no decimals: a width of 300
// is stored as 44 and 1, and FieldWidth puts it together again as 44 + 256. The decimals argument
// is then ignored.
DbfField MakeField(const char* name, char type, int width, int decimals)
{
    DbfField f;
    std::memset(&f, 0, sizeof f);
    std::strncpy(f.name, name ? name : "", sizeof f.name);
    f.type = type;
    if (type == 'N') {
        f.width = static_cast<uint8_t>(width);
        f.decimals = static_cast<uint8_t>(decimals);
    } else {
        f.width = static_cast<uint8_t>(width & 0xFF);
        f.decimals = static_cast<uint8_t>((width >> 8) & 0xFF);
    }
    return f;
}

// The date as one number that sorts by time: 5 March 2024 gives 20240305.
int32_t TodayNumber()
{
    const QDate d = platform::Clock::Now().date();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

// The time as hhmmss without leading zeros: 09:05:07 gives 90507.
int32_t TimeNumber()
{
    const QTime t = platform::Clock::Now().time();
    return t.hour() * 10000 + t.minute() * 100 + t.second();
}

// Strips blanks at both ends in place and returns the same pointer; null comes back as null. Only
// the space character counts, not tabs. For "  ab " start is 2 and end is 4, so two bytes move to
// the front; a text of blanks alone ends up empty.
char* TrimBlanks(char* text)
{
    if (!text)
        return text;
    size_t start = 0;
    while (text[start] == ' ')
        ++start;
    size_t end = std::strlen(text);
    while (end > start && text[end - 1] == ' ')
        --end;
    // Source and target overlap, so this has to be memmove.
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
    return text;
}

}  // namespace dbf

Dbf::Dbf() = default;

Dbf::~Dbf()
{
    Close();
}

int Dbf::FieldWidth(const DbfField& field)
{
    if (field.type == 'N')
        return field.width;
    return field.width | (field.decimals << 8);
}

// n counts from 0. The pointer leads into m_fields, so it is valid only until the table is closed
// or another one is opened.
const DbfField* Dbf::GetFieldDescriptor(int n) const
{
    if (n < 0 || size_t(n) >= m_fields.size())
        return nullptr;
    return &m_fields[size_t(n)];
}

// ---- Opening and closing.

void Dbf::FreeState()
{
    // shrink_to_fit gives the memory back, which clear alone does not. The aliases are not reset
    // here, so they outlive the table they were chosen on and BuildLine has to check their
    // indexes.
    m_fields.clear();
    m_fields.shrink_to_fit();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_fileName.clear();
    m_header = DbfHeader{};
    m_current = 0;
    m_loadedBlock = 0;
    m_headerless = false;
}

int Dbf::Close()
{
    // The state is noted before the handles go, so the result tells whether a table was open. A
    // second call finds both handles at -1 and returns 0.
    const bool wasOpen = m_fd >= 0;
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_memoFd >= 0)
        ::close(m_memoFd);
    m_fd = m_memoFd = -1;
    FreeState();
    return wasOpen ? 1 : 0;
}

// Opens a table and returns 1, or 0 with the object closed. Mode 1 is read-only, any other mode
// reads and writes. A recordLength above 0 means a file of bare records, while 0 takes the layout
// from the file's header. A table that was open before is closed first, even when the new open
// then fails.
int Dbf::Open(const char* fileName, int mode, int blockRecords, int recordLength, const char* memoName)
{
    Close();
    if (!fileName || !*fileName || recordLength < 0 || recordLength > 0xFFFF)
        return 0;
    m_openMode = mode;
    m_fd = ::open(fileName, (mode == 1 ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (m_fd < 0)
        return 0;
    try {
        if (recordLength > 0) {
            // A file of fixed-length records without header or descriptors.
            m_headerless = true;
            m_header.recordLength = static_cast<uint16_t>(recordLength);
            m_header.headerLength = 0;
            struct stat st {};
            if (::fstat(m_fd, &st) != 0) {
                Close();
                return 0;
            }
            // The count follows from the file size, and a partial record at the end is left out:
            // 1050 bytes at length 100 make 10 records.
            m_header.recordCount = static_cast<int32_t>(std::min<int64_t>(st.st_size / recordLength, INT32_MAX));
        } else {
            if (!ReadAt(0, &m_header, sizeof m_header) || m_header.recordLength < 1) {
                Close();
                return 0;
            }
            // Descriptors up to 0x0D, the end of the file or the end of the header.
            for (int64_t at = sizeof(DbfHeader);; at += sizeof(DbfField)) {
                DbfField f;
                if (!ReadAt(at, &f, sizeof f) || f.name[0] == '\x0D')
                    break;
                // A descriptor that would pass the header's stated end is record data, so the list
                // stops there even without an 0x0D.
                if (m_header.headerLength >= sizeof(DbfHeader) && at + int64_t(sizeof f) > m_header.headerLength)
                    break;
                m_fields.push_back(f);
            }
        }
        m_blockRecords = std::max(1, blockRecords);
        const int64_t bytes = int64_t(m_blockRecords) * m_header.recordLength;
        if (bytes > kMaxBufferBytes) {
            Close();
            return 0;
        }
        // N records rounded down to 256 bytes, plus 257: a block read (rounded down, plus 256)
        // always fits, and the bytes after the first record start as zeros.
        m_buffer.assign(size_t(bytes / 256 * 256 + 257), '\0');
        m_fileName = fileName;
    } catch (const std::bad_alloc&) {
        Close();
        return 0;
    }
    // The position is record 1, but nothing has been read yet. Block 0 matches no block start,
    // since those begin at 1, so the first GoTo is sure to read the file.
    m_current = 1;
    m_loadedBlock = 0;
    if (!m_headerless && m_header.version == 0xF5) {
        const std::string memo = MemoPath(m_fileName, memoName);
        if (!memo.empty()) {
            // Read-write is tried first, then read-only. A memo file that cannot be opened does
            // not fail the table; GetMemo then returns -1.
            m_memoFd = ::open(memo.c_str(), O_RDWR | O_CLOEXEC);
            if (m_memoFd < 0)
                m_memoFd = ::open(memo.c_str(), O_RDONLY | O_CLOEXEC);
        }
    }
    return 1;
}

// Makes an empty table, replacing any file of that name, and leaves it open read-write with a
// one-record buffer. The descriptor array must end with an entry whose name is empty, and its
// names are turned to upper case in the caller's own array, because FindField looks for upper-case
// names.
int Dbf::Create(const char* fileName, DbfField* descriptors)
{
    if (!fileName || !*fileName || !descriptors)
        return 0;
    std::vector<DbfField> fields;
    // Starts at 1 for the delete mark in front of the fields: widths 10 and 8 give a record of 19
    // bytes.
    int64_t recordLength = 1;
    try {
        for (DbfField* f = descriptors; f->name[0] != '\0'; ++f) {
            for (size_t i = 0; i < sizeof f->name && f->name[i]; ++i)
                f->name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(f->name[i])));
            fields.push_back(*f);
            recordLength += FieldWidth(*f);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // 32 bytes of header, 32 per field and the closing 0x0D: two fields give 97. Both lengths are
    // stored in 16 bits, hence the limit checked next.
    const int64_t headerLength = 33 + 32 * int64_t(fields.size());
    if (recordLength > 0xFFFF || headerLength > 0xFFFF)
        return 0;
    DbfHeader header{};
    header.version = 3;
    SetToday(header);
    header.recordCount = 0;
    header.headerLength = static_cast<uint16_t>(headerLength);
    header.recordLength = static_cast<uint16_t>(recordLength);
    // Closing waits until the arguments have passed, so a refused call leaves the table that is
    // open now untouched.
    Close();
    const int fd = ::open(fileName, O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const std::vector<char> bytes = Skeleton(header, fields);
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ::close(fd);
    if (!written)
        return 0;
    return Open(fileName, 2, 1, 0, nullptr);
}

// Empties the table but keeps its fields: the file is cut to nothing and the header is written
// anew with a count of 0. A file without header simply stays empty.
int Dbf::Zap()
{
    if (!IsOpen())
        return 0;
    SetToday(m_header);
    m_header.recordCount = 0;
    if (::ftruncate(m_fd, 0) != 0)
        return 0;
    if (!m_headerless) {
        const std::vector<char> bytes = Skeleton(m_header, m_fields);
        if (!WriteAt(0, bytes.data(), bytes.size()))
            return 0;
    }
    // With no current record, the next Skip starts from the top. The append counter returns to 0
    // because no slot of the buffer is in the file any more.
    m_current = 0;
    m_loadedBlock = 0;
    s_appended = 0;
    return 1;
}

// ---- File access and locks.

bool Dbf::ReadAt(int64_t offset, void* data, size_t size, size_t* got)
{
    // pread may deliver less than asked, so the loop goes on until everything is there, the file
    // ends or an error comes. The result is true only for the full size; got lets GoTo accept a
    // last block that is shorter than the buffer.
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, static_cast<char*>(data) + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (got)
        *got = done;
    return done == size;
}

bool Dbf::WriteAt(int64_t offset, const void* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, static_cast<const char*>(data) + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// Stamps today's date into the three bytes after the version byte. The writing methods call this
// while they still hold their locks and do not let its result change theirs.
bool Dbf::WriteDate()
{
    if (m_headerless)
        return true;
    SetToday(m_header);
    return WriteAt(1, m_header.date, sizeof m_header.date);
}

// The lock bytes stand for records and are not the places where the data lies. For first = 5 the
// second range covers kCountLockBase + 5 to + 9 and the third the five bytes just below
// kTopLockEnd. The byte before kTopLockEnd is thus in the third range of each record, so two
// writing handles cannot hold record locks at the same time, even for different records.
std::vector<Dbf::Range> Dbf::RecordRanges(int32_t first, int32_t count) const
{
    const int64_t rl = m_header.recordLength;
    return {{kRecordLockBase + m_header.headerLength + int64_t(first - 1) * rl, int64_t(count) * rl},
            {kCountLockBase + first, first},
            {kTopLockEnd - first, first}};
}

// One byte at each base stands for the whole file. The byte at kTopLockEnd lies just past the
// third range of RecordRanges, so the two do not meet there.
std::vector<Dbf::Range> Dbf::FileRanges()
{
    return {{kRecordLockBase, 1}, {kCountLockBase, 1}, {kTopLockEnd, 1}};
}

namespace {

// Byte-range locks of the open file description, so that two handles conflict even within
// one process (as on systems whose locks belong to the handle), and closing another handle
// of the same file releases nothing.
bool SetLock(int fd, short type, int64_t start, int64_t length)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
#ifdef F_OFD_SETLK
    // The open-file-description commands require l_pid to be 0 and fail otherwise.
    fl.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
#else
    return ::fcntl(fd, F_SETLK, &fl) == 0;
#endif
}

}  // namespace

// Takes all the ranges or none, and retries for about kLockWaitMs while another handle holds one
// of them. At least one attempt is made, and an error other than a busy lock ends the wait at
// once. Each successful call needs an Unlock with the same ranges.
bool Dbf::Lock(const std::vector<Range>& ranges)
{
    for (const Range& r : ranges) {
        // For fcntl a length of 0 means everything up to the end of the file, so an empty range
        // must not get through.
        if (r.start < 0 || r.length <= 0)
            return false;
    }
    // A read-only handle can only hold shared locks; they still keep writers out.
    const short type = m_openMode == 1 ? F_RDLCK : F_WRLCK;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        size_t taken = 0;
        bool busy = false;
        for (; taken < ranges.size(); ++taken) {
            if (!SetLock(m_fd, type, ranges[taken].start, ranges[taken].length)) {
                // errno has to be read here, before the unlock calls below can change it.
                busy = errno == EAGAIN || errno == EACCES;
                break;
            }
        }
        if (taken == ranges.size())
            return true;
        // All or none: give back what this attempt took.
        for (size_t i = 0; i < taken; ++i)
            SetLock(m_fd, F_UNLCK, ranges[i].start, ranges[i].length);
        if (!busy || std::chrono::steady_clock::now() >= deadline)
            return false;
        // Wait before the next attempt instead of spinning, longer each time up to 50 ms.
        std::this_thread::sleep_for(pause);
        // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void Dbf::Unlock(const std::vector<Range>& ranges)
{
    for (const Range& r : ranges)
        SetLock(m_fd, F_UNLCK, r.start, r.length);
}

// ---- Counting and moving.

int32_t Dbf::RecordCount() const
{
    return IsOpen() ? m_header.recordCount : -1;
}

// Asks the file again, since another handle may have appended, and refreshes the count that
// RecordCount, WriteRecord and others use. On failure it returns -1 and keeps the old count.
int32_t Dbf::ReadRecordCount()
{
    if (!IsOpen())
        return -1;
    if (m_headerless) {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return -1;
        m_header.recordCount = static_cast<int32_t>(std::min<int64_t>(st.st_size / m_header.recordLength, INT32_MAX));
        return m_header.recordCount;
    }
    int32_t count = 0;
    if (!ReadAt(offsetof(DbfHeader, recordCount), &count, sizeof count))
        return -1;
    m_header.recordCount = count;
    return count;
}

int32_t Dbf::RecNo() const
{
    if (!IsOpen() || m_header.recordCount <= 0)
        return 0;
    return m_current;
}

// The place in the buffer depends only on the position within the block: with 4 records per block,
// record 6 is in slot 1, one record length from the start.
char* Dbf::Slot(int32_t record)
{
    return m_buffer.data() + size_t((record - 1) % m_blockRecords) * m_header.recordLength;
}

// Makes a record current and sees that its block is in the buffer. The count is read anew, so
// records appended through other handles can be reached. A record outside 1 to the count is
// refused and the position stays.
int Dbf::GoTo(int32_t record)
{
    if (!IsOpen() || record < 1 || record > ReadRecordCount())
        return 0;
    const int n = m_blockRecords;
    // With 10 records per block, record 14 gives 13 / 10 * 10 + 1 = 11.
    const int32_t blockStart = (record - 1) / n * n + 1;
    // The first record of a block is normally read again even if the block is loaded, which
    // refreshes the buffer on each pass. With one record per block, each GoTo therefore reads. The
    // exception is stepping back to record 1 from 2 up to n - 1.
    const bool insideBlock = (record - 1) % n != 0 || (record == 1 && m_current >= 2 && m_current <= n - 1);
    // The buffer is trusted only when it really holds the block (a jump into the middle of
    // another block reads it).
    if (insideBlock && m_loadedBlock == blockStart) {
        m_current = record;
        OnRecord();
        return 1;
    }
    const std::vector<Range> ranges = RecordRanges(blockStart, n);
    if (m_locking && !Lock(ranges))
        return 0;
    const int64_t rl = m_header.recordLength;
    // Ten records of 100 bytes give 768 + 256 = 1024 bytes, one less than the buffer Open made.
    // The sum covers the block with some bytes to spare; near the end of the file fewer arrive,
    // which is no error.
    const size_t want = size_t(int64_t(n) * rl / 256 * 256 + 256);
    size_t got = 0;
    ReadAt(m_header.headerLength + int64_t(blockStart - 1) * rl, m_buffer.data(), want, &got);
    if (m_locking)
        Unlock(ranges);
    if (int64_t(got) < rl)
        return 0;
    m_loadedBlock = blockStart;
    m_current = record;
    OnRecord();
    return 1;
}

// Moves relative to the current record, backwards for a negative count. From position 0, as after
// Zap, any count other than 0 leads to the top. A step past either end returns 0 and GoTo leaves
// the position alone.
int Dbf::Skip(int32_t count)
{
    if (count == 0)
        return 1;
    if (m_current == 0)
        return GoTop();
    return GoTo(m_current + count);
}

// Changes the number only and reads nothing, so the buffer may still hold another block; use GoTo
// when the fields are needed. 0 is allowed and makes the next Skip start at the top.
int Dbf::SetRecNo(int32_t record)
{
    if (!IsOpen() || record < 0 || record > m_header.recordCount)
        return 0;
    m_current = record;
    return 1;
}

int Dbf::First()
{
    if (!IsOpen() || m_header.recordCount <= 0)
        return 0;
    m_current = 1;
    return 1;
}

int Dbf::Next()
{
    if (!IsOpen())
        return 0;
    // The number moves on even past the last record, and a result of 0 reports that. As in First,
    // nothing is read.
    ++m_current;
    return m_current <= m_header.recordCount ? 1 : 0;
}

// ---- Fields.

bool Dbf::FindField(const char* name, Found* found) const
{
    if (!IsOpen() || !name)
        return false;
    const std::string wanted = Upper(name);
    // Fields begin after the delete mark at offset 0. With widths 10 and 8 the second field is at
    // offset 11. If two descriptors have the same name, the first one wins.
    int offset = 1;
    for (const DbfField& f : m_fields) {
        const int width = FieldWidth(f);
        if (DescriptorName(f) == wanted) {
            // A descriptor reaching past the record is damage, not a field.
            if (offset + width > m_header.recordLength)
                return false;
            *found = {&f, offset, width};
            return true;
        }
        offset += width;
    }
    return false;
}

// Copies a field of the current record as text, cut to outSize - 1 characters. With raw set, the
// bytes come untrimmed, a missing field gives an empty text and type is not filled. Otherwise
// blanks are stripped, a missing field gives null, and date marks are replaced in fields that are
// not numeric.
const char* Dbf::GetFieldText(char* out, size_t outSize, const char* name, int raw, char* type)
{
    if (!out || outSize == 0)
        return nullptr;
    out[0] = '\0';
    Found found;
    if (!FindField(name, &found))
        return raw ? out : nullptr;
    const size_t n = std::min(size_t(found.width), outSize - 1);
    std::memcpy(out, CurrentSlot() + found.offset, n);
    out[n] = '\0';
    if (raw)
        return out;
    if (type)
        *type = found.field->type;
    dbf::TrimBlanks(out);
    if (found.field->type == 'N')
        return out;
    const QDate today = platform::Clock::Now().date();
    char two[8];
    // $Y, $M and $D become today's year, month and day: on 5 March 2024 "LOG$Y$M$D" reads
    // "LOG240305". Mark and value are both two characters long, so the text keeps its length and
    // can be changed in place.
    for (char* p = out; p[0] && p[1]; ++p) {
        if (p[0] != '$')
            continue;
        if (p[1] == 'Y')
            std::snprintf(two, sizeof two, "%2d", today.year() % 100);
        else if (p[1] == 'M')
            std::snprintf(two, sizeof two, "%02d", today.month());
        else if (p[1] == 'D')
            std::snprintf(two, sizeof two, "%02d", today.day());
        else
            continue;
        p[0] = two[0];
        p[1] = two[1];
        ++p;
    }
    return out;
}

namespace {
// Room for the text of any field.
std::vector<char> FieldBuffer()
{
    // A width has at most 16 bits, so 0xFFFF characters and the NUL fit.
    return std::vector<char>(0x10000 + 1);
}
}  // namespace

// Like the other numeric getters, this leaves out untouched when the field is missing, so the
// caller can set a default first. A blank field does count as found and gives 0.
int32_t Dbf::GetLong(int32_t& out, const char* name)
{
    std::vector<char> text = FieldBuffer();
    if (GetFieldText(text.data(), text.size(), name))
        out = static_cast<int32_t>(std::strtol(text.data(), nullptr, 10));
    return out;
}

int Dbf::GetInt(int& out, const char* name)
{
    std::vector<char> text = FieldBuffer();
    if (GetFieldText(text.data(), text.size(), name))
        out = static_cast<int>(std::strtol(text.data(), nullptr, 10));
    return out;
}

int16_t Dbf::GetShort(int16_t& out, const char* name)
{
    std::vector<char> text = FieldBuffer();
    if (GetFieldText(text.data(), text.size(), name))
        out = static_cast<int16_t>(std::strtol(text.data(), nullptr, 10));
    return out;
}

float Dbf::GetFloat(float& out, const char* name)
{
    std::vector<char> text = FieldBuffer();
    if (GetFieldText(text.data(), text.size(), name))
        out = std::strtof(text.data(), nullptr);
    return out;
}

double Dbf::GetDouble(double& out, const char* name)
{
    std::vector<char> text = FieldBuffer();
    if (GetFieldText(text.data(), text.size(), name))
        out = std::strtod(text.data(), nullptr);
    return out;
}

// Finds where the current record's memo lies and returns the memo file's handle, or -1. The caller
// reads length bytes at offset itself and must not close the handle, which belongs to this object
// until Close.
int Dbf::GetMemo(int32_t& offset, int32_t& length, const char* name)
{
    if (m_memoFd < 0)
        return -1;
    Found found;
    if (!FindField(name, &found) || found.field->type != 'M')
        return -1;
    // The field has no NUL behind it in the buffer; without this copy strtoll could run on into
    // the digits of the next field.
    std::string text(CurrentSlot() + found.offset, size_t(found.width));
    const long long block = std::strtoll(text.c_str(), nullptr, 10);
    // Every figure is checked before it is multiplied: the memo's place and length must lie
    // within what an offset can say.
    if (block < 0 || block > (INT32_MAX - 8) / kMemoBlock)
        return -1;
    unsigned char head[8];
    if (::pread(m_memoFd, head, sizeof head, off_t(block) * kMemoBlock) != ssize_t(sizeof head))
        return -1;
    // The text begins after the 8-byte head: block 3 gives 3 * kMemoBlock + 8.
    const int64_t start = int64_t(block) * kMemoBlock + 8;
    const uint32_t type = BigEndian32(head);
    const uint32_t bytes = BigEndian32(head + 4);
    if (type > 1 && bytes > uint32_t(INT32_MAX) / type)
        return -1;
    const uint64_t size = uint64_t(bytes) * type;
    if (size > uint64_t(INT32_MAX))
        return -1;
    offset = static_cast<int32_t>(start);
    length = static_cast<int32_t>(size);
    return m_memoFd;
}

// Formats a text for the field and puts it into the current slot; the file changes only with a
// later write or append. 0 means that no table is open, the text is null or over 255 characters,
// or the field is missing.
int Dbf::PutField(const char* text, const char* name)
{
    if (!IsOpen() || !text || std::strlen(text) > kMaxPutText)
        return 0;
    Found found;
    if (!FindField(name, &found))
        return 0;
    std::string formatted;
    if (found.field->type == 'N') {
        char buffer[1024];
        int needed = 0;
        if (found.field->decimals > 0) {
            double value = 0;
            std::sscanf(text, "%lf", &value);
            // Numbers are right-aligned: "3.14159" in a field of width 8 with 2 decimals becomes
            // four blanks and "3.14". Text that is no number is stored as 0.
            needed = std::snprintf(buffer, sizeof buffer, "%*.*f", found.width, int(found.field->decimals), value);
        } else {
            long value = 0;
            std::sscanf(text, "%ld", &value);
            needed = std::snprintf(buffer, sizeof buffer, "%*ld", found.width, value);
        }
        if (needed < 0 || size_t(needed) >= sizeof buffer)
            return 1;   // longer than any field: left as it was
        formatted.assign(buffer, size_t(needed));
    } else {
        formatted = text;
        if (formatted.size() < size_t(found.width))
            formatted.append(size_t(found.width) - formatted.size(), ' ');
    }
    // A value wider than the field is not cut: "abcdef" for a field of width 4 leaves the old
    // content in place, and the result is still 1.
    if (formatted.size() <= size_t(found.width))
        std::memcpy(CurrentSlot() + found.offset, formatted.data(), formatted.size());
    return 1;
}

int Dbf::PutLong(int32_t value, const char* name)
{
    char text[32];
    std::snprintf(text, sizeof text, "%-d", value);
    return PutField(text, name);
}

int Dbf::PutInt(int value, const char* name)
{
    char text[32];
    std::snprintf(text, sizeof text, "%-d", value);
    return PutField(text, name);
}

int Dbf::PutShort(int16_t value, const char* name)
{
    char text[32];
    std::snprintf(text, sizeof text, "%-d", int(value));
    return PutField(text, name);
}

int Dbf::PutFloat(float value, const char* name)
{
    // The value is rounded to two decimals before PutField sees it, so 3.14159 arrives in a field
    // with four decimals as 3.1400. PutDouble does the same.
    char text[kMaxPutText + 64];
    const int n = std::snprintf(text, sizeof text, "%-.2f", double(value));
    return n < 0 || size_t(n) >= sizeof text ? 0 : PutField(text, name);
}

int Dbf::PutDouble(double value, const char* name)
{
    char text[kMaxPutText + 64];
    const int n = std::snprintf(text, sizeof text, "%-.2f", value);
    return n < 0 || size_t(n) >= sizeof text ? 0 : PutField(text, name);
}

// ---- Writing records.

int Dbf::BlankRecord()
{
    if (!IsOpen())
        return 0;
    // The blank in the first byte also clears a delete mark left from the record before.
    std::memset(CurrentSlot(), ' ', m_header.recordLength);
    return 1;
}

// Writes the current slot to the place of the given record, 0 meaning the current one. The content
// comes from m_current, not from the target number, so another number copies the current record
// there. Only existing records can be written; new ones go through AppendRecord.
int Dbf::WriteRecord(int32_t record)
{
    if (record == 0)
        record = m_current;
    if (!IsOpen() || record < 1 || record > m_header.recordCount)
        return 0;
    const std::vector<Range> file = FileRanges();
    const std::vector<Range> records = RecordRanges(record, 1);
    if (m_locking) {
        if (!Lock(file))
            return 0;
        if (!Lock(records)) {
            // The file lock must not stay behind when the record lock fails, or other handles
            // would be kept out.
            Unlock(file);
            return 0;
        }
    }
    const int64_t rl = m_header.recordLength;
    const bool written = WriteAt(m_header.headerLength + int64_t(record - 1) * rl, CurrentSlot(), size_t(rl));
    if (written)
        WriteDate();
    if (m_locking) {
        Unlock(records);
        Unlock(file);
    }
    if (!written)
        return 0;
    m_current = record;
    return 1;
}

// Writes the buffer from the start of the block up to the given record in one go. With flag 0 this
// happens only when the record ends its block, with flag 1 only when it does not; otherwise the
// call just makes the record current and returns 1. This lets a loop call it for each record and
// reach the file once per block.
int Dbf::WriteBlock(int32_t record, int flag)
{
    if (record == 0)
        record = m_current;
    if (!IsOpen() || record < 1 || record > m_header.recordCount)
        return 0;
    const int n = m_blockRecords;
    // With 4 records per block and record 6, start is 4 and count is 2: flag 1 writes records 5
    // and 6, flag 0 writes nothing. Record 8 with flag 0 writes 5 to 8.
    const int32_t start = (record - 1) / n * n;   // records before the block
    const int count = (record - 1) % n + 1;
    const bool last = count == n;
    int result = 1;
    if ((last && flag == 0) || (flag == 1 && !last)) {
        const std::vector<Range> file = FileRanges();
        const std::vector<Range> records = RecordRanges(start + 1, count);
        bool locked = true;
        if (m_locking) {
            locked = Lock(file);
            if (locked && !Lock(records)) {
                Unlock(file);
                locked = false;
            }
        }
        if (!locked) {
            result = 0;
        } else {
            const int64_t rl = m_header.recordLength;
            if (WriteAt(m_header.headerLength + int64_t(start) * rl, m_buffer.data(), size_t(int64_t(count) * rl)))
                WriteDate();
            else
                result = 0;
            if (m_locking) {
                Unlock(records);
                Unlock(file);
            }
        }
    }
    m_current = record;
    return result;
}

// Adds the buffer as a new last record and makes it current. It works only with one record per
// block and a writable handle. With setNumber 1 the new record's number is first put into the
// field REC_NUM, and a table without that field fails the call.
int Dbf::AppendRecord(int setNumber)
{
    if (!IsOpen() || m_blockRecords > 1 || m_openMode == 1)
        return 0;
    // Appends always lock the file, whatever the locking switch says.
    const std::vector<Range> file = FileRanges();
    // The count is read only after this lock is held; otherwise two handles could choose the same
    // place and one record would overwrite the other.
    if (!Lock(file))
        return 0;
    const auto fail = [&] {
        Unlock(file);
        return 0;
    };
    if (setNumber == 1) {
        char number[32];
        std::snprintf(number, sizeof number, "%8d", ReadRecordCount() + 1);
        if (!PutField(number, "REC_NUM"))
            return fail();
    }
    const int64_t rl = m_header.recordLength;
    if (m_headerless) {
        const int32_t count = ReadRecordCount();
        if (count < 0 || !WriteAt(int64_t(count) * rl, m_buffer.data(), size_t(rl)))
            return fail();
        m_header.recordCount = count + 1;
    } else {
        DbfHeader header;
        if (!ReadAt(0, &header, sizeof header) || header.recordCount < 0)
            return fail();
        m_header.recordCount = header.recordCount;
        std::vector<char> bytes(m_buffer.begin(), m_buffer.begin() + rl);
        bytes.push_back('\x1A');
        // The record lands on the old end mark and brings a new one. With a header of 97 bytes, a
        // record length of 19 and 2 records it starts at 97 + 38 = 135, and the mark goes to 154.
        if (!WriteAt(m_header.headerLength + int64_t(header.recordCount) * rl, bytes.data(), bytes.size()))
            return fail();
        SetToday(m_header);
        ++m_header.recordCount;
        // Date and count lie next to each other from byte 1, so one write of 7 bytes updates both.
        // It comes after the record, so the count never covers a record that was not written.
        if (!WriteAt(1, &m_header.date, 3 + sizeof m_header.recordCount))
            return fail();
    }
    Unlock(file);
    m_current = m_header.recordCount;
    // With one record per block, the block start equals the record number, and the buffer already
    // holds this record.
    m_loadedBlock = m_current;
    return 1;
}

int Dbf::AppendBlank()
{
    if (!BlankRecord())
        return 0;
    return AppendRecord(0);
}

// Records composed in the buffer are appended a block at a time. With the current record c:
// while c does not end its block (and force is 0) only c moves on; at the end of the block
// the slots from the shared counter to the block's end are appended (with force 1: the slots
// before c's). The counter then holds how many slots of the next block are already in the file.
int Dbf::FlushAppend(int force)
{
    if (!IsOpen() || m_openMode == 1 || m_headerless)
        return 0;
    const int n = m_blockRecords;
    const int32_t c = m_current;
    // With n = 4, records 1 to 3 only move the position on; after record 4 all four slots are
    // appended together.
    if (c % n != 0 && force == 0) {
        m_current = c + 1;
        return 1;
    }
    const int from = s_appended.load() % n;
    // With n = 4, nothing appended yet and c = 3, force 1 appends slots 0 and 1 and leaves the
    // counter at 2. When c later reaches 4, only slots 2 and 3 follow. If nothing is left to
    // append, the call returns 1 without touching the file.
    const int to = force == 0 ? n : (c - 1) % n;
    if (to <= from)
        return 1;
    const std::vector<Range> file = FileRanges();
    if (!Lock(file))
        return 0;
    DbfHeader header;
    const int64_t rl = m_header.recordLength;
    bool ok = ReadAt(0, &header, sizeof header) && header.recordCount >= 0;
    if (ok) {
        std::vector<char> bytes(m_buffer.begin() + from * rl, m_buffer.begin() + to * rl);
        bytes.push_back('\x1A');
        ok = WriteAt(m_header.headerLength + int64_t(header.recordCount) * rl, bytes.data(), bytes.size());
    }
    if (ok) {
        m_header.recordCount = header.recordCount + (to - from);
        SetToday(m_header);
        ok = WriteAt(1, &m_header.date, 3 + sizeof m_header.recordCount);
    }
    Unlock(file);
    if (!ok)
        return 0;
    // The next record to compose is one past the new end, which puts it in the slot right after
    // those already appended.
    m_current = m_header.recordCount + 1;
    s_appended = static_cast<uint16_t>(m_header.recordCount % n);
    // The buffer now holds composed slots and not a block read from the file, so the next GoTo
    // must read.
    m_loadedBlock = 0;
    return 1;
}

// Marks a record as deleted with '*' in its first byte; it stays in the file and in the count. The
// current slot is what gets written, so the record should be loaded and current before the call.
int Dbf::DeleteRecord(int32_t record)
{
    if (record == 0)
        record = m_current;
    if (!IsOpen() || record < 1 || record > m_header.recordCount)
        return 0;
    char* slot = CurrentSlot();
    slot[0] = '*';
    // Deleting always takes the delete lock, whatever the locking switch says.
    const std::vector<Range> lock = {{kCountLockBase, 0x80000000LL - kCountLockBase}};
    // This range starts at kCountLockBase and so meets the second byte of FileRanges: an append
    // through another handle and a delete exclude each other.
    if (!Lock(lock))
        return 0;
    const int64_t rl = m_header.recordLength;
    const bool written = WriteAt(m_header.headerLength + int64_t(record - 1) * rl, slot, size_t(rl));
    if (written)
        WriteDate();
    Unlock(lock);
    if (!written)
        return 0;
    m_current = record;
    return 1;
}

// ---- Searching.

int32_t Dbf::Locate(const char* text, const char* name)
{
    Found found;
    if (!text || !FindField(name, &found))
        return -1;
    const size_t length = std::strlen(text);
    int32_t count = 1;
    // Walks the table from record 1, so count is always the number of the record in the buffer.
    // The text is compared with the beginning of the field, case and blanks included: "AB" finds
    // "ABC", and an empty text finds the first record. Records marked as deleted are not passed
    // over.
    for (int ok = GoTop(); ok; ok = Skip(1), ++count) {
        // A text longer than the field never matches (the bytes after it are other fields).
        if (length <= size_t(found.width) && std::memcmp(CurrentSlot() + found.offset, text, length) == 0) {
            m_current = count;
            return count;
        }
    }
    return -1;
}

// Binary search for a whole value, which works only if the table is sorted ascending by this
// field. Type 'C' is compared as text without outer blanks, 'D' and 'N' as numbers. Among equal
// values any one of them may be returned, not necessarily the first. The search moves the current
// record even when it ends with -1.
int32_t Dbf::Seek(const char* text, const char* name)
{
    Found found;
    if (!text || !FindField(name, &found))
        return -1;
    const char type = found.field->type;
    if (type != 'C' && type != 'D' && type != 'N')
        return -1;
    const double wanted = std::strtod(text, nullptr);
    std::vector<char> field(size_t(found.width) + 1);
    int32_t low = 1, high = ReadRecordCount();
    while (low <= high) {
        // Seven records are probed at 4 first, then at 2 or 6. The sum is formed this way so that
        // it cannot overflow for large record numbers.
        const int32_t middle = low + (high - low) / 2;
        if (!GoTo(middle))
            return -1;
        // The raw form keeps date marks such as $Y as they are stored; replacing them would upset
        // the sort order the search relies on.
        GetFieldText(field.data(), field.size(), name, 1);
        double order;
        if (type == 'C')
            order = std::strcmp(dbf::TrimBlanks(field.data()), text);
        else
            order = std::strtod(field.data(), nullptr) - wanted;
        if (order == 0)
            return middle;
        if (order < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// ---- Display lines.

void Dbf::SetAlias(const char* name, const char* title)
{
    // Takes the first free entry, so columns appear in the order of the calls. Once all the
    // entries are used, further calls change nothing, as does a null title or an unknown field.
    for (Alias& a : m_aliases) {
        if (a.field >= 0)
            continue;
        Found found;
        if (!title || !FindField(name, &found))
            return;
        // The index is kept and not the pointer, because the descriptors' memory goes away when
        // the table is closed.
        a.field = int(found.field - m_fields.data());
        a.title = title;
        return;
    }
}

// Puts together one display line, of titles or of the current record's values. As soon as one
// alias is set, only the chosen columns appear; otherwise all the fields do, under their own
// names. The result is line itself, ended by a NUL within bytes.
const char* Dbf::BuildLine(bool header, char* line, int bytes)
{
    std::string text;
    std::vector<std::pair<int, std::string>> cells;
    if (m_aliases[0].field >= 0) {
        for (const Alias& a : m_aliases)
            if (a.field >= 0 && size_t(a.field) < m_fields.size())   // chosen on a table with those fields
                cells.emplace_back(a.field, a.title);
    } else {
        for (size_t i = 0; i < m_fields.size(); ++i)
            cells.emplace_back(int(i), DescriptorName(m_fields[i]));
    }
    for (const auto& [index, title] : cells) {
        if (int(text.size()) > kLineStop)
            break;
        const DbfField& f = m_fields[size_t(index)];
        // A column is as wide as the longer of title and field, and its content is right-aligned:
        // the title "NAME" over a field of width 10 gets six blanks in front.
        const size_t width = std::max(title.size(), size_t(FieldWidth(f)));
        std::string value = title;
        if (!header) {
            std::vector<char> field(size_t(FieldWidth(f)) + 1);
            const char* got = GetFieldText(field.data(), field.size(), DescriptorName(f).c_str());
            value = got ? got : "";
        }
        if (value.size() < width)
            text.append(width - value.size(), ' ');
        text += value;
        if (header)
            text += ' ';
    }
    // A cell that would pass the end of the line is cut there.
    const size_t n = std::min(text.size(), size_t(bytes - 1));
    std::memcpy(line, text.data(), n);
    line[n] = '\0';
    return line;
}

const char* Dbf::HeaderLine()
{
    // The text stays valid only until the next HeaderLine call on any table, so copy it to keep
    // it. The same goes for RecordLine and its own buffer.
    return BuildLine(true, s_headerLine, kHeaderLineBytes);
}

const char* Dbf::RecordLine()
{
    return BuildLine(false, s_recordLine, kRecordLineBytes);
}
