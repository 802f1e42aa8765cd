/*
 * Paints the icons for the send log's list: each pass of one loop draws the same envelope in its
 * own colours and adds a mark for all but the first.
 */
#include "sms/sendlog/ui/SendLogArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace sendlog {

QList<QIcon> StateImages()
{
    // A letter, with a mark in its lower right corner for the later states.
    const QColor paper[] = {QColor(0xF4, 0xF4, 0xF0), QColor(0xE4, 0xF0, 0xFF), QColor(0xE6, 0xF6, 0xE6),
                            QColor(0xFF, 0xEC, 0xEC)};
    // Read with the same index as the paper colours, so both arrays need an entry for each pass of
    // the loop.
    const QColor ink[] = {QColor(0x70, 0x70, 0x70), QColor(0x20, 0x60, 0xC0), QColor(0x20, 0x90, 0x40),
                          QColor(0xC0, 0x20, 0x20)};
    QList<QIcon> images;
    for (int i = 0; i < 4; ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ink[i], 1.0));
        p.setBrush(paper[i]);
        // Half-pixel coordinates centre the 1.0 wide pen on whole pixels: the left edge at 1.5
        // fills pixel column 1.
        p.drawRect(QRectF(1.5, 3.5, 12, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(7.5, 8.5));
        p.drawLine(QPointF(13.5, 3.5), QPointF(7.5, 8.5));
        p.setPen(QPen(ink[i], 1.8, Qt::SolidLine, Qt::RoundCap));
        if (i == 1) {   // on its way
            p.drawLine(QPointF(9, 13), QPointF(15, 13));
            p.drawLine(QPointF(12.5, 10.5), QPointF(15, 13));
        } else if (i == 2) {   // arrived
            p.drawLine(QPointF(9.5, 12.5), QPointF(11.5, 14.5));
            p.drawLine(QPointF(11.5, 14.5), QPointF(15, 10));
        } else if (i == 3) {   // lost
            p.drawLine(QPointF(10, 10), QPointF(15, 15));
            p.drawLine(QPointF(15, 10), QPointF(10, 15));
        }
        // The painter must let go of the pixmap before it is copied into the icon.
        p.end();
        images << QIcon(pixmap);
    }
    return images;
}

}  // namespace sendlog
