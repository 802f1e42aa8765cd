#pragma once
// The client logged in to the stand-in with the SMS send list and the fax and MMS server pages
// in the page host, the stand-in serving the scheduled MMS and the MMS tasks from tables the
// tests fill.
#include "support/BodyFields.h"
#include "ui/PageSession.h"

#include "faxmms/server/ui/CFFaxJS.h"
#include "standin/StandinServerMms.h"

#include <QAction>
#include <QMenu>

namespace srvmmstest {

using testbody::Int;

class LoggedIn : public testui::PageSession {
protected:
    void Register() override { faxmms::RegisterServerPages(); }
    void Serve(standin::StandIn& server) override
    {
        scheduled = std::make_shared<standin::ScheduledMmsTable>();
        tasks = std::make_shared<standin::MmsTaskTable>();
        standin::InstallServerMmsPages(server, scheduled, tasks);
    }

    std::shared_ptr<standin::ScheduledMmsTable> scheduled;
    std::shared_ptr<standin::MmsTaskTable> tasks;
};

}  // namespace srvmmstest
