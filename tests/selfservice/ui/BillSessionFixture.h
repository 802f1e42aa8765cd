/*
 * Gives each test a freshly logged-in client under a frozen clock and undoes the global state
 * afterwards. The pages are registered before the client is built, and the bill desk is installed
 * before the login. Tests then change the desk to alter what the server answers, and read back the
 * requests, which are counted from the end of the login.
 */
#pragma once
// A client logged in to the stand-in with the notices and bills pages and the recharge dialog
// registered, and the stand-in's notices, bills and cards; what the tests read of it.
#include "small/ui/SmallFixture.h"

#include "platform/Clock.h"
#include "selfservice/ui/CFBill.h"
#include "selfservice/ui/CFMsg.h"
#include "selfservice/ui/DLG_CJCard.h"
#include "standin/StandinBills.h"

namespace billtest {

using smalltest::Boxes;
using smalltest::OnModalOf;
using smalltest::Shot;

class Session : public testing::Test {
protected:
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        selfservice::RegisterNoticePage();
        selfservice::RegisterBillPage();
        platform::Prompts::ResetScript();
        platform::Clock::Freeze(sessiontest::kStart, 5000);
        client = std::make_unique<sessiontest::Client>();
        DLG_CJCard::Register(client->frame->Services(), client->frame);
        standin::InstallBills(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        client->frame->KillTimer(4);
        platform::Prompts::ResetScript();
        // Taken last, so that requests made during the login stay out of Sent.
        from = client->server.RequestCount();
    }
    void TearDown() override
    {
        // The client goes first, while the page registrations and the frozen clock it ran with are
        // still in place.
        client.reset();
        CBaseView::ClearPageRegistrations();
        platform::Prompts::ResetScript();
        platform::Clock::UseSystem();
    }
    QList<QByteArray> Sent(uint32_t code) const { return client->Bodies(code, from); }
    CMainFrame* Frame() const { return client->frame; }
    template <typename T>
    T* Page(int number) const
    {
        return client->frame->GetBaseView()->PageAs<T>(number);
    }

    // A test that replaces the desk must call InstallBills again for the server to use the new
    // one.
    std::shared_ptr<standin::BillDesk> desk = std::make_shared<standin::BillDesk>();
    std::unique_ptr<sessiontest::Client> client;
    int from = 0;
};

}  // namespace billtest
