#pragma once
// What the customer book pages share: the contacts of one group of the book's table, or of a
// find over the whole book, in a list of the book's own columns; the row menu, the keys, the
// right test of every command, adding a group, deleting rows and the page's own clipboard.
// Each book gives its rows, its editor, its sending, import and export.
#include "books/customer/CustomerRows.h"
#include "books/ui/BookPage.h"
#include "foundation/ui/CReportCtrl.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"

#include <QList>

#include <functional>
#include <optional>

class QMenu;

class CCustomerPage : public CBookPage {
    Q_OBJECT
public:
    struct CommandIds {
        int add, addGroup, modify, remove, find, sendSms, import, exportTo, refresh, copy, cut, paste;
    };

    CCustomerPage(const QString& table, int listId, const QString& columns, const CommandIds& ids, QWidget* parent);

    bool ShowGroup(int userId) override { return ShowGroup(userId, {}, false); }
    // Lists the group (-1: the contacts outside every group) or, with `wholeBook`, every
    // contact of the book, narrowed by the find terms.
    bool ShowGroup(int userId, const custbook::Query& filter, bool wholeBook);
    // Runs a command of the row menu, the keys or the tree after testing the book right.
    void OnCommand(int id);
    QMenu* BuildContextMenu();
    void OnListKey(int key);

    void OnRefresh() { ShowGroup(m_groupUserId); }
    void OnAddGroup();
    void OnDeleteContacts();
    virtual void OnAddContact() = 0;
    virtual void OnModifyContact() = 0;
    virtual void OnFind() = 0;
    virtual void OnSendSms() = 0;
    virtual void OnImport() = 0;
    virtual void OnExport() = 0;
    virtual void OnCopy(bool cut) = 0;
    virtual void OnPaste() = 0;

    virtual int ClipboardCount() const = 0;
    bool IsWholeBook() const { return m_searchResult; }

    // A drag of the list's selected rows (WM_LIST_BEGINDRAG): with the send right, the
    // recipient entries of the book, as a drag from a page.
    void OnBeginDrag() override;

protected:
    bool HasRight(uint32_t right, bool show) const;
    // Appends the list row of the current row of a "select *" set.
    virtual void AppendListRow(CAdoRecordSet& rs) = 0;
    // The recipient entries of the selected rows, as sending and dragging give them (none by
    // default).
    virtual std::vector<RecipientRecord> SelectedEntries() { return {}; }
    // Tells the function tree of a group just added below the current one (nothing by
    // default: the book has no node in the tree).
    virtual void AddGroupNode(const QString&, int /*parentUserId*/, int /*newUserId*/) {}
    // The book's commands beyond the common ones.
    virtual bool OnBookCommand(int) { return false; }
    // The entries between " 查找... " and the import (none by default).
    virtual void AddLogCommands(QMenu*, const std::function<void(int)>&, bool /*anySelected*/) {}
    // The menu's paste entry: enabled outside a whole-book list with something copied, unless
    // it was cut from the group shown.
    bool CanPaste(bool clipEmpty) const;
    void ForgetClip();

    CommandIds m_ids;
    int m_clipGroupUserId = 0;
    QString m_clipGroupCode;
    bool m_cut = false;
};

// The clipboard of a customer page: whole records read when copied. A copy inserts them into
// the shown group, a cut moves their rows there.
template <class Record>
class CCustomerPageOf : public CCustomerPage {
public:
    using CCustomerPage::CCustomerPage;

    int ClipboardCount() const override { return int(m_clip.size()); }

    void OnCopy(bool cut) override
    {
        CAdoConnection* db = Database();
        if (m_searchResult || !db || SelectedIds().isEmpty())
            return;
        m_clipGroupUserId = m_groupUserId;
        m_clipGroupCode = m_groupCode;
        m_clip.clear();
        for (int32_t id : SelectedIds())
            m_clip.push_back(ReadRecord(*db, id));
        m_cut = cut;
    }

    void OnPaste() override
    {
        CAdoConnection* db = Database();
        // Nothing into the group the entries came from, whether copied or cut.
        if (!db || m_searchResult || m_clip.isEmpty() || m_clipGroupUserId == m_groupUserId)
            return;
        for (Record& entry : m_clip) {
            if (entry.UserID == 0)
                continue;   // a row that was gone when it was copied
            shell::SetWide(entry.GroupID, m_groupCode);
            if (m_cut) {
                CAdoRecordSet rs(db);
                if (!rs.OpenWith(QStringLiteral("update %1 set GroupID=? where UserID=?").arg(m_table),
                                 {CAdoVariant(m_groupCode), CAdoVariant(entry.UserID)}))
                    continue;
            } else {
                const std::optional<int32_t> id = InsertCopy(*db, entry);
                if (!id)
                    continue;
                entry.UserID = *id;
            }
            AppendRecord(entry);
        }
        if (m_cut) {
            m_clip.clear();
            ForgetClip();
        }
    }

protected:
    // The contact row, whole; UserID 0 when there is none.
    virtual Record ReadRecord(CAdoConnection& db, int32_t userId) = 0;
    // Stores a copied record as a new row; its UserID.
    virtual std::optional<int32_t> InsertCopy(CAdoConnection& db, const Record& record) = 0;
    virtual void AppendRecord(const Record& record) = 0;

    QList<int32_t> SelectedIds() const;

    QList<Record> m_clip;
};

template <class Record>
QList<int32_t> CCustomerPageOf<Record>::SelectedIds() const
{
    QList<int32_t> ids;
    for (int row : m_list->GetSelectedRows())
        ids << int32_t(m_list->GetItemData(row));
    return ids;
}
