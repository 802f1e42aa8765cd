#pragma once
// Every message box, question and file or folder chooser goes through this service. The
// program installs a backend that shows Qt dialogs; tests queue answers beforehand and read
// back every prompt (caption, text, icon) afterwards.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {

// Message box styles and answers keep their numeric values (IDOK = 1, IDYES = 6, ...).
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum class PromptKind { Message, OpenFile, SaveFile, Folder };

struct PromptRecord {
    PromptKind kind = PromptKind::Message;
    QString caption;
    QString text;        // message text, or the chooser's start folder / file name
    unsigned type = 0;   // MB_* style of a message box
    QString filter;      // file choosers: the filter text
    int answer = 0;      // the answer given (IDOK..IDNO) for message boxes
    QString chosen;      // the path given for choosers ("" when cancelled)
};

class PromptBackend {
public:
    virtual ~PromptBackend() = default;
    virtual int MessageBox(QObject* parent, const QString& text, const QString& caption, unsigned type) = 0;
    virtual QString OpenFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter) = 0;
    virtual QString SaveFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter) = 0;
    virtual QString FolderName(QObject* parent, const QString& caption, const QString& start) = 0;
};

class Prompts {
public:
    // The program's title, the caption of AfxMessageBox.
    static void SetAppTitle(const QString& title);
    static QString AppTitle();

    static int MessageBox(QObject* parent, const QString& text, const QString& caption, unsigned type = MB_OK);
    static int AfxMessageBox(const QString& text, unsigned type = MB_OK);
    static QString GetOpenFileName(QObject* parent, const QString& caption, const QString& start = {}, const QString& filter = {});
    static QString GetSaveFileName(QObject* parent, const QString& caption, const QString& start = {}, const QString& filter = {});
    static QString BrowseForFolder(QObject* parent, const QString& caption, const QString& start = {});

    // The backend that shows real dialogs (installed by the GUI at start-up). Without one,
    // or while scripted, answers come from the script.
    static void SetBackend(PromptBackend* backend);

    // Test scripting. Scripted prompts take the next queued answer; with none queued a
    // message box gives its default button and a chooser gives "" (cancelled).
    static void SetScripted(bool scripted);
    static void QueueAnswer(int answer);
    static void QueuePath(const QString& path);
    static QList<PromptRecord> Recorded();
    static void ResetScript();   // clears the queue and the record
};

// Short forms used all over the client.
inline int AfxMessageBox(const QString& text, unsigned type = MB_OK)
{
    return Prompts::AfxMessageBox(text, type);
}

}  // namespace platform
