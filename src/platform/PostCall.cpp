/*
 * PostCall appends a call to a locked queue and emits one queued signal for it, so RunOldest takes
 * one entry per event. The pump is created when the application object starts and is its child.
 * Calls posted before that or after its destruction are dropped.
 */
#include "platform/PostCall.h"

#include <QCoreApplication>
#include <QPointer>

#include <deque>
#include <mutex>
#include <utility>

namespace platform {
namespace {

struct PostedCall {
    QPointer<QObject> context;
    std::function<void()> call;
};

std::mutex g_postLock;
std::deque<PostedCall> g_postedCalls;          // guarded by g_postLock
detail::CallPump* g_callPump = nullptr;       // guarded by g_postLock

void RunOldest()
{
    PostedCall posted;
    {
        std::lock_guard lock(g_postLock);
        if (g_postedCalls.empty())
            return;
        // Moved out under the lock but run after it is released, so a call may itself use
        // PostCall.
        posted = std::move(g_postedCalls.front());
        g_postedCalls.pop_front();
    }
    if (posted.context)
        posted.call();
}

void CreatePump()
{
    auto* pump = new detail::CallPump(QCoreApplication::instance());
    QObject::connect(pump, &detail::CallPump::Pending, pump, &RunOldest, Qt::QueuedConnection);
    std::lock_guard lock(g_postLock);
    g_callPump = pump;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CreatePump)

detail::CallPump::~CallPump()
{
    // Declared before the lock, so the dropped calls are destroyed after it is released and their
    // captures may post again.
    std::deque<PostedCall> dropped;
    std::lock_guard lock(g_postLock);
    if (g_callPump == this) {
        g_callPump = nullptr;
        dropped.swap(g_postedCalls);
    }
}

void PostCall(QObject* context, std::function<void()> call)
{
    PostedCall posted{QPointer<QObject>(context), std::move(call)};
    std::lock_guard lock(g_postLock);
    if (!g_callPump || !context)
        return;  // dropped: `posted` is destroyed after the lock is released
    g_postedCalls.push_back(std::move(posted));
    emit g_callPump->Pending();
}

}  // namespace platform
