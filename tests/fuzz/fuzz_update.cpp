// Update chunks (reply 124) for a download of two files.
#include "FuzzSupport.h"

#include "shell/update/UpdateFiles.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<update::UpdateFileEntry> entries(2);
    std::memset(entries.data(), 0, entries.size() * sizeof(update::UpdateFileEntry));
    std::memcpy(entries[0].Path, u"Selvary\\big.bin", sizeof u"Selvary\\big.bin");
    std::memcpy(entries[1].Path, u"small.txt", sizeof u"small.txt");
    update::Download download;
    if (!download.Begin(fuzz::Folder() + QStringLiteral("/update"), entries))
        return 0;
    // The input is a run of chunks, each behind its 16-bit length.
    for (size_t at = 0; at + 2 <= size;) {
        const size_t length = std::min<size_t>(size - at - 2, size_t(data[at]) | size_t(data[at + 1]) << 8);
        download.OnChunk(QByteArrayView(reinterpret_cast<const char*>(data) + at + 2, qsizetype(length)));
        at += length + 2;
    }
    download.Discard();
    return 0;
}
