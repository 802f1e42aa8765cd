#include "TestEnv.h"
#include "TestPaths.h"

#include "addin/AddinLink.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/jet/JetProcess.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Config.h"
#include "platform/NestedLoops.h"
#include "platform/Prompt.h"
#include "public/SAStatusLog/SAStatusLog.h"
#include "public/ado/OpenWork.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace testenv {
namespace {
std::unique_ptr<QTemporaryDir> g_home;

void Fresh()
{
    g_home = std::make_unique<QTemporaryDir>();
    qputenv("PRAVLEN_HOME", g_home->path().toLocal8Bit());
    platform::Config::ClearOverrides();
    jet::SetHelperProgram(QStringLiteral(PRAVLEN_JET_HELPER));
    platform::SetAnsiCodePage("GBK");
    platform::Clock::UseSystem();
    platform::Prompts::SetScripted(true);
    platform::Prompts::ResetScript();
}

class Listener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { Fresh(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        platform::Clock::UseSystem();
        // The add-in socket of the test's data folder lies outside it: it goes with the folder,
        // also where a window the test left open still listens there.
        if (g_home)
            QFile::remove(addin::AddinListenPath());
        g_home.reset();
    }
};
}  // namespace

QString Home()
{
    if (!g_home)
        Fresh();
    return g_home->path();
}

QString Path(const QString& name)
{
    return Home() + QLatin1Char('/') + name;
}

QList<QByteArray> LogLines(const QString& name)
{
    SAStatusLog log;
    log.Init(QStringLiteral("Log"), name);
    QFile file(log.CurrentFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

void EnsureShippedTemplate()
{
    const QString path = foundation::TemplateDatabasePath();
    if (QFileInfo::exists(path))
        return;
    const QString mine = path + QStringLiteral(".%1.tmp").arg(::getpid());
    ASSERT_TRUE(foundation::CreateTemplateDatabase(mine, foundation::LocalDatabasePassword()));
    ASSERT_EQ(std::rename(QFile::encodeName(mine).constData(), QFile::encodeName(path).constData()), 0);
}

void Install()
{
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
    // No transaction or statement in progress stays open while a question, a modal window or
    // any other nested loop runs (tests answer questions from a queue, so this is checked at
    // every prompt too). The connections of the thread are asked, so a transaction begun as
    // SQL text counts too, and so does a record set walked in part and left open.
    platform::SetNestedLoopCheck([](const QString& what) {
        const QStringList open = ado::OpenOnThisThread();
        if (!open.isEmpty())
            ADD_FAILURE() << open.join(QStringLiteral("; ")).toStdString() << ", while this runs: " << what.toStdString();
    });
}

const char* FakeUBoxFull()
{
    return FAKE_UBOX_FULL;
}

QString StandinProgram()
{
    return QStringLiteral(PRAVLEN_STANDIN_PROGRAM);
}

QString DemoSettingsProgram()
{
    return QStringLiteral(PRAVLEN_DEMO_SETTINGS_PROGRAM);
}

}  // namespace testenv
