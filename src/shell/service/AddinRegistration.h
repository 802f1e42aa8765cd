#pragma once
// The spreadsheet add-in's registration. This platform has no component registry, so there is
// nothing to register: the layer keeps the choice the system settings last confirmed
// (AddinOff), and the add-in link reads it.
#include <functional>
#include <optional>

namespace service {

// Records the add-in as registered (`on`) or unregistered.
void RegisterAddin(bool on);
// The last choice recorded in this process; nothing before the first.
std::optional<bool> AddinRegistered();
void ResetAddinRegistration();
// Called with each choice recorded from now on (the add-in link listens or stops); one listener.
void SetAddinRegistrationListener(std::function<void(bool on)> listener);

}  // namespace service
