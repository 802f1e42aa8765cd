/*
 * Paints the inbox's icons and the pop-up background at run time, so no image files are involved.
 * One envelope routine, drawn on a grid of 16 units and scaled to the wanted size, serves the list
 * marks, the tray icon and the pop-up; the callers choose its state and colours and add their own
 * decoration. QPixmap needs a running QGuiApplication, so none of this may be called before one
 * exists.
 */
#include "sms/inbox/ui/InboxArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace inbox {

namespace {

// A closed envelope (unread) or an opened one with a sheet showing (read).
QPixmap Envelope(bool read, int size, const QColor& body, const QColor& edge)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // One grid unit in pixels. At size 24 it is 1.5, so the body starts at (1.5, 6) and measures
    // 21 x 15.
    const qreal s = size / 16.0;
    const QRectF box(1 * s, 4 * s, 14 * s, 10 * s);
    // Flap and sheet go first because the body is painted over them: the sheet runs from 2.5 to
    // 9.5 units, and only the part above 4 stays visible.
    if (read) {
        QPainterPath flap;
        flap.moveTo(box.left(), box.top());
        flap.lineTo(box.center().x(), 0.5 * s);
        flap.lineTo(box.right(), box.top());
        p.setPen(QPen(edge, 1 * s));
        p.setBrush(body.lighter(115));
        p.drawPath(flap);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3 * s, 2.5 * s, 10 * s, 7 * s));
    }
    p.setPen(QPen(edge, 1 * s));
    p.setBrush(body);
    p.drawRect(box);
    QPainterPath fold;
    // On an opened envelope the fold starts two units lower, at 6 instead of 4, while its tip
    // stays at 9.5.
    fold.moveTo(box.left(), read ? box.top() + 2 * s : box.top());
    fold.lineTo(box.center().x(), box.top() + 5.5 * s);
    fold.lineTo(box.right(), read ? box.top() + 2 * s : box.top());
    p.setBrush(Qt::NoBrush);
    p.drawPath(fold);
    return pm;
}

}  // namespace

QList<QIcon> RowImages()
{
    return {QIcon(Envelope(false, 16, QColor(255, 214, 92), QColor(150, 96, 0))),
            QIcon(Envelope(true, 16, QColor(214, 222, 232), QColor(110, 120, 135)))};
}

QIcon BlinkTrayIcon()
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pm = Envelope(false, size, QColor(255, 120, 60), QColor(150, 30, 0));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 0, 0));
        // A dot in the top right corner, 40 percent of the size: at 16 pixels it starts at x 9.6
        // and is 6.4 wide.
        p.drawEllipse(QRectF(size * 0.6, 0, size * 0.4, size * 0.4));
        // Painting has to end before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QPixmap PopupPicture()
{
    QPixmap pm(238, 118);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(222, 236, 252));
    g.setColorAt(1, QColor(186, 212, 244));
    // Covers the whole area, which matters because a new QPixmap starts with undefined content.
    p.fillRect(pm.rect(), g);
    QLinearGradient bar(0, 0, 0, 34);
    bar.setColorAt(0, QColor(74, 130, 206));
    bar.setColorAt(1, QColor(40, 92, 170));
    p.fillRect(QRect(0, 0, pm.width(), 34), bar);
    p.drawPixmap(12, 6, Envelope(false, 24, QColor(255, 214, 92), QColor(150, 96, 0)));
    p.setPen(QColor(40, 80, 140));
    // An outline drawn with a one-pixel pen reaches one pixel past its rectangle, so without the
    // adjustment the right and bottom edges would be cut off.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

}  // namespace inbox
