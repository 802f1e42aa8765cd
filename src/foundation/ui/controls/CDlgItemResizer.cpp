/*
 * Add stores each control's starting rectangle, and the dialog's client size once. Resize compares
 * the present client size with that reference and shifts or stretches the controls by the
 * difference. Positions of anchored edges are worked out from the stored rectangles, so repeated
 * resizing does not drift.
 */
#include "foundation/ui/controls/CDlgItemResizer.h"

void CDlgItemResizer::Add(QWidget* control, uint32_t flags)
{
    if (flags == 0 || !control)
        return;
    m_anchors.push_back({flags, control, control->geometry()});
    if ((m_parentSize.width() == 0 || m_parentSize.height() == 0) && control->parentWidget())
        m_parentSize = control->parentWidget()->contentsRect().size();
}

void CDlgItemResizer::Resize(QWidget* parent)
{
    if (!parent || m_parentSize.width() == 0 || m_parentSize.height() == 0 || parent->window()->isMinimized())
        return;
    const QRect client(QPoint(0, 0), parent->contentsRect().size());
    const int dw = client.width() - m_parentSize.width();
    const int dh = client.height() - m_parentSize.height();
    for (const Anchor& a : m_anchors) {
        QWidget* control = a.control.data();
        // The QPointer turns null when its control is destroyed, so dead entries are skipped.
        if (!control)
            continue;
        QRect r = control->geometry();
        parent->update(r);
        // Rectangles as left, top, right, bottom with right and bottom exclusive.
        int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
        const int width = r.width(), height = r.height();
        const int firstRight = a.first.x() + a.first.width();
        const int firstBottom = a.first.y() + a.first.height();
        const bool l = a.flags & ANCHOR_LEFT, rt = a.flags & ANCHOR_RIGHT;
        // With both anchors the control stretches: one spanning 10 to 110 in a dialog grown by 50
        // now spans 10 to 160. With the right anchor alone it keeps its width and spans 60 to 160;
        // with neither it stays where it is.
        if (l && rt) {
            left = a.first.x();
            right = firstRight + dw;
        } else if (rt) {
            right = firstRight + dw;
            left = right - width;
        } else if (l) {
            left = a.first.x();
            right = left + width;
        }
        const bool t = a.flags & ANCHOR_TOP, b = a.flags & ANCHOR_BOTTOM;
        if (t && b) {
            top = a.first.y();
            bottom = firstBottom + dh;
        } else if (b) {
            bottom = firstBottom + dh;
            top = bottom - height;
        } else if (t) {
            top = a.first.y();
            bottom = top + height;
        }
        r = QRect(left, top, right - left, bottom - top);
        if (a.flags & ANCHOR_HIDE_OUTSIDE) {
            // A control that would stick out even partly is hidden and keeps its old geometry; it
            // returns once its computed rectangle fits.
            if (!client.contains(r)) {
                control->hide();
                continue;
            }
            if (control->isHidden())
                control->show();
        }
        control->setGeometry(r);
    }
}
