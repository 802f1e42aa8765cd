#pragma once
// The application object: starts the client (the main frame, created hidden, with its title),
// keeps the command line for the spreadsheet add-in link, and ends it.
#include "shell/CommandLine.h"

#include <QPointer>
#include <QStringList>

class CMainFrame;

class CPravlenApp {
public:
    CPravlenApp();
    ~CPravlenApp();
    CPravlenApp(const CPravlenApp&) = delete;
    CPravlenApp& operator=(const CPravlenApp&) = delete;

    // Start-up; false when the program must end at once. `arguments` as
    // QCoreApplication::arguments() gives them (the program first).
    bool InitInstance(const QStringList& arguments);
    // End of the program; returns the exit code.
    int ExitInstance(int result);

    // The main frame (null once it is destroyed).
    CMainFrame* GetMainWnd() const;
    const shell::AppCommandLine& CommandLine() const { return m_commandLine; }

    // The one application object of the process (null when none exists).
    static CPravlenApp* Instance();

private:
    QPointer<CMainFrame> m_pMainWnd;
    shell::AppCommandLine m_commandLine;
};
