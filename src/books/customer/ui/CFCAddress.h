#pragma once
// The car-owner customer book page (page 22): the cars of one group of caddress, or of a find
// over the whole book, with the page's row commands, keys, its own clipboard, sending to both
// contact persons of each car, the contact logs and the import wizard's car-owner rows.
#include "books/customer/CAddress.h"
#include "books/customer/ui/CustomerPage.h"
#include "transfer/import/ImportRecords.h"

#include <QPointer>

class CFuncView;

class CFCAddress : public CCustomerPageOf<CAddressRecord>, public IImportSink {
    Q_OBJECT
public:
    enum : int { IDD = 242, IDC_LIST = 1441 };
    enum : int {
        ID_ADD = 1254, ID_ADD_GROUP = 1255, ID_MODIFY = 1256, ID_DELETE = 1257, ID_FIND = 1258,
        ID_SEND_SMS = 1260, ID_IMPORT = 1263, ID_EXPORT = 1264, ID_REFRESH = 1265, ID_CONTACT_LOG = 1266,
        ID_CONTACT_LOG2 = 1267, ID_COPY = 1269, ID_CUT = 1270, ID_PASTE = 1271
    };

    explicit CFCAddress(QWidget* parent = nullptr);

    using CCustomerPage::ShowGroup;
    // Shows the page; the first time also takes the tree's entries for this book.
    bool ShowPage(bool reload) override;
    // The tree's add-contact, add-group and refresh entries for this book run here.
    void AttachTree(CFuncView* tree);
    // Stores a new car and, when asked, appends its row.
    bool InsertContact(const CAddressRecord& record, bool addToList);
    // The car of the row's UserID, whole; all zero when it is gone.
    CAddressRecord ReadContact(int32_t userId);

    void OnAddContact() override;
    void OnModifyContact() override;
    void OnFind() override;
    void OnSendSms() override;
    void OnImport() override;
    void OnExport() override;
    // The first selected car's first (column 5) or second (column 7) mobile in the contact log.
    void OnContactLog(bool second);
    // The send list's entries of the selected cars: twice as many as rows.
    std::vector<RecipientRecord> SendEntries();

    // The import wizard's rows (target 3) go into the shown group.
    void ImportCarOwner(const CAddressRecord& record, int) override { InsertContact(record, false); }
    QString ImportGroupCode() const override { return m_groupCode; }
    CAdoConnection* ImportDatabase() const override { return Database(); }

    // The wizard's 22 fields of the book, in field-id order.
    static std::vector<ImportFieldDesc> ImportFields();

protected:
    void AppendListRow(CAdoRecordSet& rs) override;
    bool OnBookCommand(int id) override;
    // A drag carries one entry a car: the owner, the first mobile, the remark.
    std::vector<RecipientRecord> SelectedEntries() override;
    void AddLogCommands(QMenu* menu, const std::function<void(int)>& run, bool anySelected) override;
    CAddressRecord ReadRecord(CAdoConnection& db, int32_t userId) override;
    std::optional<int32_t> InsertCopy(CAdoConnection& db, const CAddressRecord& record) override;
    void AppendRecord(const CAddressRecord& record) override;
    void AddGroupNode(const QString& name, int parentUserId, int newUserId) override;

private:
    QPointer<CFuncView> m_treeAttached;
};
