// .xlsx books: opened, every sheet selected and every cell read.
#include "FuzzSupport.h"

#include "transfer/workbook/Workbook.h"

namespace {

void ReadEverything(workbook::Book& book)
{
    for (int s = 0; s < book.SheetNames().size(); ++s) {
        if (!book.SelectSheet(s))
            continue;
        for (int r = 1; r <= book.RowCount(); ++r)
            for (int c = 1; c <= book.ColumnCount(); ++c)
                book.Value(r, c);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (auto book = workbook::OpenXlsx(fuzz::AsFile(data, size, ".xlsx")))
        ReadEverything(*book);
    return 0;
}
