#pragma once
// The row store of CReportCtrl and the Qt model over it (internal to the control).
#include "foundation/ui/CReportCtrl.h"
#include "foundation/TextRow.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QIcon>
#include <QList>
#include <QTableView>

#include <deque>

namespace report {

// One row: its texts (one per column, column 0 is the row's text), the caller's value and
// the key the row keeps while it is in the list (CReportCtrl::GetRowKey).
struct ReportItemRecord {
    foundation::TextRow texts;
    CReportCtrl::ItemValue value = 0;
    int32_t image = 0;
    uint32_t key : 31 = 0;
    uint32_t checked : 1 = 0;
};

struct ReportColumn {
    QString title;
    int format = CReportCtrl::LVCFMT_LEFT;
};

class ReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int Count() const { return static_cast<int>(m_rows.size()); }
    ReportItemRecord& Row(int row) { return m_rows[static_cast<size_t>(row)]; }
    const ReportItemRecord& Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    const QList<ReportColumn>& Columns() const { return m_columns; }

    // Inserts a row before `row` (0 .. Count()) and gives it a key of its own. Adjacent inserts
    // are announced to the view together, at the next turn of the event loop or before anything
    // needs the view.
    void InsertRow(int row, ReportItemRecord&& record);
    void RemoveRows(int first, int count);
    void RemoveAll();
    // A row's cells changed (columns first .. last).
    void RowChanged(int row, int first, int last);
    // Announces pending inserts; after it the view's rows are the store's rows.
    void Flush();

    void InsertColumn(int index, const ReportColumn& column);
    void RemoveColumn(int index);
    void SetCheckboxes(bool on);
    void SetImages(const QList<QIcon>& images);
    // Reorders the rows by a column; the view keeps its selection on the same rows.
    void Sort(int column, bool ascending);

    size_t StoreBytes() const;

signals:
    void CheckToggled(int row, bool checked);

private:
    int StoreRow(int viewRow) const { return viewRow < m_pendingStart ? viewRow : viewRow + m_pendingCount; }

    std::deque<ReportItemRecord> m_rows;
    QList<ReportColumn> m_columns;
    QList<QIcon> m_images;
    bool m_checkboxes = false;
    // Rows [m_pendingStart, m_pendingStart + m_pendingCount) of the store are not yet known
    // to the view.
    int m_pendingStart = 0;
    int m_pendingCount = 0;
    bool m_flushQueued = false;
    uint32_t m_lastKey = 0;   // the key of the row inserted last
};

// The heading row: the sorted column's triangle points up for ascending, down for
// descending (the item views draw it the other way round).
class ReportHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ReportHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};

class ReportView : public QTableView {
    Q_OBJECT
public:
    explicit ReportView(CReportCtrl* owner) : QTableView(owner), m_owner(owner) {}

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Only tells whether anything is selected (the item views ask before a drag); the
    // full list of a million selected cells is never built.
    QModelIndexList selectedIndexes() const override;

private:
    CReportCtrl* m_owner;
};

}  // namespace report
