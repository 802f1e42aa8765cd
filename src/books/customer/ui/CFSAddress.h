#pragma once
// The member customer book page (page 27): the members of one group of saddress, or of a find
// over the whole book, with the row commands, keys, the page's own clipboard, the import
// wizard's member rows and the contact log.
#include "books/CustomerRecords.h"
#include "books/customer/ui/CustomerPage.h"
#include "transfer/import/ImportRecords.h"

#include <QPointer>

class CFuncView;

class CFSAddress : public CCustomerPageOf<SAddressRecord>, public IImportSink {
    Q_OBJECT
public:
    enum : int { IDD = 275, IDC_LIST = 1533 };
    enum : int {
        ID_ADD = 1354, ID_ADD_GROUP = 1355, ID_MODIFY = 1356, ID_DELETE = 1357, ID_FIND = 1358,
        ID_SEND_SMS = 1360, ID_IMPORT = 1363, ID_EXPORT = 1364, ID_REFRESH = 1365, ID_CONTACT_LOG = 1366,
        ID_COPY = 1369, ID_CUT = 1370, ID_PASTE = 1371
    };

    explicit CFSAddress(QWidget* parent = nullptr);

    using CCustomerPage::ShowGroup;
    // Shows the page; the first time also takes the tree's add commands for this book.
    bool ShowPage(bool reload) override;
    // The tree's add-contact and add-group commands for this book run here.
    void AttachTree(CFuncView* tree);
    // Stores a new member and, when asked, appends its row.
    bool InsertContact(const SAddressRecord& record, bool addToList);
    // The member row with this UserID, whole (UserID 0 when there is none).
    SAddressRecord ReadContact(int32_t userId);

    void OnAddContact() override;
    void OnModifyContact() override;
    void OnFind() override;
    void OnSendSms() override;
    void OnImport() override;
    void OnExport() override;
    void OnContactLog();

    // The wizard's rows go into the shown group.
    void ImportMember(const SAddressRecord& record, int) override { InsertContact(record, false); }
    QString ImportGroupCode() const override { return m_groupCode; }
    CAdoConnection* ImportDatabase() const override { return Database(); }

protected:
    void AppendListRow(CAdoRecordSet& rs) override;
    bool OnBookCommand(int id) override;
    std::vector<RecipientRecord> SelectedEntries() override;
    void AddLogCommands(QMenu* menu, const std::function<void(int)>& run, bool anySelected) override;
    SAddressRecord ReadRecord(CAdoConnection& db, int32_t userId) override;
    std::optional<int32_t> InsertCopy(CAdoConnection& db, const SAddressRecord& record) override;
    void AppendRecord(const SAddressRecord& record) override;

private:
    QPointer<CFuncView> m_treeAttached;
};

namespace custbook {
// The import wizard's 14 member fields (field ids 0 to 13).
std::vector<ImportFieldDesc> MemberImportFields();
}  // namespace custbook
