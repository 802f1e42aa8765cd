#pragma once
// A row of cell texts kept in one heap block: a cell count, the end offset of every cell
// and the UTF-16 characters of all cells behind them. Lists of a million rows keep one
// allocation per row this way instead of one per cell. A cell beyond the count reads empty.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <span>

namespace foundation {

class TextRow {
public:
    TextRow() = default;
    explicit TextRow(std::span<const QStringView> cells) { Assign(cells); }
    explicit TextRow(const QStringList& cells);
    TextRow(const TextRow& other);
    TextRow& operator=(const TextRow& other);
    TextRow(TextRow&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    TextRow& operator=(TextRow&& other) noexcept
    {
        // Inline and cheap: rows are shifted by moves when a list inserts or deletes in the middle.
        if (this != &other) {
            Release();
            m_block = other.m_block;
            other.m_block = nullptr;
        }
        return *this;
    }
    ~TextRow() { Release(); }

    int Count() const { return m_block ? static_cast<int>(m_block[0]) : 0; }
    QStringView Cell(int column) const;
    QString CellText(int column) const { return Cell(column).toString(); }
    QStringList Cells() const;

    void Assign(std::span<const QStringView> cells);
    void Assign(std::initializer_list<QStringView> cells) { Assign(std::span(cells.begin(), cells.size())); }
    // Sets one cell; a column past the count first grows the row with empty cells.
    void SetCell(int column, QStringView text);
    // Inserts an empty cell before `column` (nothing when the row is shorter) or removes it.
    void InsertCell(int column);
    void RemoveCell(int column);
    void Clear() { Release(); }

    // Asks the processor to fetch the heap block ahead of a walk over many rows.
    void Prefetch() const { __builtin_prefetch(m_block); }
    // Bytes of the heap block (for memory accounting).
    size_t BlockBytes() const;

private:
    uint32_t CellEnd(int i) const { return m_block[1 + i]; }
    const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(m_block + 1 + m_block[0]); }
    void Release()
    {
        if (m_block) {
            std::free(m_block);
            m_block = nullptr;
        }
    }
    // Copies the cells into a new block with an empty cell inserted at, or the cell removed from, `column`.
    void Rebuild(int column, bool insert);

    // [count][end of cell 0]...[end of cell count-1] followed by the characters.
    uint32_t* m_block = nullptr;
};

}  // namespace foundation
