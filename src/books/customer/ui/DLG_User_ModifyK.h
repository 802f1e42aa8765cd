#pragma once
// "客户通讯录用户信息": the car-dealer contact editor in add, change and find mode. In add mode
// every accepted contact is stored on the page at once and the dialog stays open with the car
// data kept; in find mode the fields are the terms and nothing is checked.
#include "books/customer/KAddress.h"
#include "books/customer/ui/CustomerEditor.h"

class CFKAddress;

class DLG_User_ModifyK : public custbook::CustomerEditor {
    Q_OBJECT
public:
    enum : int {
        IDD = 216, IDC_NAME = 1373, IDC_MOBILE = 1384, IDC_BIRTHDAY = 1380, IDC_PATH = 1390, IDC_BZ = 1389,
        IDC_THIS_LIST = 1426, IDC_WHOLE_BOOK = 1427
    };

    explicit DLG_User_ModifyK(CFKAddress* page, QWidget* parent = nullptr);

    void SetContact(const KAddressRecord& record, const QString& path, bool add = true, bool find = false);
    KAddressRecord GetContact() const { return m_record; }

protected:
    char* Record() override { return reinterpret_cast<char*>(&m_record); }
    std::vector<custbook::EditorCheck> Checks() override;
    void AddAndClear() override;

private:
    CFKAddress* m_page;
    KAddressRecord m_record{};
    QString m_originalMobile;
};
