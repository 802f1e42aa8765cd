#pragma once
// Pictures of the MMS editor by bitmap number: 393 the telephone framing the preview, 394
// play, 395 stop, 396 next frame, 397 previous frame, 399 the 50 x 77 music corner picture.
// The program's bitmap of that number when it has one, otherwise drawn here.
#include <QByteArray>
#include <QImage>

namespace faxmms::mmsart {

enum : int { PHONE = 393, PLAY = 394, STOP = 395, NEXT = 396, PREVIOUS = 397, MUSIC = 399 };

QImage Bitmap(int id);
// The music picture as PNG bytes (written into the media folder as "Music.png").
QByteArray MusicPng();
// Stands in the preview for a video clip, which the preview cannot show.
QImage ClipPlaceholder();

}  // namespace faxmms::mmsart
