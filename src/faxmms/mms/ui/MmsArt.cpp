/*
 * Supplies the MMS editor's pictures as images. Bitmap asks the program's resources first and
 * falls back to painting the telephone, a round button or the music notes with QPainter; an
 * unknown number without a resource gives a null image. MusicPng encodes whatever Bitmap returns
 * for the music picture, so a shipped bitmap ends up in the PNG as well. ClipPlaceholder is always
 * painted.
 */
#include "faxmms/mms/ui/MmsArt.h"

#include "foundation/ui/controls/BitmapResource.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

namespace faxmms::mmsart {

namespace {

QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so without this fill the areas the shapes leave free
    // would show garbage.
    image.fill(Qt::transparent);
    return image;
}

QImage Phone()
{
    QImage image = Canvas(240, 420);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 48), 3));
    p.setBrush(QColor(70, 74, 86));
    // The outline is 3 wide and centred on the edge, so a rectangle from 2 to 238 paints from 0.5
    // to 239.5 and stays inside the 240 pixel canvas.
    p.drawRoundedRect(QRectF(2, 2, 236, 416), 30, 30);
    p.setBrush(QColor(30, 30, 36));
    p.drawRoundedRect(QRectF(96, 12, 48, 8), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 124, 136));
    p.drawEllipse(QPointF(120, 402), 9, 9);
    return image;
}

QImage Button(int id)
{
    QImage image = Canvas(26, 26);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 70, 140), 1));
    p.setBrush(QColor(214, 228, 250));
    p.drawEllipse(QRectF(1, 1, 24, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 70, 140));
    QPainterPath path;
    // Only the symbol differs between the buttons; the disc beneath is shared. The open triangles
    // need no closing line, as filling a path closes it implicitly and no pen is set.
    switch (id) {
    case PLAY:
        path.moveTo(10, 7);
        path.lineTo(19, 13);
        path.lineTo(10, 19);
        break;
    case STOP:
        path.addRect(8, 8, 10, 10);
        break;
    case NEXT:
        path.moveTo(8, 7);
        path.lineTo(15, 13);
        path.lineTo(8, 19);
        path.addRect(16, 7, 3, 12);
        break;
    default:   // previous
        path.moveTo(18, 7);
        path.lineTo(11, 13);
        path.lineTo(18, 19);
        path.addRect(7, 7, 3, 12);
        break;
    }
    p.drawPath(path);
    return image;
}

QImage Music()
{
    QImage image = Canvas(50, 77);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 60, 90));
    p.drawEllipse(QRectF(6, 52, 16, 12));
    p.drawEllipse(QRectF(28, 46, 16, 12));
    p.drawRect(QRectF(18, 14, 4, 44));
    p.drawRect(QRectF(40, 8, 4, 44));
    QPainterPath beam;
    // The beam's ends match the outer edges of the two stems: the left stem begins at x 18, y 14,
    // and the right one ends at x 40 + 4 = 44 with its top at y 8.
    beam.moveTo(18, 14);
    beam.lineTo(44, 8);
    beam.lineTo(44, 16);
    beam.lineTo(18, 22);
    beam.closeSubpath();
    p.drawPath(beam);
    return image;
}

}  // namespace

QImage Bitmap(int id)
{
    const QImage shipped = controls::BitmapResource(id);
    if (!shipped.isNull())
        return shipped;
    switch (id) {
    case PHONE:
        return Phone();
    case PLAY:
    case STOP:
    case NEXT:
    case PREVIOUS:
        return Button(id);
    case MUSIC:
        return Music();
    default:
        return {};
    }
}

QByteArray MusicPng()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into bytes, so the array holds the whole PNG once save returns.
    Bitmap(MUSIC).save(&buffer, "PNG");
    return bytes;
}

QImage ClipPlaceholder()
{
    // This picture is opaque, unlike the painted controls, so a format without alpha is enough.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(QColor(40, 40, 40));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 230, 230));
    QPainterPath play;
    play.moveTo(38, 30);
    play.lineTo(72, 50);
    play.lineTo(38, 70);
    play.closeSubpath();
    p.drawPath(play);
    return image;
}

}  // namespace faxmms::mmsart
