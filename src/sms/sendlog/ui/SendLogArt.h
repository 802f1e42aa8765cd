#pragma once
// The send log's state pictures, drawn in code (16 x 16): 0 submitted, 1 sent, 2 received,
// 3 failed.
#include <QIcon>
#include <QList>

namespace sendlog {
QList<QIcon> StateImages();
}
