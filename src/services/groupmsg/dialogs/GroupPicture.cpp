/*
 * Lets the user pick a picture and returns its path, or reports why it was refused and returns
 * nothing.
 */
#include "services/groupmsg/dialogs/GroupPicture.h"

#include "platform/Prompt.h"

#include <QFileInfo>

namespace groupmsg {

QString PictureRefusal(const QString& path, qint64 maxBytes)
{
    // Upper-casing the path makes the searches ignore case: "a.jpg" has ".JPG" at index 1.
    const QString upper = path.toUpper();
    const auto after = [&](const char* ext) { return upper.indexOf(QLatin1String(ext), 1) > 0; };
    if (!after(".BMP") && !after(".JPG") && !after(".GIF"))
        return QStringLiteral("只支持发送图片文件，请重新选择");
    // A file of exactly maxBytes still passes.
    if (QFileInfo(path).size() > maxBytes)
        return QStringLiteral("图片文件过大，无法发送，请重新选择");
    return {};
}

QString ChoosePicture(QObject* parent, qint64 maxBytes)
{
    const QString path = platform::Prompts::GetOpenFileName(parent, kPictureCaption, {}, kPictureFilter);
    if (path.isEmpty())
        return {};
    if (const QString refusal = PictureRefusal(path, maxBytes); !refusal.isEmpty()) {
        platform::Prompts::MessageBox(parent, refusal, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return {};
    }
    return path;
}

}  // namespace groupmsg
