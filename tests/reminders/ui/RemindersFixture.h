#pragma once
// The client logged in to the stand-in with the reminder and query-service pages in the page
// host, the stand-in keeping their lists in a ReminderServer the tests fill and steer.
#include "postlogin/ui/SessionFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "services/reminders/ui/ReminderPages.h"
#include "shell/session/ui/BaseView.h"
#include "standin/StandinReminders.h"

#include <QAction>
#include <QMenu>

#include <cstring>

namespace remindertest {

inline int32_t Int(const QByteArray& body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

class LoggedIn : public testing::Test {
protected:
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        reminders::RegisterReminderPages();
        platform::Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        store = std::make_shared<standin::ReminderServer>();
        standin::InstallReminderServer(client->server, store);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        platform::Prompts::ResetScript();
    }
    void TearDown() override
    {
        client.reset();
        CBaseView::ClearPageRegistrations();
        platform::Prompts::ResetScript();
        platform::Clock::UseSystem();
    }

    CMainFrame* frame() const { return client->frame; }
    template <typename T>
    T* Page(int number) const
    {
        return frame()->GetBaseView()->PageAs<T>(number);
    }
    void SetCompanyFlags(uint32_t flags) { std::memcpy(frame()->m_loginReply.data() + 445, &flags, 4); }

    static QStringList Column(const CReportCtrl* list, int column)
    {
        QStringList out;
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetItemText(r, column);
        return out;
    }
    static QStringList Entries(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral("(off)")));
        delete menu;
        return out;
    }
    static QStringList Prompted()
    {
        QStringList texts;
        for (const platform::PromptRecord& p : platform::Prompts::Recorded())
            texts << p.text;
        return texts;
    }
    QList<QByteArray> Bodies(uint32_t code) const
    {
        QList<QByteArray> out;
        for (const standin::Request& r : client->server.Requests())
            if (r.head.Command == code)
                out << r.body;
        return out;
    }

    std::unique_ptr<sessiontest::Client> client;
    std::shared_ptr<standin::ReminderServer> store;
};

}  // namespace remindertest
