/*
 * Maps 32-bit ids to live windows and back, with both tables guarded by one mutex, so that other
 * threads can post by id. Register hands out an id and ties its removal to the window's
 * destruction. Post looks the id up and posts under that same lock, so a window being destroyed
 * waits for a running post.
 */
#include "devices/modem/WindowRegistry.h"

#include <QHash>

#include <mutex>

namespace modem::WindowRegistry {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<int32_t, QObject*> windows;
    QHash<QObject*, int32_t> ids;
    int32_t next = 1;
};

Registry& Instance()
{
    static Registry registry;
    return registry;
}

}  // namespace

int32_t Register(QObject* window)
{
    if (!window)
        return 0;
    Registry& r = Instance();
    std::lock_guard lock(r.mutex);
    if (auto it = r.ids.constFind(window); it != r.ids.cend())
        return *it;
    int32_t id = r.next;
    while (id == 0 || r.windows.contains(id))
        ++id;
    r.next = id + 1;
    r.windows.insert(id, window);
    r.ids.insert(window, id);
    // Direct: runs in the destructor, before the window's memory goes, and waits for a post
    // that is under way.
    QObject::connect(window, &QObject::destroyed, window, [id] { Unregister(id); }, Qt::DirectConnection);
    return id;
}

void Unregister(int32_t id)
{
    Registry& r = Instance();
    std::lock_guard lock(r.mutex);
    if (QObject* window = r.windows.take(id))
        r.ids.remove(window);
}

bool Post(int32_t id, unsigned message, platform::WPARAM wParam, platform::LPARAM lParam,
          std::function<void()> discard)
{
    Registry& r = Instance();
    std::unique_lock lock(r.mutex);
    QObject* window = r.windows.value(id);
    if (!window) {
        // Released before discard runs: the mutex is not recursive, so a discard that came back
        // into the registry would deadlock.
        lock.unlock();
        if (discard)
            discard();
        return false;
    }
    platform::PostMessage(window, message, wParam, lParam, std::move(discard));
    return true;
}

}  // namespace modem::WindowRegistry
