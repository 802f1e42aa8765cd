#pragma once
// A client logged in to the stand-in with the small pages and dialogs registered and the
// stand-in's referral desk, region table and lottery log; what the tests read of it.
#include "forms/ui/FormsFixture.h"
#include "postlogin/ui/SessionFixture.h"

#include "platform/Prompt.h"
#include "services/small/ui/SmallPages.h"
#include "shell/session/ui/BaseView.h"
#include "standin/StandinSmall.h"
#include "ui/RunningTest.h"

#include <QApplication>
#include <QTimer>

#include <memory>

namespace smalltest {

using formstest::Boxes;
using formstest::Int;
using formstest::Shot;

// Runs `act` on the next modal dialog of class T (dialogs of other classes, such as the one
// that opens it, are passed over); a dialog the action leaves open is rejected after the
// time-out.
template <typename T>
void OnModalOf(std::function<void(T*)> act, int timeoutMs = 60000)
{
    auto shared = std::make_shared<std::function<void(T*)>>(std::move(act));
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [shared, poll, test = testui::RunningTest()](int remaining) {
        if (test.Ended()) {
            *poll = nullptr;
            return;
        }
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            QTimer::singleShot(std::max(remaining, 1), dialog, [dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            (*shared)(dialog);
            *poll = nullptr;
            return;
        }
        if (remaining <= 0) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(5, [poll, remaining] {
            if (*poll)
                (*poll)(remaining - 5);
        });
    };
    QTimer::singleShot(0, [poll, timeoutMs] {
        if (*poll)
            (*poll)(timeoutMs);
    });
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
