/*
 * Builds the received fax and received MMS pages on top of the SMS inbox page and enters five page
 * factories in the page host. Both pages go through the protected constructor, which takes the
 * list id, the columns and the row pictures, so CFMmsJS differs only in what it passes and
 * overrides.
 */
#include "faxmms/server/ui/CFFaxJS.h"

#include "faxmms/server/ui/CFMmsDS.h"
#include "faxmms/server/ui/CFMmsTask.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/inbox/ui/InboxArt.h"

#include <QPainter>
#include <QPixmap>

// kColumns is inherited here, since CFFaxJS declares none of its own; CFMmsJS does.
CFFaxJS::CFFaxJS(QWidget* parent) : CFFaxJS(IDC_LIST, kColumns, inbox::RowImages(), parent)
{
    setObjectName(QStringLiteral("CFFaxJS"));
}

CFFaxJS::CFFaxJS(int listId, const QString& columns, const QList<QIcon>& images, QWidget* parent)
    : CFSmsJS(listId, columns, images, parent)
{
    UseFrame(g_pMainFrame);
}

namespace {

// The MMS page's unread and read pictures: the inbox's marks with a violet tint.
QList<QIcon> MmsRowImages()
{
    QList<QIcon> out;
    for (const QIcon& icon : inbox::RowImages()) {
        QPixmap pixmap = icon.pixmap(16, 16);
        QPainter p(&pixmap);
        // SourceAtop paints only where the mark has opaque pixels, so its surround stays
        // transparent; alpha 90 of 255 leaves about two thirds of the mark's own colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pixmap.rect(), QColor(0x80, 0x40, 0xC0, 90));
        p.end();
        out << QIcon(pixmap);
    }
    return out;
}

}  // namespace

CFMmsJS::CFMmsJS(QWidget* parent) : CFFaxJS(IDC_LIST, kColumns, MmsRowImages(), parent)
{
    setObjectName(QStringLiteral("CFMmsJS"));
}

namespace faxmms {

void RegisterServerPages()
{
    CBaseView::RegisterPage(38, [](QWidget* parent) -> CPage* { return new CFFaxDS(parent); });
    CBaseView::RegisterPage(51, [](QWidget* parent) -> CPage* { return new CFMmsDS(parent); });
    CBaseView::RegisterPage(64, [](QWidget* parent) -> CPage* { return new CFMmsTask(parent); });
    CBaseView::RegisterPage(40, [](QWidget* parent) -> CPage* { return new CFFaxJS(parent); });
    CBaseView::RegisterPage(53, [](QWidget* parent) -> CPage* { return new CFMmsJS(parent); });
}

}  // namespace faxmms
