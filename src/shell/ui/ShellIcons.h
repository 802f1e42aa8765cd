#pragma once
// The program's own artwork, compiled in under ":/icons/": the program and tray icons, the
// toolbar pictures (90 x 48) and the function tree's 20 x 20 images, each named by its
// resource number.
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace shell {

// The toolbar's image list in order; the buttons use the first eight. Then the spare picture.
inline constexpr int kToolbarImages[] = {155, 400, 154, 230, 219, 220, 401, 405, 406, 404, 407, 152, 156};
inline constexpr int kSpareToolbarImage = 421;

// The function tree's images: index in the tree's image list → resource number.
inline constexpr int kTreeImageCount = 55;
inline constexpr int kTreeImages[kTreeImageCount] = {
    111, 109, 422, 179, 181, 194, 198, 120, 116, 119, 167, 165, 204, 206, 226, 222, 224, 245, 247,
    314, 315, 316, 383, 387, 409, 408, 419, 106, 423, 424, 425, 426, 428, 427, 429, 430, 432, 431,
    435, 434, 433, 436, 439, 438, 440, 442, 450, 449, 448, 447, 471, 472, 477, 479, 478};

QString ToolbarImagePath(int resource);
QString TreeImagePath(int resource);

// A toolbar picture at `size` (scaled smoothly); pictures without artwork are transparent.
QPixmap ToolbarImage(int resource, QSize size);
// The tree image at `index` of the tree's image list (20 x 20).
QIcon TreeImage(int index);

QIcon AppIcon();    // program icon (window, about box)
QIcon TrayIcon();   // notification-area icon

}  // namespace shell
