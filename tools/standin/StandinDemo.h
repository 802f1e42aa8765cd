#pragma once
// The demo platform: what the demo run's stand-in plays beyond the default handlers, so that
// every page and command of the client gets its answers for the demo enterprise. It installs
// the same handlers the tests install, with desks of its own that it drives by the stand-in's
// own timers:
// - SMS submissions (2109, 101, 2062) are accepted; each accepted number's delivery state moves
//   from 提交成功 (0) to 发送成功 (10) and then to 接收成功 (12), or 接收失败 (13) for a number
//   ending in 9; fax and MMS submissions move the same way in their logs;
// - a few seconds after an SMS from a list goes to a number, a reply from that number is
//   pushed to the connection that sent it, as a reply 99 so that it carries its 手机归属地 (queued
//   for the account's next inbox fetch when that connection is gone); automatic replies (list
//   row -100) get none;
// - each account's SMS and MMS go out from its own 特服号 (the enterprise's number followed by
//   the account's digits), and its replies and earlier messages come to it;
// - the pages on the server (scheduled SMS and MMS, SMS and MMS tasks, notices, bills, group
//   messaging, the inbox: two earlier messages for each account) hold a few entries.
#include <QString>

#include <cstdint>
#include <memory>

namespace standin {

class StandIn;
class LoginDirectory;

struct DemoPace {
    int stateMs = 3000;   // submitted -> sent after half of it, -> received (or failed) after it
    int replyMs = 4000;   // a reply from the number after this
};

// `deliveredFile` (when not empty) lists the accounts that have had the two earlier inbox
// messages, so that a run on the same data folder does not hand them out again.
void InstallDemoPlatform(StandIn& server, std::shared_ptr<const LoginDirectory> accounts,
                         const QString& deliveredFile = {}, DemoPace pace = {});

}  // namespace standin
