/*
 * Cuts a plain-text edit back to a character limit on each change; setPlainText signals once more,
 * but the shortened text then passes.
 */
#include "services/groupmsg/dialogs/ui/GroupDialogUi.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace groupmsg {

void LimitPlainText(QPlainTextEdit* edit, int chars)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, chars] {
        const QString text = edit->toPlainText();
        if (text.size() > chars) {
            edit->setPlainText(text.left(chars));
            edit->moveCursor(QTextCursor::End);
        }
    });
}

}  // namespace groupmsg
