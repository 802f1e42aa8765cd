#pragma once
// The picture choice shared by the group dialogs: the file filter and the checks of a chosen
// picture file.
#include <QString>

namespace groupmsg {

inline const QString kPictureFilter = QStringLiteral("图片文件 (*.jpg* *.bmp* *.gif*)");
inline const QString kPictureCaption = QStringLiteral("选择发送的图片文件");

// Why a chosen file cannot be sent as a picture (empty when it can): its upper-cased path must
// hold ".BMP", ".JPG" or ".GIF" after the first character, and the file must not be larger
// than maxBytes.
QString PictureRefusal(const QString& path, qint64 maxBytes);

}  // namespace groupmsg
