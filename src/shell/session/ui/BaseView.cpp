/*
 * Creates one widget per page slot and switches between them by page number. Factories registered
 * beforehand are read once, in the constructor; a slot without one gets a placeholder, so m_pages
 * has no null entries afterwards. ShowPage gets every page's consent to hide, sets the mode of the
 * page the number names and only then brings it to the front.
 */
#include "shell/session/ui/BaseView.h"

#include "shell/session/ui/Page.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A static inside the function is built on first use, so registration works even while other
// static objects are being initialised.
std::array<CBaseView::PageFactory, session::kPageCount>& Factories()
{
    static std::array<CBaseView::PageFactory, session::kPageCount> factories;
    return factories;
}

}  // namespace

bool CBaseView::RegisterPage(int number, PageFactory factory)
{
    const auto info = session::PageNumber(number);
    if (!info)
        return false;
    // Numbers that share a slot share the factory, and the last registration wins: 8, 15 and 16
    // all write slot 7.
    Factories()[static_cast<size_t>(info->slot)] = std::move(factory);
    return true;
}

void CBaseView::ClearPageRegistrations()
{
    for (PageFactory& factory : Factories())
        factory = nullptr;
}

CBaseView::CBaseView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
    // The bare background shown while no page is.
    m_background = new QWidget(m_stack);
    m_stack->addWidget(m_background);

    for (int slot = 0; slot < session::kPageCount; ++slot) {
        CPage* page = nullptr;
        if (const PageFactory& factory = Factories()[static_cast<size_t>(slot)])
            page = factory(m_stack);
        if (!page)
            page = new CPlaceholderPage(slot, m_stack);
        m_pages[static_cast<size_t>(slot)] = page;
        m_stack->addWidget(page);
        page->hide();
    }
    m_stack->setCurrentWidget(m_background);
}

CBaseView::~CBaseView() = default;

bool CBaseView::ShowPage(int number)
{
    // The comparison is by number, not by page: going from 8 to 16 stays on slot 7 but still hides
    // and shows it again.
    if (number == m_current)
        return true;
    for (CPage* page : m_pages) {
        // A page that refuses to hide stops the switch before m_current changes.
        if (!page->HidePage())
            return false;
    }
    m_current = number;

    const auto info = session::PageNumber(number);
    if (!info) {
        m_stack->setCurrentWidget(m_background);
        return false;
    }
    CPage* page = m_pages[static_cast<size_t>(info->slot)];
    // For a KeptFile number the file is left as it is; the caller sets it on the page before
    // asking for the number.
    if (info->file == session::FileMode::LiveDatabase)
        page->SetBackupFile(QString());
    // The mode is set before the page's own ShowPage, so the page already has it when it is shown.
    if (info->day != session::DayMode::Unchanged)
        page->SetTodayOnly(info->day == session::DayMode::TodayOnly);
    m_stack->setCurrentWidget(page);
    page->ShowPage(false);
    return true;
}

CPage* CBaseView::Page(int number) const
{
    const auto info = session::PageNumber(number);
    return info ? m_pages[static_cast<size_t>(info->slot)] : nullptr;
}

CPage* CBaseView::PageOfClass(const char* className) const
{
    const int slot = session::PageSlotOfClass(className);
    return slot >= 0 ? m_pages[static_cast<size_t>(slot)] : nullptr;
}

CPage* CBaseView::PageAt(int slot) const
{
    // Returns null for a bad slot, where session::PageAt would throw.
    if (slot < 0 || slot >= session::kPageCount)
        return nullptr;
    return m_pages[static_cast<size_t>(slot)];
}
