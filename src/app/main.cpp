#include "platform/NestedLoops.h"
#include "program/ui/ProgramSetup.h"
#include "public/ado/AdoLog.h"
#include "public/ado/OpenWork.h"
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
    // No transaction or statement in progress may stay open while a question or another
    // nested loop runs, however it was begun: the connections of the thread are asked, and one
    // that holds either is written to the log.
    platform::SetNestedLoopCheck([](const QString& what) {
        const QStringList open = ado::OpenOnThisThread();
        if (!open.isEmpty())
            ado::LogSqlError(QStringLiteral("Warning: 事务未结束时运行了: %1 (%2)").arg(what, open.join(QStringLiteral("; "))));
    });
    program::SetUpProgram(app);

    CPravlenApp theApp;
    if (!program::StartProgram(theApp, QCoreApplication::arguments()))
        return 1;
    return theApp.ExitInstance(QApplication::exec());
}
