/*
 * Stores a row of text cells in one malloc block: the cell count, then the end offset of each cell
 * in characters, then the characters of all cells without separators. A cell begins where the one
 * before it ends. Blocks are not edited in place: SetCell and Rebuild collect views of the wanted
 * cells and let Assign build a new block from them.
 */
#include "foundation/TextRow.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <QVarLengthArray>

namespace foundation {
namespace {

uint32_t* Allocate(size_t cells, size_t chars)
{
    // "ab", "" and "cde" give the numbers 3, 2, 2, 5 and then "abcde": 4 * 4 + 5 * 2 = 26 bytes.
    // Only the count is written here; Assign fills in the rest.
    const size_t bytes = (1 + cells) * sizeof(uint32_t) + chars * sizeof(char16_t);
    auto* block = static_cast<uint32_t*>(std::malloc(bytes));
    if (!block)
        throw std::bad_alloc();
    block[0] = static_cast<uint32_t>(cells);
    return block;
}

}  // namespace

TextRow::TextRow(const QStringList& cells)
{
    QVarLengthArray<QStringView, 16> views(cells.begin(), cells.end());
    Assign(std::span<const QStringView>(views.data(), static_cast<size_t>(views.size())));
}

TextRow::TextRow(const TextRow& other)
{
    if (other.m_block) {
        const size_t bytes = other.BlockBytes();
        m_block = static_cast<uint32_t*>(std::malloc(bytes));
        if (!m_block)
            throw std::bad_alloc();
        // A plain byte copy is enough because the block holds offsets, not pointers.
        std::memcpy(m_block, other.m_block, bytes);
    }
}

TextRow& TextRow::operator=(const TextRow& other)
{
    if (this != &other) {
        // Copying first means that a failed allocation leaves this row unchanged.
        TextRow copy(other);
        *this = std::move(copy);
    }
    return *this;
}

size_t TextRow::BlockBytes() const
{
    if (!m_block)
        return 0;
    const int count = Count();
    // The end of the last cell is also the total number of characters.
    const uint32_t chars = count ? CellEnd(count - 1) : 0;
    return (1 + static_cast<size_t>(count)) * sizeof(uint32_t) + chars * sizeof(char16_t);
}

QStringView TextRow::Cell(int column) const
{
    if (column < 0 || column >= Count())
        return {};
    const uint32_t begin = column ? CellEnd(column - 1) : 0;
    // The view points into the block, so it must not be used after the row is changed or
    // destroyed.
    return QStringView(Chars() + begin, static_cast<qsizetype>(CellEnd(column) - begin));
}

QStringList TextRow::Cells() const
{
    QStringList list;
    list.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        list.append(Cell(i).toString());
    return list;
}

void TextRow::Assign(std::span<const QStringView> cells)
{
    const size_t count = cells.size();
    if (count == 0) {
        Release();
        return;
    }
    size_t chars = 0;
    for (size_t i = 0; i < count; ++i)
        chars += static_cast<size_t>(cells[i].size());
    // Offsets are 32-bit; this bound keeps end from wrapping around.
    if (chars > UINT32_MAX / 2)
        throw std::bad_alloc();
    uint32_t* block = Allocate(count, chars);
    auto* out = reinterpret_cast<char16_t*>(block + 1 + count);
    uint32_t end = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto size = static_cast<size_t>(cells[i].size());
        // An empty view may hold a null pointer, which memcpy must not be given.
        if (size)
            std::memcpy(out + end, cells[i].utf16(), size * sizeof(char16_t));
        end += static_cast<uint32_t>(size);
        block[1 + i] = end;
    }
    // Released only after the new block is filled, so the cells may be views of this row's own
    // block.
    Release();
    m_block = block;
}

void TextRow::SetCell(int column, QStringView text)
{
    if (column < 0)
        return;
    // Grows the row when needed: setting column 4 of a two-cell row makes five cells.
    const int count = std::max(Count(), column + 1);
    // QStringView counts as a primitive type: a sized QVarLengthArray leaves it unset, so
    // every cell is written, the ones between the old count and the column empty.
    QVarLengthArray<QStringView, 16> cells(count);
    for (int i = 0; i < count; ++i)
        cells[i] = i < Count() ? Cell(i) : QStringView();
    cells[column] = text;
    // The old block stays alive until Assign has copied out of it (text may point into it).
    TextRow old(std::move(*this));
    Assign(std::span<const QStringView>(cells.data(), static_cast<size_t>(cells.size())));
}

void TextRow::InsertCell(int column)
{
    // A column equal to the count changes nothing; SetCell is the way to append.
    Rebuild(column, true);
}

void TextRow::RemoveCell(int column)
{
    Rebuild(column, false);
}

void TextRow::Rebuild(int column, bool insert)
{
    if (column < 0 || column >= Count())
        return;
    QVarLengthArray<QStringView, 16> cells;
    for (int i = 0; i < Count(); ++i) {
        // On insertion both conditions hold at column, so the empty cell goes in front of the
        // existing one: "a", "b" with column 1 gives "a", "", "b".
        if (i == column && insert)
            cells.append(QStringView());
        if (i != column || insert)
            cells.append(Cell(i));
    }
    // Keeps the block that the collected views point into alive until Assign has copied from it.
    TextRow old(std::move(*this));
    Assign(std::span<const QStringView>(cells.data(), static_cast<size_t>(cells.size())));
}

}  // namespace foundation
