// .xlsx books: opened, every sheet selected and every cell read.
#include "FuzzSupport.h"

#include "transfer/workbook/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (auto book = workbook::OpenXlsx(fuzz::AsFile(data, size, ".xlsx")))
        fuzz::ReadEveryCell(*book);
    return 0;
}
