// The toolbar banner: GIF frames, their timing and disposal on the test clock, still pictures,
// damaged data and the click.
#include "TestEnv.h"
#include "lib/Pictures.h"

#include "foundation/ui/controls/CPictureEx.h"
#include "foundation/ui/controls/GifBlocks.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/WindowMessages.h"
#include "platform/WindowTimers.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using testpictures::Convert;
using testpictures::Gifsicle;
using testpictures::Solid;

namespace {

const QDateTime kStart(QDate(2026, 3, 12), QTime(9, 0, 0));

// Reads the banner's canvas, in picture and not widget coordinates, and masks off alpha so that
// the value compares with a plain 0xRRGGBB number.
QRgb At(const CPictureEx& banner, int x, int y)
{
    return banner.Canvas().pixel(x, y) & 0xFFFFFF;
}

QRgb Rgb(const QColor& c)
{
    return c.rgb() & 0xFFFFFF;
}

// Red, green and blue 8 x 8 frames whose delays are 10, 0 and 50 hundredths.
QByteArray ThreeFrames()
{
    Solid(QStringLiteral("red"), 8, 8, QStringLiteral("r.gif"));
    Solid(QStringLiteral("lime"), 8, 8, QStringLiteral("g.gif"));
    Solid(QStringLiteral("blue"), 8, 8, QStringLiteral("b.gif"));
    // An option such as -delay applies to the images named after it, hence one ahead of each file.
    // The delays are hundredths of a second: 10 becomes 100 ms and 50 becomes 500 ms.
    return Convert({QStringLiteral("-delay"), QStringLiteral("10"), QStringLiteral("r.gif"), QStringLiteral("-delay"),
                    QStringLiteral("0"), QStringLiteral("g.gif"), QStringLiteral("-delay"), QStringLiteral("50"),
                    QStringLiteral("b.gif"), QStringLiteral("-loop"), QStringLiteral("0"), QStringLiteral("anim.gif")});
}

// Records what the banner posts to its notify window. A posted message arrives as a Qt event,
// event() offers it to DispatchMessageEvent, and that calls OnMessage; events it does not take
// fall through to QObject::event.
struct Receiver : QObject, platform::MessageReceiver {
    QList<unsigned> messages;
    bool event(QEvent* e) override { return platform::DispatchMessageEvent(e, this) || QObject::event(e); }
    platform::LRESULT OnMessage(unsigned message, platform::WPARAM, platform::LPARAM) override
    {
        messages.append(message);
        return 1;
    }
};

}  // namespace

TEST(Banner, FramesPlayWithTheirDelaysAndStartAgain)
{
    const QByteArray gif = ThreeFrames();
    ASSERT_FALSE(gif.isEmpty());
    platform::Clock::Freeze(kStart, 1000);
    CPictureEx banner;
    ASSERT_TRUE(banner.Load(gif));
    ASSERT_EQ(banner.FrameCount(), 3);
    EXPECT_EQ(banner.PictureSize(), QSize(8, 8));
    EXPECT_FALSE(banner.Draw());   // an animation is started, not drawn
    platform::WindowTimers& t = banner.Timers();

    // The delay of 0 in the green frame is expected as 100 ms, not as no pause. The fourth row is
    // red again and proves the wrap from the last frame to the first.
    const struct {
        QRgb colour;
        int pauseMs;
    } steps[] = {{0xFF0000, 100}, {0x00FF00, 100}, {0x0000FF, 500}, {0xFF0000, 100}};
    for (const auto& step : steps) {
        EXPECT_EQ(At(banner, 3, 3), step.colour);
        ASSERT_EQ(t.Interval(CPictureEx::kAnimationTimer), step.pauseMs);
        // Not a millisecond early.
        platform::Clock::Advance(step.pauseMs - 1);
        EXPECT_TRUE(t.FireDue().empty());
        platform::Clock::Advance(1);
        // Firing the timer is what moves the banner on: the next pass expects the next colour and
        // a timer set to that frame's pause. Comparing the whole vector also proves that nothing
        // else fired.
        EXPECT_EQ(t.FireDue(), std::vector<unsigned>{CPictureEx::kAnimationTimer});
    }

    // A new picture stops the animation.
    ASSERT_TRUE(banner.Load(Solid(QStringLiteral("white"), 4, 4, QStringLiteral("w.gif"))));
    EXPECT_FALSE(banner.IsAnimating());
}

TEST(Banner, DisposalRestoresOrClearsTheFrameAfterItsPause)
{
    Solid(QStringLiteral("red"), 8, 8, QStringLiteral("r.gif"));
    Solid(QStringLiteral("white"), 2, 2, QStringLiteral("w.gif"));
    Solid(QStringLiteral("black"), 1, 1, QStringLiteral("k.gif"));
    // Red, then white at (4,4) restored afterwards, white at (2,2) cleared afterwards, black.
    const QByteArray gif = Gifsicle({QStringLiteral("--logical-screen"), QStringLiteral("8x8"), QStringLiteral("r.gif"),
                                     QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--disposal"),
                                     QStringLiteral("previous"), QStringLiteral("--position"), QStringLiteral("4,4"),
                                     QStringLiteral("w.gif"), QStringLiteral("--disposal"), QStringLiteral("background"),
                                     QStringLiteral("--position"), QStringLiteral("2,2"), QStringLiteral("w.gif"),
                                     QStringLiteral("--disposal"), QStringLiteral("none"), QStringLiteral("--position"),
                                     QStringLiteral("0,0"), QStringLiteral("k.gif")});
    ASSERT_FALSE(gif.isEmpty());
    platform::Clock::Freeze(kStart, 0);
    CPictureEx banner;
    // Twice the 8 x 8 logical screen, so canvas pixel (x, y) covers control pixels from (2x, 2y)
    // to (2x+1, 2y+1) in the grab at the end.
    banner.resize(16, 16);
    ASSERT_TRUE(banner.Load(gif));
    ASSERT_EQ(banner.FrameCount(), 4);
    EXPECT_EQ(banner.Frames()[1].disposal, 3);
    EXPECT_EQ(banner.Frames()[2].disposal, 2);
    EXPECT_EQ(banner.Frames()[1].left, 4);
    EXPECT_EQ(banner.Frames()[1].width, 2);
    banner.Draw();
    platform::WindowTimers& t = banner.Timers();
    // The red frame stands ahead of the --delay option and so has no delay. Its interval is 0,
    // unlike the frame given a delay of 0 in the test above, which waits 100 ms.
    EXPECT_EQ(t.Interval(CPictureEx::kAnimationTimer), 0);   // no delay: no pause
    t.FireDue();
    EXPECT_EQ(At(banner, 4, 4), 0xFFFFFFu);
    EXPECT_EQ(At(banner, 2, 2), 0xFF0000u);

    // --delay 20 is 200 ms. When that has passed, a single FireDue both undoes the shown frame and
    // paints the next, so (4,4) is red again and (2,2) white in the same step.
    platform::Clock::Advance(200);
    t.FireDue();
    EXPECT_EQ(At(banner, 4, 4), 0xFF0000u);   // what the frame covered is back
    EXPECT_EQ(At(banner, 2, 2), 0xFFFFFFu);

    platform::Clock::Advance(200);
    t.FireDue();
    EXPECT_EQ(At(banner, 2, 2), Rgb(CPictureEx::ButtonFaceColour()));   // cleared to the background
    EXPECT_EQ(At(banner, 3, 3), Rgb(CPictureEx::ButtonFaceColour()));
    EXPECT_EQ(At(banner, 4, 4), 0xFF0000u);
    EXPECT_EQ(At(banner, 0, 0), 0x000000u);

    // The control shows the picture area stretched over itself (grabbed).
    const QImage shown = banner.grab().toImage();
    const QPoint cleared(2 * 2 + 1, 2 * 2 + 1);
    EXPECT_EQ(shown.pixel(cleared) & 0xFFFFFF, Rgb(CPictureEx::ButtonFaceColour()));
    EXPECT_EQ(shown.pixel(14, 14) & 0xFFFFFF, 0xFF0000u);
}

TEST(Banner, StillPicturesDrawWithoutATimer)
{
    CPictureEx banner;
    banner.resize(40, 20);
    // A one-image GIF.
    ASSERT_TRUE(banner.Load(Solid(QStringLiteral("blue"), 6, 3, QStringLiteral("one.gif"))));
    EXPECT_TRUE(banner.IsGif());
    // A GIF with one image is expected to count 0 frames, not 1. Draw then returns true, because
    // the picture is drawn at once, where an animation returns false.
    EXPECT_EQ(banner.FrameCount(), 0);
    EXPECT_TRUE(banner.Draw());
    EXPECT_FALSE(banner.IsAnimating());
    EXPECT_EQ(At(banner, 5, 2), 0x0000FFu);

    // A JPEG, stretched over the whole control.
    ASSERT_TRUE(banner.Load(Solid(QStringLiteral("red"), 16, 8, QStringLiteral("p.jpg"))));
    EXPECT_FALSE(banner.IsGif());
    EXPECT_TRUE(banner.Draw());
    EXPECT_FALSE(banner.IsAnimating());
    const QImage shown = banner.grab().toImage();
    for (const QPoint& p : {QPoint(2, 2), QPoint(37, 17), QPoint(20, 10)}) {
        const QColor c(shown.pixel(p));
        EXPECT_GT(c.red(), 230) << p.x() << "," << p.y();
        EXPECT_LT(c.green(), 30);
    }
    // A BMP too.
    EXPECT_TRUE(banner.Load(Solid(QStringLiteral("white"), 5, 5, QStringLiteral("p.bmp"))));
}

TEST(Banner, DataWithoutAFrameFailsToLoad)
{
    // Six signature bytes and seven of screen descriptor make the 13 bytes that come before the
    // colour table. The cases below stop or go wrong at successive points of the format.
    QByteArray headerOnly("GIF89a");
    headerOnly += QByteArray::fromHex("0400040080" "0000");   // 4 x 4, a table of 2 colours
    // Two entries of three bytes; left(4) below cuts the second after its first byte.
    const QByteArray table = QByteArray::fromHex("000000ffffff");
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"GIF", QByteArray("GIF")},
        {"header", headerOnly},
        {"table cut", headerOnly + table.left(4)},
        {"table and trailer", headerOnly + table + QByteArray("\x3B", 1)},
        {"unknown block", headerOnly + table + QByteArray("\x99", 1)},
        {"not a picture", QByteArray("hello, banner")},
        {"empty", QByteArray()},
    };
    CPictureEx banner;
    for (const auto& c : cases) {
        EXPECT_FALSE(banner.Load(c.data)) << c.what;
        EXPECT_TRUE(banner.Canvas().isNull()) << c.what;
        EXPECT_FALSE(banner.Draw()) << c.what;
    }
}

TEST(Banner, DataCutAtEveryByteLoadsOrFailsCleanly)
{
    const QByteArray gif = ThreeFrames();
    ASSERT_GT(gif.size(), 40);
    platform::Clock::Freeze(kStart, 0);
    CPictureEx banner;
    int loaded = 0;
    // The bound includes gif.size(), so the last pass loads the whole file and loaded reaches at
    // least 1 even if every shorter cut is refused.
    for (qsizetype n = 0; n <= gif.size(); ++n) {
        // An exact copy, so that a read past its end is caught by the sanitizer.
        const QByteArray cut(gif.constData(), n);
        if (!banner.Load(cut))
            continue;
        ++loaded;
        banner.Draw();
        // Longer than the longest pause, 500 ms, so a cut that still animates has its timer fire
        // and moves on a frame.
        platform::Clock::Advance(1000);
        banner.Timers().FireDue();
    }
    EXPECT_GE(loaded, 1);
    EXPECT_TRUE(banner.Load(gif));
    EXPECT_EQ(banner.FrameCount(), 3);
}

TEST(Banner, ClickPostsTheReferralOrOpensOnlyWebLinks)
{
    platform::Config::Set(QStringLiteral("ReferralPageAddress"), QStringLiteral("https://ostrel.example/commend"));
    Receiver frame;
    CPictureEx banner;
    banner.resize(40, 20);
    banner.SetNotifyWindow(&frame);
    QList<QUrl> opened;
    banner.SetUrlOpener([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    EXPECT_EQ(banner.toolTip(), QStringLiteral("广告条"));
    ASSERT_TRUE(banner.Load(Solid(QStringLiteral("red"), 4, 4, QStringLiteral("c.gif"))));

    // Before Draw the banner takes no clicks.
    banner.SetTooltipText(QStringLiteral("https://ads.example/a?b=1"));
    QTest::mouseClick(&banner, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    banner.Draw();

    QTest::mouseClick(&banner, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://ads.example/a?b=1")));
    EXPECT_EQ(banner.toolTip(), QStringLiteral("https://ads.example/a?b=1"));

    for (const char16_t* link : {u"file:///etc/passwd", u"javascript:alert(1)", u""}) {
        banner.SetTooltipText(QString::fromUtf16(link));
        QTest::mouseClick(&banner, Qt::LeftButton);
    }
    // Still the one link from before: the file, javascript and empty links do not reach the
    // opener. The empty text, set last, brings back the default tooltip.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(banner.toolTip(), QStringLiteral("广告条"));
    // The message is posted and not sent, so the queue must be flushed first; otherwise an empty
    // list would prove nothing.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(frame.messages.isEmpty());

    // Equal to ReferralPageAddress, so the click posts WM_BANNER_CLICK to the notify window and
    // the opener is not called, though this is a web link as well.
    banner.SetTooltipText(QStringLiteral("https://ostrel.example/commend"));
    QTest::mouseClick(&banner, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(frame.messages, QList<unsigned>{CPictureEx::WM_BANNER_CLICK});
    EXPECT_EQ(opened.size(), 1);
}

TEST(Banner, AFrameKeepsTheBlocksBetweenItsControlExtensionAndItsImage)
{
    QByteArray gif = ThreeFrames();
    const qsizetype control = gif.indexOf(QByteArray("\x21\xF9\x04", 3));
    ASSERT_GT(control, 0);
    // The length 9 is given so that the closing zero is kept: two bytes of introducer, the size 5,
    // the five letters and the zero.
    const QByteArray comment("\x21\xFE\x05hello\x00", 9);
    // A control extension takes 8 bytes: the three matched above, four of data and a closing zero.
    // The comment so lands between the extension and its image.
    gif.insert(control + 8, comment);

    banner::GifBlocks blocks(gif);
    ASSERT_TRUE(blocks.Valid());
    const auto first = blocks.ExtractFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->delay, 10);
    EXPECT_TRUE(first->gif.contains(comment));
    EXPECT_TRUE(first->gif.endsWith(QByteArray("\x00\x3B", 2)));   // the image's last sub-block, the trailer
    // Each frame is a GIF of its own, so it starts with a copy of the 13 header bytes and the
    // global colour table.
    EXPECT_TRUE(first->gif.startsWith(gif.left(13 + blocks.ColourTableSize())));
    EXPECT_EQ(first->width, 8);
    int more = 0;
    while (blocks.ExtractFrame())
        ++more;
    EXPECT_EQ(more, 2);

    CPictureEx banner;
    ASSERT_TRUE(banner.Load(gif));
    EXPECT_EQ(banner.FrameCount(), 3);
}
