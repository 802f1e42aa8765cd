#include "TestEnv.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Config.h"
#include "platform/Prompt.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace testenv {
namespace {
std::unique_ptr<QTemporaryDir> g_home;

void Fresh()
{
    g_home = std::make_unique<QTemporaryDir>();
    qputenv("PRAVLEN_HOME", g_home->path().toLocal8Bit());
    platform::Config::ClearOverrides();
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

void Install()
{
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

}  // namespace testenv
