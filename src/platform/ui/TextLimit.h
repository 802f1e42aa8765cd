#pragma once
// Text fields that never hold more than their limit, however the text comes in: typed, pasted,
// dropped, or put in by the program (a phrase, a template, a forwarded message). What does not
// fit is cut at the end of the insertion; the text after the insertion point stays. When an
// insertion of more than one character is cut, the user is told once, after the edit:
// "<field>最多<limit>个字，超出部分已删除。". The cut happens before the field's textChanged, so
// whatever counts or stores the text sees only what is kept.
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace platform {

// How a line break counts against the limit: as one character, or as the two of a CR LF in
// the record the text goes to.
enum class LineBreak { OneCharacter, CrLf };

void LimitText(QPlainTextEdit* edit, int limit, const QString& field, LineBreak lineBreak = LineBreak::OneCharacter);

// A one-line field cuts what the user types, pastes or drops; a text the program sets with
// setText stays whole (a stored value longer than the limit is shown as it is, and the field
// then takes no more characters). Where that is not needed, QLineEdit::setMaxLength is enough.
void LimitText(QLineEdit* edit, int limit, const QString& field);

// The words the user is told when `field` was cut to `limit` characters.
QString TextCutMessage(const QString& field, int limit);

}  // namespace platform
