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
#include "platform/WholeCharacters.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace platform {

// How a line break counts against the limit: as one character, or as the two of a CR LF in
// the record the text goes to.
enum class LineBreak { OneCharacter, CrLf };

void LimitText(QPlainTextEdit* edit, int limit, const QString& field, LineBreak lineBreak = LineBreak::OneCharacter);

// A one-line field (a line edit, or the edit of an editable combo box) cuts what the user types,
// pastes, drops or commits by an input method; a text the program sets with setText stays whole
// (a stored value longer than the limit is shown as it is, and the field then takes no more
// characters: what the user puts over part or all of it is held to the limit, and the user told
// as of any other cut): where such a text must fit a record, the program cuts it with WholeCharacters
// (platform/WholeCharacters.h), by the same rule.
// A validator the field holds when it is limited is kept: an edit it refuses is refused whole,
// and one it takes is held to the limit; give the field its validator before its limit (a field
// limited again takes in a validator it was given since). A field that is limited again takes the
// new limit (and name): it holds one limit, however often it is given one.
// QLineEdit::setMaxLength cuts by UTF-16 unit, through a character, and says nothing: it is no
// substitute.
void LimitText(QLineEdit* edit, int limit, const QString& field);
// The same for a field whose name is found when there is a cut to tell: the label whose buddy is
// the field, else the label of its row in a form or grid layout, else (in a widget laid out by
// hand) the label just left of it on its line; for a field in a box of its own within a row, the
// label of the box's row. The name is the label's text without its "&", its padding between
// characters and a trailing "：" or ":". Without such a label the words go without a name.
void LimitText(QLineEdit* edit, int limit);

// The limit a field was given through LimitText, 0 for none. A limited field also carries it as
// its dynamic property kTextLimitProperty.
int TextLimitOf(const QWidget* edit);
inline constexpr char kTextLimitProperty[] = "textLimit";

// The words the user is told when `field` was cut to `limit` characters.
QString TextCutMessage(const QString& field, int limit);

}  // namespace platform
