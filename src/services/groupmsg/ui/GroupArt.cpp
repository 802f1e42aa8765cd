/*
 * Paints small status pictures with QPainter: three helpers each draw one motif on a transparent
 * square pixmap, and the public functions wrap the results as icons. Callers of the two list
 * functions can tell the pictures apart only by position, so their order matters. QPixmap needs a
 * QGuiApplication, so the application object must exist before the first call.
 */
#include "services/groupmsg/ui/GroupArt.h"

#include <QPainter>
#include <QPixmap>

namespace groupmsg {

namespace {

// One or two heads (a group of people), in the given colours.
QPixmap People(int size, const QColor& front, const QColor& back, bool two)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are laid out on a 16 by 16 grid: s is 1 at size 16 and 2 at size 32.
    const qreal s = size / 16.0;
    p.setPen(Qt::NoPen);
    // The back figure goes first because the front body (x 0.5 to 10.5) overlaps the back one
    // (from x 7).
    if (two) {
        p.setBrush(back);
        p.drawEllipse(QRectF(8.5 * s, 1.5 * s, 5 * s, 5 * s));
        p.drawRoundedRect(QRectF(7 * s, 7 * s, 8.5 * s, 7 * s), 3 * s, 3 * s);
    }
    p.setBrush(front);
    p.drawEllipse(QRectF(2.5 * s, 2.5 * s, 6 * s, 6 * s));
    p.drawRoundedRect(QRectF(0.5 * s, 9 * s, 10 * s, 6.5 * s), 3 * s, 3 * s);
    return pm;
}

QPixmap Mark(int size, const QColor& fill, const QString& sign)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(fill.darker(140));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(size * 3 / 4);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, sign);
    return pm;
}

QPixmap Letter(int size, bool open, const QColor& body)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;
    p.setPen(QPen(body.darker(160), s));
    p.setBrush(body);
    p.drawRect(QRectF(1 * s, 4 * s, 14 * s, 10 * s));
    p.setBrush(Qt::NoBrush);
    // The flap's outer ends drop from 4 to 6 for an open letter, which flattens the V.
    p.drawLine(QPointF(1 * s, (open ? 6 : 4) * s), QPointF(8 * s, 9.5 * s));
    p.drawLine(QPointF(15 * s, (open ? 6 : 4) * s), QPointF(8 * s, 9.5 * s));
    return pm;
}

}  // namespace

QList<QIcon> GroupRowImages()
{
    return {QIcon(People(16, QColor(52, 120, 200), QColor(52, 120, 200), false)),
            QIcon(People(16, QColor(40, 150, 80), QColor(120, 190, 140), true)),
            QIcon(Mark(16, QColor(230, 140, 20), QStringLiteral("!")))};
}

QList<QIcon> LogRowImages()
{
    // Sent and completed share the tick and differ only in the shade of green.
    return {QIcon(Mark(16, QColor(70, 130, 200), QStringLiteral("↑"))),
            QIcon(Mark(16, QColor(40, 160, 70), QStringLiteral("✓"))),
            QIcon(Mark(16, QColor(20, 120, 50), QStringLiteral("✓"))),
            QIcon(Mark(16, QColor(210, 40, 40), QStringLiteral("×"))),
            QIcon(Letter(16, false, QColor(255, 210, 90))),
            QIcon(Letter(16, true, QColor(215, 222, 232)))};
}

const QIcon& GroupBlinkTrayIcon()
{
    // Built on the first call and kept, so later calls return the same object.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 32}) {
            QPixmap pm = People(size, QColor(230, 80, 30), QColor(250, 160, 60), true);
            i.addPixmap(pm);
        }
        return i;
    }();
    return icon;
}

}  // namespace groupmsg
