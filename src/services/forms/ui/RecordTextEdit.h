#pragma once
// A several-line text field whose text goes into a fixed record field with CR LF line ends:
// typing past `maxChars` (a line break counting two) is cut back at once.
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace forms {

QPlainTextEdit* MakeRecordTextEdit(QWidget* parent, int maxChars);
// The text with CR LF line ends, and back.
QString RecordText(const QPlainTextEdit* edit);
void SetRecordText(QPlainTextEdit* edit, const QString& text);

}  // namespace forms
