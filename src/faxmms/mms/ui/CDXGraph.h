#pragma once
// The small playback object of the MMS editor: one media engine for one file, its events
// (complete, user abort, error abort) queued and announced to an owner window as
// WM_GRAPH_NOTIFY, playing, pausing and stopping, and the position in seconds.
//
// The engine is Qt Multimedia in the program; tests install a factory of their own.
#include "platform/WindowMessages.h"

#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QWidget;

namespace faxmms {

inline constexpr unsigned WM_GRAPH_NOTIFY = platform::WM_USER + 20;

// Event codes of the queue.
enum : int { EC_COMPLETE = 1, EC_USERABORT = 2, EC_ERRORABORT = 3 };

// What CDXGraph drives. States: 0 stopped, 1 paused, 2 running.
class IMediaEngine {
public:
    enum State : int { Stopped = 0, Paused = 1, Running = 2 };
    virtual ~IMediaEngine() = default;
    virtual bool Render(const QString& path) = 0;
    virtual bool Run() = 0;
    virtual bool Pause() = 0;
    virtual bool Stop() = 0;
    virtual State GetState() const = 0;
    // False while not known.
    virtual bool Position(double& seconds) const = 0;
    virtual bool Duration(double& seconds) const = 0;
    virtual bool Seek(double seconds) = 0;

    // Set by CDXGraph: the engine reports an event code, and that its duration became known.
    std::function<void(int code)> onEvent;
    std::function<void()> onDurationKnown;
};

using MediaEngineFactory = std::function<std::unique_ptr<IMediaEngine>()>;
// Replaces the engine of every graph created from now on; an empty factory restores the
// program's own (Qt Multimedia, or none when the build has no multimedia).
void SetMediaEngineFactory(MediaEngineFactory factory);

class CDXGraph {
public:
    CDXGraph() = default;
    virtual ~CDXGraph();
    CDXGraph(const CDXGraph&) = delete;
    CDXGraph& operator=(const CDXGraph&) = delete;

    // A new engine; false (the old one kept) when one exists, or when none can be made.
    virtual bool CreateGraph();
    virtual void ReleaseGraph();

    IMediaEngine* GetGraphBuilder() const { return m_engine.get(); }
    // The event queue: GetEvent takes the oldest event; false when the queue is empty or
    // there is no graph.
    bool GetEvent(int& code);

    bool RenderMediaFile(const QString& path);
    // Audio only: the owner is kept for a clip's window; true with a graph.
    bool SetVideoOwner(QWidget* owner);
    // Each queued event posts WM_GRAPH_NOTIFY (wParam and lParam 0) to `window`; null stops
    // the notices.
    bool SetEventWindow(QObject* window);

    bool Play();
    bool Pause();
    bool Stop();
    bool IsPlaying() const;
    bool IsPaused() const;
    bool IsStopped() const;

    // Written only on success.
    bool GetPositionSeconds(double& seconds) const;
    bool GetDurationSeconds(double& seconds) const;
    bool SeekSeconds(double seconds);

    // Nothing reads a registration of graphs here: both do nothing.
    void RegisterInRot() {}
    void RevokeFromRot() {}

    // Called when the engine learns the media's duration after RenderMediaFile returned.
    void SetDurationCallback(std::function<void()> callback) { m_onDuration = std::move(callback); }

private:
    void OnEngineEvent(int code);

    std::unique_ptr<IMediaEngine> m_engine;
    std::deque<int> m_events;
    QPointer<QObject> m_eventWindow;
    QPointer<QWidget> m_videoOwner;
    std::function<void()> m_onDuration;
};

}  // namespace faxmms
