#pragma once
// The client logged in to the stand-in with the SMS send list and the SMS pages of this folder
// in the page host, the stand-in serving the scheduled SMS and the SMS tasks from tables the
// tests fill.
#include "postlogin/ui/SessionFixture.h"
#include "ui/PageChecks.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "sms/boxes/ui/SmsBoxPages.h"
#include "sms/ui/DLG_Send.h"
#include "standin/StandinSmsServer.h"

#include <QAction>
#include <QMenu>

namespace boxtest {

class LoggedIn : public testing::Test {
protected:
    void SetUp() override
    {
        sendlist::ClearSendListRegistrations();
        CBaseView::ClearPageRegistrations();
        sms::RegisterSmsSendList();
        sms::RegisterBoxPages();
        platform::Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        scheduled = std::make_shared<standin::ScheduledSmsTable>();
        tasks = std::make_shared<standin::SmsTaskTable>();
        standin::InstallSmsServerPages(client->server, scheduled, tasks);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        sms::InstallBoxCommands(frame());
        platform::Prompts::ResetScript();
    }
    void TearDown() override
    {
        client.reset();
        sendlist::ClearSendListRegistrations();
        CBaseView::ClearPageRegistrations();
        platform::Prompts::ResetScript();
    }

    CMainFrame* frame() const { return client->frame; }
    template <typename T>
    T* Page(int number) const
    {
        return frame()->GetBaseView()->PageAs<T>(number);
    }
    DLG_Send* SmsList() const { return dynamic_cast<DLG_Send*>(frame()->GetFuncView()->SendList(ISendList::SMS)); }

    static QStringList Column(const CReportCtrl* list, int column) { return testui::Column(list, column); }
    static QStringList Entries(QMenu* menu) { return testui::Entries(menu); }
    static QStringList Prompted() { return testui::Prompted(); }
    QList<QByteArray> Bodies(uint32_t code) const { return testui::Bodies(client->server, code); }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::ScheduledSmsTable> scheduled;
    std::shared_ptr<standin::SmsTaskTable> tasks;
};

}  // namespace boxtest
