#pragma once
// The group pages' pictures, drawn in code: the groups list's images (normal group, discussion
// group, operation in progress or failed), the log list's images (submitted, sent, completed,
// failed, unread, read) and the tray picture shown while new group messages blink.
#include <QIcon>
#include <QList>

namespace groupmsg {

QList<QIcon> GroupRowImages();
QList<QIcon> LogRowImages();
// The same icon object every time, so that a test can tell it from the normal tray icon.
const QIcon& GroupBlinkTrayIcon();

}  // namespace groupmsg
