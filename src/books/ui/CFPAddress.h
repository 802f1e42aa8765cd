#pragma once
// The personal address book's page (page 2): the contacts of one group of paddress at a time,
// at most the preview-rows setting of them until the user asks for all records.
#include "books/ui/BookPage.h"
#include "transfer/import/ImportRecords.h"

#include <QMenu>
#include <QPointer>

class CFPAddress : public CBookPage, public IImportSink {
    Q_OBJECT
public:
    enum : int { IDD = 162, IDC_LIST = 1182, ID_SHOW_ALL = 1424 };
    static inline const QString kShowAllText = QStringLiteral(" 显示所有记录 ");

    explicit CFPAddress(QWidget* parent = nullptr);
    ~CFPAddress() override;

    // Lists the contacts of the group whose row has this UserID (-1: those without a group).
    // Limited to the preview-rows setting (when above 0) unless Show all asked for this one
    // listing; when the limit was reached, the one-item menu " 显示所有记录 " pops up at
    // (width / 2, height / 3). False when the group row cannot be read (the list stays empty).
    bool ShowGroup(int userId) override;
    // Lists the current group once without the row limit.
    void ShowAll();

    // Stores one contact as given (every column bound) and, with addToList, appends its row,
    // whose item data is the new row's UserID. False when it could not be stored.
    bool InsertContact(_PAddress record, bool addToList);
    // The contact row with this UserID, whole; all zero when there is none.
    bool ReadContact(_PAddress& record, int userId);

    // The import wizard's rows: stored in the group the page shows, no list row.
    void ImportAddress(const _PAddress& record, int) override { InsertContact(record, false); }
    QString ImportGroupCode() const override { return CurrentGroupCode(); }
    CAdoConnection* ImportDatabase() const override { return Database(); }

    // The " 显示所有记录 " menu while it is up.
    QMenu* ShowAllMenu() const { return m_showAllMenu; }
    // The setting in use (the main frame's; 1000 without one).
    int PreviewRows() const;

private:
    void PopUpShowAll();

    bool m_showAll = false;
    QPointer<QMenu> m_showAllMenu;
};
