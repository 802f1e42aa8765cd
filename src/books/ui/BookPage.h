#pragma once
// What the personal and the public book pages share: a captionless page whose one report
// list covers it, listing the contacts of one group of the book's table at a time. The list is
// hidden while it is emptied and filled; Enter and Esc do nothing on the page.
#include "books/PAddress.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/session/ui/Page.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CAdoConnection;
class CFuncView;
class CReportCtrl;
class QMenu;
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

    // ---- What both pages' commands share.
    static inline const QString kNotFoundText = QStringLiteral("对不起，没有找到相应的记录，请重新查询！");
    // The contacts (UserType '1') whose switched-on fields (bit i: name, nickname, sex,
    // company, job, tel, mobile, email, remark) contain `text` literally, in the current group
    // or the whole book (which enters search-results mode); tells the user when none is found.
    int SearchContacts(const QString& text, unsigned fields, bool wholeBook);
    // The find dialog with the page's last fields, then the search it asks for.
    void RunFind();
    // The recipient entries of the selected rows in list order (the fax number for the fax
    // list, else the mobile; a number longer than the entry's field is cut).
    std::vector<RecipientRecord> SelectedRecipients(bool fax);
    // The selected rows into the SMS (0), fax (1) or MMS (2) list.
    void SendSelectedToList(int kind);
    // A drag of the selected rows as recipients.
    void DragSelected();
    // A drag of these entries, as a drag of rows of the page.
    void DragRecipients(const std::vector<RecipientRecord>& entries);
    // The export dialog on the shown group (kind 1 personal, 2 public).
    void ExportGroup(int kind);
    // The import wizard's thirteen fields of a book, in field-id order.
    static const QStringList& ImportFieldNames();
    // The context contact of the row menu: the first selected row's contact (UserID 0 and
    // empty texts without one).
    struct MenuContact {
        int32_t userId = 0;
        QString name, mobile, tel;
    };
    void ReadMenuContact();
    const MenuContact& ContextContact() const { return m_menuContact; }
    // The " 拨打电话" submenu of the row menu: dial the mobile (1539), the telephone (1540), a
    // separator and the call log (1541), enabled by the enterprise's phone box.
    enum : int { ID_DIAL_MOBILE = 1539, ID_DIAL_TEL = 1540, ID_CALL_LOG = 1541 };
    void AddDialMenu(QMenu* menu, const std::function<void(int)>& run);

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
    std::array<int, 9> m_findFields{1, 1, 1, 1, 1, 1, 1, 1, 1};
    MenuContact m_menuContact;

private:
    CAdoConnection* m_database = nullptr;
    CFuncView* m_pFuncView = nullptr;
    platform::WindowTimers* m_timers = nullptr;
};

namespace books {
// Registers both book pages with the page host (pages 2 and 34); hosts made afterwards use them.
void RegisterBookPages();
}  // namespace books
