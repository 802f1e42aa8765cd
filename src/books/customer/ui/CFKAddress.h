#pragma once
// The car-dealer customer book page (page 3): the contacts of one group of kaddress, or of a
// find over the whole book, with the page's row commands, keys and its own clipboard.
#include "books/customer/KAddress.h"
#include "books/customer/ui/CustomerPage.h"

class CFKAddress : public CCustomerPageOf<KAddressRecord> {
    Q_OBJECT
public:
    enum : int { IDD = 215, IDC_LIST = 1371 };
    enum : int {
        ID_ADD = 1244, ID_ADD_GROUP = 1245, ID_MODIFY = 1246, ID_DELETE = 1247, ID_FIND = 1248,
        ID_SEND_SMS = 1250, ID_IMPORT = 1253, ID_EXPORT = 1254, ID_REFRESH = 1255, ID_COPY = 1259,
        ID_CUT = 1260, ID_PASTE = 1261
    };

    explicit CFKAddress(QWidget* parent = nullptr);

    using CCustomerPage::ShowGroup;
    // Stores a new contact and, when asked, appends its row.
    bool InsertContact(const KAddressRecord& record, bool addToList);

    void OnAddContact() override;
    void OnModifyContact() override;
    void OnFind() override;
    void OnSendSms() override;
    void OnImport() override;
    void OnExport() override;

protected:
    void AppendListRow(CAdoRecordSet& rs) override;
    // A drag (and the SMS list) gets one entry a row: name, mobile, remark.
    std::vector<RecipientRecord> SelectedEntries() override;
    KAddressRecord ReadRecord(CAdoConnection& db, int32_t userId) override;
    std::optional<int32_t> InsertCopy(CAdoConnection& db, const KAddressRecord& record) override;
    void AppendRecord(const KAddressRecord& record) override;
};

namespace custbook {
// Registers the customer-book pages with the page host.
void RegisterCustomerPages();
}  // namespace custbook
