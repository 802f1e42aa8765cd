#include "platform/ui/TextLimit.h"

#include "platform/Prompt.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

// What the user is told of one field's cut, and whether the telling is on its way.
struct CutNotice {
    QString message;
    bool pending = false;
};

// Tells the user once the edit that cut the text has finished; several cuts before that are
// told once.
void Tell(QWidget* edit, const std::shared_ptr<CutNotice>& notice)
{
    if (notice->pending)
        return;
    notice->pending = true;
    QMetaObject::invokeMethod(
        edit,
        [edit, notice] {
            notice->pending = false;
            Prompts::MessageBox(edit->window(), notice->message, QStringLiteral("警告"), MB_ICONWARNING);
        },
        Qt::QueuedConnection);
}

}  // namespace

QString TextCutMessage(const QString& field, int limit)
{
    return QStringLiteral("%1最多%2个字，超出部分已删除。").arg(field).arg(limit);
}

void LimitText(QPlainTextEdit* edit, int limit, const QString& field, LineBreak lineBreak)
{
    auto notice = std::make_shared<CutNotice>(CutNotice{TextCutMessage(field, limit)});
    const int breakWeight = lineBreak == LineBreak::CrLf ? 2 : 1;
    QTextDocument* doc = edit->document();
    QObject::connect(doc, &QTextDocument::contentsChange, edit,
                     [edit, doc, limit, breakWeight, notice](int pos, int, int added) {
        // Characters without the closing paragraph mark, as the plain text holds them (a line
        // break one), then as the field counts them.
        const int chars = doc->characterCount() - 1;
        int excess = chars + (breakWeight - 1) * (doc->blockCount() - 1) - limit;
        if (excess <= 0)
            return;
        // The range reported may take in the closing paragraph mark (an insertion into an
        // empty document reports one character more than the text holds).
        const int end = std::clamp(pos + std::max(added, 0), 0, chars);
        const int start = std::clamp(pos, 0, end);
        // Takes the characters before `to` (down to `from`) off until the excess is shed.
        auto shed = [doc, breakWeight, &excess](QTextCursor& cut, int from, int to) {
            const QString text = doc->toPlainText();
            int at = to;
            while (at > from && excess > 0)
                excess -= text[--at] == QLatin1Char('\n') ? breakWeight : 1;
            cut.setPosition(at);
            cut.setPosition(to, QTextCursor::KeepAnchor);
            cut.removeSelectedText();
        };
        // The cut joins the edit that brought the text in: one undo takes both back.
        QTextCursor cut(doc);
        cut.joinPreviousEditBlock();
        shed(cut, start, end);
        if (excess > 0) {
            // Text that came in with no insertion reported (a whole document set): its end goes.
            shed(cut, 0, doc->characterCount() - 1);
        }
        cut.endEditBlock();
        if (end - start > 1)
            Tell(edit, notice);
    });
}

void LimitText(QLineEdit* edit, int limit, const QString& field)
{
    struct State {
        QString before;    // the text before the edit under way
        QString uncut;     // an edit's text that is to be cut
        QString kept;      // what it is cut to
        int caret = 0;
        bool tell = false;
    };
    auto state = std::make_shared<State>();
    state->before = edit->text();
    auto notice = std::make_shared<CutNotice>(CutNotice{TextCutMessage(field, limit)});
    // An edit emits textEdited, textChanged and then cursorPositionChanged: the cut is worked out
    // at the first and made at the last, so that every textChanged carries the text it leaves.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit, state](const QString& text) {
        state->uncut.clear();
        const QString& before = state->before;
        if (text.size() <= limit || text.size() <= before.size())
            return;
        // The caret ends the insertion; what follows it is the old text's tail.
        const qsizetype tail = std::min(text.size() - edit->cursorPosition(), before.size());
        const qsizetype end = text.size() - tail;
        qsizetype start = 0;
        while (start < before.size() - tail && text[start] == before[start])
            ++start;
        const qsizetype room = std::max<qsizetype>(0, limit - (start + tail));
        state->uncut = text;
        state->kept = text.left(start) + text.mid(start, end - start).left(room) + text.right(tail);
        state->caret = int(start + std::min(room, end - start));
        state->tell = end - start > 1;
    });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [state](const QString& text) { state->before = text; });
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, [edit, state, notice] {
        if (state->uncut.isEmpty())
            return;
        const bool due = edit->text() == state->uncut;
        state->uncut.clear();
        if (!due)
            return;
        edit->setText(state->kept);
        edit->setCursorPosition(state->caret);
        if (state->tell)
            Tell(edit, notice);
    });
}

}  // namespace platform
