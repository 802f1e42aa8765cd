/*
 * Publishes the application object through g_app, creates the main frame and ties the end of the
 * event loop to the frame's destruction.
 */
#include "shell/ui/CPravlenApp.h"

#include "shell/AppInfo.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/ShellIcons.h"

#include <QApplication>

namespace {
CPravlenApp* g_app = nullptr;
}

CPravlenApp::CPravlenApp()
{
    g_app = this;
}

CPravlenApp::~CPravlenApp()
{
    // The QPointer is null if the frame is already gone, and deleting null does nothing. g_app is
    // cleared afterwards, so Instance() still answers while the frame is being destroyed.
    delete m_pMainWnd.data();
    if (g_app == this)
        g_app = nullptr;
}

CPravlenApp* CPravlenApp::Instance()
{
    return g_app;
}

CMainFrame* CPravlenApp::GetMainWnd() const
{
    return m_pMainWnd.data();
}

bool CPravlenApp::InitInstance(const QStringList& arguments)
{
    QApplication::setWindowIcon(shell::AppIcon());
    // The program stays alive while its main frame is hidden; it ends when the frame is gone.
    QApplication::setQuitOnLastWindowClosed(false);

    m_commandLine = shell::ParseCommandLine(arguments.mid(1));

    auto* frame = new CMainFrame;
    if (frame->Create() != 0) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    // Needed because closing the last window no longer quits; queued, so quit() runs after the
    // frame's destructor has finished.
    QObject::connect(frame, &QObject::destroyed, QCoreApplication::instance(), [] { QCoreApplication::quit(); },
                     Qt::QueuedConnection);

    frame->hide();
    frame->setWindowTitle(QString::fromUtf16(shell::kMainTitle));
    return true;
}

int CPravlenApp::ExitInstance(int result)
{
    return result;
}
