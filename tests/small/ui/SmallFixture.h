#pragma once
// A client logged in to the stand-in with the small pages and dialogs registered and the
// stand-in's referral desk, region table and lottery log; what the tests read of it.
#include "forms/ui/FormsFixture.h"
#include "postlogin/ui/SessionFixture.h"

#include "platform/Prompt.h"
#include "services/small/ui/SmallPages.h"
#include "shell/session/ui/BaseView.h"
#include "standin/StandinSmall.h"
#include "ui/ModalWatch.h"

#include <memory>

namespace smalltest {

using formstest::Boxes;
using formstest::Int;
using formstest::Shot;

// Runs `act` on the next modal dialog of class T, which `act` ends; other boxes are for other
// helpers (see ModalWatch.h). None opening within `timeoutMs` fails the test.
template <typename T>
void OnModalOf(std::function<void(T*)> act, int timeoutMs = 60000)
{
    testui::ExpectModal(testui::NextOf<T>(
        std::move(act), QStringLiteral("OnModalOf<%1>").arg(QString::fromLatin1(T::staticMetaObject.className())),
        timeoutMs));
}

class Session : public testing::Test {
protected:
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        small::RegisterSmallPages();
        platform::Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        small::RegisterSmallDialogs(client->frame->Services(), client->frame);
        standin::InstallSmall(client->server, desk);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        from = client->server.RequestCount();
    }
    void TearDown() override
    {
        client.reset();
        CBaseView::ClearPageRegistrations();
        platform::Prompts::ResetScript();
    }
    QList<QByteArray> Sent(uint32_t code) const
    {
        QList<QByteArray> out;
        const QList<standin::Request> requests = client->server.Requests();
        for (qsizetype i = from; i < requests.size(); ++i) {
            if (requests[i].head.Command == code)
                out << requests[i].body;
        }
        return out;
    }

    std::shared_ptr<standin::SmallDesk> desk = std::make_shared<standin::SmallDesk>();
    std::unique_ptr<sessiontest::Client> client;
    int from = 0;
};

}  // namespace smalltest
