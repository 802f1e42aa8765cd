#pragma once
// Bitmap resources by number: the program's artwork under ":/icons/bitmaps/<number>.png".
#include <QImage>

namespace controls {

// A null image when the program has no bitmap of that number.
QImage BitmapResource(int id);

}  // namespace controls
