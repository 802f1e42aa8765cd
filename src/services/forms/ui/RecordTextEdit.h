#pragma once
// A several-line text field whose text goes into a fixed record field with CR LF line ends: it
// holds at most `maxChars` (a line break counting two), platform/ui/TextLimit.h; `field`
// names it when a paste is cut.
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace forms {

QPlainTextEdit* MakeRecordTextEdit(QWidget* parent, int maxChars, const QString& field);
// The text with CR LF line ends, and back.
QString RecordText(const QPlainTextEdit* edit);
void SetRecordText(QPlainTextEdit* edit, const QString& text);

}  // namespace forms
