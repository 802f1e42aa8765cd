#pragma once
// Command handlers of the stand-in that the demo run and tests share. Each feature adds its
// handler here (or in a file beside it) and registers it by command code.
namespace standin {

class StandIn;

// The keep-alive answer: code 100 with the request's body.
void InstallKeepAlive(StandIn& server);
// Every handler the executable serves.
void InstallDefaultHandlers(StandIn& server);

}  // namespace standin
