#pragma once
// The list control of every page: a report view whose columns are given as one text of
// "title,width;" or "title,alignment,width;" items, one row record per row (the row's texts
// and the caller's item value), whole-row selection, sorting by a click on a heading, copy
// of the selected rows to the clipboard and export of all rows to a workbook or text file.
//
// Rows live in a compact store of our own behind a Qt model; a million rows cost one heap
// block each. Bulk inserts are announced to the view once per run of adjacent rows, so
// filling a list row by row stays cheap. Rows are numbered from 0 in the list's current
// order; every operation takes and returns such numbers.
#include "platform/WindowMessages.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

class QHeaderView;
class QKeyEvent;
class QTableView;

namespace report {
class ReportModel;
class ReportView;
struct ReportItemRecord;
}

// Sent (not posted) to the control's parent when the user starts dragging rows; wParam and
// lParam are 0. The parent reads the selected rows itself and starts its own drag.
inline constexpr unsigned WM_LIST_BEGINDRAG = platform::WM_USER + 230;

class CReportCtrl : public QWidget {
    Q_OBJECT
public:
    using ItemValue = quintptr;   // the caller's value kept with each row
    // A key each row is given when it is inserted and keeps while it is in the list, wherever
    // sorts, inserts and deletes move it. No two rows of a list hold the same key (a key comes
    // round again only after 2^31 inserts into the list); 0 is never a row's key.
    using RowKey = uint32_t;
    static constexpr RowKey kLastRowKey = 0x7fffffff;
    // Called with a row's item value; false keeps the row.
    using RowFilter = std::function<bool(ItemValue value)>;

    // Column formats (the list control's values).
    enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };
    // Extended styles.
    enum : uint32_t { LVS_EX_GRIDLINES = 0x01, LVS_EX_CHECKBOXES = 0x04, LVS_EX_FULLROWSELECT = 0x20 };

    explicit CReportCtrl(QWidget* parent = nullptr);
    ~CReportCtrl() override;

    // Pages hide their list while they fill it again. A list that held the keyboard focus
    // when it was hidden takes it back when it is shown, unless the focus was given to
    // another widget in between, so the page's keys go on working after a reload.
    void setVisible(bool visible) override;

    // --- set-up --------------------------------------------------------------------------
    // Kept for the pages' set-up order; the header is always attached, so it does nothing.
    void SubclassHeader() {}
    // Appends the columns of a text such as " 序号,50;所需积分,70;礼品类型,130;": items
    // separated by ";", each "title,width" or "title,alignment,width" (alignment 1 centred,
    // 2 right, else left). Parsing stops quietly at an item without ",". Widths are scaled by
    // the screen's dots per inch / 96 (factor outside 0.2..3.0 taken as 1); a width below 1
    // becomes 1 (a hidden column that still holds data). False when a column cannot be added.
    bool SetColumns(const QString& spec);
    // Inserts one column (width scaled as above); returns its index or -1.
    int InsertColumn(int index, const QString& title, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
    bool DeleteColumn(int index);
    int GetColumnCount() const;
    QString GetColumnTitle(int column) const;
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);   // in pixels, not scaled
    void SetGridLines(bool on);
    void SetCheckboxes(bool on);
    // Returns the extended style before the change.
    uint32_t SetFullRowSelect(bool on);
    uint32_t GetExtendedStyle() const { return m_extendedStyle; }
    // The small images that SetItemImage indexes (16 x 16).
    void SetImageList(const QList<QIcon>& images);

    // --- rows ----------------------------------------------------------------------------
    int GetItemCount() const;
    // Insert a row before `index` (an index past the end appends); returns its index or -1.
    int InsertItem(int index, const QString& text);
    int InsertItem(int index, const QString& text, int image);
    // Inserts a row and fills column 1, 2, ... from `others` (texts past the last column are
    // ignored; columns without a text stay empty).
    int InsertItemEx(int index, QStringView text, std::initializer_list<QStringView> others);
    int InsertItemEx(int index, QStringView text, std::span<const QStringView> others);
    int InsertItemEx(int index, const QStringList& texts);   // texts[0] is the row's text
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    QStringView ItemTextView(int row, int column) const;   // valid until the row changes
    bool SetItemData(int row, ItemValue value);
    ItemValue GetItemData(int row) const;                 // 0 for a row that does not exist
    RowKey GetRowKey(int row) const;                      // 0 for a row that does not exist
    // Where a row is now, found by what it carries, never by where it stood: a command on a
    // row reads its row's item value or key when it acts, and one that outlives a dialog, a
    // question or a request looks the row up again after it (-1: the row has gone). Sorts,
    // inserts and deletes never change which row these find.
    int FindItem(ItemValue value) const;     // the first row holding this item value, or -1
    int FindRowKey(RowKey key) const;        // the row holding this key, or -1 (also for 0)
    // The item values of the selected rows, in list order.
    QList<ItemValue> GetSelectedItems() const;
    // Rises whenever a row is inserted, deleted, moved by a sort or given another item value:
    // a caller that noted where rows stood knows whether that still holds.
    uint64_t RowsVersion() const { return m_rowsVersion; }
    int GetItemImage(int row) const;                      // -1 for a row that does not exist
    bool SetItemImage(int row, int image);
    bool GetCheck(int row) const;
    bool SetCheck(int row, bool checked);
    // Deletes a row (unless the filter keeps it); with selectNext the row then at `row` is
    // selected.
    bool DeleteItem(int row, bool selectNext = false, const RowFilter& filter = {});
    // Deletes `count` rows from `first` in one step; false (nothing deleted) outside the list.
    bool DeleteItems(int first, int count);
    // Deletes every row the filter lets go (all without a filter); returns the row count before.
    // Without a filter the list is empty and forgets its sort: rows filled in again come in the
    // order they are given, and the heading shows no sort.
    int DeleteAllItems(const RowFilter& filter = {});
    bool EnsureVisible(int row);

    // --- selection -----------------------------------------------------------------------
    bool IsItemSelected(int row) const;
    // The first selected row after `start` (from the top when start < 0), or -1.
    int FindNextSelected(int start) const;
    int GetSelectedCount() const;
    QList<int> GetSelectedRows() const;   // in increasing order
    // Selects a row; outside the list false, unless clamp moves it to the first or last row.
    bool SelectItem(int row, bool clamp = false);
    bool UnselectItem(int row);
    bool SelectAll();
    bool UnselectAll();
    int GetFocusedRow() const;   // the current row, -1 for none

    // --- sorting, clipboard and export ---------------------------------------------------
    // Sorts the rows by a column (nothing for a column outside the list) and shows the sort
    // indicator on its heading. Rows added later are not sorted until the next sort.
    void SortByColumn(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }   // -1 before the first sort
    // Sorts again by the column and order last chosen (nothing when the list is not sorted):
    // after rows were added or changed, the list keeps the order the user chose.
    void Resort();
    // Asked when a heading is clicked, before the rows are sorted: false leaves the rows and
    // the heading as they are (a list whose rows are being worked through by place).
    void SetSortGuard(std::function<bool()> guard) { m_sortGuard = std::move(guard); }
    bool IsSortAscending() const { return m_sortAscending; }
    // Puts the selected rows on the clipboard: a heading line, then one line per selected
    // row; every cell followed by TAB, every line by CR LF. Cells lose their outer blanks and
    // every TAB, CR, LF and "=". columnList: "" for all columns, or column numbers "0,2,3".
    bool CopyToClipboard(const QString& columnList = {});
    QString SelectionText(const QString& columnList = {}) const;   // the text CopyToClipboard puts
    // Writes the headings and all rows to `fileName`: a workbook sheet named `sheetName` for a
    // name ending in ".xls", else a text file of quoted values separated by `sheetName`.
    // Returns the number of rows written, or -1 when nothing was written (the user has been
    // told why, or declined to cut a list longer than a workbook sheet holds).
    int ExportToExcel(const QString& fileName, const QString& sheetName);

    // The view, for layout and look (fonts, context menu policy). Pending rows are announced
    // first, so its model matches the rows here.
    QTableView* View() const;

    // Bytes held by the row store (texts and records), for memory accounting.
    size_t StoreBytes() const;

signals:
    void ItemClicked(int row, int column);
    void ItemDoubleClicked(int row, int column);
    void ItemRightClicked(int row, int column, const QPoint& globalPos);   // row -1 below the rows
    void SelectionChanged();
    void CheckChanged(int row, bool checked);
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    // The logical dots per inch the column widths are scaled by (tests give others).
    virtual double LogicalDpiX() const;

private:
    friend class report::ReportView;
    // Enter on a row does what a double-click on it does: true when it did.
    bool OpenRowByKey(QKeyEvent* event);
    void OnHeaderClicked(int column);
    void OnBeginDrag();
    int ScaleWidth(int width);
    bool ChangeFirstCell(int row, const std::function<void(report::ReportItemRecord&)>& change);
    bool ValidRow(int row) const { return row >= 0 && row < GetItemCount(); }
    // Selected rows as sorted, merged [first, last] runs, kept until the selection changes.
    const std::vector<std::pair<int, int>>& SelectedRuns() const;
    void InvalidateSelection() { m_runsValid = false; }

    report::ReportModel* m_model;
    report::ReportView* m_view;
    // While hidden: the widget of the list that had the focus, and where the focus went.
    QPointer<QWidget> m_focusBeforeHide;
    QPointer<QWidget> m_focusAfterHide;
    float m_dpiFactor = 0.0f;
    uint32_t m_extendedStyle = LVS_EX_FULLROWSELECT;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    std::function<bool()> m_sortGuard;
    uint64_t m_rowsVersion = 0;
    mutable std::vector<std::pair<int, int>> m_runs;
    mutable bool m_runsValid = false;
};

namespace report {
// The DPI rule: factor = dpi / 96, taken as 1.0 outside 0.2 .. 3.0.
float DpiFactor(double logicalDpi);
// width × factor truncated (widths above 0 and factor not 1), then at least 1.
int ScaledWidth(int width, float factor);
}  // namespace report
