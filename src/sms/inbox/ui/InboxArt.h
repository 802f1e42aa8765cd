#pragma once
// The inbox's own pictures, drawn in code: the list's unread and read marks (16 x 16), the
// tray picture shown while new messages blink, and the pop-up's background.
#include <QIcon>
#include <QList>
#include <QPixmap>

namespace inbox {

// The list's image list: index 0 unread, index 1 read.
QList<QIcon> RowImages();
QIcon BlinkTrayIcon();
QPixmap PopupPicture();

}  // namespace inbox
