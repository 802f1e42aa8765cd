#include "platform/NestedLoops.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <deque>
#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Deferred {
    QPointer<QObject> context;
    std::function<void()> call;
};

// The user-interface thread's own state: nothing here is touched from another thread.
int g_depth = 0;
std::deque<Deferred> g_deferred;
bool g_flushQueued = false;

std::mutex g_checkMutex;
NestedLoopCheck g_check;
thread_local int t_checked = 0;

void Flush();

void QueueFlush()
{
    if (g_flushQueued || g_deferred.empty() || !QCoreApplication::instance())
        return;
    g_flushQueued = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &Flush, Qt::QueuedConnection);
}

// Runs the deferred calls from the event loop. A loop that opened since the flush was queued
// (and delivers it) keeps them waiting until it returns; a call that itself opens a loop runs
// whole before the next one starts.
void Flush()
{
    g_flushQueued = false;
    while (g_depth == 0 && !g_deferred.empty()) {
        Deferred next = std::move(g_deferred.front());
        g_deferred.pop_front();
        if (next.context)
            next.call();
    }
}

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

NestedLoop::NestedLoop(const QString& what)
{
    Q_ASSERT(OnUiThread());
    if (t_checked == 0)
        CheckNestedLoop(what);
    ++g_depth;
}

NestedLoop::~NestedLoop()
{
    if (--g_depth == 0)
        QueueFlush();
}

int NestedLoopDepth()
{
    return g_depth;
}

void SetNestedLoopCheck(NestedLoopCheck check)
{
    std::lock_guard lock(g_checkMutex);
    g_check = std::move(check);
}

void CheckNestedLoop(const QString& what)
{
    NestedLoopCheck check;
    {
        std::lock_guard lock(g_checkMutex);
        check = g_check;
    }
    if (check)
        check(what);
}

NestedLoopChecked::NestedLoopChecked()
{
    ++t_checked;
}

NestedLoopChecked::~NestedLoopChecked()
{
    --t_checked;
}

void AfterNestedLoops(QObject* context, std::function<void()> call)
{
    Q_ASSERT(OnUiThread());
    if (!context)
        return;
    g_deferred.push_back(Deferred{QPointer<QObject>(context), std::move(call)});
    if (g_depth == 0)
        QueueFlush();
}

}  // namespace platform
