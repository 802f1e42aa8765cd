// bench_InboxPageBench [rows]: 200,000 received messages (by default) listed on the inbox's
// all-records page, beside the same rows read with the raw SQLCipher C API and put into a
// CReportCtrl directly (the same texts, image and item data per row, newest on top) in the
// same run, on two copies of one encrypted database. Best of five runs each. Target: the page
// within 2x of raw.
#include "ReceivedRowsBench.h"
#include "sms/inbox/ui/CFSmsJS.h"

int main(int argc, char** argv)
{
    return bench::received::RunPageBench<CFSmsJS>(argc, argv, 200000, "InboxPageBench", "the all-records page");
}
