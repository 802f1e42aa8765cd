#include "transfer/CompoundFile.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <vector>

namespace transfer {
namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kIdsPerSector = kSectorSize / 4;   // FAT entries in one sector
constexpr uint32_t kHeaderDifat = 109;                // FAT sector ids kept in the header
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kDirEntrySize = 128;
static_assert(76 + 4 * kHeaderDifat == kSectorSize, "the header's DIFAT fills the header sector");
static_assert(4 * kDirEntrySize == kSectorSize, "four directory entries to a sector");

void Put16(char* p, uint16_t v)
{
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

void Put32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t DivUp(uint64_t a, uint32_t b)
{
    return static_cast<uint32_t>((a + b - 1) / b);
}

// One directory entry: name (64 bytes of UTF-16) at 0, name length at 64, type at 66,
// colour at 67, siblings at 68 and 72, child at 76, start sector at 116, size at 120.
void DirectoryEntry(char* p, const QString& name, uint8_t type, uint32_t child, uint32_t start, uint32_t size)
{
    std::memset(p, 0, 128);
    const QString n = name.left(31);
    for (qsizetype i = 0; i < n.size(); ++i)
        Put16(p + 2 * i, n.at(i).unicode());
    Put16(p + 64, static_cast<uint16_t>((n.size() + 1) * 2));   // length with the terminator
    p[66] = static_cast<char>(type);
    p[67] = 1;   // black
    Put32(p + 68, kNoStream);
    Put32(p + 72, kNoStream);
    Put32(p + 76, child);
    Put32(p + 116, start);
    Put32(p + 120, size);
}

void EmptyEntry(char* p)
{
    std::memset(p, 0, 128);
    Put32(p + 68, kNoStream);
    Put32(p + 72, kNoStream);
    Put32(p + 76, kNoStream);
}

}  // namespace

bool WriteCompoundFile(QIODevice& out, const QString& name, const QByteArray& stream)
{
    const uint64_t streamSize = std::max<uint64_t>(static_cast<uint64_t>(stream.size()), kMiniCutoff);
    if (streamSize > 0x7FFF0000ull)   // sector ids and the stream size stay well inside 32 bits
        return false;

    // Sectors in file order: stream data, one directory sector, FAT sectors, DIFAT sectors.
    const uint32_t dataSectors = DivUp(streamSize, kSectorSize);
    const uint32_t dirSectors = 1;
    uint32_t fatSectors = 0;
    uint32_t difatSectors = 0;
    for (;;) {
        const uint32_t total = dataSectors + dirSectors + fatSectors + difatSectors;
        const uint32_t needFat = DivUp(total, kIdsPerSector);
        const uint32_t needDifat = needFat > kHeaderDifat ? DivUp(needFat - kHeaderDifat, kIdsPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const uint32_t dirStart = dataSectors;
    const uint32_t fatStart = dirStart + dirSectors;
    const uint32_t difatStart = fatStart + fatSectors;

    // Header.
    char header[kSectorSize];
    std::memset(header, 0, sizeof header);
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header, signature, 8);
    Put16(header + 24, 0x003E);   // minor version
    Put16(header + 26, 0x0003);   // major version 3
    Put16(header + 28, 0xFFFE);   // little-endian
    Put16(header + 30, 9);        // 512-byte sectors
    Put16(header + 32, 6);        // 64-byte mini sectors
    Put32(header + 44, fatSectors);
    Put32(header + 48, dirStart);
    Put32(header + 56, kMiniCutoff);
    Put32(header + 60, kEndOfChain);   // no mini FAT
    Put32(header + 64, 0);
    Put32(header + 68, difatSectors ? difatStart : kEndOfChain);
    Put32(header + 72, difatSectors);
    for (uint32_t i = 0; i < kHeaderDifat; ++i)
        Put32(header + 76 + 4 * i, i < fatSectors ? fatStart + i : kFreeSect);
    if (out.write(header, kSectorSize) != kSectorSize)
        return false;

    // Stream data, padded to whole sectors (and to the mini-stream cut-off).
    if (!stream.isEmpty() && out.write(stream) != stream.size())
        return false;
    const uint64_t pad = static_cast<uint64_t>(dataSectors) * kSectorSize - static_cast<uint64_t>(stream.size());
    if (pad) {
        const QByteArray zeros(static_cast<qsizetype>(pad), '\0');
        if (out.write(zeros) != zeros.size())
            return false;
    }

    // Directory: the root storage and the stream, two unused entries.
    char dir[kSectorSize];
    DirectoryEntry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    DirectoryEntry(dir + 128, name, 2, kNoStream, 0, static_cast<uint32_t>(streamSize));
    EmptyEntry(dir + 256);
    EmptyEntry(dir + 384);
    if (out.write(dir, kSectorSize) != kSectorSize)
        return false;

    // FAT.
    std::vector<uint32_t> fat(static_cast<size_t>(fatSectors) * kIdsPerSector, kFreeSect);
    for (uint32_t i = 0; i < dataSectors; ++i)
        fat[i] = i + 1 < dataSectors ? i + 1 : kEndOfChain;
    fat[dirStart] = kEndOfChain;
    for (uint32_t i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = kFatSect;
    for (uint32_t i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = kDifSect;
    QByteArray block(static_cast<qsizetype>(fat.size() * 4), '\0');
    for (size_t i = 0; i < fat.size(); ++i)
        Put32(block.data() + 4 * i, fat[i]);
    if (out.write(block) != block.size())
        return false;

    // DIFAT sectors: the FAT sector ids past the first 109, 127 a sector, then the next one.
    if (difatSectors) {
        QByteArray difat(static_cast<qsizetype>(difatSectors) * kSectorSize, '\0');
        uint32_t next = kHeaderDifat;
        for (uint32_t s = 0; s < difatSectors; ++s) {
            char* p = difat.data() + static_cast<qsizetype>(s) * kSectorSize;
            for (uint32_t i = 0; i < kIdsPerSector - 1; ++i, ++next)
                Put32(p + 4 * i, next < fatSectors ? fatStart + next : kFreeSect);
            Put32(p + 4 * (kIdsPerSector - 1), s + 1 < difatSectors ? difatStart + s + 1 : kEndOfChain);
        }
        if (out.write(difat) != difat.size())
            return false;
    }
    return true;
}

}  // namespace transfer
