/*
 * Sets up a logged-in client for each test and gives the tests short ways to drive it and read it
 * back. SetUp registers the pages, scripts the prompts and ends in LogIn, which builds the client
 * and hands the server three fresh desks. The fixture shares those desks with the server, so a
 * test can fill them before it shows a page. Results are then read from the database, the list
 * rows, the recorded prompts or the request bodies the server kept.
 */
#pragma once
// The client logged in to the stand-in with the query-log and channel-binding pages in the
// page host; the stand-in keeps the query log, the channels and the bindings in desks the
// tests fill.
#include "postlogin/ui/SessionFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoRecordSet.h"
#include "services/channels/ui/CFTDSet.h"
#include "services/querylog/ui/CFSmsQueryLog.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/BaseView.h"
#include "standin/StandinGroupDlg.h"
#include "standin/StandinQueryLog.h"
#include "sms/ui/DLG_Send.h"

#include <QAction>
#include <QMenu>

#include <cstring>

namespace qlogtest {

// Copies four bytes in the host's byte order, whatever their alignment; the caller makes sure that
// at + 4 lies within the body. Int(body, 4) reads bytes 4 to 7.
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
        querylog::RegisterQueryLogPage();
        channels::RegisterChannelBindingPage();
        sms::RegisterSmsSendList();
        platform::Prompts::SetScripted(true);
        platform::Prompts::ResetScript();
        LogIn();
    }
    // A new client on the same data folder, logged in.
    void LogIn()
    {
        // The old client has to be gone before the next is built: assigning straight away would
        // construct the second while the first still lives.
        client.reset();
        client = std::make_unique<sessiontest::Client>();
        // Each login starts with empty desks, so records and bindings set before it have to be
        // added again.
        log = std::make_shared<standin::QueryLogDesk>();
        standin::InstallQueryLog(client->server, log);
        channelDesk = std::make_shared<standin::ChannelDesk>();
        standin::InstallChannels(client->server, channelDesk);
        bindings = std::make_shared<standin::ChannelBindingDesk>();
        standin::InstallChannelBindings(client->server, bindings);
        ASSERT_TRUE(client->LogInSettled(100000, QStringLiteral("Admin"), QStringLiteral("demo123")));
        ASSERT_TRUE(client->LoginRepliesTaken());
        // Drops what the login itself recorded, so Prompted() lists only later prompts.
        platform::Prompts::ResetScript();
    }
    void TearDown() override
    {
        client.reset();
        CBaseView::ClearPageRegistrations();
        platform::Prompts::ResetScript();
    }

    CMainFrame* frame() const { return client->frame; }
    int32_t Corp() const { return frame()->m_nCorpID; }
    template <typename T>
    T* Page(int number) const
    {
        return frame()->GetBaseView()->PageAs<T>(number);
    }
    // Overwrites all four flag bytes in the frame's login reply, so flags wanted together go in
    // one call, and again after each LogIn.
    void SetCompanyFlags(uint32_t flags) { std::memcpy(frame()->m_loginReply.data() + 445, &flags, 4); }

    bool Run(const QString& sql, const AdoParams& params = {})
    {
        CAdoRecordSet rs(frame()->GetDatabase());
        return rs.OpenWith(sql, params);
    }
    QStringList Column(const QString& sql, const AdoParams& params = {})
    {
        QStringList out;
        CAdoRecordSet rs(frame()->GetDatabase());
        // A failed query gives one "<error>" entry, which no test can mistake for an empty table.
        if (!rs.OpenWith(sql, params))
            return {QStringLiteral("<error>")};
        for (; !rs.IsEOF(); rs.MoveNext()) {
            QString v;
            rs.GetValueString(0, v);
            out << v;
        }
        return out;
    }
    static QStringList Column(const CReportCtrl* list, int column)
    {
        QStringList out;
        for (int r = 0; r < list->GetItemCount(); ++r)
            out << list->GetItemText(r, column);
        return out;
    }
    // Takes over the menu and deletes it, so the caller must not use the pointer afterwards.
    // Separators read "-" and disabled entries end in "(off)".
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
    std::shared_ptr<standin::QueryLogDesk> log;
    std::shared_ptr<standin::ChannelDesk> channelDesk;
    std::shared_ptr<standin::ChannelBindingDesk> bindings;
};

}  // namespace qlogtest
