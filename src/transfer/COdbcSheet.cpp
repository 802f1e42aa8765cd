/*
 * Holds one table in memory and saves it whole, as a workbook or as delimited text depending on
 * the ending of the file name. The constructor picks the format and tries to load the file; reads
 * and edits then work on m_rows. PutRow() stores each changed row, and SetTitles() goes through
 * it. Outside batch mode every such change rewrites the file at once, so a long run of edits
 * belongs between BeginBatch() and WriteAll().
 */
#include "transfer/COdbcSheet.h"

#include "transfer/DelimitedText.h"
#include "transfer/SheetFile.h"
#include "transfer/XlsWriter.h"
#include "transfer/XlsxWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <limits>


namespace {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "text files are UTF-16LE as QString holds them");
constexpr qint64 kMaxTextFileBytes = qint64(1) << 30;
// The header takes these limits from report:: while the workbook checks here use transfer::, so
// the build stops if the two drift apart.
static_assert(COdbcSheet::kMaxWorkbookRows == transfer::kXlsLimits.rows);
static_assert(COdbcSheet::kMaxWorkbookColumns == transfer::kXlsLimits.columns);
static_assert(COdbcSheet::kMaxCellChars == transfer::kXlsLimits.cellChars);

// Compares exact text, so "Name" and "name" differ, while two empty titles count as duplicates.
// The output is set only when the result is true.
bool HasDuplicate(const QStringList& values, QString* which)
{
    QSet<QString> seen;
    for (const QString& v : values) {
        if (seen.contains(v)) {
            *which = v;
            return true;
        }
        seen.insert(v);
    }
    return false;
}

}  // namespace

COdbcSheet::COdbcSheet(const QString& fileName, const QString& sheetOrSeparator, bool backup)
    : m_backup(backup), m_fileName(fileName)
{
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        m_format = Format::Xls;
    else if (fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        m_format = Format::Xlsx;
    if (IsWorkbook()) {
        m_sheetName = sheetOrSeparator;
        m_separator = QStringLiteral(" ,;.?");
    } else {
        m_separator = sheetOrSeparator.isEmpty() ? QStringLiteral(",") : sheetOrSeparator;
    }
    // The .bak file is written from the parsed rows, and only for a text file that held some. If
    // that fails, the sheet stays usable and m_backup is cleared.
    if (Load() && m_backup && m_exists && !IsWorkbook()) {
        if (!WriteText(m_fileName + QStringLiteral(".bak")))
            m_backup = false;
    }
}

COdbcSheet::~COdbcSheet() = default;

bool COdbcSheet::IsWorkbookName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)
           || fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

transfer::SheetLimits COdbcSheet::Limits() const
{
    switch (m_format) {
    case Format::Xls: return transfer::kXlsLimits;
    case Format::Xlsx: return transfer::kXlsxLimits;
    case Format::Text: break;
    }
    constexpr int kNone = std::numeric_limits<int>::max();
    return {kNone, kNone, kNone};
}

bool COdbcSheet::Fail(const QString& message)
{
    m_lastMessage = message;
    return false;
}

void COdbcSheet::Clear()
{
    m_rows.clear();
    m_titles.clear();
    m_columnCount = 0;
    m_currentRow = 1;
}

bool COdbcSheet::Load()
{
    // Neither outcome is true for a workbook: an unused name gives an empty sheet ready to be
    // filled, and an existing file sets m_foreignFile, which makes WriteWorkbook() refuse.
    if (IsWorkbook()) {
        Clear();
        m_exists = false;
        if (!QFileInfo::exists(m_fileName))
            return false;
        // Only new workbooks are written here; one that is there already is left alone.
        m_foreignFile = true;
        return Fail(QStringLiteral("不能读取已有的工作簿文件:%1\n").arg(m_fileName));
    }
    return LoadText();
}

bool COdbcSheet::LoadText()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTextFileBytes)
        return Fail(QStringLiteral("打开文件时产生错误\n"));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Fail(QStringLiteral("打开文件时产生错误\n"));
    // Halving the size drops an odd last byte: 7 bytes give 3 units. The old rows are cleared only
    // after this point, so a failed read keeps them.
    const QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);

    Clear();
    transfer::DelimitedReader reader(text, m_separator);
    QStringList values;
    while (reader.Next(values)) {
        m_columnCount = std::max(m_columnCount, static_cast<int>(values.size()));
        if (m_rows.empty())
            m_titles = values;
        m_rows.emplace_back(values);
    }
    // An empty file loads successfully but does not count as existing, so SetTitles() then writes
    // a first title row instead of adding to one.
    m_exists = m_columnCount != 0;
    return true;
}

void COdbcSheet::BeginBatch()
{
    m_batch = true;
}

bool COdbcSheet::Stored()
{
    return m_batch ? true : WriteAll();
}

bool COdbcSheet::SetTitles(const QStringList& titles, bool replace)
{
    if (!m_exists) {
        // Set beforehand so that the test in PutRow() against fewer columns cannot refuse these
        // titles.
        m_columnCount = static_cast<int>(titles.size());
        return PutRow(titles, 1, true);
    }
    if (replace)
        return PutRow(titles, 1, true);

    QStringList all;
    // GetRow() moves the read position to 2, so the caller's place is saved here and put back
    // afterwards.
    const int current = m_currentRow;
    if (!GetRow(all, 1))
        return false;
    m_currentRow = current;
    if (IsWorkbook()) {
        for (const QString& t : titles) {
            if (all.contains(t))
                return Fail(QStringLiteral("首行列头字段重复:%1\n").arg(t));
        }
    }
    all += titles;
    if (!PutRow(all, 1, true)) {
        if (m_lastMessage.isEmpty())
            m_lastMessage = QStringLiteral("添加列头时产生错误\n");
        return false;
    }
    m_columnCount = static_cast<int>(all.size());
    return true;
}

bool COdbcSheet::PutRow(const QStringList& values, int row, bool replace)
{
    if (row < 0)
        return Fail(QStringLiteral("指定行大于表格中总行数\n"));
    const int count = static_cast<int>(values.size());
    // Row 1 also updates m_titles. Without replace, an old title row moves down to row 2.
    if (row == 1) {
        if (IsWorkbook()) {
            QString duplicate;
            if (HasDuplicate(values, &duplicate))
                return Fail(QStringLiteral("首行列头字段重复:%1\n").arg(duplicate));
            if (count < m_columnCount)
                return Fail(QStringLiteral("新列头数不能小于原列头数"));
            if (count > GetMaxColumns())
                return Fail(QStringLiteral("工作表最多只能有 %1 列\n").arg(GetMaxColumns()));
            m_columnCount = count;
        }
        m_titles = values;
    } else if (IsWorkbook() && m_columnCount == 0) {
        return Fail(QStringLiteral("没有列头，首先要加入列头\n"));
    }
    if (IsWorkbook()) {
        if (count > m_titles.size())
            return Fail(QStringLiteral("列数大于表格中总列数\n"));
    } else {
        m_columnCount = std::max(m_columnCount, count);
    }

    const int rowCount = GetRowCount();
    // With 10 rows, row 15 needs 15 rows, and appending or inserting at row 4 needs 11. Replacing
    // row 4 adds nothing and skips the limit test.
    const bool grows = row == 0 || row > rowCount || !replace;
    if (IsWorkbook() && grows) {
        const int after = row > rowCount ? row : rowCount + 1;
        if (after > GetMaxRows())
            return Fail(QStringLiteral("工作表最多只能有 %1 行\n").arg(GetMaxRows()));
    }

    foundation::TextRow text(values);
    if (row >= 1 && row <= rowCount) {
        if (replace)
            m_rows[static_cast<size_t>(row - 1)] = std::move(text);
        else
            m_rows.insert(m_rows.begin() + (row - 1), std::move(text));
    } else if (row > rowCount) {
        // With 3 rows and a request for row 6, rows 4 and 5 are filled with empty cells, then row
        // 6 is added and becomes the current row.
        const QStringList empty(m_columnCount, QString());
        while (GetRowCount() < row - 1)
            m_rows.emplace_back(empty);
        m_rows.push_back(std::move(text));
        m_currentRow = row;
    } else {
        m_rows.push_back(std::move(text));
    }
    return Stored();
}

bool COdbcSheet::GetRow(QStringList& values, int row)
{
    if (row > GetRowCount() || row < 0)
        return Fail(QStringLiteral("指定行大于表格中总行数\n"));
    // Reaching the end gives false without setting a message, which lets a loop of row 0 reads
    // stop there.
    if (row == 0) {
        if (m_currentRow > GetRowCount())
            return false;
        row = m_currentRow;
    }
    // Reading a given row moves the position too: after row 4, a call with row 0 reads row 5.
    m_currentRow = row + 1;
    values = m_rows[static_cast<size_t>(row - 1)].Cells();
    return true;
}

// A failed write leaves the rows and batch mode as they were, so WriteAll() can be called again.
bool COdbcSheet::WriteAll()
{
    const bool ok = IsWorkbook() ? WriteWorkbook() : WriteText(m_fileName);
    if (!ok)
        return false;
    m_exists = true;
    m_batch = false;
    return true;
}

bool COdbcSheet::WriteWorkbook()
{
    if (m_foreignFile)
        return Fail(QStringLiteral("不能改写已有的工作簿文件:%1\n").arg(m_fileName));
    if (m_titles.isEmpty() || m_columnCount == 0)
        return Fail(QStringLiteral("没有列头，首先要加入列头\n"));
    const transfer::SheetWriteResult result = m_format == Format::Xlsx
                                                  ? transfer::WriteXlsxWorkbook(m_fileName, m_sheetName, m_rows)
                                                  : transfer::WriteXlsWorkbook(m_fileName, m_sheetName, m_rows);
    m_truncatedCells = result.truncatedCells;
    if (!result.ok)
        return Fail(result.error);
    return true;
}

bool COdbcSheet::WriteText(const QString& path)
{
    transfer::DelimitedFileWriter file(path, m_separator);
    bool written = file.Open();
    for (size_t r = 0; written && r < m_rows.size(); ++r)
        file.Write(m_rows[r]);
    if (!written || !file.Commit())
        return Fail(QStringLiteral("写文件时产生错误:%1\n").arg(file.ErrorString()));
    return true;
}

// If a text file cannot be read again, the unsaved rows and batch mode stay, and the rollback
// message replaces the one from Load().
bool COdbcSheet::Discard()
{
    if (!Load())
        return Fail(QStringLiteral("在回滚先前状态时产生错误\n"));
    m_batch = false;
    return true;
}
