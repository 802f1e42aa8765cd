/*
 * Paints the icons at run time: LookOf picks a colour and a mark for a picture, and Icon draws
 * them as a disc in four sizes gathered into one QIcon.
 */
#include "shell/sendlist/ui/SendListArt.h"

#include <QPainter>
#include <QPixmap>

namespace sendlistart {
namespace {

struct Look {
    QColor colour;
    // Points at a string literal, so nothing has to free it; an empty string gives a plain disc.
    const char16_t* mark;
};

Look LookOf(Art art)
{
    switch (art) {
    case SmallIcon: return {QColor(46, 125, 50), u"信"};
    case SendArt: return {QColor(46, 125, 50), u"发"};
    case StopArt: return {QColor(198, 40, 40), u"停"};
    case ResendArt: return {QColor(0, 105, 92), u"重"};
    case NewArt: return {QColor(21, 101, 192), u"新"};
    case SaveArt: return {QColor(69, 90, 100), u"存"};
    case PhrasesArt: return {QColor(123, 31, 162), u"语"};
    case NameArt: return {QColor(239, 108, 0), u"名"};
    case NickNameArt: return {QColor(249, 168, 37), u"昵"};
    case MemoArt: return {QColor(93, 64, 55), u"注"};
    case BlinkArt: return {QColor(216, 27, 96), u"闪"};
    case BusArt: return {QColor(2, 119, 189), u"车"};
    case RowArt: return {QColor(120, 144, 156), u""};
    case RowSentArt: return {QColor(67, 160, 71), u""};
    }
    // Reached only by a value outside the enumeration, which is possible because SendListDialog
    // casts a plain int to Art.
    return {Qt::gray, u""};
}

}  // namespace

QIcon Icon(Art art)
{
    const Look look = LookOf(art);
    QIcon icon;
    for (int size : {16, 20, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(look.colour.darker(130));
        p.setBrush(look.colour);
        // The half-pixel inset keeps the outline inside the pixmap: at size 16 the ellipse runs
        // from 0.5 to 15.5.
        p.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        const QString mark = QString::fromUtf16(look.mark);
        if (!mark.isEmpty()) {
            QFont font = p.font();
            font.setPixelSize(size * 5 / 8);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, mark);
        }
        // Painting has to end before the pixmap is copied into the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace sendlistart
