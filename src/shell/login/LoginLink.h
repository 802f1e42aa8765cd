#pragma once
// What the server link is told of the settings record before every connect.
#include "shell/ConnectionSettings.h"
#include "shell/net/LinkOptions.h"

namespace shell {

LinkOptions LinkOptionsFrom(const ConnectionSettings& settings);

}  // namespace shell
