/*
 * Hands a save's outcome from the writer's thread to the list's thread under a lock, and runs an
 * optional hook before rows are written.
 */
#include "shell/sendlist/SavedIds.h"

#include <utility>

namespace sendlist {

void SavedIdsSlot::Put(SavedIds saved)
{
    std::lock_guard lock(m_lock);
    m_saved = std::move(saved);
}

std::optional<SavedIds> SavedIdsSlot::Take()
{
    std::lock_guard lock(m_lock);
    return std::exchange(m_saved, std::nullopt);
}

namespace {

std::mutex g_hookLock;
std::function<void()> g_beforeRowsWrite;

}  // namespace

void SetBeforeRowsWrite(std::function<void()> hook)
{
    std::lock_guard lock(g_hookLock);
    g_beforeRowsWrite = std::move(hook);
}

void BeforeRowsWrite()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(g_hookLock);
        hook = g_beforeRowsWrite;
    }
    // Called on a copy, outside the lock, so a blocking hook doesn't hold up SetBeforeRowsWrite.
    if (hook)
        hook();
}

}  // namespace sendlist
