#pragma once
// What the box pages (the SMS boxes, the fax and MMS lists) share: the list of saved boxes,
// newest on top with the highest number and the box id as each row's value; the menu, its keys
// and commands; deleting boxes (a question first for the one the send list holds, which is
// saved and replaced by a new list); the search (the condition of one reload only), the
// export, and the keys that do nothing on a page. Each page keeps its rows, its send list and
// its texts.
#include "shell/session/ui/Page.h"
#include "sms/boxes/BoxList.h"

#include <memory>
#include <optional>
#include <vector>

class CAdoConnection;
class CAdoRecordSet;
class CFuncView;
class CReportCtrl;
class DLG_Find_SmsBox;
class QMenu;

class CBoxPage : public CPage {
    Q_OBJECT
public:
    // The function tree's calls for the page's send list: open a box, resend it, a new list.
    struct TreeCalls {
        int (CFuncView::*open)(int boxId);
        int (CFuncView::*resend)(int boxId);
        int (CFuncView::*newList)();
    };
    // The commands of one page (menu ids).
    struct Commands {
        int newList, open, resend, remove, refresh, find, exportList;
    };
    ~CBoxPage() override;

    // Reloads the rows (with the search condition while a search runs).
    void LoadList();
    // The first selected row, or -1.
    int GetSelectedItem() const;
    // The box id of a row (0 for none).
    int32_t BoxIdAt(int row) const;
    // The row of a box, or -1.
    int RowOfBox(int32_t boxId) const;

    // The context menu as it would open now (the caller owns it).
    QMenu* BuildContextMenu();
    void OnCommand(int id);
    void OnListKey(int key);
    // Deletes the selected boxes.
    void DeleteSelected();
    // The search dialog, then one reload with its condition.
    void OnFind();
    // The export of saved lists on the page's record set and list.
    void OnExport();

    CReportCtrl* List() const { return m_list; }
    const Commands& CommandIds() const { return m_ids; }
    // Where the page reads and deletes (the main frame's database unless one was given).
    void SetDatabase(CAdoConnection* db) { m_db = db; }
    CAdoConnection* Database() const;
    void SetFuncView(CFuncView* tree) { m_tree = tree; }
    CFuncView* Tree() const;

protected:
    CBoxPage(int boxType, int listId, const QString& columns, const Commands& ids, const TreeCalls& calls,
             QWidget* parent);
    void LoadPage() override { LoadList(); }
    // The row command behind Space and double-click, and the one behind S.
    virtual void OnOpen() = 0;
    virtual void OnResend() = 0;
    virtual QString OpenText() const = 0;
    virtual QString ResendText() const = 0;
    // The search dialog's dates count (sent pages: not in their today-only view).
    virtual bool SearchByDate() const { return true; }
    virtual std::optional<QDate> Since() const { return std::nullopt; }

    // Opens the selected box in the page's send list, or resends it.
    void OpenBox(bool resend);
    // With a row selected: `question`, then on Yes OpenBox(resend).
    void AskThenOpen(const QString& question, bool defaultNo, bool resend);

    // Reads the boxes `query` asks for and puts them in the (empty) list with InsertNewestFirst.
    virtual void ReadRows(CAdoConnection& db, const sms::boxes::BoxQuery& query) = 0;
    // The box the page's send list holds (0 for none); saving it and starting a new list.
    virtual int32_t HeldBoxId() const = 0;
    virtual bool SaveAndStartNewList() = 0;
    // Deletes a box with its recipients; false when it stays.
    virtual bool RemoveBox(CAdoConnection& db, int32_t boxId) = 0;
    // The search dialog before it opens.
    virtual void PrepareFind(DLG_Find_SmsBox& dialog) { (void)dialog; }
    // The export's field of the list's text.
    virtual int ExportTextField() const = 0;

    // A yes/no question captioned "提问"; with `defaultNo` No is the default button.
    bool Ask(const QString& text, bool defaultNo);

    // Each box goes on top of those read before it: the newest stands first with the highest
    // number. `insert(row, number, created, count)` adds a row at the end and returns it.
    template <class Row, class Insert>
    void InsertNewestFirst(const std::vector<Row>& rows, Insert insert)
    {
        for (size_t i = rows.size(); i-- > 0;) {
            const Row& r = rows[i];
            const int row = insert(r, QString::number(i + 1), r.created.ListText(),
                                   QString::number(r.recipients));
            SetBoxId(row, r.boxId);
        }
    }

    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    int m_boxType;
    CReportCtrl* m_list = nullptr;
    std::unique_ptr<CAdoRecordSet> m_rsExport;   // handed to the export dialog
    std::optional<sms::boxes::BoxSearch> m_search;

private:
    void SetBoxId(int row, int32_t boxId);

    Commands m_ids;
    TreeCalls m_calls;
    CAdoConnection* m_db = nullptr;
    CFuncView* m_tree = nullptr;
};
