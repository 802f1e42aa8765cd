#pragma once
// The client logged in to the stand-in with the SMS send list and the SMS pages of this folder
// in the page host, the stand-in serving the scheduled SMS and the SMS tasks from tables the
// tests fill.
#include "ui/PageSession.h"

#include "sms/boxes/ui/SmsBoxPages.h"
#include "standin/StandinSmsServer.h"

#include <QAction>
#include <QMenu>

namespace boxtest {

class LoggedIn : public testui::PageSession {
protected:
    void Register() override { sms::RegisterBoxPages(); }
    void Serve(standin::StandIn& server) override
    {
        scheduled = std::make_shared<standin::ScheduledSmsTable>();
        tasks = std::make_shared<standin::SmsTaskTable>();
        standin::InstallSmsServerPages(server, scheduled, tasks);
    }
    void AfterLogin() override { sms::InstallBoxCommands(frame()); }

    std::shared_ptr<standin::ScheduledSmsTable> scheduled;
    std::shared_ptr<standin::SmsTaskTable> tasks;
};

}  // namespace boxtest
