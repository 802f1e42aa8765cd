#pragma once
// A multi-line edit that takes at most `limit` characters as the user types; text put in by
// the program while `*loading` is set is not cut.
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace sms {

inline void LimitTyping(QPlainTextEdit* edit, int limit, const bool* loading = nullptr)
{
    QObject::connect(edit->document(), &QTextDocument::contentsChange, edit,
                     [edit, limit, loading](int pos, int, int added) {
                         const int length = edit->document()->characterCount() - 1;
                         if ((loading && *loading) || added <= 0 || length <= limit)
                             return;
                         const int excess = std::min(added, length - limit);
                         QTextCursor c(edit->document());
                         c.setPosition(pos + added - excess);
                         c.setPosition(pos + added, QTextCursor::KeepAnchor);
                         c.removeSelectedText();
                     });
}

}  // namespace sms
