/*
 * Prepares the process a fuzz target runs in and gives targets their input as a file or a walk
 * through a workbook. LLVMFuzzerInitialize has to run first, since Folder and AsFile use the
 * folder it creates.
 */
#include "FuzzSupport.h"

#include "foundation/jet/JetProcess.h"
#include "platform/CodePage.h"
#include "transfer/workbook/Workbook.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace fuzz {
namespace {
std::unique_ptr<QTemporaryDir> g_folder;
}

QString Folder()
{
    return g_folder->path();
}

QString AsFile(const uint8_t* data, size_t size, const char* suffix)
{
    const QString path = Folder() + QStringLiteral("/input") + QString::fromLatin1(suffix);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    // The file is closed, and so flushed, as the function returns, before the caller can open the
    // path.
    return path;
}

void ReadEveryCell(workbook::Book& book)
{
    for (int s = 0; s < book.SheetNames().size(); ++s) {
        if (!book.SelectSheet(s))
            continue;
        // Rows and columns count from 1, sheets from 0.
        for (int r = 1; r <= book.RowCount(); ++r)
            for (int c = 1; c <= book.ColumnCount(); ++c)
                book.Value(r, c);
    }
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::g_folder = std::make_unique<QTemporaryDir>();
    qputenv("PRAVLEN_HOME", fuzz::g_folder->path().toLocal8Bit());
    platform::SetAnsiCodePage("GBK");
    jet::SetHelperProgram(QStringLiteral(PRAVLEN_JET_HELPER));
    return 0;
}
