#include "program/ui/ProgramSetup.h"
#include "shell/ui/CMainFrame.h"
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
    program::InstallChinese(app);
    program::RegisterSubsystems();

    CPravlenApp theApp;
    if (!theApp.InitInstance(QCoreApplication::arguments()))
        return 1;
    program::RegisterWithFrame(theApp.GetMainWnd());
    return theApp.ExitInstance(app.exec());
}
