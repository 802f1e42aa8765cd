#pragma once
// The reason a database step failed, as the user reads it after "错误原因：" or in a row's
// "未能保存：" cell: the cause in Chinese words, chosen by the SQLite result code the step
// failed with, and the driver's own text after it in brackets, all on one line.
#include <QString>

class CAdoConnection;

namespace ado {

// The reason for result code `code` (primary or extended) with the driver's text `detail`;
// line breaks in `detail` become spaces.
QString Reason(int code, const QString& detail);
// The reason of the last failure recorded on `db`; empty when none is recorded.
QString ReasonOf(const CAdoConnection& db);
// The reason a database file at `path` could not be made.
QString FileNotMadeReason(const QString& path);

}  // namespace ado
