/*
 * Carries numbered messages to QObjects as a single custom Qt event type. A posted message waits
 * as a PostCall closure and becomes a MessageEvent only when that closure runs; a sent one is
 * built on the caller's stack and handled before the call returns. Either way the target's event()
 * is expected to pass it to DispatchMessageEvent, which leaves the receiver's answer in the
 * event's result.
 */
#include "platform/WindowMessages.h"

#include "platform/PostCall.h"

#include <QHash>
#include <memory>
#include <mutex>
#include <utility>

namespace platform {

MessageEvent::MessageEvent(unsigned message_, WPARAM wParam_, LPARAM lParam_, std::function<void()> discard_)
    : QEvent(EventType()), message(message_), wParam(wParam_), lParam(lParam_), discard(std::move(discard_))
{
}

MessageEvent::~MessageEvent()
{
    if (discard)
        discard();
}

QEvent::Type MessageEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool DispatchMessageEvent(QEvent* event, MessageReceiver* receiver)
{
    if (event->type() != MessageEvent::EventType())
        return false;
    auto* msg = static_cast<MessageEvent*>(event);
    msg->result = receiver->OnMessage(msg->message, msg->wParam, msg->lParam);
    return true;
}

namespace {

// What a posted message owns, freed when the message was never delivered.
struct PostedOwnership {
    std::function<void()> discard;
    ~PostedOwnership()
    {
        if (discard)
            discard();
    }
};

}  // namespace

void PostMessage(QObject* target, unsigned message, WPARAM wParam, LPARAM lParam, std::function<void()> discard)
{
    auto owned = std::make_shared<PostedOwnership>();
    owned->discard = std::move(discard);
    PostCall(target, [target, message, wParam, lParam, owned] {
        // The exchange moves the cleanup out of the shared holder into the event, so it runs once:
        // from the event if this closure runs, from ~PostedOwnership if it is dropped uncalled.
        MessageEvent event(message, wParam, lParam, std::exchange(owned->discard, nullptr));
        QCoreApplication::sendEvent(target, &event);
    });
}

LRESULT SendMessage(QObject* target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    MessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.result;
}

unsigned RegisterWindowMessage(const QString& name)
{
    static std::mutex mutex;
    static QHash<QString, unsigned> names;
    std::lock_guard lock(mutex);
    auto it = names.constFind(name);
    if (it != names.cend())
        return *it;
    // Numbers follow the count of names: the first gets 0xC000, the second 0xC001. Names are never
    // removed, so a number is not reused.
    const unsigned id = 0xC000u + static_cast<unsigned>(names.size());
    names.insert(name, id);
    return id;
}

}  // namespace platform
