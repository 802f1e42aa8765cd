// bench_ReceivedFaxBench [rows]: 100,000 received messages (by default) listed on the received-
// fax page's all-records view, beside the same rows read with the raw SQLCipher C API and put
// into a CReportCtrl directly in the same run, on two copies of one encrypted database. Best of
// five runs each. Target: the page within 2x of raw.
#include "ReceivedRowsBench.h"
#include "faxmms/server/ui/CFFaxJS.h"

int main(int argc, char** argv)
{
    return bench::received::RunPageBench<CFFaxJS>(argc, argv, 100000, "ReceivedFaxBench",
                                                  "the received-fax page (all records)");
}
