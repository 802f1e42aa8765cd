#pragma once
// The car-dealer customer book page (page 3): the contacts of one group of kaddress, or of a
// find over the whole book, with the page's row commands, keys and its own clipboard.
#include "books/customer/KAddress.h"
#include "books/ui/BookPage.h"

#include <QList>

class QMenu;

class CFKAddress : public CBookPage {
    Q_OBJECT
public:
    enum : int { IDD = 215, IDC_LIST = 1371 };
    enum : int {
        ID_ADD = 1244, ID_ADD_GROUP = 1245, ID_MODIFY = 1246, ID_DELETE = 1247, ID_FIND = 1248,
        ID_SEND_SMS = 1250, ID_IMPORT = 1253, ID_EXPORT = 1254, ID_REFRESH = 1255, ID_COPY = 1259,
        ID_CUT = 1260, ID_PASTE = 1261
    };

    explicit CFKAddress(QWidget* parent = nullptr);

    bool ShowGroup(int userId) override { return ShowGroup(userId, {}, false); }
    // Lists the group (-1: the contacts outside every group) or, with `wholeBook`, every
    // contact of the book, narrowed by the find terms.
    bool ShowGroup(int userId, const custbook::Query& filter, bool wholeBook);
    // Stores a new contact and, when asked, appends its row.
    bool InsertContact(const KAddressRecord& record, bool addToList);
    void OnCommand(int id);
    QMenu* BuildContextMenu();
    void OnListKey(int key);

    void OnRefresh() { ShowGroup(m_groupUserId); }
    void OnAddContact();
    void OnAddGroup();
    void OnModifyContact();
    void OnFind();
    void OnDeleteContacts();
    void OnCopy(bool cut);
    void OnPaste();
    void OnSendSms();

    int ClipboardCount() const { return int(m_clip.size()); }
    bool IsWholeBook() const { return m_searchResult; }

private:
    bool HasRight(uint32_t right, bool show) const;
    void AppendContact(const KAddressRecord& contact);

    QList<KAddressRecord> m_clip;
    int m_clipGroupUserId = 0;
    QString m_clipGroupCode;
    bool m_cut = false;
};

namespace custbook {
// Registers the customer-book pages with the page host.
void RegisterCustomerPages();
}  // namespace custbook
