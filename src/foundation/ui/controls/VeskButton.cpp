/*
 * Draws a picture button with a hover frame and tracks the mouse by grabbing it. The first move
 * event sets m_bMouseOver and takes the capture; a later move or release outside the button clears
 * them, and paintEvent draws the frame from m_bMouseOver, m_bHoverBorder and the pressed state.
 * Changes to the bitmap or hover state call update() to repaint.
 */
#include "foundation/ui/controls/VeskButton.h"

#include "foundation/ui/controls/BitmapResource.h"

#include <QMouseEvent>
#include <QPainter>

VeskButton::VeskButton(QWidget* parent) : QPushButton(parent)
{
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    setMouseTracking(true);
}

VeskButton::~VeskButton()
{
    ReleaseCapture();
}

bool VeskButton::SetBitmap(int resourceId)
{
    return SetBitmap(controls::BitmapResource(resourceId));
}

bool VeskButton::SetBitmap(const QImage& bitmap)
{
    m_bitmap = bitmap;
    update();
    return true;
}

bool VeskButton::SetHoverBorder(bool on)
{
    const bool previous = m_bHoverBorder;
    m_bHoverBorder = on;
    return previous;
}

bool VeskButton::SetTooltipText(const QString& text)
{
    // Only a null string is refused; an empty one is stored.
    if (text.isNull())
        return false;
    m_tooltipText = text.left(kMaxTooltipChars);
    return true;
}

bool VeskButton::ActivateTooltip(bool activate)
{
    // The widget gets the text as it is now, so a later SetTooltipText needs another call here to
    // show; an empty string turns the tooltip off.
    setToolTip(activate ? m_tooltipText : QString());
    return true;
}

void VeskButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, FaceColour());
    if (!m_bitmap.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(r.topLeft(), m_bitmap.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    if (m_bMouseOver && m_bHoverBorder) {
        const bool pressed = isDown();
        const QColor white(255, 255, 255), grey(128, 128, 128);
        const QColor lit = pressed ? grey : white;
        const QColor shade = pressed ? white : grey;
        const int right = r.width() - 1, bottom = r.height() - 1;
        p.setRenderHint(QPainter::Antialiasing, false);
        // Each line runs up to, not onto, its end point.
        p.setPen(lit);
        // On a 20-pixel-wide button right is 19 and the top line covers 0 to 18, leaving the
        // corner to the shaded side. At width 1 there is nothing to draw.
        if (right > 0)
            p.drawLine(0, 0, right - 1, 0);
        if (bottom > 0)
            p.drawLine(0, 0, 0, bottom - 1);
        p.setPen(shade);
        if (bottom > 0)
            p.drawLine(right, 0, right, bottom - 1);
        if (right > 0)
            p.drawLine(0, bottom, right - 1, bottom);
    }
}

void VeskButton::Capture()
{
    // The flag is set even when the button is hidden and no grab is made, so HasCapture() does not
    // prove a grab.
    m_bCapture = true;
    if (isVisible())
        grabMouse();
}

void VeskButton::ReleaseCapture()
{
    if (!m_bCapture)
        return;
    m_bCapture = false;
    // Another widget may have taken the grab since; only the button's own is released.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

void VeskButton::mouseMoveEvent(QMouseEvent* e)
{
    QPushButton::mouseMoveEvent(e);
    // No capture yet means this move is the first one, so its position is not tested.
    if (!m_bCapture) {
        // The mouse has just come onto the button.
        m_bMouseOver = true;
        Capture();
        update();
        return;
    }
    if (rect().contains(e->position().toPoint()))
        return;
    // The mouse has left.
    if (m_bMouseOver) {
        m_bMouseOver = false;
        update();
    }
    // While the left button is held the grab stays, so that mouseReleaseEvent still arrives and
    // ends it.
    if (!(e->buttons() & Qt::LeftButton))
        ReleaseCapture();
}

void VeskButton::mouseReleaseEvent(QMouseEvent* e)
{
    QPushButton::mouseReleaseEvent(e);
    // A press that slid off lets the capture go with the button.
    if (m_bCapture && !rect().contains(e->position().toPoint())) {
        ReleaseCapture();
        m_bMouseOver = false;
        update();
    }
}

void VeskButton::focusOutEvent(QFocusEvent* e)
{
    QPushButton::focusOutEvent(e);
    if (m_bHoverBorder && m_bMouseOver) {
        m_bMouseOver = false;
        update();
    }
}
