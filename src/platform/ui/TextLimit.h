#pragma once
// Text fields that never hold more than their limit, however the text comes in: typed, pasted,
// dropped, committed by an input method, or put in by the program (a phrase, a template, a
// forwarded message). The limit counts UTF-16 units, as the counters and the submission do.
// What does not fit is cut at the end of the insertion, by whole characters as the user sees
// them (a surrogate pair, an emoji sequence, a letter with its combining marks); the text after
// the insertion point stays. One character that does not fit is refused without a word; when an
// insertion of more than one character is cut, the user is told once, after the edit:
// "<field>最多<limit>个字，超出部分已删除。". An input method's preedit is not yet text: it counts
// nothing and is never cut. One undo takes an insertion back with its cut. Whatever counts or
// stores the text on the field's textChanged is left with what is kept.
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace platform {

// How a line break counts against the limit: as one character, or as the two of a CR LF in
// the record the text goes to.
enum class LineBreak { OneCharacter, CrLf };

void LimitText(QPlainTextEdit* edit, int limit, const QString& field, LineBreak lineBreak = LineBreak::OneCharacter);

// A one-line field cuts what the user types, pastes, drops or commits by an input method; a text
// the program sets with setText stays whole (a stored value longer than the limit is shown as it
// is, and the field then takes no more characters). A field without a validator gets one that
// refuses an edit of which nothing fits. QLineEdit::setMaxLength cuts by UTF-16 unit, through a
// character, and says nothing: it is no substitute.
void LimitText(QLineEdit* edit, int limit, const QString& field);

// The words the user is told when `field` was cut to `limit` characters.
QString TextCutMessage(const QString& field, int limit);

}  // namespace platform
