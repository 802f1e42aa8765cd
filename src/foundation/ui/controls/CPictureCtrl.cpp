/*
 * Holds one decoded image and fits it to the contents area at each paint, so a resize needs no
 * stored scale. Both loaders replace the image before testing it, which means a failed load also
 * discards the earlier picture.
 */
#include "foundation/ui/controls/CPictureCtrl.h"

#include "foundation/ui/controls/BitmapResource.h"

#include <QPainter>

#include <algorithm>

CPictureCtrl::CPictureCtrl(QWidget* parent) : QFrame(parent) {}

bool CPictureCtrl::LoadFromResource(int bitmapId)
{
    m_image = controls::BitmapResource(bitmapId);
    return !m_image.isNull();
}

bool CPictureCtrl::LoadFromStream(const QByteArray& data)
{
    m_image = QImage::fromData(data);
    return !m_image.isNull();
}

QRect CPictureCtrl::FitRect(QSize client, QSize image)
{
    if (image.isEmpty() || client.isEmpty())
        return {};
    // The smaller ratio wins so that both sides fit: a 200 x 100 image in a 100 x 100 area gets
    // 0.5, becomes 100 x 50 and lands at (0, 25).
    const float s = std::min(float(client.width()) / float(image.width()), float(client.height()) / float(image.height()));
    const int dw = static_cast<int>(float(image.width()) * s);
    const int dh = static_cast<int>(float(image.height()) * s);
    return {(client.width() - dw) / 2, (client.height() - dh) / 2, dw, dh};
}

void CPictureCtrl::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect client = contentsRect();
    // FitRect works from (0, 0); the shift moves the result inside the frame's border.
    const QRect target = FitRect(client.size(), m_image.size()).translated(client.topLeft());
    // Scaled once with the smooth filter, then drawn unscaled.
    p.drawImage(target.topLeft(), m_image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
