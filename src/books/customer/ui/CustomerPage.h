#pragma once
// What the customer-book pages share: the contacts of one group of the book's table, or of a
// find over the whole book, the row menu and keys, delete, add group, the drag of rows and the
// page's own clipboard of copied contacts. Each book gives its command ids, its list columns
// and what a row of its table becomes.
#include "books/customer/CustomerRows.h"
#include "books/ui/BookPage.h"
#include "platform/WindowMessages.h"

#include <QList>

#include <functional>
#include <optional>
#include <vector>

class CBaseView;
class CFuncView;
class QMenu;

class CCustomerPage : public CBookPage, public platform::MessageReceiver {
    Q_OBJECT
public:
    struct Commands {
        int add, addGroup, modify, remove, send, copy, cut, paste, find, import, exportIds, refresh;
    };

    CCustomerPage(const QString& table, const QString& columns, int listId, const Commands& ids, QWidget* parent);

    bool ShowGroup(int userId) override { return ShowGroup(userId, {}, false); }
    // Lists the group (-1: the contacts outside every group) or, with `wholeBook`, every
    // contact of the book, narrowed by the find terms.
    bool ShowGroup(int userId, const custbook::Query& filter, bool wholeBook);
    // Runs a command of the page; every one needs the personal-book right, checked here.
    void OnCommand(int id);
    // The row menu (null without the personal-book right).
    QMenu* BuildContextMenu();
    void OnListKey(int key);

    void OnRefresh() { ShowGroup(m_groupUserId); }
    void OnAddGroup();
    void OnDeleteContacts();
    // Drags the selected rows as recipients (with the send right only).
    void OnBeginDrag();
    // One entry per selected row, in selection order, as the drag carries them.
    std::vector<RecipientRecord> RowEntries();

    virtual void OnAddContact() = 0;
    virtual void OnModifyContact() = 0;
    virtual void OnFind() = 0;
    virtual void OnSendSms() = 0;
    virtual void OnCopy(bool cut) = 0;
    virtual void OnPaste() = 0;
    virtual void OnImport() = 0;
    virtual void OnExport() = 0;

    // Routes the function tree's add, add-group and refresh entries of the car-dealer and
    // car-owner books to their pages (by the book of the selected node: the ids overlap) on
    // `host`, or on the main frame's page host when none is given.
    static void AttachTree(CFuncView* tree, CBaseView* host);

    bool IsWholeBook() const { return m_searchResult; }
    virtual int ClipboardCount() const = 0;

    platform::LRESULT OnMessage(unsigned message, platform::WPARAM, platform::LPARAM) override;

protected:
    bool HasRight(uint32_t right, bool show) const;
    bool event(QEvent* e) override;

    // A command of the book's own beyond the shared ones (true when it was one).
    virtual bool OnOwnCommand(int) { return false; }
    virtual void AppendFromRow(CAdoRecordSet& rs) = 0;
    // The drag's entry of one contact row (left empty when the row is gone).
    virtual void DragEntry(int32_t userId, RecipientRecord& entry) = 0;
    // Items of the book's own after 查找... (each book adds its separator).
    virtual void AddOwnItems(QMenu*, bool /*anySelected*/) {}
    // Tells the function tree of a new group below the current one.
    virtual void AddGroupNode(const QString&, int /*parentUserId*/, int /*newUserId*/) {}

    void AddCommand(QMenu* menu, const QString& text, int id, bool enabled);
    // Remembers the current group as the source of a copy or cut; false when nothing can be
    // copied (the whole-book view, no row selected).
    bool StartCopy(bool cut);
    // True when the clipboard may be pasted into the current group: not the whole-book view,
    // something copied, and not its own source group (for a copy as well as a cut).
    bool CanPaste(int count) const;
    // Moves (cut) or adds anew (copy) each clipboard row into the current group and lists it.
    template <class Record>
    void PasteInto(QList<Record>& clip, const std::function<std::optional<int32_t>(const Record&)>& insert,
                   const std::function<void(const Record&)>& append);

    Commands m_ids;
    int m_clipGroupUserId = 0;
    QString m_clipGroupCode;
    bool m_cut = false;
};

template <class Record>
void CCustomerPage::PasteInto(QList<Record>& clip, const std::function<std::optional<int32_t>(const Record&)>& insert,
                              const std::function<void(const Record&)>& append)
{
    CAdoConnection* db = Database();
    if (!db || !CanPaste(int(clip.size())))
        return;
    for (Record& entry : clip) {
        if (entry.UserID == 0)
            continue;   // a row that was gone when it was copied
        shell::SetWide(entry.GroupID, m_groupCode);
        if (m_cut) {
            CAdoRecordSet rs(db);
            if (!rs.OpenWith(QStringLiteral("update %1 set GroupID=? where UserID=?").arg(m_table),
                             {CAdoVariant(m_groupCode), CAdoVariant(entry.UserID)}))
                continue;
        } else {
            const std::optional<int32_t> id = insert(entry);
            if (!id)
                continue;
            entry.UserID = *id;
        }
        append(entry);
    }
    if (m_cut) {
        clip.clear();
        m_clipGroupUserId = 0;
        m_clipGroupCode.clear();
        m_cut = false;
    }
}
