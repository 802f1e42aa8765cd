// Jet files as the client reads a backup: in the helper, whose end must leave this process
// well and nothing at the target.
#include "FuzzSupport.h"

#include "foundation/jet/JetProcess.h"

#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString target = fuzz::Folder() + QStringLiteral("/copy.db");
    QString error;
    if (!jet::CopyToSqliteApart(fuzz::AsFile(data, size, ".mdb"), target, QString(), &error) && QFile::exists(target))
        std::abort();
    QFile::remove(target);
    return 0;
}
