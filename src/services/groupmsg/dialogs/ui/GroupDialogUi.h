#pragma once
// Small pieces the group and channel dialogs share.
class QPlainTextEdit;

namespace groupmsg {

// Keeps a multi-line edit at no more than `chars` characters (typed or pasted text beyond is cut).
void LimitPlainText(QPlainTextEdit* edit, int chars);

}  // namespace groupmsg
