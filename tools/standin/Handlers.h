#pragma once
// Command handlers of the stand-in that the demo run and tests share. Each feature adds its
// handler here (or in a file beside it) and registers it by command code.
#include <memory>

namespace standin {

class StandIn;
class LoginDirectory;
class PublicBookDirectory;

// The keep-alive answer: code 100 with the request's body.
void InstallKeepAlive(StandIn& server);
// Every handler the executable serves. Without `accounts` only keep-alives are answered.
// With them: login and the account list (code 30) from `accounts`, keep-alives of logged-in
// sessions (by the head's user ID, on any connection), the requests after login, and the
// public-book download from `books` (none: every enterprise's book is empty) with the group
// moves applied to it.
void InstallDefaultHandlers(StandIn& server, std::shared_ptr<const LoginDirectory> accounts = nullptr,
                            std::shared_ptr<PublicBookDirectory> books = nullptr);

}  // namespace standin
