#include "platform/HiddenInMessages.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct Hiding {
    std::mutex lock;
    std::vector<const QStringList*> texts;   // of each living HiddenInMessages
    // Kept once set: a message that reaches the filter just as the last texts go still goes on.
    QtMessageHandler previous = nullptr;
};

Hiding& State()
{
    static Hiding state;
    return state;
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A message written while one is handed on here (by the next handler, or by a handler
    // installed on top of this one that hands on to it again) goes no further: nothing loops.
    thread_local bool inside = false;
    if (inside)
        return;
    inside = true;
    Hiding& state = State();
    QString text = message;
    QtMessageHandler next = nullptr;
    {
        std::lock_guard lock(state.lock);
        next = state.previous;
        // The longest first, whichever hiding it belongs to: a text is hidden whole before a
        // part of it.
        std::vector<const QString*> hidden;
        for (const QStringList* texts : state.texts) {
            for (const QString& t : *texts)
                hidden.push_back(&t);
        }
        std::stable_sort(hidden.begin(), hidden.end(),
                         [](const QString* a, const QString* b) { return a->size() > b->size(); });
        for (const QString* t : hidden)
            text.replace(*t, HiddenInMessages::Replacement());
    }
    if (next)
        next(type, context, text);
    inside = false;
}

}  // namespace

HiddenInMessages::HiddenInMessages(QStringList texts) : m_texts(std::move(texts))
{
    m_texts.removeAll(QString());
    Hiding& state = State();
    std::lock_guard lock(state.lock);
    state.texts.push_back(&m_texts);
    if (state.texts.size() == 1)
        state.previous = qInstallMessageHandler(Filter);
}

HiddenInMessages::~HiddenInMessages()
{
    Hiding& state = State();
    std::lock_guard lock(state.lock);
    state.texts.erase(std::find(state.texts.begin(), state.texts.end(), &m_texts));
    if (!state.texts.empty())
        return;
    // A handler installed on top of the filter meanwhile stays installed: the filter, which it
    // may hand on to, hands on unchanged from now on.
    const QtMessageHandler current = qInstallMessageHandler(state.previous);
    if (current != Filter)
        qInstallMessageHandler(current);
}

}  // namespace platform
