#pragma once
// Controls the contact editors share: a date picker that may be left empty (its lowest date
// shows as blank and stands for "no date"; Tab passes it, an empty one opens its calendar on
// today, and a set one is emptied by Delete or Backspace on the whole date or by the clear
// button inside it) and a several-line text field with a length limit.
#include "platform/SystemTime.h"

#include <QString>

class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QWidget;

namespace books {

QDateEdit* MakeOptionalDateEdit(QWidget* parent);
// A date that is not valid empties the picker.
void SetOptionalDate(QDateEdit* edit, const SYSTEMTIME& date);
// All zero when the picker is empty.
SYSTEMTIME OptionalDate(const QDateEdit* edit);
void ClearOptionalDate(QDateEdit* edit);

// A memo field of at most `maxChars` characters (platform/ui/TextLimit.h).
QPlainTextEdit* MakeLimitedTextEdit(QWidget* parent, int maxChars);

// The sex list: an empty entry, "男" and "女".
QComboBox* MakeSexList(QWidget* parent);
// 1 for "男", 2 for "女", else 0; and back.
int SexIndex(const QString& sex);
QString SexText(int index);

}  // namespace books
