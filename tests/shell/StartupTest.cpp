/*
 * Checks the helpers that work out start-up values: parsing the command line, sizing the toolbar
 * for a screen density and putting the build date into a version line. Each test passes literal
 * inputs and compares the results, without making a window. The first two tests walk a table of
 * cases, and the value streamed after a check names the failing row.
 */
#include "shell/AppInfo.h"
#include "shell/CommandLine.h"
#include "shell/ToolbarMetrics.h"

#include <gtest/gtest.h>

using namespace shell;

TEST(CommandLine, AddinHandle)
{
    struct Case {
        QString text;
        bool addin;
        qint64 handle;
    };
    const Case cases[] = {
        {QString(), false, 0},
        {QStringLiteral("somefile.dat"), false, 0},
        {QStringLiteral(" EXCELADDIN_OPEN123"), false, 0},
        {QStringLiteral("EXCELADDIN_OPEN"), true, 0},
        {QStringLiteral("EXCELADDIN_OPEN0"), true, 0},
        {QStringLiteral("EXCELADDIN_OPEN 4457"), true, 4457},
        {QStringLiteral("EXCELADDIN_OPEN4457x99"), true, 4457},
        {QStringLiteral("EXCELADDIN_OPEN123456789012"), true, 123456789012},
        {QStringLiteral("EXCELADDIN_OPEN12345678901234"), true, 123456789012},   // only 12 characters
        {QStringLiteral("EXCELADDIN_OPEN-5"), true, 0},
    };
    for (const Case& c : cases) {
        const AppCommandLine cmd = ParseCommandLine(c.text);
        EXPECT_EQ(cmd.addinOpen, c.addin) << c.text.toStdString();
        EXPECT_EQ(cmd.addinWindow, c.handle) << c.text.toStdString();
        EXPECT_EQ(cmd.text, c.text);
    }
    // Arguments are joined with blanks; the line is cut to 255 characters.
    EXPECT_EQ(ParseCommandLine(QStringList{QStringLiteral("EXCELADDIN_OPEN"), QStringLiteral("77")}).addinWindow, 77);
    EXPECT_EQ(ParseCommandLine(QString(300, QLatin1Char('a'))).text.size(), 255);
}

TEST(ToolbarMetrics, ScaleByScreenDensity)
{
    struct Case {
        double dpi;
        int imageW, imageH, buttonW, buttonH, banner;
    };
    // Fractions are dropped, and a button is its image plus a margin truncated separately. At
    // 1.0625 the image width is 90 → 95 and the margin 6 → 6, so the button is 101, although 96 *
    // 1.0625 is 102.
    const Case cases[] = {
        {96, 90, 48, 96, 60, 420},
        {120, 95, 51, 101, 63, 446},    // 1.25 → 1.0625
        {144, 114, 61, 121, 76, 535},   // 1.5 → 1.275
        {192, 137, 73, 146, 91, 642},   // 2 → 1.7 → 1.53
        {10, 90, 48, 96, 60, 420},      // out of range: 1
        {400, 90, 48, 96, 60, 420},
        {110, 103, 55, 109, 68, 481},   // 1.1458: not reduced
    };
    for (const Case& c : cases) {
        const ToolbarMetrics m = ComputeToolbarMetrics(c.dpi);
        EXPECT_EQ(m.imageWidth, c.imageW) << c.dpi;
        EXPECT_EQ(m.imageHeight, c.imageH) << c.dpi;
        EXPECT_EQ(m.buttonWidth, c.buttonW) << c.dpi;
        EXPECT_EQ(m.buttonHeight, c.buttonH) << c.dpi;
        EXPECT_EQ(m.bannerWidth, c.banner) << c.dpi;
    }
}

TEST(AppInfo, BuildLineTakesTheBuildDate)
{
    const QString date = QStringLiteral("2024-05-06");
    EXPECT_EQ(FormatBuildLine(QStringLiteral("Pravlen V6.88 (Build %s)"), date), QStringLiteral("Pravlen V6.88 (Build 2024-05-06)"));
    EXPECT_EQ(FormatBuildLine(QStringLiteral("x%s"), date), QStringLiteral("x2024-05-06"));
    // A slot at position 0 is left as it stands, just like a text without a slot; the slot in
    // "x%s", at position 1, is filled.
    EXPECT_EQ(FormatBuildLine(QStringLiteral("%s at the start"), date), QStringLiteral("%s at the start"));
    EXPECT_EQ(FormatBuildLine(QStringLiteral("no slot"), date), QStringLiteral("no slot"));
}
