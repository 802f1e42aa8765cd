#pragma once
// The local blacklist page "本地黑名单" (page 35): the rows of table Back in one list (1496),
// re-read from the table every time the page is shown. Add, modify, delete, import through
// the import wizard, export to a text file and refresh, from the context menu and the keys.
#include "shell/session/ui/Page.h"
#include "transfer/import/ImportRecords.h"

#include <functional>

class CAdoConnection;
class CReportCtrl;
class QMenu;

class CFBack : public CPage, public IImportSink {
    Q_OBJECT
public:
    enum : int { IDD = 305, IDC_LIST = 1496 };
    enum : int { ID_ADD = 1304, ID_MODIFY = 1305, ID_DELETE = 1306, ID_IMPORT = 1307, ID_EXPORT = 1308, ID_REFRESH = 1309 };

    explicit CFBack(QWidget* parent = nullptr);

    // The database of the page in place of the main frame's.
    void SetDatabase(CAdoConnection* db) { m_db = db; }
    bool ShowPage(bool reload) override;
    bool HidePage() override;
    void LoadList();
    // Import target 6: one row of the wizard (number in Mobile, remark in BZ, status text in
    // Tel). Returns 1.
    int ImportRecord(const _PAddress& record);
    void ImportAddress(const _PAddress& record, int) override { ImportRecord(record); }
    CAdoConnection* ImportDatabase() const override { return Database(); }

    void OnCommand(int id);
    // The context menu as it opens now (the caller owns it).
    QMenu* BuildContextMenu();
    CReportCtrl* List() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    CAdoConnection* Database() const;
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnImport();
    void OnExport();
    void OnListKey(int key);
    void WriteRow(int row, int32_t status, const QString& mobile, const QString& remark);

    CAdoConnection* m_db = nullptr;
    CReportCtrl* m_list = nullptr;
};

namespace blacklist {
// Puts CFBack in the page host's place for page 35.
void RegisterBlacklistPage();
}
