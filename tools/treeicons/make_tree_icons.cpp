// Draws the function tree's pictures, one 20 x 20 PNG per image index ("NN.png").
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The side of the drawing grid as well as of the finished picture. Drawing code works in these
// units, with y growing downwards; main scales the painter, so 2.5 units fall on pixel 10 of the
// large image.
constexpr int kSize = 20;
constexpr int kScale = 4;   // drawn at 80 x 80, then scaled down smoothly

// The shared palette. Drawing functions take one of these as the main colour and derive their
// lighter and darker shades from it, so a change here carries through to fills, outlines and
// badges together.
const QColor kSms(0x2f, 0x6f, 0xd6);
const QColor kMms(0x8e, 0x44, 0xc4);
const QColor kFax(0x16, 0x96, 0x8a);
const QColor kWelo(0xe6, 0x7e, 0x22);
const QColor kQuery(0x2e, 0x9d, 0x4c);
const QColor kGrey(0x70, 0x78, 0x80);
const QColor kRed(0xd6, 0x3a, 0x2f);
const QColor kGold(0xe8, 0xb3, 0x2c);
const QColor kOutline(0x33, 0x33, 0x33);

// The width is in grid units, so 1.0 is four pixels on the large image and about one in the
// finished picture. Round joins and caps keep sharp corners from spiking out at this small size.
QPen Outline(qreal width = 1.0, QColor color = kOutline)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A closed outline through the points.
QPainterPath Poly(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        // The first point has to move rather than draw, or the outline would begin with a line
        // from (0, 0).
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

void Folder(QPainter& p, bool open)
{
    p.setPen(Outline(1.0, QColor(0x9a, 0x6b, 0x10)));
    p.setBrush(QColor(0xf0, 0xc0, 0x40));
    const QPainterPath back = Poly({{2, 5}, {7.5, 5}, {9, 6.5}, {17.5, 6.5}, {17.5, 16.5}, {2, 16.5}});
    p.drawPath(back);
    p.setBrush(QColor(0xfa, 0xd8, 0x6a));
    // The back is already painted. The open front is a slanted sheet that leaves part of the back
    // in view; the closed one is a plain rectangle over its lower part.
    if (open) {
        const QPainterPath front = Poly({{4, 9}, {19, 9}, {16.5, 16.5}, {2, 16.5}});
        p.drawPath(front);
    } else {
        p.drawRect(QRectF(2, 8.5, 15.5, 8));
    }
}

void Book(QPainter& p, QColor cover)
{
    p.setPen(Outline());
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(4, 2.5, 12, 15), 1.2, 1.2);
    // The white strip stands for the page edges. The spine line below ends at 15.5, where the
    // strip begins, so that it does not cross it.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 15.5, 12, 2));
    p.setPen(Outline(1.0, cover.darker(150)));
    p.drawLine(QPointF(6, 2.5), QPointF(6, 15.5));
}

// `at` lies just below the head, and all sizes grow from it. With scale 1 and y 11 the head spans
// 5.5 to 9.9 and the shoulders 10 to 15, eight units wide.
void Person(QPainter& p, QPointF at, qreal scale, QColor color)
{
    p.setPen(Outline(0.8));
    p.setBrush(color);
    p.drawEllipse(QRectF(at.x() - 2.2 * scale, at.y() - 5.5 * scale, 4.4 * scale, 4.4 * scale));
    QPainterPath body;
    body.moveTo(at.x() - 4 * scale, at.y() + 4 * scale);
    // Two curves meet at the top of the body; their control points sit in the upper corners, which
    // rounds the shoulders.
    body.quadTo(at.x() - 4 * scale, at.y() - 1 * scale, at.x(), at.y() - 1 * scale);
    body.quadTo(at.x() + 4 * scale, at.y() - 1 * scale, at.x() + 4 * scale, at.y() + 4 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

// Pass `lines` as false when a glyph is to be drawn on the page, as the bill and number-file
// pictures do.
void Document(QPainter& p, QColor accent, bool lines = true)
{
    p.setPen(Outline());
    p.setBrush(Qt::white);
    const QPainterPath page = Poly({{4, 1.5}, {12.5, 1.5}, {16, 5}, {16, 18.5}, {4, 18.5}});
    p.drawPath(page);
    p.setBrush(accent.lighter(160));
    // The triangle's long side is the page's cut corner, so (12.5, 1.5) and (16, 5) must match the
    // page outline above.
    const QPainterPath fold = Poly({{12.5, 1.5}, {12.5, 5}, {16, 5}});
    p.drawPath(fold);
    if (lines) {
        p.setPen(Outline(1.2, accent));
        // The line at 16 stops at x 11 instead of 14, like the short last line of a paragraph.
        for (qreal y : {7.5, 10.5, 13.5, 16.0})
            p.drawLine(QPointF(6, y), QPointF(y > 15 ? 11 : 14, y));
    }
}

// Sheets are painted from back to front, each two units further left and down, so the later ones
// cover the earlier. Only the front sheet is white and carries lines.
void Stack(QPainter& p, QColor accent)
{
    p.setPen(Outline());
    p.setBrush(accent.lighter(175));
    p.drawRect(QRectF(6.5, 1.5, 11, 13));
    p.drawRect(QRectF(4.5, 3.5, 11, 13));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 5.5, 11, 13));
    p.setPen(Outline(1.2, accent));
    for (qreal y : {9.0, 12.0, 15.0})
        p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
}

void Envelope(QPainter& p, QColor color, QRectF r = QRectF(1.5, 4.5, 17, 11))
{
    p.setPen(Outline());
    p.setBrush(color.lighter(170));
    p.drawRect(r);
    p.setPen(Outline(1.0, color.darker(130)));
    // Without this the open flap path would be filled as a triangle, since a painter fills open
    // paths as if they were closed.
    p.setBrush(Qt::NoBrush);
    QPainterPath flap;
    flap.moveTo(r.topLeft());
    flap.lineTo(r.center().x(), r.top() + r.height() * 0.55);
    flap.lineTo(r.topRight());
    p.drawPath(flap);
}

void BoxTray(QPainter& p, QColor color)
{
    p.setPen(Outline());
    p.setBrush(color);
    const QPainterPath tray = Poly({{1.5, 10}, {5, 4}, {15, 4}, {18.5, 10}, {18.5, 17}, {1.5, 17}});
    p.drawPath(tray);
    p.setBrush(color.lighter(150));
    // The front shares the tray's lower corners and dips in the middle, so the darker tray behind
    // it shows as the opening.
    const QPainterPath slot = Poly({{1.5, 10}, {6.5, 10}, {7.5, 12.5}, {12.5, 12.5}, {13.5, 10}, {18.5, 10}, {18.5, 17}, {1.5, 17}});
    p.drawPath(slot);
}

// `at` is the middle of the arrowhead's base, not of the whole arrow. By default, pointing up, the
// tip is at y 4.5 and the tail at 12.
void Arrow(QPainter& p, QColor color, bool up, QPointF at = QPointF(10, 8.5))
{
    p.setPen(Outline(0.8));
    p.setBrush(color);
    QPainterPath a;
    // Multiplying the y offsets by d mirrors the shape, so one path serves both directions.
    const qreal d = up ? -1 : 1;
    a.moveTo(at.x() - 1.8, at.y() - 3.5 * d);
    a.lineTo(at.x() + 1.8, at.y() - 3.5 * d);
    a.lineTo(at.x() + 1.8, at.y());
    a.lineTo(at.x() + 4, at.y());
    a.lineTo(at.x(), at.y() + 4 * d);
    a.lineTo(at.x() - 4, at.y());
    a.lineTo(at.x() - 1.8, at.y());
    a.closeSubpath();
    p.drawPath(a);
}

void Clock(QPainter& p, QColor color, QRectF r = QRectF(2, 2, 16, 16))
{
    p.setPen(Outline(1.2, color.darker(140)));
    p.setBrush(Qt::white);
    p.drawEllipse(r);
    p.setPen(Outline(1.4, color.darker(140)));
    const QPointF c = r.center();
    // The hands are placed as fractions of the rectangle. In the default face, centred on (10,
    // 10), one reaches up to y 5.2 and the other right to x 14: three o'clock.
    p.drawLine(c, QPointF(c.x(), r.top() + r.height() * 0.2));
    p.drawLine(c, QPointF(r.right() - r.width() * 0.25, c.y()));
}

// Fixed in the lower right with its tip at (9.5, 17.5). It is an overlay, so call it after the
// page or picture it belongs to.
void Pencil(QPainter& p, QColor color)
{
    p.setPen(Outline(0.8));
    p.setBrush(color);
    const QPainterPath pen = Poly({{17.5, 7}, {19.5, 9}, {12, 16.5}, {9.5, 17.5}, {10, 14.5}});
    p.drawPath(pen);
}

void Picture(QPainter& p, QColor color, QRectF r = QRectF(2, 3.5, 16, 13))
{
    p.setPen(Outline());
    p.setBrush(color.lighter(175));
    p.drawRect(r);
    p.setBrush(kGold);
    p.setPen(Qt::NoPen);
    // The sun has a fixed size and is placed from the top right corner, while the hills scale with
    // the rectangle. A smaller rectangle must still have room for it: in the 8 by 6 one of the MMS
    // box it spans y 3 to 6.5 of 1.5 to 7.5.
    p.drawEllipse(QRectF(r.right() - 5.5, r.top() + 1.5, 3.5, 3.5));
    p.setBrush(color);
    // Two peaks, at 38% and 75% of the width, with a dip between them. The half-unit inset keeps
    // the hills off the frame already drawn.
    const QPainterPath hill = Poly({{r.left() + 0.5, r.bottom() - 0.5}, {r.left() + r.width() * 0.38, r.top() + r.height() * 0.4}, {r.left() + r.width() * 0.62, r.bottom() - r.height() * 0.35}, {r.left() + r.width() * 0.75, r.bottom() - r.height() * 0.5}, {r.right() - 0.5, r.bottom() - 0.5}});
    p.drawPath(hill);
}

// A badge in the bottom right: today (a "1") or all (three bars).
void Badge(QPainter& p, QColor color, bool today)
{
    // The white rim sets the badge off from a page of the same colour, so the badge has to be
    // painted after the page.
    p.setPen(Outline(0.8, Qt::white));
    p.setBrush(color);
    p.drawEllipse(QRectF(10.5, 10.5, 9, 9));
    p.setPen(Outline(1.3, Qt::white));
    if (today) {
        p.drawLine(QPointF(15, 12.5), QPointF(15, 17.5));
        p.drawLine(QPointF(13.6, 13.8), QPointF(15, 12.5));
    } else {
        p.setPen(Outline(1.8, Qt::white));
        // The bars lie 1.7 units above and below the badge's centre at y 15, with a thicker pen so
        // that they survive the scaling down.
        for (qreal y : {13.3, 16.7})
            p.drawLine(QPointF(12.8, y), QPointF(17.2, y));
    }
}

void Phone(QPainter& p, QColor color, QRectF r = QRectF(5, 1.5, 10, 17))
{
    p.setPen(Outline());
    p.setBrush(color);
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(QColor(0xdd, 0xee, 0xff));
    // The margins are fixed and only the screen's height is a share of the rectangle, so narrower
    // phones keep the same border.
    p.drawRect(QRectF(r.left() + 1.5, r.top() + 2.5, r.width() - 3, r.height() * 0.55));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(r.center().x(), r.bottom() - 2), 1, 1);
}

// Drawn for the full grid at fixed points. To place it smaller, transform the painter around the
// call, as the call-log picture does.
void Handset(QPainter& p, QColor color)
{
    p.setPen(Outline(0.8));
    p.setBrush(color);
    QPainterPath h;
    h.moveTo(3, 4);
    h.quadTo(2, 12, 12, 17.5);
    h.lineTo(15, 15);
    h.lineTo(12, 12);
    h.lineTo(10, 13.5);
    h.quadTo(7, 11, 6.5, 8);
    h.lineTo(8.5, 6.5);
    h.lineTo(6, 2.5);
    h.closeSubpath();
    p.drawPath(h);
}

void Magnifier(QPainter& p, QColor color, QPointF c = QPointF(12.5, 12.5), qreal r = 4)
{
    p.setPen(Outline(2.2, color.darker(140)));
    // The handle goes first so that the lens covers its inner end. It starts at 0.7 r on both
    // axes, just about on the rim; with the defaults it runs from (15.3, 15.3) to (18.9, 18.9).
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.6, r * 1.6));
    p.setPen(Outline(1.3, color.darker(140)));
    // Slightly see-through, so that what lies under the lens still shows faintly.
    p.setBrush(QColor(0xe8, 0xf4, 0xff, 220));
    p.drawEllipse(c, r, r);
}

void Checklist(QPainter& p, QColor color)
{
    p.setPen(Outline());
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 2, 14, 16.5), 1.5, 1.5);
    p.setBrush(color);
    p.drawRect(QRectF(7, 0.8, 6, 3));
    for (int i = 0; i < 3; ++i) {
        // The rows lie at y 7, 10.8 and 14.6, which keeps the last one above the sheet's lower
        // edge at 18.5.
        const qreal y = 7 + i * 3.8;
        p.setPen(Outline(1.3, color));
        p.drawLine(QPointF(5, y), QPointF(6.3, y + 1.2));
        p.drawLine(QPointF(6.3, y + 1.2), QPointF(8.3, y - 1));
        p.setPen(Outline(1.2, kGrey));
        p.drawLine(QPointF(10, y), QPointF(15, y));
    }
}

void Circle(QPainter& p, QColor color, const QString& glyph)
{
    p.setPen(Outline(0.8, color.darker(140)));
    p.setBrush(color);
    p.drawEllipse(QRectF(2, 2, 16, 16));
    // If this font is not installed Qt substitutes another, so the look of the text can differ
    // between machines.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(12);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 16, 16), Qt::AlignCenter, glyph);
}

void Glyph(QPainter& p, QRectF r, QColor color, const QString& glyph, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The size is in grid units like everything else, because the painter's scale applies to text
    // too: 10 becomes 40 pixels on the large image.
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, glyph);
}

using Drawer = std::function<void(QPainter&)>;

// A log page of today (a "1") or of all records.
Drawer LogPage(QColor color, bool today)
{
    // Captured by value: the function runs long after LogPage has returned, when references to its
    // parameters would dangle.
    return [=](QPainter& p) {
        Document(p, color);
        Badge(p, color, today);
    };
}

// Sent (arrow up) or received (arrow down) records of today or of all days.
Drawer RecordPage(bool sent, bool today)
{
    return [=](QPainter& p) {
        Document(p, kSms);
        // `sent` chooses colour, direction and height together. The arrow is moved to x 6.5, over
        // the left of the page, to stay clear of the badge in the bottom right.
        Arrow(p, sent ? kQuery : kWelo, sent, QPointF(6.5, sent ? 8 : 7));
        Badge(p, kSms, today);
    };
}

// A box of sent (arrow up) or received (arrow down) messages.
Drawer BoxPage(QColor color, bool sent)
{
    return [=](QPainter& p) {
        BoxTray(p, color);
        Arrow(p, sent ? kQuery : kWelo, sent, QPointF(10, sent ? 6.5 : 6));
    };
}

// The position in this list is the image index and becomes the file name, so an entry put in or
// taken out in the middle renumbers all that follow. The spare entries hold their places for that
// reason. The list is built on the first call and lives until the program ends, so the returned
// reference stays valid.
const std::vector<Drawer>& Drawers()
{
    static const std::vector<Drawer> drawers = {
        /* 0 group */ [](QPainter& p) { Folder(p, false); },
        /* 1 group selected */ [](QPainter& p) { Folder(p, true); },
        /* 2 public book */ [](QPainter& p) {
            Book(p, kQuery);
            Person(p, QPointF(11, 10), 0.75, Qt::white);
        },
        /* 3 mail to SMS */ [](QPainter& p) {
            Envelope(p, kRed);
            Glyph(p, QRectF(9, 8, 11, 12), kRed.darker(130), QStringLiteral("@"), 10);
        },
        /* 4 reminders */ [](QPainter& p) {
            p.setPen(Outline());
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(2.5, 3.5, 15, 14), 1.5, 1.5);
            p.setBrush(kRed);
            p.drawRect(QRectF(2.5, 3.5, 15, 4));
            p.setPen(Outline(1.5));
            // The two binding rings come after the red header, as they start above it and run down
            // over it.
            p.drawLine(QPointF(6, 2), QPointF(6, 5));
            p.drawLine(QPointF(14, 2), QPointF(14, 5));
            Glyph(p, QRectF(2.5, 7.5, 15, 10), kOutline, QStringLiteral("31"), 8);
        },
        /* 5 SP messages */ [](QPainter& p) {
            Phone(p, kSms);
            p.setPen(Outline(0.6, QColor(0x9a, 0x6b, 0x10)));
            p.setBrush(kGold);
            QPolygonF star;
            for (int i = 0; i < 10; ++i) {
                // Ten points 36 degrees apart, beginning straight up because y grows downwards.
                // The radii alternate between 5 and 2.2: the first point is (14, 9), the next
                // about (15.3, 12.2).
                const qreal a = -M_PI / 2 + i * M_PI / 5;
                const qreal r = i % 2 ? 2.2 : 5;
                star << QPointF(14 + r * std::cos(a), 14 + r * std::sin(a));
            }
            p.drawPolygon(star);
        },
        /* 6 settings */ [](QPainter& p) { Circle(p, kGrey, QStringLiteral("⚙")); },
        /* 7 unsent */ [](QPainter& p) {
            Document(p, kSms);
            Pencil(p, kGold);
        },
        /* 8 sent */ BoxPage(kSms, true),
        /* 9 received */ BoxPage(kSms, false),
        /* 10 bill */ [](QPainter& p) {
            Document(p, kQuery, false);
            Glyph(p, QRectF(4, 3, 12, 15), kQuery.darker(120), QStringLiteral("¥"), 11);
        },
        /* 11 fax log, backups */ [](QPainter& p) { Document(p, kFax); },
        /* 12 notice (spare) */ [](QPainter& p) { Document(p, kGrey); },
        /* 13 notices */ [](QPainter& p) {
            p.setPen(Outline());
            p.setBrush(kGold);
            QPainterPath bell;
            bell.moveTo(3, 15);
            bell.quadTo(5, 13, 5, 9);
            bell.quadTo(5, 3.5, 10, 3.5);
            bell.quadTo(15, 3.5, 15, 9);
            bell.quadTo(15, 13, 17, 15);
            bell.closeSubpath();
            p.drawPath(bell);
            // The clapper hangs from the bell's lower edge at y 15 and reuses its pen and brush.
            p.drawEllipse(QRectF(8.3, 15, 3.4, 3.4));
        },
        /* 14 extensions */ [](QPainter& p) {
            p.setPen(Outline());
            p.setBrush(kQuery);
            p.drawRoundedRect(QRectF(2, 2, 7.5, 7.5), 1.5, 1.5);
            p.setBrush(kSms);
            p.drawRoundedRect(QRectF(10.5, 2, 7.5, 7.5), 1.5, 1.5);
            p.setBrush(kWelo);
            p.drawRoundedRect(QRectF(2, 10.5, 7.5, 7.5), 1.5, 1.5);
            p.setBrush(kMms);
            p.drawRoundedRect(QRectF(10.5, 10.5, 7.5, 7.5), 1.5, 1.5);
        },
        /* 15 box */ [](QPainter& p) { BoxTray(p, kSms); },
        /* 16 SMS query system */ [](QPainter& p) {
            Phone(p, kQuery, QRectF(3, 1.5, 9, 15));
            Magnifier(p, kQuery);
        },
        /* 17 query log */ [](QPainter& p) {
            Document(p, kQuery);
            Magnifier(p, kQuery, QPointF(12, 12), 3.5);
        },
        /* 18 authentication */ [](QPainter& p) {
            p.setPen(Outline());
            p.setBrush(kGold);
            p.drawEllipse(QRectF(2, 2, 8.5, 8.5));
            // The shaft, with its notched teeth, overlaps the ring painted before it. The white
            // hole comes last so that the shaft cannot cover it.
            const QPainterPath key = Poly({{8.5, 8}, {17.5, 17}, {15.5, 19}, {14, 17.5}, {12.5, 19}, {11, 17.5}, {12.5, 16}, {6.5, 10}});
            p.drawPath(key);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(4, 4, 2.5, 2.5));
        },
        /* 19 mobile business */ [](QPainter& p) {
            Phone(p, kSms, QRectF(2, 1.5, 9, 15));
            p.setPen(Outline());
            p.setBrush(QColor(0x8b, 0x5a, 0x2b));
            p.drawRoundedRect(QRectF(8.5, 10, 10, 8), 1, 1);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(11.5, 8.3, 4, 1.7));
        },
        /* 20 register */ [](QPainter& p) {
            Checklist(p, kQuery);
            Pencil(p, kWelo);
        },
        /* 21 lottery */ [](QPainter& p) {
            p.setPen(Outline());
            p.setBrush(kRed);
            p.drawRect(QRectF(3, 8, 14, 10));
            p.setBrush(kRed.lighter(120));
            p.drawRect(QRectF(2, 5.5, 16, 3.5));
            p.setBrush(kGold);
            // The ribbon runs over both lid and box, so it follows them; the two loops of the bow
            // meet at x 10, the ribbon's centre.
            p.drawRect(QRectF(8.5, 5.5, 3, 12.5));
            p.setBrush(Qt::NoBrush);
            p.setPen(Outline(1.2, kGold.darker(130)));
            p.drawEllipse(QRectF(5.5, 1.5, 4.5, 4));
            p.drawEllipse(QRectF(10, 1.5, 4.5, 4));
        },
        /* 22 blacklist */ [](QPainter& p) {
            p.setPen(Outline(2.4, kRed));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
            // The ends lie about 6.6 units from the centre, inside the ring's radius of 7.5; the
            // thick round caps close the gap.
            p.drawLine(QPointF(5.3, 5.3), QPointF(14.7, 14.7));
        },
        /* 23 channel binding */ [](QPainter& p) {
            p.setPen(Outline(2.2, kGrey));
            p.setBrush(Qt::NoBrush);
            p.save();
            // With the origin at the centre and the axes turned, the two links can be written as
            // level rectangles. They overlap by one unit around the origin, from -0.5 to 0.5.
            p.translate(10, 10);
            p.rotate(-45);
            p.drawRoundedRect(QRectF(-8.5, -2.8, 9, 5.6), 2.8, 2.8);
            p.setPen(Outline(2.2, kSms));
            p.drawRoundedRect(QRectF(-0.5, -2.8, 9, 5.6), 2.8, 2.8);
            p.restore();
        },
        /* 24 number files */ [](QPainter& p) {
            Document(p, kSms, false);
            Glyph(p, QRectF(4, 4, 12, 15), kSms, QStringLiteral("#"), 11);
        },
        /* 25 SMS tasks */ [](QPainter& p) { Checklist(p, kSms); },
        /* 26 scheduled SMS */ [](QPainter& p) { Clock(p, kSms); },
        /* 27 accounts */ [](QPainter& p) {
            Person(p, QPointF(8, 11), 1.0, kSms);
            p.setPen(Outline(0.8));
            p.setBrush(kGold);
            p.drawEllipse(QRectF(12, 11, 5, 5));
            p.drawRect(QRectF(14, 15.5, 1.5, 3.5));
        },
        /* 28 personal book */ [](QPainter& p) {
            Book(p, QColor(0xb0, 0x6a, 0x2c));
            Person(p, QPointF(11, 10), 0.75, Qt::white);
        },
        /* 29 SMS log today */ LogPage(kSms, true),
        /* 30 SMS log all */ LogPage(kSms, false),
        /* 31 MMS box */ [](QPainter& p) {
            BoxTray(p, kMms);
            // Painted after the tray and set high, so that the picture seems to stick out of the
            // box.
            Picture(p, kMms, QRectF(6, 1.5, 8, 6));
        },
        /* 32 MMS log today */ LogPage(kMms, true),
        /* 33 MMS log all */ LogPage(kMms, false),
        /* 34 unsent MMS */ [](QPainter& p) {
            Picture(p, kMms, QRectF(1.5, 2.5, 14, 12));
            Pencil(p, kGold);
        },
        /* 35 scheduled MMS */ [](QPainter& p) { Clock(p, kMms); },
        /* 36 sent MMS */ BoxPage(kMms, true),
        /* 37 received MMS */ BoxPage(kMms, false),
        /* 38 query commands */ [](QPainter& p) {
            p.setPen(Outline());
            p.setBrush(QColor(0x22, 0x2a, 0x33));
            p.drawRoundedRect(QRectF(1.5, 3, 17, 14), 1.5, 1.5);
            p.setPen(Outline(1.4, QColor(0x7c, 0xe0, 0x8c)));
            p.drawLine(QPointF(4.5, 7), QPointF(7.5, 10));
            p.drawLine(QPointF(7.5, 10), QPointF(4.5, 13));
            p.drawLine(QPointF(9.5, 13.5), QPointF(14.5, 13.5));
        },
        /* 39 query log today */ LogPage(kQuery, true),
        /* 40 query log all */ LogPage(kQuery, false),
        /* 41 information */ [](QPainter& p) { Circle(p, kSms, QStringLiteral("i")); },
        /* 42 SMS log */ [](QPainter& p) { Stack(p, kSms); },
        /* 43 MMS log */ [](QPainter& p) { Stack(p, kMms); },
        /* 44 call log */ [](QPainter& p) {
            Stack(p, kQuery);
            // Shrinks the handset to 65% and moves it onto the front sheet: its point (15, 15)
            // lands at (16.75, 16.75). The pen shrinks with it. The restore puts the painter back
            // to the plain grid.
            p.save();
            p.translate(7, 7);
            p.scale(0.65, 0.65);
            Handset(p, kQuery);
            p.restore();
        },
        /* 45 MMS tasks */ [](QPainter& p) { Checklist(p, kMms); },
        /* 46 sent today */ RecordPage(true, true),
        /* 47 sent all */ RecordPage(true, false),
        /* 48 received today */ RecordPage(false, true),
        /* 49 received all */ RecordPage(false, false),
        /* 50 chat (spare) */ [](QPainter& p) {
            p.setPen(Outline());
            p.setBrush(kWelo.lighter(150));
            p.drawRoundedRect(QRectF(2, 3, 16, 11), 3, 3);
        },
        /* 51 groups */ [](QPainter& p) {
            Person(p, QPointF(6.5, 11.5), 0.85, kWelo.lighter(130));
            Person(p, QPointF(13.5, 11.5), 0.85, kWelo);
            // The middle figure is larger, lower and painted last, so it stands in front of the
            // other two.
            Person(p, QPointF(10, 13.5), 1.0, kWelo.darker(115));
        },
        /* 52 Welo log */ [](QPainter& p) {
            Stack(p, kWelo);
        },
        /* 53 Welo log today */ LogPage(kWelo, true),
        /* 54 Welo log all */ LogPage(kWelo, false),
    };
    return drawers;
}

}  // namespace

// Exits with 2 when the folder argument is missing, and with 1 when a picture cannot be written or
// the number of drawers is not the expected one.
int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed.
    // Offscreen lets the tool run without a display; the application object is still needed for
    // drawing text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_tree_icons <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Also makes missing parent folders. The result is not looked at here: if the folder could not
    // be made, the first save fails and ends the run.
    QDir().mkpath(folder);
    const auto& drawers = Drawers();
    for (size_t i = 0; i < drawers.size(); ++i) {
        QImage big(kSize * kScale, kSize * kScale, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared; what no drawer paints stays
        // transparent.
        big.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // image is scaled. A new one for each picture also keeps pens, fonts and transforms
            // from carrying over to the next.
            QPainter p(&big);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(kScale, kScale);
            drawers[i](p);
        }
        // Each finished pixel blends a block of four by four, which gives smoother edges than
        // drawing at 20 x 20 directly.
        const QImage small = big.scaled(kSize, kSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Padded to two digits, so index 7 becomes "07.png".
        const QString path = QStringLiteral("%1/%2.png").arg(folder).arg(i, 2, 10, QLatin1Char('0'));
        if (!small.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("%zu pictures written\n", drawers.size());
    // Indexes 0 to 54 make 55 pictures. The check comes after the writing, so a list of another
    // length still leaves its files behind but fails the run; change the number together with the
    // list.
    return drawers.size() == 55 ? 0 : 1;
}
