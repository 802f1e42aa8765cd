/*
 * Shows a group of the personal book as a preview of limited length and offers the rest through a
 * small popup menu. ShowGroup fills the list and raises the menu when the limit was reached;
 * choosing its entry calls ShowAll, which lists the same group again without a limit. Contacts are
 * read and inserted directly in the local database.
 */
#include "books/ui/CFPAddress.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>

CFPAddress::CFPAddress(QWidget* parent)
    : CBookPage(QStringLiteral("paddress"), books::kPersonalCaption, IDC_LIST, parent)
{
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        if (QMenu* menu = BuildContextMenu()) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

CFPAddress::~CFPAddress()
{
    if (m_showAllMenu)
        delete m_showAllMenu;
}

int CFPAddress::PreviewRows() const
{
    return g_pMainFrame ? g_pMainFrame->Settings().PreviewRows : 1000;
}

bool CFPAddress::ShowGroup(int userId)
{
    if (m_showAllMenu)
        m_showAllMenu->close();
    const int setting = PreviewRows();
    // A setting of 0 or less means no limit.
    const int limit = (!m_showAll && setting > 0) ? setting : 0;
    // Reset before filling, so "show all" holds for one listing only and the next group is a
    // preview again.
    m_showAll = false;
    const int rows = FillGroup(userId, limit);
    if (rows < 0)
        return false;
    // With a limit of 1000, a group of exactly 1000 contacts also gets the menu, since the count
    // cannot tell whether more exist.
    if (limit > 0 && rows >= limit)
        PopUpShowAll();
    return true;
}

void CFPAddress::ShowAll()
{
    m_showAll = true;
    ShowGroup(m_groupUserId);
}

void CFPAddress::PopUpShowAll()
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    QAction* all = menu->addAction(kShowAllText);
    platform::SetControlId(all, ID_SHOW_ALL);
    menu->addSeparator();
    // Queued, because ShowAll leads to ShowGroup, which closes this menu, and closing deletes it;
    // the menu must first finish handling the click.
    connect(all, &QAction::triggered, this, &CFPAddress::ShowAll, Qt::QueuedConnection);
    m_showAllMenu = menu;
    // Centred horizontally on the point a third of the way down the page.
    const QPoint at = mapToGlobal(QPoint(width() / 2, height() / 3));
    menu->popup(QPoint(at.x() - menu->sizeHint().width() / 2, at.y()));
}

bool CFPAddress::InsertContact(_PAddress record, bool addToList)
{
    CAdoConnection* db = Database();
    if (!db)
        return false;
    const auto id = books::InsertPAddress(*db, record);
    if (!id)
        return false;
    if (addToList)
        AppendRow(books::ListTexts(record), books::SexImage(shell::GetWide(record.Sex)), *id);
    return true;
}

bool CFPAddress::ReadContact(_PAddress& record, int userId)
{
    CAdoConnection* db = Database();
    record = db ? books::ReadPAddress(*db, userId) : books::EmptyPAddress();
    return record.UserID != 0;
}
