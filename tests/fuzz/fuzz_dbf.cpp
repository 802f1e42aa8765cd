// dBASE tables with a FoxPro memo file: the input's first half is the table, the rest the memo.
#include "FuzzSupport.h"

#include "foundation/dbf/Dbf.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t half = size / 2;
    const QString table = fuzz::AsFile(data, half, ".dbf");
    fuzz::AsFile(data + half, size - half, ".fpt");
    Dbf dbf;
    if (dbf.Open(QFile::encodeName(table).constData()) != 1)
        return 0;
    const int32_t records = std::min<int32_t>(dbf.RecordCount(), 1000);
    for (int32_t r = 1; r <= records; ++r) {
        if (dbf.GoTo(r) != 1)
            break;
        for (const char* name : {"NAME", "NOTE", "AGE", "MEMO"}) {
            char out[512];
            dbf.GetFieldText(out, sizeof out, name);
            int32_t offset = 0, length = 0;
            dbf.GetMemo(offset, length, name);
        }
    }
    dbf.Close();
    return 0;
}
