#pragma once
// "客户通讯录用户信息": the car-owner editor in add, change and find mode: the car, its dates
// and two contact persons. In add mode every accepted car is stored on the page at once and
// the dialog stays open with the car data and the plate kept; in find mode the fields are the
// terms and nothing is checked.
#include "books/customer/CAddress.h"
#include "books/customer/ui/CustomerEditor.h"

class CFCAddress;

class DLG_User_ModifyC : public custbook::CustomerEditor {
    Q_OBJECT
public:
    enum : int {
        IDD = 244, IDC_NAME = 1442, IDC_CARNUM = 1443, IDC_MOBILE = 1451, IDC_MOBILE2 = 1460, IDC_BIRTHDAY = 1444,
        IDC_BIRTHDAY2 = 1446, IDC_BZ = 1456, IDC_PATH = 1457, IDC_THIS_LIST = 1458, IDC_WHOLE_BOOK = 1459
    };

    explicit DLG_User_ModifyC(CFCAddress* page, QWidget* parent = nullptr);

    void SetContact(const CAddressRecord& record, const QString& path, bool add = true, bool find = false);
    CAddressRecord GetContact() const { return m_record; }

protected:
    char* Record() override { return reinterpret_cast<char*>(&m_record); }
    std::vector<custbook::EditorCheck> Checks() override;
    void AddAndClear() override;

private:
    CFCAddress* m_page;
    CAddressRecord m_record{};
    custbook::CarOwnerOriginal m_original;
};
