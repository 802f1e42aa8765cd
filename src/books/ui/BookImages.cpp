/*
 * Draws the contact images at run time and sets up the look of the picker trees, whose icons come
 * from the shell's image files. Each call builds new icons, and nothing is shared between calls.
 */
#include "books/ui/BookImages.h"

#include "shell/ui/ShellIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

namespace books {

namespace {

QIcon Person(const QColor& body)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(body.darker(150), 1));
    p.setBrush(QColor(250, 215, 180));
    p.drawEllipse(QRectF(4.5, 1.5, 7, 7));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 9.5, 11, 6), 3, 3);
    return QIcon(pixmap);
}

QIcon Padlock()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is a half circle. Starting at 0,
    // the right-hand side, it runs counter-clockwise over the top and forms the shackle.
    p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
    p.setPen(QPen(QColor(120, 85, 0), 1));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(2.5, 7.5, 11, 8), 1.5, 1.5);
    p.setBrush(QColor(90, 60, 0));
    p.drawEllipse(QRectF(7, 10, 2, 2));
    return QIcon(pixmap);
}

}  // namespace

QList<QIcon> ContactRowImages()
{
    // Rows refer to these images by index, so the order must not change.
    return {Person(QColor(60, 110, 200)), Person(QColor(220, 90, 140)), Person(QColor(150, 150, 150)), Padlock()};
}

QIcon PickerGroupIcon()
{
    QIcon icon;
    icon.addFile(shell::TreeImagePath(111), {}, QIcon::Normal);
    icon.addFile(shell::TreeImagePath(109), {}, QIcon::Selected);
    return icon;
}

QIcon PickerRootIcon()
{
    return QIcon(shell::TreeImagePath(106));
}

void StylePickerTree(QTreeWidget* tree)
{
    tree->setHeaderHidden(true);
    tree->setIconSize(QSize(20, 20));
    // Works on a copy of the palette, which takes effect only through setPalette.
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, QColor(180, 213, 170));
    tree->setPalette(palette);
    tree->setAutoFillBackground(true);
}

}  // namespace books
