/*
 * Supplies the sheets that list exports write to, a workbook or a text file chosen by the file
 * name. The registered factory makes the sheet, which then takes titles and rows until WriteAll
 * finishes the file. The workbook sheet hands everything to COdbcSheet, while the text sheet
 * streams each row through DelimitedFileWriter.
 */
#include "transfer/ReportExportSheet.h"

#include "foundation/ReportExport.h"
#include "transfer/COdbcSheet.h"
#include "transfer/DelimitedText.h"

#include <vector>

namespace transfer {
namespace {

// A workbook is built in memory and written at the end.
class WorkbookExportSheet final : public report::ExportSheet {
public:
    WorkbookExportSheet(const QString& fileName, const QString& sheetName) : m_sheet(fileName, sheetName, false)
    {
        m_sheet.BeginBatch();
    }
    bool SetTitles(const QStringList& titles) override { return m_sheet.SetTitles(titles, false); }
    bool PutRow(std::span<const QStringView> values) override
    {
        QStringList row;
        row.reserve(static_cast<qsizetype>(values.size()));
        for (QStringView v : values)
            row.append(v.toString());
        return m_sheet.PutRow(row, 0, false);
    }
    bool WriteAll() override { return m_sheet.WriteAll(); }
    QString GetLastMessage() const override { return m_sheet.GetLastMessage(); }
    int GetTruncatedCells() const override { return m_sheet.GetTruncatedCells(); }

private:
    COdbcSheet m_sheet;
};

// An export replaces the file, so a text file is written row by row as the list gives them,
// with the same bytes COdbcSheet writes, without keeping a copy of the list in memory.
class TextExportSheet final : public report::ExportSheet {
public:
    TextExportSheet(const QString& fileName, const QString& separator)
        : m_separator(separator.isEmpty() ? QStringLiteral(",") : separator), m_file(fileName, m_separator)
    {
        // A constructor cannot return the failure, so it is kept in m_ok, and PutRow and WriteAll
        // then return false.
        m_ok = m_file.Open();
    }
    bool SetTitles(const QStringList& titles) override
    {
        std::vector<QStringView> views(titles.begin(), titles.end());
        return PutRow(views);
    }
    bool PutRow(std::span<const QStringView> values) override
    {
        // A true result means only that the file was opened: a failed write is remembered inside
        // the writer and shows when WriteAll commits.
        if (m_ok)
            m_file.Write(values);
        return m_ok;
    }
    // The inner assignment keeps the result of the commit, so that GetLastMessage reports a
    // failure found only there.
    bool WriteAll() override { return m_ok && (m_ok = m_file.Commit()); }
    QString GetLastMessage() const override
    {
        return m_ok ? QString() : QStringLiteral("写文件时产生错误:%1\n").arg(m_file.ErrorString());
    }
    int GetTruncatedCells() const override { return 0; }

private:
    // Must stay declared before m_file, which is constructed from this string and keeps only a
    // view of it.
    QString m_separator;
    DelimitedFileWriter m_file;
    bool m_ok = false;
};

}  // namespace

void RegisterReportExport()
{
    report::SetExportSheetFactory(
        [](const QString& fileName, const QString& sheetOrSeparator) -> std::unique_ptr<report::ExportSheet> {
            if (COdbcSheet::IsWorkbookName(fileName))
                return std::make_unique<WorkbookExportSheet>(fileName, sheetOrSeparator);
            return std::make_unique<TextExportSheet>(fileName, sheetOrSeparator);
        });
}

}  // namespace transfer
