#pragma once
// The MMS preview: a rich-text view of the frame's page. It runs no scripts and fetches
// nothing from a network: pictures come only from the media folder, a video clip shows a
// placeholder, and the music corner picture is drawn by the view itself at its lower right.
// The right button opens no menu.
#include <QImage>
#include <QTextBrowser>

class CMmsHtmlCtrl : public QTextBrowser {
    Q_OBJECT
public:
    explicit CMmsHtmlCtrl(QWidget* parent = nullptr);

    // Shows `html`; pictures are read from `mediaFolder`; `cornerPicture` ("" for none) is
    // drawn at the lower right.
    void SetPage(const QString& html, const QString& mediaFolder, const QString& cornerPicture);
    bool HasCornerPicture() const { return !m_corner.isNull(); }

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QString m_folder;
    QImage m_corner;
};
