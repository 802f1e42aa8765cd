/*
 * Holds what the book pages have in common: the contact list, the group now shown and the choice
 * of database. FillGroup looks up the group's code, builds its path, runs the query and passes the
 * rows through AppendRows to AppendRow. Table and caption come from the constructor, so the same
 * steps serve different books.
 */
#include "books/ui/BookPage.h"

#include "books/ui/BookImages.h"
#include "books/ui/CFGAddress2.h"
#include "books/ui/CFPAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/ControlId.h"
#include "platform/WindowTimers.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/groups/GroupCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"

#include <QKeyEvent>
#include <QTableView>

CBookPage::CBookPage(const QString& table, const QString& caption, int listId, QWidget* parent)
    : CPage(parent), m_table(table), m_caption(caption), m_groupPath(caption), m_groupName(caption)
{
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, listId);
    m_list->SetColumns(books::kContactColumns);
    m_list->SetGridLines(true);
    m_list->SetImageList(books::ContactRowImages());
    m_list->setGeometry(rect());

    // The function tree exists only once the main frame has made both panes.
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    m_timers->SetTimer(TIMER_TAKE_TREE, 200);
}

CBookPage::~CBookPage() = default;

// The timer would repeat, so it is stopped at its first tick. The tree pointer stays null if there
// is no main frame by then.
void CBookPage::OnTimer(unsigned id)
{
    if (id != TIMER_TAKE_TREE)
        return;
    m_timers->KillTimer(TIMER_TAKE_TREE);
    m_pFuncView = g_pMainFrame ? g_pMainFrame->GetFuncView() : nullptr;
}

bool CBookPage::ShowPage(bool)
{
    show();
    return true;
}

bool CBookPage::HidePage()
{
    hide();
    return true;
}

// A database set on the page itself goes before the main frame's. The result may be null, which
// callers must check.
CAdoConnection* CBookPage::Database() const
{
    if (m_database)
        return m_database;
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

void CBookPage::GetGroupPath(QString& text, const QString& code)
{
    text = m_caption;
    m_groupName = m_caption;
    CAdoConnection* db = Database();
    if (!db)
        return;
    // A group's code begins with the codes of the groups above it, so each longer prefix is looked
    // up in turn. For "012" these are "0", "01" and "012"; if only the last two have rows, named
    // Sales and East, the path is caption\Sales\East and the group name East. Prefixes without a
    // row are skipped.
    for (qsizetype k = 1; k <= code.size(); ++k) {
        if (const auto name = groups::GroupRowName(*db, m_table, code.left(k))) {
            text += QLatin1Char('\\') + *name;
            m_groupName = *name;
        }
    }
}

int CBookPage::AppendRow(const QStringList& texts, int image, int32_t userId)
{
    const int row = m_list->GetItemCount();
    // At least the personal columns; a customer book's rows have more.
    std::vector<QStringView> others(size_t(std::max<qsizetype>(8, texts.size())));
    // The views only point into texts, which has to live until InsertItemEx returns. Cells beyond
    // the given texts stay empty.
    for (qsizetype i = 0; i < texts.size(); ++i)
        others[size_t(i)] = texts[i];
    const QString number = QString::number(row + 1);
    m_list->InsertItemEx(row, number, std::span<const QStringView>(others));
    m_list->SetItemImage(row, image);
    m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(userId)));
    return row;
}

// Shows one group, or the book's top level for -1. Returns the number of rows, 0 also when the
// query fails, and -1 without a database or when the group has no code. Each early return shows
// the list again, which was hidden while filling.
int CBookPage::FillGroup(int userId, int limit)
{
    m_searchResult = false;
    m_list->hide();
    m_list->DeleteAllItems();
    m_groupUserId = userId;
    // Cleared first, so a failed lookup does not leave the previous group's code behind.
    m_groupCode.clear();

    CAdoConnection* db = Database();
    if (!db) {
        m_list->show();
        return -1;
    }
    if (userId != -1) {
        const auto code = groups::GroupRowCode(*db, m_table, userId);
        if (!code) {
            m_list->show();
            return -1;
        }
        m_groupCode = *code;
    }
    GetGroupPath(m_groupPath, m_groupCode);

    const books::ContactQuery query = books::GroupContactsQuery(m_table, m_groupCode, books::kListColumns, limit);
    // Read once, forward: the rows stream from the statement without a snapshot of them first.
    CAdoRecordSet rs(db);
    const int rows =
        rs.OpenWith(query.sql, query.params, adCmdText, adOpenForwardOnly, adLockReadOnly) ? AppendRows(rs) : 0;
    m_list->show();
    return rows;
}

int CBookPage::AppendRows(CAdoRecordSet& rs)
{
    int rows = 0;
    const bool mask = MaskNumbers();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        int32_t id = 0;
        int image = books::IMAGE_UNKNOWN;
        const QStringList texts = books::ListRowTexts(rs, mask, &id, &image);
        AppendRow(texts, image, id);
        ++rows;
    }
    return rows;
}

bool CBookPage::event(QEvent* e)
{
    if (platform::DispatchMessageEvent(e, this))
        return true;
    return CPage::event(e);
}

platform::LRESULT CBookPage::OnMessage(unsigned message, platform::WPARAM, platform::LPARAM)
{
    if (message == WM_LIST_BEGINDRAG)
        OnBeginDrag();
    return 0;
}

void CBookPage::keyPressEvent(QKeyEvent* e)
{
    // OK and Cancel of a page do nothing.
    if (!listpage::SwallowDialogKey(e))
        CPage::keyPressEvent(e);
}

void CBookPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

namespace books {

void RegisterBookPages()
{
    CBaseView::RegisterPage(2, [](QWidget* parent) -> CPage* {
        auto* page = new CFPAddress(parent);
        // Called once the page is fully constructed, so the replies it registers for find a
        // complete object.
        page->AttachServer();
        return page;
    });
    CBaseView::RegisterPage(34, [](QWidget* parent) -> CPage* {
        auto* page = new CFGAddress2(parent);
        page->AttachServer();
        return page;
    });
}

}  // namespace books
