#pragma once
// "导出黑名单(*.txt,*.csv)" (dialog 307): writes the rows of a list page to a text file. Mode 0
// exports the blacklist page (number, remark, status as "1" or "0"), mode 1 the
// channel-binding page's list (nine columns as they show).
#include "transfer/export/ui/ListExportDialogs.h"

class DLG_Back_Export : public transfer::ListExportDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 307, IDC_FILE = 1351, IDC_BROWSE = 1353, IDC_FIELDS = 1354, IDC_ALL = 1355, IDC_NONE = 1356,
        IDC_HEADER = 1416, IDC_SELECTED = 1418,
    };
    enum : int { MODE_BLACKLIST = 0, MODE_CHANNEL_BINDING = 1 };

    explicit DLG_Back_Export(QWidget* parent = nullptr);
    // The page's record set (not used), its list and the mode; rebuilds the field list.
    void SetSource(CAdoRecordSet* rs, CReportCtrl* list, int mode);
    int Mode() const { return m_mode; }

protected:
    QString BrowseStartName() const override;
    QString DoneText() const override;
    QString FieldValue(int id, int row, const transfer::KeyedRowReader* record) const override;

private:
    int m_mode = MODE_BLACKLIST;
};
