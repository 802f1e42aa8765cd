#pragma once
// The file a list control exports to: an ".xls" or ".xlsx" workbook sheet, or a text file of
// quoted values. The spreadsheet code registers the writer once at start-up; the list control
// fills what the factory gives it and never sees the file formats.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>

namespace report {

// The limits of an ".xls" workbook.
inline constexpr int kMaxWorkbookRows = 65536;
inline constexpr int kMaxWorkbookColumns = 256;
inline constexpr int kMaxCellChars = 255;

// One sheet, in its file once WriteAll succeeds; failures keep their reason in GetLastMessage().
class ExportSheet {
public:
    virtual ~ExportSheet() = default;
    virtual bool SetTitles(const QStringList& titles) = 0;
    // The views are read before the call returns.
    virtual bool PutRow(std::span<const QStringView> values) = 0;
    virtual bool WriteAll() = 0;
    virtual QString GetLastMessage() const = 0;
    // Cells that the workbook write cut to kMaxCellChars characters.
    virtual int GetTruncatedCells() const = 0;
};

// Makes the sheet for a file name and a sheet name (a workbook) or separator (a text file).
using ExportSheetFactory =
    std::function<std::unique_ptr<ExportSheet>(const QString& fileName, const QString& sheetOrSeparator)>;

void SetExportSheetFactory(ExportSheetFactory factory);
// Null until a factory is registered.
std::unique_ptr<ExportSheet> MakeExportSheet(const QString& fileName, const QString& sheetOrSeparator);

}  // namespace report
