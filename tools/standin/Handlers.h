#pragma once
// Command handlers of the stand-in that the demo run and tests share. Each feature adds its
// handler here (or in a file beside it) and registers it by command code.
#include <memory>

namespace standin {

class StandIn;
class LoginDirectory;

// The keep-alive answer: code 100 with the request's body.
void InstallKeepAlive(StandIn& server);
// Every handler the executable serves; login answers and the account list (code 30) come
// from `accounts` (none: such requests get no answer).
void InstallDefaultHandlers(StandIn& server, std::shared_ptr<const LoginDirectory> accounts = nullptr);

}  // namespace standin
