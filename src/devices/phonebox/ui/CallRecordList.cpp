#include "devices/phonebox/ui/CallRecordList.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <span>

namespace phonebox {

namespace {

// A handset with an arrow: pointing in (towards the handset) for incoming calls, out for
// outgoing ones; green when answered, red when missed.
QIcon DrawCallImage(bool outgoing, bool missed)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor handset = missed ? QColor(0xC6, 0x28, 0x28) : QColor(0x2E, 0x7D, 0x32);

    // Handset: a thick arc with two ear pieces, lower left.
    QPen pen(handset, 2.4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(QRectF(1.5, 5.5, 9, 9), 100 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(handset);
    p.drawRoundedRect(QRectF(1.0, 3.5, 4.0, 3.0), 1, 1);
    p.drawRoundedRect(QRectF(7.5, 12.0, 3.0, 4.0), 1, 1);

    // Arrow, upper right.
    const QColor arrow(0x15, 0x65, 0xC0);
    p.setPen(QPen(arrow, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF inner(9.0, 7.0);
    const QPointF outer(14.5, 1.5);
    p.drawLine(inner, outer);
    const QPointF tip = outgoing ? outer : inner;
    const double dir = outgoing ? -1.0 : 1.0;
    QPainterPath head;
    head.moveTo(tip + QPointF(dir * 4.0, 0));
    head.lineTo(tip);
    head.lineTo(tip + QPointF(0, -dir * 4.0));
    p.drawPath(head);

    if (missed) {
        p.setPen(QPen(QColor(0xC6, 0x28, 0x28), 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 10), QPointF(15, 14));
        p.drawLine(QPointF(15, 10), QPointF(11, 14));
    }
    p.end();
    return QIcon(pixmap);
}

}  // namespace

QList<QIcon> CallImages()
{
    return {DrawCallImage(false, false), DrawCallImage(false, true), DrawCallImage(true, false),
            DrawCallImage(true, true)};
}

void SetUpCallList(CReportCtrl& list)
{
    list.SetColumns(QString::fromUtf16(kCallLogColumns));
    list.SetImageList(CallImages());
}

int AppendCallRow(CReportCtrl& list, const _ANS_UBox_CallLog& record, CReportCtrl::ItemValue value)
{
    const int count = list.GetItemCount();
    // The row's texts in one insert: one block per row instead of one rebuilt per cell.
    const QStringList texts = CallRowTexts(record);
    std::array<QStringView, 11> others;
    for (size_t i = 0; i < others.size(); ++i)
        others[i] = i < size_t(texts.size()) ? QStringView(texts[qsizetype(i)]) : QStringView();
    const int row = list.InsertItemEx(count, QString::number(count + 1), std::span<const QStringView>(others));
    if (row < 0)
        return -1;
    list.SetItemImage(row, CallImage(record));
    list.SetItemData(row, value);
    return row;
}

}  // namespace phonebox
