#pragma once
// What the personal and the public book pages share: a captionless page whose one report
// list covers it, listing the contacts of one group of the book's table at a time. The list is
// hidden while it is emptied and filled; Enter and Esc do nothing on the page.
#include "books/PAddress.h"
#include "shell/session/ui/Page.h"

#include <QString>

#include <memory>

class CAdoConnection;
class CFuncView;
class CReportCtrl;
namespace platform {
class WindowTimers;
}

class CBookPage : public CPage, public CGroupPage {
    Q_OBJECT
public:
    enum : unsigned { TIMER_TAKE_TREE = 1 };

    // `table` is "paddress" or "gaddress"; `caption` the book's name at the top of its paths.
    CBookPage(const QString& table, const QString& caption, int listId, QWidget* parent);
    ~CBookPage() override;

    // Shows the page and returns true; the list is filled only by ShowGroup.
    bool ShowPage(bool reload) override;
    bool HidePage() override;

    // The path text of a group code: the caption, then "\" and the name of every level that
    // has a group row. Makes the last such name the current group name (the caption at the
    // top). Kept whole here; only the controls that show it shorten it.
    void GetGroupPath(QString& text, const QString& code);

    // The database the page reads (the main frame's unless one was given).
    CAdoConnection* Database() const;
    void SetDatabase(CAdoConnection* database) { m_database = database; }

    CReportCtrl* List() const { return m_list; }
    int CurrentGroupUserID() const { return m_groupUserId; }
    QString CurrentGroupCode() const { return m_groupCode; }
    QString GroupPath() const { return m_groupPath; }
    QString GroupName() const { return m_groupName; }
    bool IsSearchResult() const { return m_searchResult; }
    CFuncView* FuncView() const { return m_pFuncView; }

    platform::WindowTimers& Timers() { return *m_timers; }
    void OnTimer(unsigned id);

protected:
    // Lists the group's contacts, at most `limit` of them when limit > 0. Returns the rows
    // listed, or -1 when the group row cannot be read (the list is left empty).
    int FillGroup(int userId, int limit);
    // Appends a list row for every row of a set opened on books::kListColumns; the count.
    int AppendRows(CAdoRecordSet& rs);
    // Appends one list row; returns its index.
    int AppendRow(const QStringList& texts, int image, int32_t userId);
    // True when the mobile column is shown masked.
    virtual bool MaskNumbers() const { return false; }

    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    QString m_table;
    QString m_caption;
    CReportCtrl* m_list = nullptr;
    int m_groupUserId = 0;       // 0 until the tree first selects a group; -1 the top
    QString m_groupCode;
    QString m_groupPath;
    QString m_groupName;
    bool m_searchResult = false;

private:
    CAdoConnection* m_database = nullptr;
    CFuncView* m_pFuncView = nullptr;
    platform::WindowTimers* m_timers = nullptr;
};

namespace books {
// Registers both book pages with the page host (pages 2 and 34); hosts made afterwards use them.
void RegisterBookPages();
}  // namespace books
