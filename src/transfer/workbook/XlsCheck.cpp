#include "transfer/workbook/XlsCheck.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace workbook {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr int kEntryBytes = 128;

uint16_t U16(const char* b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b + at);
}

uint16_t U16(const QByteArray& b, qsizetype at)
{
    return U16(b.constData(), at);
}

uint32_t U32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

class Container {
public:
    explicit Container(const QByteArray& file) : m_file(file) {}

    // The entry of the first stream named as one of `names` (without regard to case of ASCII
    // letters); nothing when the container is not sound or has no such stream.
    std::optional<uint32_t> Check(std::initializer_list<const char16_t*> names)
    {
        if (m_file.size() < 512 || m_file.left(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
            return {};
        const uint16_t major = U16(m_file, 26);
        const uint16_t shift = U16(m_file, 30);
        if (U16(m_file, 28) != 0xFFFE || U16(m_file, 32) != 6 || !((major == 3 && shift == 9) || (major == 4 && shift == 12)))
            return {};
        m_sector = qsizetype(1) << shift;
        if (m_file.size() < m_sector)
            return {};
        m_sectors = uint32_t((m_file.size() - m_sector) / m_sector);
        if (U32(m_file, 56) != 4096)
            return {};
        if (!ReadFat())
            return {};
        const auto directory = Chain(U32(m_file, 48));
        if (!directory || directory->empty())
            return {};
        m_directory.clear();
        for (const uint32_t s : *directory)
            m_directory += Sector(s);
        const uint32_t entries = uint32_t(m_directory.size() / kEntryBytes);
        if (!CheckEntries(entries))
            return {};
        // The mini stream and its table.
        const auto miniFat = Chain(U32(m_file, 60), true);
        if (!miniFat)
            return {};
        for (const uint32_t s : *miniFat)
            m_miniFat += Sector(s);
        const uint64_t rootSize = EntrySize(0);
        const auto miniStream = Chain(EntryStart(0), true);
        if (!miniStream || uint64_t(miniStream->size()) * uint64_t(m_sector) < rootSize)
            return {};
        m_rootChain = *miniStream;
        for (const uint32_t s : *miniStream)
            m_miniStream += Sector(s);
        m_miniStream.truncate(qsizetype(rootSize));

        std::optional<uint32_t> wanted;
        for (uint32_t i = 1; i < entries; ++i) {
            if (uint8_t(m_directory[qsizetype(i) * kEntryBytes + 66]) != 2)
                continue;
            if (!Places(i))
                return {};
            for (const char16_t* name : names) {
                if (!wanted && NameIs(i, name))
                    wanted = i;
            }
        }
        return wanted;
    }

    std::optional<QByteArray> Stream(uint32_t i) const
    {
        const auto places = Places(i);
        if (!places)
            return {};
        const uint64_t size = EntrySize(i);
        const qsizetype unit = size < 4096 ? 64 : m_sector;
        QByteArray out;
        out.reserve(qsizetype(size));
        for (const qsizetype at : *places) {
            if (at >= 0 && at < m_file.size())
                out.append(m_file.constData() + at, std::min(unit, m_file.size() - at));
        }
        out.truncate(qsizetype(size));
        return out;
    }

    // A stream's bytes lying in one run of the file: the offset of the first and their count.
    struct Run {
        qsizetype at;
        qsizetype size;
    };

    // Where the stream of entry `i` lies in the file when its sectors follow one another there
    // (as a writer that writes the stream in one go leaves them), so that it can be read and
    // changed in place; nothing when it is scattered or in the mini stream.
    std::optional<Run> InPlace(uint32_t i) const
    {
        const uint64_t size = EntrySize(i);
        if (size < 4096)
            return {};
        const auto places = Places(i);
        if (!places || places->empty())
            return {};
        for (size_t k = 1; k < places->size(); ++k) {
            if ((*places)[k] != (*places)[k - 1] + m_sector)
                return {};
        }
        return Run{places->front(), qsizetype(size)};
    }

    // Writes `stream` (of the same size) over the stream of entry `i` in `file`, which holds the
    // bytes this container reads.
    void PutStream(uint32_t i, const QByteArray& stream, QByteArray& file) const
    {
        const auto places = Places(i);
        const qsizetype unit = EntrySize(i) < 4096 ? 64 : m_sector;
        char* const out = file.data();
        for (size_t k = 0; k < places->size(); ++k) {
            const qsizetype from = qsizetype(k) * unit;
            const qsizetype n = std::min(unit, stream.size() - from);
            if (n > 0)
                std::memcpy(out + (*places)[k], stream.constData() + from, size_t(n));
        }
    }

private:
    // Where in the file each sector (or mini sector) of the stream of entry `i` lies.
    std::optional<std::vector<qsizetype>> Places(uint32_t i) const
    {
        const uint64_t size = EntrySize(i);
        if (size > uint64_t(m_file.size()))
            return {};
        const bool mini = size < 4096;
        const auto chain = Chain(EntryStart(i), size == 0, mini);
        const qsizetype unit = mini ? 64 : m_sector;
        if (!chain || uint64_t(chain->size()) * uint64_t(unit) < size)
            return {};
        std::vector<qsizetype> out;
        out.reserve(chain->size());
        for (const uint32_t s : *chain) {
            if (mini) {
                const qsizetype at = qsizetype(s) * 64;
                out.push_back(m_sector * (qsizetype(m_rootChain[size_t(at / m_sector)]) + 1) + at % m_sector);
            } else {
                out.push_back(m_sector * (qsizetype(s) + 1));
            }
        }
        return out;
    }

    QByteArray Sector(uint32_t s) const { return m_file.mid(m_sector * (qsizetype(s) + 1), m_sector); }

    bool ReadFat()
    {
        const uint32_t fatSectors = U32(m_file, 44);
        if (fatSectors > m_sectors)
            return false;
        std::vector<uint32_t> where;
        for (int i = 0; i < 109 && where.size() < fatSectors; ++i)
            where.push_back(U32(m_file, 76 + 4 * i));
        uint32_t difat = U32(m_file, 68);
        uint32_t difatCount = U32(m_file, 72);
        const qsizetype perSector = m_sector / 4 - 1;
        for (uint32_t n = 0; where.size() < fatSectors; ++n) {
            if (n >= difatCount || difat >= m_sectors)
                return false;
            const QByteArray block = Sector(difat);
            for (qsizetype i = 0; i < perSector && where.size() < fatSectors; ++i)
                where.push_back(U32(block, 4 * i));
            difat = U32(block, 4 * perSector);
        }
        for (const uint32_t s : where) {
            if (s >= m_sectors)
                return false;
            const QByteArray block = Sector(s);
            for (qsizetype i = 0; i < m_sector / 4; ++i)
                m_fat.push_back(U32(block, 4 * i));
        }
        return true;
    }

    // The sectors of a chain (regular, or mini with `mini`); nothing when it leaves the table
    // or the file, or comes back on itself.
    std::optional<std::vector<uint32_t>> Chain(uint32_t start, bool allowEmpty = false, bool mini = false) const
    {
        std::vector<uint32_t> out;
        if (start == kEndOfChain || (start == kFree && allowEmpty))
            return allowEmpty ? std::optional(out) : std::nullopt;
        const size_t tableSize = mini ? size_t(m_miniFat.size() / 4) : m_fat.size();
        const uint64_t limit = mini ? uint64_t(m_miniStream.size() / 64) : m_sectors;
        std::vector<bool> seen(size_t(std::min<uint64_t>(limit, tableSize)), false);
        for (uint32_t s = start; s != kEndOfChain;) {
            if (s >= seen.size() || seen[s])
                return {};
            seen[s] = true;
            out.push_back(s);
            s = mini ? U32(m_miniFat, qsizetype(s) * 4) : m_fat[s];
        }
        return out;
    }

    uint32_t EntryStart(uint32_t i) const { return U32(m_directory, qsizetype(i) * kEntryBytes + 116); }
    uint64_t EntrySize(uint32_t i) const
    {
        const uint64_t low = U32(m_directory, qsizetype(i) * kEntryBytes + 120);
        const uint64_t high = m_sector == 512 ? 0 : U32(m_directory, qsizetype(i) * kEntryBytes + 124);
        return high << 32 | low;
    }

    bool NameIs(uint32_t i, const char16_t* name) const
    {
        const qsizetype at = qsizetype(i) * kEntryBytes;
        const int chars = U16(m_directory, at + 64) / 2 - 1;
        int n = 0;
        for (; name[n]; ++n) {
            if (n >= chars)
                return false;
            char16_t c = U16(m_directory, at + 2 * n);
            char16_t w = name[n];
            if (c >= u'a' && c <= u'z')
                c = char16_t(c - 32);
            if (w >= u'a' && w <= u'z')
                w = char16_t(w - 32);
            if (c != w)
                return false;
        }
        return n == chars;
    }

    bool CheckEntries(uint32_t entries)
    {
        if (entries == 0 || uint8_t(m_directory[66]) != 5)
            return false;
        for (uint32_t i = 0; i < entries; ++i) {
            const qsizetype at = qsizetype(i) * kEntryBytes;
            const uint8_t type = uint8_t(m_directory[at + 66]);
            const uint16_t nameBytes = U16(m_directory, at + 64);
            if (type != 0 && type != 1 && type != 2 && !(type == 5 && i == 0))
                return false;
            if (nameBytes > 64 || nameBytes % 2 != 0 || (type != 0 && nameBytes < 2))
                return false;
            for (const int link : {68, 72, 76}) {
                const uint32_t to = U32(m_directory, at + link);
                if (to != kNoStream && (to >= entries || to == i))
                    return false;
            }
        }
        // The tree from the root reaches each entry once at most.
        std::vector<bool> seen(entries, false);
        std::vector<uint32_t> pending{0};
        while (!pending.empty()) {
            const uint32_t i = pending.back();
            pending.pop_back();
            if (seen[i])
                return false;
            seen[i] = true;
            for (const int link : {68, 72, 76}) {
                const uint32_t to = U32(m_directory, qsizetype(i) * kEntryBytes + link);
                if (to != kNoStream)
                    pending.push_back(to);
            }
        }
        return true;
    }

    const QByteArray& m_file;
    qsizetype m_sector = 512;
    uint32_t m_sectors = 0;
    std::vector<uint32_t> m_fat;
    QByteArray m_directory;
    QByteArray m_miniFat;
    QByteArray m_miniStream;
    std::vector<uint32_t> m_rootChain;
};

// Sets every DIMENSIONS record of each substream of a BIFF workbook stream to the cells the
// substream really holds (in BIFF8's layout, or BIFF5's for a shorter record); false when those
// still span more than the cell records present allow.
bool BoundSheets(char* const book, const qsizetype size)
{
    qint64 spanned = 0;
    qint64 present = 0;
    std::vector<std::pair<qsizetype, uint16_t>> dimensions;   // of the current substream
    uint32_t rows = 0, columns = 0;
    const auto put16 = [book](qsizetype at, uint32_t v) {
        const uint16_t value = uint16_t(std::min<uint32_t>(v, 0xFFFF));
        std::memcpy(book + at, &value, 2);
    };
    const auto endSheet = [&] {
        for (const auto& [at, length] : dimensions) {
            std::memset(book + at, 0, length >= 14 ? 12 : 8);
            if (length >= 14) {
                std::memcpy(book + at + 4, &rows, 4);
                put16(at + 10, columns);
            } else {
                put16(at + 2, rows);
                put16(at + 6, columns);
            }
        }
        if (!dimensions.empty())
            spanned += qint64(rows) * columns;
        dimensions.clear();
        rows = columns = 0;
    };
    const auto cell = [&](uint32_t row, uint32_t lastColumn) {
        rows = std::max(rows, row + 1);
        columns = std::max(columns, std::min<uint32_t>(lastColumn + 1, 256));
        ++present;
    };
    for (qsizetype at = 0; at + 4 <= size;) {
        const uint16_t type = U16(book, at);
        const uint16_t length = U16(book, at + 2);
        const qsizetype data = at + 4;
        if (data + length > size)
            break;
        switch (type) {
        case 0x0809:   // BOF: a new substream
        case 0x000A:   // EOF
            endSheet();
            break;
        case 0x0200:   // DIMENSIONS: first row, row after the last, first column, column after the last
            if (length >= 10)
                dimensions.emplace_back(data, length);
            break;
        case 0x00BD:   // MULRK, MULBLANK: row, first column, the cells, last column
        case 0x00BE:
            if (length >= 6) {
                cell(U16(book, data), U16(book, data + length - 2));
                present += std::max(0, (length - 6) / (type == 0x00BD ? 6 : 2) - 1);
            }
            break;
        case 0x00FD: case 0x0203: case 0x027E: case 0x0201: case 0x0006: case 0x0205: case 0x0204: case 0x00D6:
            if (length >= 4)
                cell(U16(book, data), U16(book, data + 2));
            break;
        default:
            break;
        }
        at = data + length;
    }
    endSheet();
    return spanned <= std::max(kXlsFreeCells, present * kXlsCellsPerRecord);
}

}  // namespace

std::optional<QByteArray> SoundXls(QByteArray file)
{
    if (file.size() > kMaxXlsBytes)
        return {};
    Container container(file);
    const auto entry = container.Check({u"Workbook", u"Book"});
    if (!entry)
        return {};
    // The stream is bounded where it lies when its sectors follow one another; a scattered one
    // is gathered, bounded and written back.
    if (const auto run = container.InPlace(*entry)) {
        if (!BoundSheets(file.data() + run->at, run->size))
            return {};
        return file;
    }
    auto book = container.Stream(*entry);
    if (!book || !BoundSheets(book->data(), book->size()))
        return {};
    container.PutStream(*entry, *book, file);
    return file;
}

}  // namespace workbook
