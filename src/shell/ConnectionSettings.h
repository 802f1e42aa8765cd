#pragma once
// The defaults of the settings record (the record itself: foundation/ConnectionSettings.h).
#include "foundation/ConnectionSettings.h"

namespace shell {

// Zeroes the record and puts in the defaults of every field.
void SetDefaultSettings(ConnectionSettings& settings);
// The call-management options (+1376..+1455) at their defaults.
void SetPhoneBoxDefaults(ConnectionSettings& settings);

}  // namespace shell
