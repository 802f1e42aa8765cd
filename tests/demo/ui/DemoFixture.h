#pragma once
// The demo as the run command sets it up: the stand-in program with its demo data, the settings
// tool pointing the data folder at it, and the whole client (every subsystem registered as the
// program registers them) logging in through its own start-up.
#include "TestEnv.h"
#include "lib/LinkHelpers.h"
#include "postlogin/ui/SessionFixture.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "program/ui/ProgramSetup.h"
#include "selfservice/NoticeRecords.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "shell/ui/CPravlenApp.h"
#include "sms/inbox/ui/CFSmsJS.h"
#include "ui/PageChecks.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace demotest {

inline QStringList Column(const CReportCtrl* list, int column)
{
    return testui::Column(list, column);
}

constexpr int kWaitMs = 60000;   // a guard against a hang; every wait ends on its event

// The stand-in program on a free port, as the run command starts it, and stopped as the run
// command stops it: SIGTERM, then a wait for its exit.
class StandinProcess {
public:
    bool Start(const QStringList& arguments = {})
    {
        m_process.setProgram(testenv::StandinProgram());
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        m_process.start();
        if (!m_process.waitForStarted(kWaitMs))
            return false;
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        return testlink::WaitUntil([&] {
            m_out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = listening.match(QString::fromUtf8(m_out));
            if (m.hasMatch())
                m_port = m.captured(1).toInt();
            return m_port > 0 || m_process.state() == QProcess::NotRunning;
        }, kWaitMs) && m_port > 0;
    }
    // Ends the program with SIGTERM and waits for it. It ends well when it exits by itself
    // with 0 (a sanitizer that found a fault, a leak at exit among them, makes that non-zero);
    // otherwise the failure names how it ended with what it wrote.
    testing::AssertionResult Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return Ended();
        m_process.terminate();
        if (!m_process.waitForFinished(kWaitMs)) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
            return testing::AssertionFailure() << "the stand-in did not end on SIGTERM";
        }
        return Ended();
    }
    ~StandinProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }
    int Port() const { return m_port; }

private:
    testing::AssertionResult Ended()
    {
        if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0)
            return testing::AssertionSuccess();
        m_out += m_process.readAllStandardOutput();
        return testing::AssertionFailure()
               << "the stand-in " << (m_process.exitStatus() == QProcess::NormalExit ? "exited with " : "crashed, signal ")
               << m_process.exitCode() << "\n" << m_out.constData() << m_process.readAllStandardError().constData();
    }

    QProcess m_process;
    QByteArray m_out;
    int m_port = 0;
};

class Demo : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(standin.Start({QStringLiteral("--delivered"), testenv::Path(QStringLiteral("standin-delivered.txt"))}));
        ASSERT_EQ(QProcess::execute(testenv::DemoSettingsProgram(),
                                    {QStringLiteral("--home"), testenv::Home(), QStringLiteral("--server"),
                                     QStringLiteral("127.0.0.1:%1").arg(standin.Port())}),
                  0);
        testenv::EnsureShippedTemplate();
        // The program's own start: set up once per process, as its main does once.
        static bool setUp = false;
        if (!setUp) {
            program::SetUpProgram(*QCoreApplication::instance());
            setUp = true;
        }
        // The program's prompts are real dialogs; the test's are scripted.
        platform::Prompts::SetScripted(true);
        platform::Prompts::ResetScript();
        app = std::make_unique<CPravlenApp>();
        ASSERT_TRUE(program::StartProgram(*app, {QStringLiteral("Pravlen")}));
        frame = app->GetMainWnd();
    }
    void TearDown() override
    {
        if (frame)
            frame->OnClose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
        platform::Prompts::ResetScript();
        EXPECT_TRUE(standin.Stop());
    }

    // Logs in through the start-up timer and the login dialog. The demo's notice of yesterday
    // is new to the account: the login ends with the question whether to read it (answered
    // No), and then with every request answered; nothing else is asked.
    void LogIn(const QString& user, const QString& password)
    {
        platform::Prompts::QueueAnswer(platform::IDNO);
        sessiontest::AnswerLogin(100000, user, password);
        ASSERT_TRUE(testlink::WaitUntil([&] { return frame && frame->isVisible() && frame->m_nUserID != 0; }, kWaitMs));
        ASSERT_TRUE(testlink::WaitUntil([] { return !testui::Prompted().isEmpty(); }, kWaitMs));
        ASSERT_TRUE(Settled());
        // The messages the login hands over are stored (and announced) by the inbox's writer:
        // the login is over once it has stored them.
        CFSmsJS* inbox = frame->GetBaseView()->PageAs<CFSmsJS>(17);
        ASSERT_NE(inbox, nullptr);
        ASSERT_TRUE(testlink::WaitUntil([&] { return inbox->WaitingMessages() == 0; }, kWaitMs));
        EXPECT_EQ(testui::Prompted(), QStringList{selfservice::kNewNoticeQuestion});
        platform::Prompts::ResetScript();
    }
    // Every request sent so far has its answer (the reply watchdog is off).
    bool Settled() { return testlink::WaitUntil([&] { return frame && !frame->Timers().IsArmed(3); }, kWaitMs); }
    template <typename T>
    T* Page(int number)
    {
        if (!frame->GetBaseView()->ShowPage(number))
            return nullptr;
        return frame->GetBaseView()->PageAs<T>(number);
    }
    // Reloads `load` every half second until `done` holds.
    static bool ReloadUntil(const std::function<void()>& load, const std::function<bool()>& done)
    {
        QTimer reload;
        QObject::connect(&reload, &QTimer::timeout, load);
        reload.start(500);
        load();
        return testlink::WaitUntil(done, kWaitMs);
    }
    static QString MessagesPrompted() { return testui::MessagesPrompted().join(QLatin1Char('\n')); }

    StandinProcess standin;
    std::unique_ptr<CPravlenApp> app;
    QPointer<CMainFrame> frame;
};

}  // namespace demotest
