#pragma once
// "导入客户资料(*.txt,*.csv)": the car-dealer book's text import and export. The user ticks the
// fields and drags them into the file's column order; an import reads the file into the group
// the page shows and refreshes it, an export writes that group's contacts.
#include "books/customer/ui/CustomerTextDialog.h"

class CFKAddress;

class DLG_User_InportK : public custbook::CustomerTextDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 218, IDC_FILE = 1391, IDC_BROWSE = 1393, IDC_FIELDS = 1396, IDC_ALL = 1397, IDC_NONE = 1398,
        IDC_CHECK_DUPLICATES = 1399, IDC_FILE_GROUP = 1400, IDC_FIELD_GROUP = 1401, IDC_RECORD_SEPARATOR = 1394,
        IDC_FIELD_SEPARATOR = 1395
    };
    explicit DLG_User_InportK(CFKAddress* page);
    // import 1: read a file into the page's group; 0: write the group out.
    void SetTarget(CFKAddress* page, int import);

protected:
    void RunImport() override;

private:
    CFKAddress* m_dealerPage;
};
