// Pictures of the settings dialog, the feedback form, the main window with its banner and a
// bitmap button, for looking at (written only when PRAVLEN_SHOT_DIR names a folder).
#include "TestEnv.h"
#include "lib/Pictures.h"

#include "foundation/ui/controls/CPictureEx.h"
#include "foundation/ui/controls/VeskButton.h"
#include "shell/service/ui/DLG_SendSetup.h"
#include "shell/service/ui/DLG_YJ.h"
#include "shell/ui/CMainFrame.h"

#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

// Each block builds its own widget and tears it down before the next, so no picture depends on an
// earlier one. The checks are that windows appear and files are written; how the pictures look is
// left to the person who opens them.
TEST(ServiceScreens, Screenshot)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    // An ASSERT inside the lambda returns from the lambda alone, so a window that is never exposed
    // fails the test but the later pictures are still tried.
    auto save = [&](QWidget* w, const char* name) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Runs the event loop a little longer, so that pending layout and paint events are handled
        // before the grab.
        QTest::qWait(50);
        // QPixmap does not create folders: the one named must exist, or save returns false and
        // this fails.
        EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
    };
    {
        DLG_SendSetup dialog;
        ConnectionSettings s{};
        s.SubmitSpeed = 3;
        s.PreviewRows = 500;
        s.CleanupIntervalDays = 7;
        LoginExtension ext{};
        ext.LocalPlacementAllowed = 1;
        dialog.SetSettings(s, ext);
        save(&dialog, "send-setup.png");
    }
    {
        DLG_YJ form(nullptr, QStringLiteral("申请改发送设置"));
        save(&form, "feedback.png");
    }
    {
        QPointer<CMainFrame> frame = new CMainFrame;
        ASSERT_EQ(frame->Create(), 0);
        // Timer 1 is stopped so that it cannot fire while save runs the event loop.
        frame->KillTimer(1);
        frame->resize(1320, 600);
        // Draws a 420 by 60 gradient with a word on it as ad.gif, which is then read back from the
        // test's own folder.
        testpictures::Convert({QStringLiteral("-size"), QStringLiteral("420x60"), QStringLiteral("gradient:orange-purple"),
                               QStringLiteral("-gravity"), QStringLiteral("center"), QStringLiteral("-pointsize"),
                               QStringLiteral("28"), QStringLiteral("-fill"), QStringLiteral("white"),
                               QStringLiteral("-annotate"), QStringLiteral("0"), QStringLiteral("BANNER"),
                               QStringLiteral("ad.gif")});
        QFile f(testenv::Path(QStringLiteral("ad.gif")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(frame->Banner()->Load(f.readAll()));
        frame->Banner()->Draw();
        save(frame, "main-banner.png");
        frame->OnClose();
        // Runs the deletions posted by deleteLater now, since no outer event loop is there to do
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        VeskButton button;
        button.resize(48, 48);
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        button.SetBitmap(picture);
        button.SetHoverBorder(true);
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
        // A move with no button held, sent straight to the widget, puts it under the mouse without
        // moving the real pointer. It has to come between the exposure and the grab, which is why
        // save is not used here.
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), button.mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &move);
        EXPECT_TRUE(button.grab().save(dir + QStringLiteral("/vesk-button.png")));
    }
}
