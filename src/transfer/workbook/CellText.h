#pragma once
// How a workbook cell reads as text: text unchanged; integer-valued numbers without decimals
// (13800138000); other numbers in their shortest form of at most 15 significant digits (12.5);
// date-formatted numbers "YYYY-MM-DD", with " HH:MM:SS" when the time is not midnight;
// booleans "TRUE" / "FALSE"; error cells empty.
#include <QString>
#include <QStringView>

namespace workbook {

QString NumberText(double value);
// A number cell's stored text as a number, as QString::toDouble reads it in the C locale
// (surrounding white space allowed); `ok` false when it is not a number.
double ParseNumber(QStringView text, bool* ok);
// A serial date of the 1900 system (or of the 1904 system) as text; an empty text for a
// value outside the years 1900..9999.
QString SerialDateText(double serial, bool date1904);
// "2024-03-05 00:00:00" -> "2024-03-05"; other texts unchanged.
QString DropMidnight(const QString& dateTime);
// Whether a number format shows a date or a time: the built-in ids 14..22, 27..36, 45..47 and
// 50..58, or a format code with a day, month, year, hour or second part in its first section
// outside quoted text, escapes and bracketed colours or conditions.
bool IsBuiltinDateFormat(int id);
bool IsDateFormatCode(QStringView code);

}  // namespace workbook
