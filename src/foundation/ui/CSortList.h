#pragma once
// The field-order list of the import and export dialogs: the user ticks the fields to take
// and drags rows up and down to set their order. Column 0 shows the order number of every
// ticked row (1, 2, 3 ... from the top); up to three rows are fixed and always ticked. The
// dialog walks the rows from the top and takes the item data of the ticked rows.
#include <QTableWidget>

#include <cstdint>

class CSortList : public QTableWidget {
    Q_OBJECT
public:
    using ItemValue = quintptr;
    enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

    explicit CSortList(QWidget* parent = nullptr);
    ~CSortList() override;

    // Check boxes, whole-row selection, grid lines and movable headings; mode 1 renumbers
    // after every click and move; rows whose item data equals a fixed value stay ticked.
    void Init(int mode, int fixed1 = -1, int fixed2 = -1, int fixed3 = -1);
    void CheckAll();
    void UncheckAll();
    void CheckFixedItems();
    void Renumber();

    // The list-control operations the dialogs use.
    int InsertColumn(int index, const QString& title, int format = LVCFMT_LEFT, int width = -1);
    int InsertItem(int index, const QString& text);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, ItemValue value);
    ItemValue GetItemData(int row) const;
    bool GetCheck(int row) const;
    bool SetCheck(int row, bool checked);
    int GetItemCount() const { return rowCount(); }
    bool DeleteItem(int row);
    bool DeleteAllItems();
    // The item data of the ticked rows from the top: the order the user chose.
    QList<ItemValue> CheckedValues() const;

    // Moves row `dragged` to just above row `dropRow` (-1: to the end), with its texts,
    // tick and item data; renumbers in mode 1.
    void MoveDraggedRow(int dragged, int dropRow);
    bool IsDragging() const { return m_dragging; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTableWidgetItem* Cell(int row, int column, bool create);
    bool IsFixed(ItemValue value) const;
    void OnItemChanged(QTableWidgetItem* item);
    int DropRowAt(const QPoint& viewportPos) const;

    bool m_dragging = false;
    int m_dragRow = -1;
    int m_pressRow = -1;
    QPoint m_pressPos;
    QPoint m_lastPos;   // the cursor during a drag, in viewport coordinates
    bool m_renumber = false;
    int m_fixed[3] = {-1, -1, -1};
    bool m_updating = false;
};
