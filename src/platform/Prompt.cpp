/*
 * Answers message boxes and choosers either from an installed backend or from queued script
 * values, and records every finished prompt. MessageBox and Chooser follow the same path: check
 * the nested loop, pick the source under g_mutex, ask the backend with the mutex released, then
 * lock again to append the record. Scripted mode is on at start, so the backend is used only after
 * both SetBackend and SetScripted(false). All the state is global and guarded by the one mutex.
 */
#include "platform/Prompt.h"

#include "platform/NestedLoops.h"

#include <deque>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
QString g_title = QStringLiteral("Pravlen");
// Not owned: nothing here deletes it, so it must outlive any prompt that uses it.
PromptBackend* g_backend = nullptr;
bool g_scripted = true;
std::deque<int> g_answers;
std::deque<QString> g_paths;
QList<PromptRecord> g_record;

// The row is the button set and the column the default button. MB_YESNO | MB_DEFBUTTON2 is 0x104,
// which gives row 4, column 1: IDNO. Where a set has fewer than three buttons, the spare columns
// repeat its last one.
int DefaultAnswer(unsigned type)
{
    const unsigned buttons = type & MB_TYPEMASK;
    const unsigned def = (type & MB_DEFMASK) >> 8;
    static const int table[6][3] = {
        {IDOK, IDOK, IDOK},
        {IDOK, IDCANCEL, IDCANCEL},
        {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, IDNO},
        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    // Button sets 6 to 15 pass the mask but have no row in the table.
    if (buttons > 5)
        return IDOK;
    return table[buttons][def > 2 ? 0 : def];
}

// Call with g_mutex held, as it reads two guarded fields.
bool UseBackend()
{
    return !g_scripted && g_backend != nullptr;
}

QString Chooser(PromptKind kind, QObject* parent, const QString& caption, const QString& start, const QString& filter)
{
    CheckNestedLoop(QStringLiteral("%1 \"%2\" (%3)")
                        .arg(kind == PromptKind::Folder ? QStringLiteral("folder chooser") : QStringLiteral("file chooser"),
                             caption, start));
    const NestedLoopChecked checked;
    // Copied under the lock and called without it: a dialog may run an event loop in which other
    // code prompts or queues, and g_mutex is not recursive.
    PromptBackend* backend = nullptr;
    QString chosen;
    {
        std::lock_guard lock(g_mutex);
        if (UseBackend()) {
            backend = g_backend;
        } else if (!g_paths.empty()) {
            chosen = g_paths.front();
            g_paths.pop_front();
        }
    }
    if (backend) {
        switch (kind) {
        case PromptKind::OpenFile: chosen = backend->OpenFileName(parent, caption, start, filter); break;
        case PromptKind::SaveFile: chosen = backend->SaveFileName(parent, caption, start, filter); break;
        default: chosen = backend->FolderName(parent, caption, start); break;
        }
    }
    // Recorded once the answer is known, so a prompt opened from within a dialog comes before the
    // outer one in the list.
    std::lock_guard lock(g_mutex);
    g_record.append(PromptRecord{kind, caption, start, 0, filter, 0, chosen});
    return chosen;
}
}  // namespace

void Prompts::SetAppTitle(const QString& title)
{
    std::lock_guard lock(g_mutex);
    g_title = title;
}

QString Prompts::AppTitle()
{
    std::lock_guard lock(g_mutex);
    return g_title;
}

int Prompts::MessageBox(QObject* parent, const QString& text, const QString& caption, unsigned type)
{
    CheckNestedLoop(QStringLiteral("message box \"%1\": %2").arg(caption, text));
    const NestedLoopChecked checked;
    PromptBackend* backend = nullptr;
    int answer = 0;
    {
        std::lock_guard lock(g_mutex);
        if (UseBackend()) {
            backend = g_backend;
        } else if (!g_answers.empty()) {
            answer = g_answers.front();
            g_answers.pop_front();
        } else {
            answer = DefaultAnswer(type);
        }
    }
    if (backend)
        answer = backend->MessageBox(parent, text, caption, type);
    std::lock_guard lock(g_mutex);
    g_record.append(PromptRecord{PromptKind::Message, caption, text, type, {}, answer, {}});
    return answer;
}

int Prompts::AfxMessageBox(const QString& text, unsigned type)
{
    // AppTitle releases g_mutex before MessageBox takes it.
    return MessageBox(nullptr, text, AppTitle(), type);
}

QString Prompts::GetOpenFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter)
{
    return Chooser(PromptKind::OpenFile, parent, caption, start, filter);
}

QString Prompts::GetSaveFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter)
{
    return Chooser(PromptKind::SaveFile, parent, caption, start, filter);
}

QString Prompts::BrowseForFolder(QObject* parent, const QString& caption, const QString& start)
{
    return Chooser(PromptKind::Folder, parent, caption, start, {});
}

void Prompts::SetBackend(PromptBackend* backend)
{
    std::lock_guard lock(g_mutex);
    g_backend = backend;
}

void Prompts::SetScripted(bool scripted)
{
    std::lock_guard lock(g_mutex);
    g_scripted = scripted;
}

void Prompts::QueueAnswer(int answer)
{
    std::lock_guard lock(g_mutex);
    g_answers.push_back(answer);
}

void Prompts::QueuePath(const QString& path)
{
    std::lock_guard lock(g_mutex);
    g_paths.push_back(path);
}

QList<PromptRecord> Prompts::Recorded()
{
    std::lock_guard lock(g_mutex);
    return g_record;
}

// The title, the backend and the scripted flag stay as they were.
void Prompts::ResetScript()
{
    std::lock_guard lock(g_mutex);
    g_answers.clear();
    g_paths.clear();
    g_record.clear();
}

}  // namespace platform
