// Start-up as the program runs it: the application object, the command line of the
// spreadsheet add-in, the start-up timer firing by itself.
#include "SessionFixture.h"

#include "shell/ShellMessages.h"
#include "shell/ui/CPravlenApp.h"

#include <QLabel>
#include <QStatusBar>

using sessiontest::AnswerLogin;
using testlink::WaitUntil;

TEST(PostLoginStartup, TheAddinHearsHowTheLoginEnded)
{
    // A login opens the account's database, made from the template beside the program.
    testenv::EnsureShippedTemplate();
    struct Sent {
        int64_t window;
        unsigned message;
        int64_t lParam;
        bool operator==(const Sent&) const = default;
    };
    struct Case {
        const char* line;
        bool logIn;
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        {"EXCELADDIN_OPEN1234567890123", false, {{123456789012, WM_ADDIN_CANCELLED, 0}}},   // 12 digits at most
        {"EXCELADDIN_OPEN0", false, {}},                                                     // handle 0: nobody
        {"", false, {}},
        {"EXCELADDIN_OPEN77", true, {{77, WM_ADDIN_READY, 0x15}}},
    };
    for (const Case& k : cases) {
        standin::StandIn server;
        sessiontest::Serve(server);
        CPravlenApp app;
        QStringList arguments{QStringLiteral("Pravlen")};
        if (*k.line)
            arguments.append(QString::fromLatin1(k.line));
        ASSERT_TRUE(app.InitInstance(arguments));
        QPointer<CMainFrame> frame = app.GetMainWnd();
        ASSERT_TRUE(frame);
        shell::SetWide(frame->Settings().Server, QStringLiteral("127.0.0.1:%1").arg(server.Port()));
        std::vector<Sent> sent;
        frame->Services().sendAddinMessage = [&](int64_t window, unsigned message, int64_t lParam) {
            sent.push_back({window, message, lParam});
        };
        frame->Services().addinStatus = [] { return 0x15; };
        if (k.logIn)
            AnswerLogin(100000, QStringLiteral("Admin"), QStringLiteral("demo123"));
        else
            testui::OnNextModal([](QDialog* dialog) { dialog->reject(); });
        // The start-up timer fires by itself.
        ASSERT_TRUE(WaitUntil([&] { return frame.isNull() || frame->m_bLoginCompleted; }, 20000)) << k.line;
        EXPECT_EQ(frame.isNull(), !k.logIn) << k.line;
        EXPECT_EQ(sent, k.sent) << k.line;
        if (frame) {
            // Pane 1 is measured from the bar the shown window has.
            const int bar = frame->StatusBarWnd()->width();
            EXPECT_GT(bar, 360) << k.line;
            EXPECT_EQ(frame->StatusPane(CMainFrame::PANE_NOTICE)->maximumWidth(), bar - 360) << k.line;
            frame->OnClose();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
