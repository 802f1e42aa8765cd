/*
 * Keeps the last add-in choice in one atomic and passes each new choice to a single listener,
 * which hears only of choices made after it was set.
 */
#include "shell/service/AddinRegistration.h"

#include <atomic>

namespace service {

namespace {
// -1 none recorded, 0 unregistered, 1 registered.
std::atomic<int> g_registered{-1};
std::function<void(bool)>& Listener()
{
    static std::function<void(bool)> listener;
    return listener;
}
}  // namespace

void RegisterAddin(bool on)
{
    // Stored before the listener runs, so a listener that asks AddinRegistered() already gets the
    // new value.
    g_registered = on ? 1 : 0;
    if (Listener())
        Listener()(on);
}

void SetAddinRegistrationListener(std::function<void(bool on)> listener)
{
    Listener() = std::move(listener);
}

std::optional<bool> AddinRegistered()
{
    const int state = g_registered.load();
    return state < 0 ? std::nullopt : std::optional<bool>(state == 1);
}

void ResetAddinRegistration()
{
    g_registered = -1;
}

}  // namespace service
