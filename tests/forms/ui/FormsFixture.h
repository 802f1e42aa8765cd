#pragma once
// A client logged in to the stand-in with the service pages registered, and what the tests
// of those pages read: the requests of one code the server got, message boxes as
// "caption|text", a pop-up menu's entries, int32 fields of a body.
#include "postlogin/ui/SessionFixture.h"
#include "support/BodyFields.h"

#include "platform/Prompt.h"
#include "services/forms/ui/CServiceForm.h"
#include "shell/session/ui/BaseView.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace formstest {

using testbody::Int;

inline QStringList Boxes()
{
    QStringList texts;
    for (const platform::PromptRecord& r : platform::Prompts::Recorded())
        texts.append(r.caption + QLatin1Char('|') + r.text);
    return texts;
}

// The entries of a menu (which is deleted): "-" for a separator, "(off)" after a greyed one.
inline QStringList Entries(QMenu* menu)
{
    QStringList out;
    if (!menu)
        return out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? QString() : QStringLiteral("(off)")));
    delete menu;
    return out;
}

// Saves a picture of `w` when PRAVLEN_SHOT_DIR names a folder.
inline void Shot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (!dir.isEmpty() && QDir(dir).exists()) {
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
    }
}

class Session : public testing::Test {
protected:
    // Called before the login: puts the stand-in's tables in place.
    virtual void Serve(standin::StandIn&) {}
    void SetUp() override
    {
        CBaseView::ClearPageRegistrations();
        forms::RegisterServiceForms();
        platform::Prompts::ResetScript();
        client = std::make_unique<sessiontest::Client>();
        Serve(client->server);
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
    template <typename T>
    T* Page(int page) const
    {
        return client->frame->GetBaseView()->PageAs<T>(page);
    }
    void Show(int page) const { client->frame->GetBaseView()->ShowPage(page); }
    // The bodies of the requests `code` sent since the login.
    QList<QByteArray> Sent(uint32_t code) const { return client->Bodies(code, from); }
    // Waits for the first message box.
    static bool Told() { return testlink::WaitUntil([] { return !platform::Prompts::Recorded().isEmpty(); }); }

    std::unique_ptr<sessiontest::Client> client;
    int from = 0;
};

}  // namespace formstest
