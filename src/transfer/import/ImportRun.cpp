#include "transfer/import/ImportRun.h"

#include "shell/WideField.h"
#include "transfer/import/ImportText.h"
#include "transfer/workbook/CVeskExcel.h"

#include <algorithm>
#include <memory>

namespace import {

namespace {

// Names a nameless contact and hands on a row that counts.
class Acceptor {
public:
    Acceptor(const RunSettings& s, const std::function<void(ImportRow&)>& accept)
        : m_settings(s), m_accept(accept), m_names(KindOfTarget(s.target) == RecordKind::Address)
    {
    }
    void operator()(ImportRow& row)
    {
        if (!RowCounts(row, m_settings.target))
            return;
        if (m_names && row.address.Name[0] == 0) {
            shell::SetWide(row.address.Name, m_settings.defaultName.isEmpty() ? QStringLiteral("IP%1").arg(m_accepted)
                                                                              : m_settings.defaultName);
        }
        ++m_accepted;
        m_accept(row);
    }

private:
    const RunSettings& m_settings;
    const std::function<void(ImportRow&)>& m_accept;
    bool m_names;
    int m_accepted = 0;
};

}  // namespace

RunResult ReadTextFile(const RunSettings& s, const std::atomic<bool>& running,
                       const std::function<void(ImportRow&)>& accept, const std::function<void(int)>& afterLine)
{
    LineReader reader(s.maxLineBytes > 0 ? s.maxLineBytes : MaxLineBytes());
    if (!reader.Open(s.path))
        return RunResult::OpenFailed;
    auto row = std::make_unique<ImportRow>();
    QString line;
    int lines = 0;
    Acceptor rowEnd(s, accept);
    while (running.load(std::memory_order_relaxed)) {
        if (!reader.ReadLine(line))
            return RunResult::Finished;
        PlaceTextLine(line, s.map, s.target, s.options, *row);
        rowEnd(*row);
        afterLine(++lines);
    }
    return RunResult::Cancelled;
}

QString CleanSheetCell(QString cell)
{
    cell = cell.trimmed();
    cell.remove(QStringLiteral(".00000000"));
    cell.truncate(1023);
    return cell;
}

RunResult ReadWorkbook(const RunSettings& s, const std::atomic<bool>& running,
                       const std::function<void(ImportRow&)>& accept, const std::function<void(int, int)>& afterRow)
{
    // One pass over the sheet: its rows are read in order until they end, with no pass before
    // to find its extent.
    CVeskExcel book;
    if (!book.Open(s.path) || !book.SelectSheet(s.sheet, CVeskExcel::Reading::OnePass))
        return RunResult::OpenFailed;
    const int columns = book.GetColumnCount();
    if (!book.HasRowFrom(1) || columns < 1)
        return RunResult::EmptySheet;
    // Only the first 60 columns can carry a field.
    const int mapped = std::min(columns, kMaxImportFields);
    ImportOptions options = s.options;
    options.workbook = true;
    auto row = std::make_unique<ImportRow>();
    Acceptor rowEnd(s, accept);
    bool more = book.HasRowFrom(1);
    for (int r = 0; more; ++r) {
        if (!running.load(std::memory_order_relaxed))
            return RunResult::Cancelled;
        row->Clear(s.target);
        for (int c = 0; c < mapped; ++c) {
            const int id = s.map[size_t(c)];
            if (id < 0)
                continue;
            const QString cell = CleanSheetCell(book.GetCell(r + 1, c + 1));
            if (!cell.isEmpty())
                PlaceField(*row, s.target, id, cell, options);
        }
        rowEnd(*row);
        // The next row is looked for before the progress goes out, so that the last row's
        // carries the true total. A size the sheet stated that its rows have gone past is no
        // total (the progress window would end the run at it).
        more = book.HasRowFrom(r + 2);
        const int known = book.GetKnownRowCount();
        afterRow(r + 1, known > r ? known : 0);
    }
    return RunResult::Finished;
}

}  // namespace import
