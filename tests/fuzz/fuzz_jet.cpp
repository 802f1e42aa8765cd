// Jet files as the client reads a backup: in the helper, whose end must leave this process
// well and nothing at the target. The helper may end on a hostile file (that is what it is
// there for): under a sanitizer its reports of such an end are expected here, not counted
// against the run.
#include "FuzzSupport.h"
#include "../support/SanitizerReports.h"

#include "foundation/jet/JetProcess.h"

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString target = fuzz::Folder() + QStringLiteral("/copy.db");
    QString error;
    const testenv::ExpectedReports helperEnds;
    if (!jet::CopyToSqliteApart(fuzz::AsFile(data, size, ".mdb"), target, QString(), &error) && QFile::exists(target))
        std::abort();
    QFile::remove(target);
    return 0;
}
