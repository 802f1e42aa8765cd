/*
 * Plays one media file through an engine that comes from the installed factory or, without one,
 * from Qt Multimedia where the build has it. CreateGraph has to come first, since the playback
 * calls answer false without an engine. What the engine reports is queued as event codes, and a
 * notice without content goes to the event window, whose handler fetches the codes with GetEvent.
 * ReleaseGraph unhooks the engine before destroying it.
 */
#include "faxmms/mms/ui/CDXGraph.h"

#include <QUrl>
#include <QWidget>

#ifdef PRAVLEN_HAVE_MULTIMEDIA
#include <QAudioOutput>
#include <QMediaPlayer>
#endif

namespace faxmms {

namespace {

#ifdef PRAVLEN_HAVE_MULTIMEDIA
// Qt Multimedia: a media player with its own audio output.
class QtMediaEngine : public IMediaEngine {
public:
    QtMediaEngine()
    {
        m_player.setAudioOutput(&m_audio);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && onEvent)
                onEvent(EC_COMPLETE);
        });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, [this](QMediaPlayer::Error error, const QString&) {
            if (error != QMediaPlayer::NoError && onEvent)
                onEvent(EC_ERRORABORT);
        });
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, [this](qint64 ms) {
            if (ms > 0 && onDurationKnown)
                onDurationKnown();
        });
    }
    ~QtMediaEngine() override
    {
        // The handlers capture this and would run on a half-destroyed engine if stopping the
        // player emitted a signal, so they are cut first.
        QObject::disconnect(&m_player, nullptr, nullptr, nullptr);
        m_player.stop();
    }

    bool Render(const QString& path) override
    {
        m_player.setSource(QUrl::fromLocalFile(path));
        // Qt loads the source in the background, so true means no error is known yet; a later one
        // arrives as EC_ERRORABORT.
        return m_player.error() == QMediaPlayer::NoError && m_player.mediaStatus() != QMediaPlayer::InvalidMedia;
    }
    bool Run() override
    {
        m_player.play();
        return m_player.error() == QMediaPlayer::NoError;
    }
    bool Pause() override
    {
        m_player.pause();
        return m_player.error() == QMediaPlayer::NoError;
    }
    bool Stop() override
    {
        m_player.stop();
        return true;
    }
    State GetState() const override
    {
        switch (m_player.playbackState()) {
        case QMediaPlayer::PlayingState:
            return Running;
        case QMediaPlayer::PausedState:
            return Paused;
        default:
            return Stopped;
        }
    }
    bool Position(double& seconds) const override
    {
        seconds = double(m_player.position()) / 1000.0;
        return true;
    }
    bool Duration(double& seconds) const override
    {
        // Qt reports 0 until the length is known; `seconds` then stays as the caller set it.
        if (m_player.duration() <= 0)
            return false;
        seconds = double(m_player.duration()) / 1000.0;
        return true;
    }
    bool Seek(double seconds) override
    {
        m_player.setPosition(qint64(seconds * 1000.0));
        return true;
    }

private:
    QMediaPlayer m_player;
    QAudioOutput m_audio;
};
#endif

std::unique_ptr<IMediaEngine> DefaultEngine()
{
#ifdef PRAVLEN_HAVE_MULTIMEDIA
    return std::make_unique<QtMediaEngine>();
#else
    return nullptr;
#endif
}

MediaEngineFactory& Factory()
{
    static MediaEngineFactory factory;
    return factory;
}

}  // namespace

void SetMediaEngineFactory(MediaEngineFactory factory)
{
    Factory() = std::move(factory);
}

CDXGraph::~CDXGraph()
{
    // In a destructor the virtual call runs this class's version, not an override in a derived
    // class.
    ReleaseGraph();
}

bool CDXGraph::CreateGraph()
{
    if (m_engine)
        return false;
    // An installed factory that returns null makes CreateGraph fail; there is no fall back to the
    // default engine.
    m_engine = Factory() ? Factory()() : DefaultEngine();
    if (!m_engine)
        return false;
    RegisterInRot();
    m_engine->onEvent = [this](int code) { OnEngineEvent(code); };
    m_engine->onDurationKnown = [this] {
        if (m_onDuration)
            m_onDuration();
    };
    return true;
}

void CDXGraph::ReleaseGraph()
{
    if (!m_engine)
        return;
    // Unhooked before the engine goes, so its shutdown cannot queue codes here. The event window
    // and duration callback are kept for a later CreateGraph.
    m_engine->onEvent = nullptr;
    m_engine->onDurationKnown = nullptr;
    RevokeFromRot();
    m_engine.reset();
    m_events.clear();
    m_videoOwner = nullptr;
}

void CDXGraph::OnEngineEvent(int code)
{
    // The code travels in the queue and not in the message, so one notice may drain several codes
    // and the next find none.
    m_events.push_back(code);
    if (m_eventWindow)
        platform::PostMessage(m_eventWindow, WM_GRAPH_NOTIFY, 0, 0);
}

bool CDXGraph::GetEvent(int& code)
{
    if (!m_engine || m_events.empty())
        return false;
    code = m_events.front();
    m_events.pop_front();
    return true;
}

bool CDXGraph::RenderMediaFile(const QString& path)
{
    return m_engine && m_engine->Render(path);
}

bool CDXGraph::SetVideoOwner(QWidget* owner)
{
    if (!m_engine)
        return false;
    m_videoOwner = owner;
    return true;
}

bool CDXGraph::SetEventWindow(QObject* window)
{
    if (!m_engine)
        return false;
    // Held in a QPointer: a destroyed window turns null and the notices stop. Passing null works
    // only while the engine exists, so it belongs before ReleaseGraph.
    m_eventWindow = window;
    return true;
}

bool CDXGraph::Play()
{
    if (!m_engine)
        return false;
    // Already playing counts as success, without a second Run.
    return IsPlaying() || m_engine->Run();
}

bool CDXGraph::Pause()
{
    if (!m_engine)
        return false;
    return IsPaused() || m_engine->Pause();
}

bool CDXGraph::Stop()
{
    if (!m_engine)
        return false;
    return IsStopped() || m_engine->Stop();
}

bool CDXGraph::IsPlaying() const
{
    return m_engine && m_engine->GetState() == IMediaEngine::Running;
}

bool CDXGraph::IsPaused() const
{
    return m_engine && m_engine->GetState() == IMediaEngine::Paused;
}

bool CDXGraph::IsStopped() const
{
    return m_engine && m_engine->GetState() == IMediaEngine::Stopped;
}

bool CDXGraph::GetPositionSeconds(double& seconds) const
{
    // A local takes the answer, so a caller's preset value survives a failure.
    double s = 0;
    if (!m_engine || !m_engine->Position(s))
        return false;
    seconds = s;
    return true;
}

bool CDXGraph::GetDurationSeconds(double& seconds) const
{
    double s = 0;
    if (!m_engine || !m_engine->Duration(s))
        return false;
    seconds = s;
    return true;
}

bool CDXGraph::SeekSeconds(double seconds)
{
    return m_engine && m_engine->Seek(seconds);
}

}  // namespace faxmms
