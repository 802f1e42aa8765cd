/*
 * Passes each request for worksheet names, selection and cells on to the book that
 * workbook::OpenBook returned. m_selected is the gate: Open clears it, a selection sets it to the
 * book's answer, and the row, column and cell readers give 0, false or an empty text while it is
 * false. Callers therefore open, select, then read.
 */
#include "transfer/workbook/CVeskExcel.h"

#include "transfer/workbook/Workbook.h"

#include <algorithm>

CVeskExcel::CVeskExcel() = default;
CVeskExcel::~CVeskExcel() = default;

bool CVeskExcel::Open(const QString& path, int create)
{
    // The old book goes before the create check, so a refused Open also leaves no book behind.
    m_book.reset();
    m_selected = false;
    if (create != 0)
        return false;
    m_book = workbook::OpenBook(path);
    return m_book != nullptr;
}

int CVeskExcel::GetSheetNames(QStringList& names) const
{
    if (!m_book)
        return 0;
    const QStringList all = m_book->SheetNames();
    const int count = int(std::min<qsizetype>(all.size(), kMaxSheetNames));
    for (int i = 0; i < count; ++i)
        names.append(all[i]);
    return count;
}

bool CVeskExcel::SelectSheet(const QString& name, Reading reading)
{
    m_selected = false;
    if (!m_book)
        return false;
    const int index = int(m_book->SheetNames().indexOf(name));
    // Positions count from 0 here and from 1 in SelectSheetByIndex: the first sheet is found at 0,
    // passed as 1 and turned back into 0 there.
    return index >= 0 && SelectSheetByIndex(index + 1, reading);
}

bool CVeskExcel::SelectSheetByIndex(int index, Reading reading)
{
    if (!m_book) {
        m_selected = false;
        return false;
    }
    switch (reading) {
    case Reading::Whole:
        m_selected = m_book->SelectSheet(index - 1);
        break;
    case Reading::Preview:
        m_selected = m_book->SelectSheetHead(index - 1, kPreviewRows);
        break;
    case Reading::OnePass:
        m_selected = m_book->SelectSheetOnePass(index - 1);
        break;
    }
    return m_selected;
}

bool CVeskExcel::HasRowFrom(int row)
{
    return m_selected && m_book->HasRowFrom(row);
}

int CVeskExcel::GetKnownRowCount() const
{
    return m_selected ? m_book->KnownRowCount() : 0;
}

int CVeskExcel::GetRowCount() const
{
    return m_selected ? m_book->RowCount() : 0;
}

int CVeskExcel::GetColumnCount() const
{
    return m_selected ? m_book->ColumnCount() : 0;
}

QString CVeskExcel::GetCell(int row, int column)
{
    return m_selected ? m_book->Cell(row, column) : QString();
}
