#pragma once
// "导出客户资料(*.txt , *.csv)" of the car-owner and member books: the user ticks the fields and
// drags them into the file's column order; the contacts of the group the owner page shows are
// written to a text file, one a line. The dialog opens in import mode; its callers set export.
#include "books/customer/ui/CustomerTextDialog.h"

class CBookPage;
class CReportCtrl;

class DLG_User_InportC : public custbook::CustomerTextDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 246, IDC_FILE = 1461, IDC_BROWSE = 1465, IDC_FIELDS = 1471, IDC_ALL = 1473, IDC_NONE = 1474,
        IDC_CHECK_DUPLICATES = 1475, IDC_FILE_GROUP = 1463, IDC_FIELD_GROUP = 1476, IDC_RECORD_SEPARATOR = 1467,
        IDC_FIELD_SEPARATOR = 1469
    };
    enum : int { BOOK_CAR_OWNER = 0, BOOK_MEMBER = 1 };

    // `page` is the car-owner or the member page; its group is the one written.
    explicit DLG_User_InportC(CBookPage* page);
    // The page's list (kept, not read), import 1 / export 0, and the book: BOOK_MEMBER for the
    // member book, any other value the car-owner book.
    void SetTarget(CReportCtrl* list, int import, int book);

protected:
    void RunImport() override;

private:
    CReportCtrl* m_list = nullptr;
};
