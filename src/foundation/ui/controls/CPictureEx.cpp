/*
 * Plays a banner through an off-screen canvas: loading decodes the bytes and makes the canvas,
 * Draw puts the still picture or first frame on it, and paintEvent stretches it over the control.
 * For an animation, ShowFrame draws a frame and arms the timer, and OnTimer undoes that frame as
 * its disposal asks before showing the next. Load must come before Draw, and Draw also makes the
 * banner clickable. A click goes either to the notify window or to the link opener.
 */
#include "foundation/ui/controls/CPictureEx.h"

#include "foundation/ui/controls/GifBlocks.h"
#include "platform/Config.h"
#include "platform/WindowMessages.h"
#include "platform/WindowTimers.h"
#include "platform/ui/OpenUrl.h"

#include <algorithm>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

Q_LOGGING_CATEGORY(lcBanner, "pravlen.banner")

namespace {

constexpr int kLinkChars = 127;
const QString kDefaultTip = QStringLiteral("广告条");

// The pause after a frame, milliseconds: the delay in hundredths of a second, 100 ms for
// delays below 5, none without a delay; never longer than the bound.
int PauseMs(int delay)
{
    if (delay < 0)
        return 0;
    // A delay of 5 gives 50 ms while 4 gives 100 ms; 2000 would give 20000 ms and is held at
    // 10000.
    const int ms = delay >= 5 ? delay * 10 : 100;
    return std::min(ms, CPictureEx::kMaxPauseMs);
}

// Draws a decoded frame into its rectangle of the canvas. The decoder gives the frame on
// the whole logical screen; the frame's own rectangle is taken from it.
void DrawFrameInto(QImage& canvas, const CPictureEx::BannerFrame& frame)
{
    const QRect target(frame.left, frame.top, frame.width, frame.height);
    QPainter p(&canvas);
    // When the decoded picture covers the target, the same rectangle is cut from it; otherwise the
    // whole picture is scaled into the target.
    if (QRect(QPoint(0, 0), frame.picture.size()).contains(target))
        p.drawImage(target, frame.picture, target);
    else
        p.drawImage(target, frame.picture);
}

}  // namespace

CPictureEx::CPictureEx(QWidget* parent) : QFrame(parent)
{
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    setToolTip(kDefaultTip);
}

CPictureEx::~CPictureEx()
{
    Clear();
}

QColor CPictureEx::MenuColour()
{
    return QGuiApplication::palette().color(QPalette::Window);
}

QColor CPictureEx::ButtonFaceColour()
{
    return QGuiApplication::palette().color(QPalette::Button);
}

QString CPictureEx::ReferralPageAddress()
{
    return platform::Config::Value(QStringLiteral("ReferralPageAddress"),
                                   QStringLiteral("http://www.ostrel.cn/Commend/Commend.aspx"))
        .toString();
}

void CPictureEx::SetLinkCursor(const QCursor& cursor)
{
    m_linkCursor = cursor;
    setCursor(cursor);
}

// Read only when a canvas is made, so it must be set before Load to affect that picture. A zero
// leaves that side at the picture's own size.
void CPictureEx::SetDisplaySize(int width, int height)
{
    m_displayWidth = width;
    m_displayHeight = height;
}

void CPictureEx::SetTooltipText(const QString& text)
{
    // The shortened text is also the link that OnClicked compares and opens.
    m_link = text.left(kLinkChars);
    setToolTip(m_link.isEmpty() ? kDefaultTip : m_link);
}

void CPictureEx::SetBkColor(const QColor& colour)
{
    // Without a canvas the colour is not even remembered. CreateCanvas resets it too, so a
    // caller's colour has to be set again after each load.
    if (m_canvas.isNull())
        return;
    m_bkColour = colour;
    QPainter p(&m_canvas);
    p.fillRect(QRect(0, 0, m_pictureWidth, m_pictureHeight), colour);
}

bool CPictureEx::IsAnimating() const
{
    return m_timers->IsArmed(kAnimationTimer);
}

bool CPictureEx::Load(const QByteArray& data)
{
    return LoadFromMemory(data);
}

bool CPictureEx::LoadStill(const QByteArray& data)
{
    // m_bIsGif must be settled before this call, since it fixes the decoder to GIF instead of
    // letting Qt detect the format.
    m_still = m_bIsGif ? QImage::fromData(data, "GIF") : QImage::fromData(data);
    return !m_still.isNull();
}

bool CPictureEx::LoadFromMemory(const QByteArray& data)
{
    // Clearing comes first, so a failed load does not leave the earlier picture on show.
    Clear();
    if (!data.startsWith("GIF")) {
        // Any other picture: decoded whole, its own size.
        if (!LoadStill(data))
            return false;
        m_pictureWidth = m_still.width();
        m_pictureHeight = m_still.height();
        return CreateCanvas(m_pictureWidth, m_pictureHeight);
    }

    banner::GifBlocks gif(data);
    if (!gif.Valid())
        return false;
    m_bIsGif = true;
    m_pictureWidth = gif.ScreenWidth();
    m_pictureHeight = gif.ScreenHeight();

    // Counting stops at two, which is enough to tell a still picture from an animation.
    int count = 0;
    while (count < 2 && gif.SkipFrame())
        ++count;
    if (count == 0)
        return false;
    if (count == 1) {
        // One image: a still picture, the size the descriptor gives.
        if (!LoadStill(data))
            return false;
        return CreateCanvas(m_pictureWidth, m_pictureHeight);
    }

    // Counting moved the reader forward; without the rewind the first frames would be missed.
    gif.Rewind();
    while (auto frame = gif.ExtractFrame()) {
        QImage picture = QImage::fromData(frame->gif, "GIF");
        if (picture.isNull())
            continue;   // a frame that does not decode is left out
        m_frames.push_back({std::move(picture), frame->width, frame->height, frame->left, frame->top, frame->delay,
                            frame->disposal});
    }
    if (m_frames.empty())
        return false;
    return CreateCanvas(m_pictureWidth, m_pictureHeight);
}

bool CPictureEx::CreateCanvas(int width, int height)
{
    if (m_displayWidth)
        width = m_displayWidth;
    if (m_displayHeight)
        height = m_displayHeight;
    // The bound applies to the final size, after any display size has replaced the picture's. A
    // side of 8192 passes, 8193 does not.
    if (width <= 0 || height <= 0 || width > kMaxCanvasSide || height > kMaxCanvasSide) {
        qCWarning(lcBanner, "No canvas of %d x %d pixels is made", width, height);
        return false;
    }
    m_canvas = QImage(width, height, QImage::Format_RGB32);
    if (m_canvas.isNull())
        return false;
    // Two colours are in play: the button face is what a disposal-2 frame leaves behind, the menu
    // colour is what lies under the first frame.
    m_bkColour = ButtonFaceColour();
    m_canvas.fill(MenuColour());
    return true;
}

bool CPictureEx::Draw()
{
    m_bClickable = true;
    if (m_canvas.isNull())
        return false;
    if (m_bIsGif && m_frames.size() > 1) {
        // Drawing again restarts the animation from frame 0, with no pending tick or saved area
        // left from the earlier run.
        StopAnimation();
        m_current = 0;
        ShowFrame();
        return false;
    }
    if (m_still.isNull())
        return false;
    {
        QPainter p(&m_canvas);
        p.drawImage(QRect(0, 0, m_pictureWidth, m_pictureHeight), m_still);
    }
    update();
    return true;
}

void CPictureEx::ShowFrame()
{
    const BannerFrame& frame = m_frames[m_current];
    // The covered area must be copied before the frame is drawn, or OnTimer would put back the
    // frame itself.
    if (frame.disposal == 3)
        m_saved = m_canvas.copy(frame.left, frame.top, frame.width, frame.height);
    DrawFrameInto(m_canvas, frame);
    update();
    // A frame without a delay arms a pause of 0, so the next one follows as soon as the timer can
    // fire.
    m_timers->SetTimer(kAnimationTimer, PauseMs(frame.delay));
}

void CPictureEx::OnTimer(unsigned id)
{
    if (id != kAnimationTimer || m_frames.empty())
        return;
    // Each frame has its own pause, so the timer is stopped here and armed anew by ShowFrame.
    m_timers->KillTimer(kAnimationTimer);
    const BannerFrame& frame = m_frames[m_current];
    const QRect area(frame.left, frame.top, frame.width, frame.height);
    // This still concerns the frame on show: m_current may advance only after its area has been
    // cleared or restored.
    if (frame.disposal == 2) {
        QPainter p(&m_canvas);
        p.fillRect(area, m_bkColour);
    } else if (frame.disposal == 3 && !m_saved.isNull()) {
        QPainter p(&m_canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(area.topLeft(), m_saved);
    }
    m_saved = QImage();
    // After the last frame the picture area is wiped, so each round starts on the same ground:
    // with three frames, index 2 becomes 3 and wraps to 0.
    if (++m_current >= m_frames.size()) {
        m_current = 0;
        QPainter p(&m_canvas);
        p.fillRect(QRect(0, 0, m_pictureWidth, m_pictureHeight), MenuColour());
    }
    ShowFrame();
}

void CPictureEx::StopAnimation()
{
    m_timers->KillTimer(kAnimationTimer);
    m_saved = QImage();
}

// Resets what belongs to the loaded picture. The link, display size, notify window and clickable
// state are kept for the next one.
void CPictureEx::Clear()
{
    StopAnimation();
    m_frames.clear();
    m_still = QImage();
    m_canvas = QImage();
    m_bIsGif = false;
    m_current = 0;
    m_bkColour = Qt::white;
}

void CPictureEx::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    const QRect client = contentsRect();
    p.fillRect(client, QColor(128, 128, 128));
    if (!m_canvas.isNull() && m_pictureWidth > 0 && m_pictureHeight > 0) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(client, m_canvas, QRect(0, 0, m_pictureWidth, m_pictureHeight));
    }
    // Only one painter may be active on a widget, so this one ends before QFrame opens its own.
    p.end();
    QFrame::paintEvent(e);   // the edge
}

void CPictureEx::mousePressEvent(QMouseEvent* e)
{
    m_bPressed = e->button() == Qt::LeftButton;
    QFrame::mousePressEvent(e);
}

void CPictureEx::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs the left button pressed and released on the control; dragging off before the
    // release cancels it.
    const bool click = m_bPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    m_bPressed = false;
    QFrame::mouseReleaseEvent(e);
    if (click && m_bClickable)
        OnClicked();
}

void CPictureEx::OnClicked()
{
    // The match is on the exact text. Without a notify window, the referral link is treated like
    // any other.
    if (m_link == ReferralPageAddress() && m_notify) {
        platform::PostMessage(m_notify, WM_BANNER_CLICK);
        return;
    }
    if (m_link.isEmpty())
        return;
    const QUrl url(m_link);
    // Only web pages are opened from a link the server sent.
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        qCWarning(lcBanner, "The banner's link is not a web address; it is not opened");
        return;
    }
    if (m_openUrl)
        m_openUrl(url);
    else
        platform::OpenUrl(url);
}
