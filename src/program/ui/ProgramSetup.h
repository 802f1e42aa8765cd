#pragma once
// What the program sets up around its main frame: Qt's own texts in Chinese with a Chinese
// locale, every subsystem's pages, send lists and dialogs, and the registrations that need the
// frame. The program's main and the tests that run the whole client call the same functions.
class CMainFrame;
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

}  // namespace program
