#pragma once
// The square picture button of the send lists: one bitmap scaled smoothly over the button, a
// 1-pixel raised frame while the mouse is over it (sunken while pressed) and a tooltip whose
// text changes only when ActivateTooltip is called.
//
// The mouse is followed as the button's own capture: entering takes it, leaving lets it go,
// except while the left button is held, so a press that slides off keeps it until the button
// is released.
#include <QImage>
#include <QPushButton>

class VeskButton : public QPushButton {
    Q_OBJECT
public:
    explicit VeskButton(QWidget* parent = nullptr);
    ~VeskButton() override;

    // The program's bitmap of that number (replacing the one before); always true. A bitmap
    // that does not exist leaves the button a plain light-grey square.
    bool SetBitmap(int resourceId);
    bool SetBitmap(const QImage& bitmap);
    bool HasBitmap() const { return !m_bitmap.isNull(); }
    // Sets the frame's flag and returns the one before.
    bool SetHoverBorder(bool on);
    // False for a null text, which keeps the old one; the tooltip shows it only after
    // ActivateTooltip.
    bool SetTooltipText(const QString& text);
    bool ActivateTooltip(bool activate);
    QString TooltipText() const { return m_tooltipText; }

    bool IsMouseOver() const { return m_bMouseOver; }
    bool HasCapture() const { return m_bCapture; }

    static constexpr int kMaxTooltipChars = 255;
    // Drawn under the bitmap (and alone without one).
    static QColor FaceColour() { return QColor(192, 192, 192); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Capture();
    void ReleaseCapture();

    QImage m_bitmap;
    bool m_bHoverBorder = false;
    bool m_bMouseOver = false;
    bool m_bCapture = false;
    QString m_tooltipText;
};
