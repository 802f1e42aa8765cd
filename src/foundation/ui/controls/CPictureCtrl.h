#pragma once
// A static control that paints one image scaled to fit its client area, its aspect ratio kept,
// centred and smoothed; larger and smaller images alike.
#include <QFrame>
#include <QImage>
#include <QRect>

class CPictureCtrl : public QFrame {
    Q_OBJECT
public:
    explicit CPictureCtrl(QWidget* parent = nullptr);

    // The program's bitmap of that number; false (and no image) when there is none.
    bool LoadFromResource(int bitmapId);
    // Image data of any format Qt reads; false (and no image) when it holds none.
    bool LoadFromStream(const QByteArray& data);
    void SetImage(const QImage& image) { m_image = image; }
    bool HasImage() const { return !m_image.isNull(); }

    // Where an image of `image` pixels is drawn in a client area of `client` pixels.
    static QRect FitRect(QSize client, QSize image);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_image;
};
