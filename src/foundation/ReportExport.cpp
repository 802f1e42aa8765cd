/*
 * Keeps the one registered sheet factory and calls it on request; registering again replaces the
 * earlier one.
 */
#include "foundation/ReportExport.h"

namespace report {
namespace {

ExportSheetFactory& Factory()
{
    // Built on first use, so registering works even during another file's static initialization.
    static ExportSheetFactory factory;
    return factory;
}

}  // namespace

void SetExportSheetFactory(ExportSheetFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<ExportSheet> MakeExportSheet(const QString& fileName, const QString& sheetOrSeparator)
{
    const ExportSheetFactory& factory = Factory();
    return factory ? factory(fileName, sheetOrSeparator) : nullptr;
}

}  // namespace report
