#include "platform/NestedLoops.h"
#include "program/ui/ProgramSetup.h"
#include "public/ado/AdoLog.h"
#include "public/ado/AdoTransaction.h"
#include "shell/ui/CPravlenApp.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Pravlen %s\n", PRAVLEN_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // No transaction may stay open while a question or another nested loop runs: one that
    // does is written to the log.
    platform::SetNestedLoopCheck([](const QString& what) {
        if (CAdoTransaction::OpenOnThisThread() > 0)
            ado::LogSqlError(QStringLiteral("Warning: 事务未结束时运行了: %1").arg(what));
    });
    program::SetUpProgram(app);

    CPravlenApp theApp;
    if (!program::StartProgram(theApp, QCoreApplication::arguments()))
        return 1;
    return theApp.ExitInstance(QApplication::exec());
}
