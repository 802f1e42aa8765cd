#include "program/ui/ProgramSetup.h"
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
    program::SetUpProgram(app);

    CPravlenApp theApp;
    if (!program::StartProgram(theApp, QCoreApplication::arguments()))
        return 1;
    return theApp.ExitInstance(QApplication::exec());
}
