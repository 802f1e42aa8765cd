#pragma once
// A client logged in to the stand-in as Admin with the pages a test folder registers in the
// page host (and, unless told otherwise, the SMS send list), page registrations and the prompt
// script cleared around each test; and what the tests of those pages read back.
#include "postlogin/ui/SessionFixture.h"
#include "ui/PageChecks.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "sms/ui/DLG_Send.h"

#include <QMenu>

#include <memory>

namespace testui {

class PageSession : public testing::Test {
protected:
    explicit PageSession(bool smsSendList = true) : m_smsSendList(smsSendList) {}

    // Puts the folder's pages in the page host.
    virtual void Register() = 0;
    // Called before the login: puts the stand-in's tables in place.
    virtual void Serve(standin::StandIn&) {}
    // Called once the login's replies are taken.
    virtual void AfterLogin() {}

    void SetUp() override
    {
        if (m_smsSendList)
            sendlist::ClearSendListRegistrations();
        CBaseView::ClearPageRegistrations();
        if (m_smsSendList)
            sms::RegisterSmsSendList();
        Register();
        platform::Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        Serve(client->server);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        AfterLogin();
        platform::Prompts::ResetScript();
    }
    void TearDown() override
    {
        client.reset();
        if (m_smsSendList)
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

private:
    bool m_smsSendList;
};

}  // namespace testui
