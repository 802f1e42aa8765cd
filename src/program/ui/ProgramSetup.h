#pragma once
// What the program sets up around its main frame: Qt's own texts in Chinese with a Chinese
// locale, every subsystem's pages, send lists and dialogs, and the registrations that need the
// frame. The program's main and the tests that run the whole client both start it through
// SetUpProgram and StartProgram.
#include <QStringList>

class CMainFrame;
class CPravlenApp;
class QCoreApplication;

namespace program {

// Loads Qt's Chinese translations (standard dialogs, message-box buttons, the context menus
// of edits) with the few texts they lack, and makes Chinese (China) the default locale. False
// when Qt's translations are not installed; the locale is set either way.
bool InstallChinese(QCoreApplication& app);
// Before the main frame is made: prompts, pages, send lists and the dialogs they open.
void RegisterSubsystems();
// Once the main frame exists: the commands and dialogs that talk to it.
void RegisterWithFrame(CMainFrame* frame);

// Once per process, before the first main frame: InstallChinese and RegisterSubsystems.
void SetUpProgram(QCoreApplication& app);
// Makes the main frame (the start-up of `theApp` with the program's arguments) and registers
// what needs it; false when the start-up ends the program.
bool StartProgram(CPravlenApp& theApp, const QStringList& arguments);

}  // namespace program
