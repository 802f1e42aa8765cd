#pragma once
// "导入地址本(*.txt,*.csv)": a text file of personal contacts into the personal book's group, or
// (without the book) into a list of records for the caller; the export writes the rows of the
// caller's list. The records an import queues belong to the dialog: the caller takes them
// before the dialog goes, and the next import starts with an empty list.
#include "books/PAddress.h"
#include "books/customer/ui/CustomerTextDialog.h"

#include <vector>

class CFPAddress;
class CReportCtrl;

class DLG_User_Inport : public custbook::CustomerTextDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 159, IDC_FILE = 1145, IDC_BROWSE = 1146, IDC_FIELDS = 1147, IDC_FILE_GROUP = 1148,
        IDC_FIELD_GROUP = 1149, IDC_ALL = 1150, IDC_NONE = 1151, IDC_RECORD_SEPARATOR = 1225,
        IDC_FIELD_SEPARATOR = 1226, IDC_CHECK_DUPLICATES = 1350
    };
    explicit DLG_User_Inport(QWidget* parent = nullptr);
    // `page` (or none) binds the personal book; `list` is the export's source; `import` 1 reads a
    // file, 0 writes the list; `intoBook` 1 stores into the page's group (eight fields), 0
    // queues the records (seven fields).
    void SetTarget(CFPAddress* page, CReportCtrl* list, int import, int intoBook);

    // The records the last import queued, in file order.
    const std::vector<_PAddress>& Records() const { return m_records; }
    void FreeRecords() { m_records.clear(); }

protected:
    bool WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                   QString* error) override;
    void RunImport() override;

private:
    CFPAddress* m_book = nullptr;
    CReportCtrl* m_list = nullptr;
    bool m_intoBook = false;
    std::vector<_PAddress> m_records;
};
