#pragma once
// The personal address book's page (page 2): the contacts of one group of paddress at a time,
// at most the preview-rows setting of them until the user asks for all records.
#include "books/ui/BookPage.h"
#include "platform/WindowMessages.h"
#include "transfer/import/ImportRecords.h"

#include "shell/sendlist/RecipientRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMenu>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CAdoRecordSet;
class CFuncView;
class DLG_GetUser;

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

    // ---- Commands of the list's menu, its keys, the double-click and the function tree
    // (their code is in books/personal).
    enum Command : int {
        ID_ADD = 1334, ID_ADD_GROUP = 1335, ID_MODIFY = 1336, ID_DELETE = 1337, ID_FIND = 1338,
        ID_SEND_SMS = 1340, ID_SEND_FAX = 1341, ID_SEND_MMS = 1342, ID_IMPORT = 1343, ID_EXPORT = 1344,
        ID_REFRESH = 1345, ID_CONTACT_LOG = 1346, ID_COPY = 1349, ID_CUT = 1350, ID_PASTE = 1351,
    };
    void OnCommand(int id);
    // The context menu for the selection as it stands (the caller owns it); null without the
    // personal-book right.
    QMenu* BuildContextMenu();
    void OnListKey(int key);
    void OnAddContact();
    void OnAddGroup();
    void OnModifyContact();
    void OnDeleteContacts();
    // 0 SMS, 1 fax, 2 MMS.
    void SendToList(int kind);
    void OnBeginDrag() override;
    bool OnCopy(bool cut);
    bool OnPaste();
    int CopyCount() const { return int(m_copied.size()); }
    bool IsCut() const { return m_cut; }
    void OnImport();
    void OnExport();
    void OnContactLog();
    void OnCallLog();

    // ---- The refresh of every contact's number region from the server (2133).
    static inline const QString kRegionTitle = QStringLiteral("正在读取号码归属地数据,请稍候...");
    void StartRegionRefresh();
    void SendRegionBatch();
    // The reply handler: true for 2133.
    bool OnRegionReply(uint32_t code, QByteArrayView body);
    DLG_GetUser* RegionProgress() const { return m_regionProgress; }
    bool IsRegionRefreshing() const { return m_regionCursor != nullptr; }

    // Where requests go (the main frame's SendRequest unless set, e.g. by tests).
    using RequestSender = std::function<bool(uint32_t code, QByteArray body)>;
    static void SetRequestSender(RequestSender sender);
    static bool SendRequest(uint32_t code, QByteArray body);
    // Registers the region reply handler with the main frame and the tree's commands.
    void AttachServer();
    void AttachTree(CFuncView* tree);

private:
    void PopUpShowAll();
    bool HasRight(uint32_t right, bool show) const;
    void EndRegionRefresh();

    QList<_PAddress> m_copied;
    bool m_cut = false;
    int m_copySourceUserId = 0;
    QString m_copySourceCode;
    std::unique_ptr<CAdoRecordSet> m_regionCursor;
    DLG_GetUser* m_regionProgress = nullptr;
    int m_regionTotal = 0;
    int m_regionDone = 0;

    bool m_showAll = false;
    QPointer<QMenu> m_showAllMenu;
};
