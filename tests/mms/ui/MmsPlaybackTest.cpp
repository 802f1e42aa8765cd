// Sound playback and the slideshow of the MMS editor: the player layer's state tests, its
// events reaching the editor as WM_GRAPH_NOTIFY, the sound button and label, the slideshow's
// timing, and the real media backend on WAV files made with sox.
#include "MmsEditorFixture.h"

#include "faxmms/mms/ui/CMmsHtmlCtrl.h"

#include <QProcess>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>

namespace {

using mmstest::FakeEngine;
using mmstest::MmsEditor;
using namespace faxmms;

TEST(MmsGraph, StateOperationsAskTheEngineOnlyWhenNeeded)
{
    // This test has no fixture, so it installs the fake factory itself and removes it at the end.
    SetMediaEngineFactory([] { return std::make_unique<FakeEngine>(); });
    CDXGraph graph;
    EXPECT_FALSE(graph.Play()) << "no graph yet";
    double d = -1;
    EXPECT_FALSE(graph.GetDurationSeconds(d));
    EXPECT_EQ(d, -1) << "out values are written only on success";
    ASSERT_TRUE(graph.CreateGraph());
    // CreateGraph has just constructed the engine, which recorded itself in live. The pointer is
    // borrowed and is valid only until ReleaseGraph.
    FakeEngine* engine = FakeEngine::live;
    EXPECT_FALSE(graph.CreateGraph()) << "a second graph is refused";
    // The refused second call must not have replaced the first engine.
    EXPECT_EQ(graph.GetGraphBuilder(), engine);

    EXPECT_TRUE(graph.Play());
    EXPECT_TRUE(graph.Play());
    EXPECT_EQ(engine->runs, 1) << "a running graph is not run again";
    EXPECT_TRUE(graph.IsPlaying());
    EXPECT_TRUE(graph.Pause());
    EXPECT_TRUE(graph.IsPaused());
    EXPECT_TRUE(graph.SeekSeconds(2.5));
    double p = 0;
    EXPECT_TRUE(graph.GetPositionSeconds(p));
    EXPECT_EQ(p, 2.5);

    // Events queue in order; with no window none is announced.
    engine->Fire(EC_COMPLETE);
    engine->Fire(EC_ERRORABORT);
    int code = 0;
    ASSERT_TRUE(graph.GetEvent(code));
    EXPECT_EQ(code, EC_COMPLETE);
    ASSERT_TRUE(graph.GetEvent(code));
    EXPECT_EQ(code, EC_ERRORABORT);
    // An empty queue is reported by the return value, so the code has to be ignored after false.
    EXPECT_FALSE(graph.GetEvent(code));

    graph.ReleaseGraph();
    // Releasing destroys the engine, whose destructor clears live.
    EXPECT_EQ(FakeEngine::live, nullptr);
    // Without a graph there is no state at all, so even the question whether it is stopped gets
    // false.
    EXPECT_FALSE(graph.IsStopped());
    SetMediaEngineFactory({});
}

// A frame holding only a sound, as the editor shows it.
void AddSoundFrame(DLG_SendMms& list, int frame, const QString& name = QStringLiteral("ring.amr"))
{
    // Writing straight into the content goes round the editor's commands, so the controls and the
    // preview have to be refreshed by hand. Once both calls have run, the player and its engine
    // exist.
    list.Mms().Frame(frame).SetSlot(SLOT_SOUND, name, QByteArray("#!AMR\nsound"));
    list.ShowFrameControls();
    list.ShowFramePreview();
}

TEST_F(MmsEditor, SoundOnlyFrameShowsTheCornerPictureAndPlays)
{
    // Has to come before the sound is loaded, since the engine copies the value when it is
    // constructed.
    FakeEngine::nextDuration = 59.6;
    AddSoundFrame(*list, 0);
    ASSERT_NE(FakeEngine::live, nullptr);
    EXPECT_EQ(FakeEngine::live->path, MmsMediaFolder() + QStringLiteral("/ring.amr"));
    EXPECT_EQ(FakeEngine::live->state, IMediaEngine::Paused) << "cued on its first frame";
    // 59.6 seconds round to 60, which is shown as 1:0 because the minutes and seconds are not
    // padded. The padded 00:00 stands until the position is first updated.
    EXPECT_EQ(Text(DLG_SendMms::IDC_SOUND_TIME), QStringLiteral("00:00 1:0"));
    EXPECT_TRUE(Item(DLG_SendMms::IDC_SOUND_BUTTON)->isEnabled());
    EXPECT_TRUE(Item(DLG_SendMms::IDC_SLIDER)->isEnabled());
    EXPECT_TRUE(list->Preview()->HasCornerPicture());
    EXPECT_FALSE(list->Preview()->toHtml().contains(QStringLiteral("<img")));
    EXPECT_EQ(Text(DLG_SendMms::IDC_SOUND), QStringLiteral("ring.amr"));

    list->OnSoundButton();
    EXPECT_EQ(Text(DLG_SendMms::IDC_SOUND_BUTTON), QStringLiteral("■"));
    EXPECT_EQ(FakeEngine::live->state, IMediaEngine::Running);
    EXPECT_EQ(list->Timers().Interval(DLG_SendMms::TIMER_SOUND), 200);

    // Timer 20 moves the slider and the label with the position.
    FakeEngine::live->position = 29.8;
    list->OnTimer(DLG_SendMms::TIMER_SOUND);
    // 29.8 of 59.6 seconds is 50 percent on the slider. The label rounds the same position to 30
    // seconds.
    EXPECT_EQ(Item<QSlider>(DLG_SendMms::IDC_SLIDER)->value(), 50);
    EXPECT_EQ(Text(DLG_SendMms::IDC_SOUND_TIME), QStringLiteral("0:30 1:0"));
    list->OnSlider(25);
    // The slider works in percent, so 25 seeks to 25 * 59.6 / 100 = 14.9 seconds.
    EXPECT_DOUBLE_EQ(FakeEngine::live->position, 25 * 59.6 / 100);

    // The end of the media presses the button: stop, rewind, "->".
    FakeEngine::live->Fire(EC_COMPLETE);
    // The event reaches the editor as a posted message, so nothing changes until the event loop
    // runs; the macro keeps it running while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(Text(DLG_SendMms::IDC_SOUND_BUTTON), QStringLiteral("->"), 10000);
    EXPECT_FALSE(list->IsSoundPlaying());
    // Paused at 0 and not stopped, the same cued state as after loading, so the next press plays
    // from the start.
    EXPECT_EQ(FakeEngine::live->state, IMediaEngine::Paused);
    EXPECT_EQ(FakeEngine::live->position, 0);

    // An error while playing stops it too; one that arrives after the player is gone is ignored.
    list->OnSoundButton();
    FakeEngine::live->Fire(EC_ERRORABORT);
    QTRY_VERIFY_WITH_TIMEOUT(!list->IsSoundPlaying(), 10000);
    list->OnSoundButton();
    FakeEngine::live->Fire(EC_USERABORT);
    // The player is deleted while the notification is still waiting in the message queue.
    list->OnCommand(DLG_SendMms::ID_SOUND_DELETE);
    EXPECT_EQ(list->Player(), nullptr);
    // Delivers the late notification, which now finds no player; the label and the button have to
    // stay in their empty state.
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(DLG_SendMms::IDC_SOUND_TIME), QStringLiteral("00:00 00:00"));
    EXPECT_FALSE(Item(DLG_SendMms::IDC_SOUND_BUTTON)->isEnabled());
    EXPECT_FALSE(list->Preview()->HasCornerPicture());
}

TEST_F(MmsEditor, SlideshowAdvancesByEachFramesTimeAndStopsOnTheLast)
{
    list->OnCommand(DLG_SendMms::ID_APPEND);
    list->OnCommand(DLG_SendMms::ID_APPEND);
    list->Mms().Frame(0).SetText(QStringLiteral("一"));
    // The appends left the last frame current, but the show starts from the first.
    list->OnSlideshow();
    EXPECT_TRUE(list->IsSlideshow());
    EXPECT_FALSE(list->IsEditing());
    EXPECT_FALSE(Item(DLG_SendMms::IDC_TITLE)->isEnabled());
    EXPECT_EQ(list->Mms().Current(), 0);
    // No frame has a time or a sound, so each one stays for the default time.
    EXPECT_EQ(list->Timers().Interval(DLG_SendMms::TIMER_SLIDESHOW), DLG_SendMms::kDefaultFrameMs);
    // The tests call the timer handler themselves, so the show advances without real waiting.
    list->OnTimer(DLG_SendMms::TIMER_SLIDESHOW);
    EXPECT_EQ(list->Mms().Current(), 1);
    list->OnTimer(DLG_SendMms::TIMER_SLIDESHOW);
    EXPECT_EQ(list->Mms().Current(), 2);
    EXPECT_EQ(list->Timers().Interval(DLG_SendMms::TIMER_SLIDESHOW), DLG_SendMms::kDefaultFrameMs);
    list->OnTimer(DLG_SendMms::TIMER_SLIDESHOW);
    EXPECT_EQ(list->Mms().Current(), 2) << "the last frame stays on show";
    // The tick on the last frame ends the show instead of wrapping round: the timer is disarmed
    // and the controls are enabled again.
    EXPECT_FALSE(list->IsSlideshow());
    EXPECT_TRUE(list->IsEditing());
    EXPECT_TRUE(Item(DLG_SendMms::IDC_TITLE)->isEnabled());
    EXPECT_FALSE(list->Timers().IsArmed(DLG_SendMms::TIMER_SLIDESHOW));
}

TEST_F(MmsEditor, SlideshowWaitsForTheSoundOrTheFramesSeconds)
{
    list->Mms().Frame(0).Record.Seconds = 5;
    list->OnCommand(DLG_SendMms::ID_APPEND);
    // Frame 1 has a sound and no time of its own, so only the end of the sound can move the show
    // on.
    AddSoundFrame(*list, 1);
    list->OnCommand(DLG_SendMms::ID_APPEND);

    list->OnSlideshow();
    // The frame's 5 seconds replace the default: 5 * 1000 ms.
    EXPECT_EQ(list->Timers().Interval(DLG_SendMms::TIMER_SLIDESHOW), 5000);
    list->OnNextFrame();
    ASSERT_EQ(list->Mms().Current(), 1);
    // With the timer armed as well, the frame could change before the sound has finished.
    EXPECT_FALSE(list->Timers().IsArmed(DLG_SendMms::TIMER_SLIDESHOW)) << "the sound's end moves on";
    ASSERT_NE(FakeEngine::live, nullptr);
    EXPECT_EQ(FakeEngine::live->state, IMediaEngine::Running);
    EXPECT_TRUE(list->IsSoundPlaying());
    // The show controls the sound, so the button is off even while the sound is playing.
    EXPECT_FALSE(Item(DLG_SendMms::IDC_SOUND_BUTTON)->isEnabled());

    FakeEngine::live->Fire(EC_COMPLETE);
    QTRY_COMPARE_WITH_TIMEOUT(list->Mms().Current(), 2, 10000);
    // Frame 2 has no sound, so the timer takes over again.
    EXPECT_EQ(list->Timers().Interval(DLG_SendMms::TIMER_SLIDESHOW), DLG_SendMms::kDefaultFrameMs);

    // Stopping by the button gives editing back.
    list->OnSlideshow();
    EXPECT_FALSE(list->IsSlideshow());
    EXPECT_TRUE(list->IsEditing());
    EXPECT_FALSE(list->Timers().IsArmed(DLG_SendMms::TIMER_SLIDESHOW));
}

// ---- The real backend.

// A WAV file of that many seconds made by sox; "" when sox is missing.
QString SoxWav(const QString& name, double seconds)
{
    // Looked up first so that the caller can tell a missing tool by the empty path and skip the
    // test.
    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
        return {};
    const QString path = testenv::Path(name);
    QProcess sox;
    // No input file is read (-n): sox generates a mono 440 Hz sine at 8000 samples a second, of
    // the given length.
    sox.start(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                                      QStringLiteral("1"), path, QStringLiteral("synth"), QString::number(seconds),
                                      QStringLiteral("sine"), QStringLiteral("440")});
    // -1 waits without a time limit, so the file is complete or the failure is known before the
    // path is returned.
    if (!sox.waitForFinished(-1) || sox.exitCode() != 0)
        return {};
    return path;
}

class MmsRealPlayer : public MmsEditor {
protected:
    void SetUp() override
    {
        // The base class installs the fake factory, so the empty one has to be set after it; with
        // no factory set the player uses the real backend.
        MmsEditor::SetUp();
        // 59.6 seconds at 8000 samples a second are 476,800 samples, far above the fixture's 4 KiB
        // at any sample size.
        SetMaxKb(2048);
        faxmms::SetMediaEngineFactory({});
    }
};

TEST_F(MmsRealPlayer, WavLengthsAndTheEndOfMedia)
{
    // A throwaway graph shows whether the build can play anything, before time is spent on making
    // the files.
    if (!CDXGraph().CreateGraph())
        GTEST_SKIP() << "no media backend in this build";
    const QString longWav = SoxWav(QStringLiteral("long.wav"), 59.6);
    const QString shortWav = SoxWav(QStringLiteral("short.wav"), 0.4);
    if (longWav.isEmpty() || shortWav.isEmpty())
        GTEST_SKIP() << "sox is not installed";

    Choose(DLG_SendMms::ID_SOUND_INSERT, longWav);
    ASSERT_NE(list->Player(), nullptr);
    // The real backend may learn the length only after loading, so the label is polled instead of
    // read once.
    QTRY_COMPARE_WITH_TIMEOUT(Text(DLG_SendMms::IDC_SOUND_TIME), QStringLiteral("00:00 1:0"), 20000);

    Choose(DLG_SendMms::ID_SOUND_REPLACE, shortWav);
    // 0.4 seconds round down to 0:0, which alone could pass for no length at all, so the exact
    // duration is checked below.
    QTRY_COMPARE_WITH_TIMEOUT(Text(DLG_SendMms::IDC_SOUND_TIME), QStringLiteral("00:00 0:0"), 20000);
    double d = 0;
    ASSERT_TRUE(list->Player()->GetDurationSeconds(d));
    EXPECT_NEAR(d, 0.4, 0.05);

    list->OnSoundButton();
    EXPECT_EQ(Text(DLG_SendMms::IDC_SOUND_BUTTON), QStringLiteral("■"));
    QTRY_COMPARE_WITH_TIMEOUT(Text(DLG_SendMms::IDC_SOUND_BUTTON), QStringLiteral("->"), 20000);
    EXPECT_FALSE(list->IsSoundPlaying());
    double p = -1;
    // The rewind may take a moment to show in the position. The position is compared only when the
    // call succeeds, since a failed one leaves p at -1, which would pass as below 0.05.
    QTRY_VERIFY_WITH_TIMEOUT(list->Player()->GetPositionSeconds(p) && p < 0.05, 20000);
}

}  // namespace
