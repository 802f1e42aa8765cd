#pragma once
// Registers COdbcSheet as the writer of the list controls' exports.
namespace transfer {

void RegisterReportExport();

}  // namespace transfer
