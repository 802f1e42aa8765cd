/*
 * Shows a generated page whose pictures may come from one local folder. SetPage stores that folder
 * and the corner picture, then loads the HTML; the document asks loadResource for its images, and
 * painting lays the corner picture over the finished text.
 */
#include "faxmms/mms/ui/CMmsHtmlCtrl.h"

#include "faxmms/mms/ui/MmsArt.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>

CMmsHtmlCtrl::CMmsHtmlCtrl(QWidget* parent) : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CMmsHtmlCtrl::SetPage(const QString& html, const QString& mediaFolder, const QString& cornerPicture)
{
    // Set before setHtml, because loadResource checks picture paths against it.
    m_folder = mediaFolder;
    m_corner = cornerPicture.isEmpty() ? QImage() : QImage(cornerPicture);
    // Clearing drops the document's cached pictures, so a file rewritten under the same name is
    // read again.
    document()->clear();
    setHtml(html);
    viewport()->update();
}

QVariant CMmsHtmlCtrl::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    const QString path = name.isLocalFile() ? name.toLocalFile() : name.toString(QUrl::PreferLocalFile);
    // A picture must lie directly in the folder; one in a subfolder is refused.
    if (m_folder.isEmpty() || QFileInfo(path).absolutePath() != QFileInfo(m_folder).absoluteFilePath())
        return {};
    if (path.contains(QLatin1String("mp4")) || path.contains(QLatin1String("3gp")))
        return faxmms::mmsart::ClipPlaceholder();
    QImage image(path);
    if (image.isNull())
        return {};
    return image;
}

void CMmsHtmlCtrl::paintEvent(QPaintEvent* e)
{
    QTextBrowser::paintEvent(e);
    if (m_corner.isNull())
        return;
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    // QRect::right() is one less than the width: 200 wide with a 48 wide picture gives 199 + 1 -
    // 48 = 152.
    p.drawImage(QPoint(r.right() + 1 - m_corner.width(), r.bottom() + 1 - m_corner.height()), m_corner);
}

void CMmsHtmlCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    e->accept();
}

void CMmsHtmlCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        e->accept();
        return;
    }
    QTextBrowser::mousePressEvent(e);
}
