#pragma once
// Window messages between objects of the UI thread. WM_USER+N codes keep their numbers.
// PostMessage queues a message for a target on the user-interface thread (safe from any
// thread, delivered in order through PostCall as a MessageEvent); SendMessage delivers it at
// once and returns the result.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>

namespace platform {

using WPARAM = quintptr;
using LPARAM = qintptr;
using LRESULT = qintptr;

constexpr unsigned WM_USER = 0x0400;

class MessageEvent : public QEvent {
public:
    MessageEvent(unsigned message, WPARAM wParam, LPARAM lParam, std::function<void()> discard = {});
    ~MessageEvent() override;
    static QEvent::Type EventType();

    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    // Frees what the message owns. Runs when the event is destroyed, after it was handled or
    // when it was never delivered (target gone), unless a handler took ownership with Take().
    std::function<void()> discard;
    // A handler that takes over what lParam owns sets this.
    void Take() { discard = nullptr; }
};

// Implemented by objects that receive window messages. Such an object calls
// DispatchMessageEvent from its event() override.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual LRESULT OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) = 0;
};

// Returns true when `event` was a window message and was handed to `receiver`.
bool DispatchMessageEvent(QEvent* event, MessageReceiver* receiver);

void PostMessage(QObject* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0,
                 std::function<void()> discard = {});
LRESULT SendMessage(QObject* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

// Registered window messages (RegisterWindowMessage): one number per name, above 0xC000.
unsigned RegisterWindowMessage(const QString& name);

}  // namespace platform
