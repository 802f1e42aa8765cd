#pragma once
// The client logged in to the stand-in with the reminder and query-service pages in the page
// host, the stand-in keeping their lists in a ReminderServer the tests fill and steer.
#include "support/BodyFields.h"
#include "ui/PageSession.h"

#include "services/reminders/ui/ReminderPages.h"
#include "standin/StandinReminders.h"

#include <QAction>
#include <QMenu>

#include <cstring>

namespace remindertest {

using testbody::Int;

class LoggedIn : public testui::PageSession {
protected:
    LoggedIn() : PageSession(false) {}
    void Register() override { reminders::RegisterReminderPages(); }
    void Serve(standin::StandIn& server) override
    {
        store = std::make_shared<standin::ReminderServer>();
        standin::InstallReminderServer(server, store);
    }
    void TearDown() override
    {
        PageSession::TearDown();
        platform::Clock::UseSystem();
    }

    void SetCompanyFlags(uint32_t flags) { std::memcpy(frame()->m_loginReply.data() + 445, &flags, 4); }

    std::shared_ptr<standin::ReminderServer> store;
};

}  // namespace remindertest
