#pragma once
// The picture choice shared by the group dialogs: the file filter and the checks of a chosen
// picture file.
#include <QString>

class QObject;

namespace groupmsg {

inline const QString kPictureFilter = QStringLiteral("图片文件 (*.jpg* *.bmp* *.gif*)");
inline const QString kPictureCaption = QStringLiteral("选择发送的图片文件");

// Why a chosen file cannot be sent as a picture (empty when it can): its upper-cased path must
// hold ".BMP", ".JPG" or ".GIF" after the first character, and the file must not be larger
// than maxBytes.
QString PictureRefusal(const QString& path, qint64 maxBytes);
// The open-file dialog for a picture; a refused file is reported (caption "错误"). The chosen
// path, empty when cancelled or refused.
QString ChoosePicture(QObject* parent, qint64 maxBytes);

}  // namespace groupmsg
