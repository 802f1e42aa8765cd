#pragma once
// The page host: the right-hand pane of the main window. It owns every page of the client,
// creates them all once, keeps them the size of the view and shows exactly one of them at a
// time, chosen by number (1..67) by the function tree.
#include <QWidget>
#include <array>
#include <functional>

#include "shell/session/PageTable.h"

class CPage;
class QStackedWidget;

class CBaseView : public QWidget {
    Q_OBJECT
public:
    // Makes the widget of one page; the host owns the result.
    using PageFactory = std::function<CPage*(QWidget* parent)>;

    // Registers the widget of the page that `number` names (any of its numbers: the page
    // object serves all of them). Hosts created afterwards use it in place of the placeholder.
    // False for a number without a page.
    static bool RegisterPage(int number, PageFactory factory);
    static void ClearPageRegistrations();

    explicit CBaseView(QWidget* parent = nullptr);
    ~CBaseView() override;

    // Hides every page and shows the one `number` names (see the page table). The page on
    // show is asked for again: TRUE without doing anything. -1 or a number without a page:
    // every page hidden, false.
    bool ShowPage(int number);
    // The number last asked for (-1 at the start and after ShowPage(-1)).
    int CurrentPage() const { return m_current; }

    // The page object a number names, or null for a number without a page.
    CPage* Page(int number) const;
    CPage* PageOfClass(const char* className) const;
    CPage* PageAt(int slot) const;
    template <typename T>
    T* PageAs(int number) const
    {
        return dynamic_cast<T*>(Page(number));
    }

private:
    std::array<CPage*, session::kPageCount> m_pages{};
    QStackedWidget* m_stack = nullptr;
    QWidget* m_background = nullptr;
    int m_current = session::kNoPage;
};
