/*
 * Turns a number into a resource path and lets QImage decode it.
 */
#include "foundation/ui/controls/BitmapResource.h"

namespace controls {

QImage BitmapResource(int id)
{
    return QImage(QStringLiteral(":/icons/bitmaps/%1.png").arg(id));
}

}  // namespace controls
