#include "transfer/ReportExportSheet.h"

#include "foundation/ReportExport.h"
#include "transfer/COdbcSheet.h"

namespace transfer {
namespace {

class ReportExportSheet final : public report::ExportSheet {
public:
    ReportExportSheet(const QString& fileName, const QString& sheetOrSeparator)
        : m_sheet(fileName, sheetOrSeparator, false)
    {
        m_sheet.BeginBatch();
    }
    bool SetTitles(const QStringList& titles) override { return m_sheet.SetTitles(titles, false); }
    bool PutRow(const QStringList& values) override { return m_sheet.PutRow(values, 0, false); }
    bool WriteAll() override { return m_sheet.WriteAll(); }
    QString GetLastMessage() const override { return m_sheet.GetLastMessage(); }
    int GetTruncatedCells() const override { return m_sheet.GetTruncatedCells(); }

private:
    COdbcSheet m_sheet;
};

}  // namespace

void RegisterReportExport()
{
    report::SetExportSheetFactory([](const QString& fileName, const QString& sheetOrSeparator) {
        return std::make_unique<ReportExportSheet>(fileName, sheetOrSeparator);
    });
}

}  // namespace transfer
