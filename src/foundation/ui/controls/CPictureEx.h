#pragma once
// The toolbar's banner: a picture the platform sends with its notice, with a link.
//
// GIF data is walked block by block here (every length checked against the data) and split
// into one-frame GIFs, each decoded once at load time; an animated GIF then plays on a timer
// of the user-interface thread with the frames' delays and disposal methods. Any other
// picture (JPEG, BMP, ...) is decoded whole and drawn once. The picture area of the canvas
// is stretched over the whole control; its proportions are not kept.
//
// A click posts WM_BANNER_CLICK to the notify window when the link is the referral page
// (the setting "ReferralPageAddress"), otherwise opens the link when it is an http or https
// address.
#include <QColor>
#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace platform {
class WindowTimers;
}

class CPictureEx : public QFrame {
    Q_OBJECT
public:
    // One frame of an animated GIF.
    struct BannerFrame {
        QImage picture;      // the decoded frame
        int width = 0;       // from its image descriptor
        int height = 0;
        int left = 0;
        int top = 0;
        int delay = -1;      // hundredths of a second; -1 without a graphic control extension
        int disposal = 0;
    };

    // Posted to the notify window when the link is the referral page.
    static constexpr unsigned WM_BANNER_CLICK = 0x0400 + 3541;
    // The animation's timer id.
    static constexpr unsigned kAnimationTimer = 1;
    // The longest a pause lasts, milliseconds.
    static constexpr int kMaxPauseMs = 10000;
    // The largest canvas made (each side), pixels.
    static constexpr int kMaxCanvasSide = 8192;

    explicit CPictureEx(QWidget* parent = nullptr);
    ~CPictureEx() override;

    void SetNotifyWindow(QObject* window) { m_notify = window; }
    void SetLinkCursor(const QCursor& cursor);
    void SetDisplaySize(int width, int height);
    // Up to 127 characters; also the tooltip ("广告条" while empty).
    void SetTooltipText(const QString& text);
    QString LinkText() const { return m_link; }
    // Only once a picture is loaded: fills the picture area with the colour.
    void SetBkColor(const QColor& colour);
    QColor BkColor() const { return m_bkColour; }

    // Loads the bytes (any earlier picture goes first); false when they hold no picture.
    bool Load(const QByteArray& data);
    // Starts the animation (returns false) or draws the still picture (true when drawn).
    bool Draw();
    void StopAnimation();
    void Clear();

    bool IsGif() const { return m_bIsGif; }
    bool IsAnimating() const;
    QSize PictureSize() const { return {m_pictureWidth, m_pictureHeight}; }
    int FrameCount() const { return m_bIsGif ? static_cast<int>(m_frames.size()) : 0; }
    const std::vector<BannerFrame>& Frames() const { return m_frames; }
    // The off-screen picture the paint stretches (null until a picture is loaded).
    const QImage& Canvas() const { return m_canvas; }
    platform::WindowTimers& Timers() { return *m_timers; }
    // The colours of the canvas: the area before the first frame and after the last one,
    // and the background a disposal-2 frame leaves.
    static QColor MenuColour();
    static QColor ButtonFaceColour();

    // How links are opened (the desktop's opener by default; tests put their own).
    void SetUrlOpener(std::function<bool(const QUrl& url)> opener) { m_openUrl = std::move(opener); }
    // The click's action (also reached by the mouse).
    void OnClicked();
    // The referral page's address a click compares the link with.
    static QString ReferralPageAddress();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool LoadFromMemory(const QByteArray& data);
    bool LoadStill(const QByteArray& data);
    bool CreateCanvas(int width, int height);
    void OnTimer(unsigned id);
    // Draws frame m_current and arms the timer for its pause.
    void ShowFrame();

    QObject* m_notify = nullptr;
    std::optional<QCursor> m_linkCursor;
    QString m_link;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    QColor m_bkColour = Qt::white;
    bool m_bIsGif = false;
    bool m_bClickable = false;   // set by Draw
    bool m_bPressed = false;
    QImage m_canvas;
    QImage m_still;
    std::vector<BannerFrame> m_frames;
    // The animation: the frame shown and what a disposal-3 frame covered.
    size_t m_current = 0;
    QImage m_saved;
    platform::WindowTimers* m_timers = nullptr;
    std::function<bool(const QUrl& url)> m_openUrl;
};
