/*
 * Turns resource numbers and tree indexes into pixmaps and icons loaded from the compiled-in
 * artwork.
 */
#include "shell/ui/ShellIcons.h"

namespace shell {

QString ToolbarImagePath(int resource)
{
    return QStringLiteral(":/icons/toolbar/%1.png").arg(resource);
}

QString TreeImagePath(int resource)
{
    return QStringLiteral(":/icons/tree/%1.png").arg(resource);
}

QPixmap ToolbarImage(int resource, QSize size)
{
    QPixmap source(ToolbarImagePath(resource));
    // The blank keeps the requested size, so a missing picture does not change the layout.
    if (source.isNull()) {
        QPixmap blank(size);
        blank.fill(Qt::transparent);
        return blank;
    }
    if (source.size() == size)
        return source;
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon TreeImage(int index)
{
    // Valid indexes are 0 to 54; index 2, for example, gives resource 422 and so
    // ":/icons/tree/422.png".
    if (index < 0 || index >= kTreeImageCount)
        return {};
    return QIcon(TreeImagePath(kTreeImages[index]));
}

QIcon AppIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/app-32.png"));
    icon.addFile(QStringLiteral(":/icons/app-64.png"));
    return icon;
}

QIcon TrayIcon()
{
    return QIcon(QStringLiteral(":/icons/tray.png"));
}

}  // namespace shell
