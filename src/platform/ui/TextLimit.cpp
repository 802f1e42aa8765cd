#include "platform/ui/TextLimit.h"

#include "platform/Prompt.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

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

// What a text counts against the limit: every UTF-16 unit, a line break as `breakWeight`.
int Weight(QStringView text, int breakWeight)
{
    return int(text.size() + (breakWeight - 1) * text.count(QLatin1Char('\n')));
}

// The end of what is kept of the insertion text[start, end) when `room` is left for it: the
// furthest boundary of a character as the user sees one (a surrogate pair, an emoji sequence, a
// letter with its combining marks) up to which the insertion fits.
qsizetype KeptEnd(const QString& text, qsizetype start, qsizetype end, int room, int breakWeight)
{
    QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, text);
    chars.setPosition(start);
    qsizetype kept = start;
    for (qsizetype next = chars.toNextBoundary(); next != -1 && next <= end; next = chars.toNextBoundary()) {
        room -= Weight(QStringView(text).mid(kept, next - kept), breakWeight);
        if (room < 0)
            break;
        kept = next;
    }
    return kept;
}

// Whether text[start, end) holds more than one character as the user sees them.
bool MoreThanOneCharacter(const QString& text, qsizetype start, qsizetype end)
{
    QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, text);
    chars.setPosition(start);
    const qsizetype next = chars.toNextBoundary();
    return next != -1 && next < end;
}

// Where `after` differs from `before`: after[start, end) took the place of the characters of
// `before` between the same unchanged head and tail. Where repeated characters leave the place
// open, the change that ends at the caret is taken, as an insertion leaves it there.
struct Change {
    qsizetype start = 0;
    qsizetype end = 0;
};

Change Changed(QStringView before, QStringView after, qsizetype caret)
{
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < common && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < common && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype grown = after.size() - before.size();
    if (caret <= after.size() && after.size() - caret <= tail && caret - grown >= 0)
        return {std::min({head, caret, caret - grown}), caret};
    return {head, after.size() - std::min(tail, common - head)};
}

// The text an input method's commit goes into, with the caret and the selection it replaces.
struct Target {
    QString text;
    qsizetype caret = 0;
    qsizetype selectionStart = 0;
    qsizetype selectionEnd = 0;
};

// Holds an input method's commit to the room the field has left, by whole characters: the
// selection and the range the event replaces make room. A preedit is the input method's own,
// shown and not yet in the text: it counts nothing and is never cut.
class CommitLimit : public QObject {
public:
    CommitLimit(QWidget* edit, int limit, int breakWeight, std::shared_ptr<CutNotice> notice,
                std::function<Target()> target)
        : QObject(edit), m_edit(edit), m_limit(limit), m_breakWeight(breakWeight), m_notice(std::move(notice)),
          m_target(std::move(target))
    {
        edit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_edit || event->type() != QEvent::InputMethod)
            return false;
        auto* input = static_cast<QInputMethodEvent*>(event);
        const QString commit = input->commitString();
        if (commit.isEmpty())
            return false;
        Target t = m_target();
        if (t.selectionStart < t.selectionEnd) {
            t.text.remove(t.selectionStart, t.selectionEnd - t.selectionStart);
            t.caret = t.selectionStart;
        }
        const qsizetype from = std::clamp<qsizetype>(t.caret + input->replacementStart(), 0, t.text.size());
        t.text.remove(from, std::min<qsizetype>(std::max(input->replacementLength(), 0), t.text.size() - from));
        const int room = m_limit - Weight(t.text, m_breakWeight);
        if (Weight(commit, m_breakWeight) <= room)
            return false;
        input->setCommitString(commit.left(KeptEnd(commit, 0, commit.size(), room, m_breakWeight)),
                               input->replacementStart(), input->replacementLength());
        if (MoreThanOneCharacter(commit, 0, commit.size()))
            Tell(m_edit, m_notice);
        return false;
    }

private:
    QWidget* m_edit;
    int m_limit;
    int m_breakWeight;
    std::shared_ptr<CutNotice> m_notice;
    std::function<Target()> m_target;
};

// What a one-line field keeps of an edit that took it from `before` to `text` over its limit,
// with the caret after it, and whether the user is told.
struct LineEditCut {
    QString kept;
    int caret = 0;
    bool tell = false;
};

// An edit that makes the text longer than the limit (and longer than it was: a stored longer
// text may still be shortened) is cut. A change that undo or redo makes is a state the field
// held before, and is left as it is.
std::optional<LineEditCut> LineCut(const QLineEdit* edit, int limit, const QString& before, const QString& text,
                                   int caret)
{
    if (text.size() <= limit || text.size() <= before.size() || edit->isRedoAvailable())
        return std::nullopt;
    const Change change = Changed(before, text, caret);
    const int room = limit - int(text.size() - (change.end - change.start));
    const qsizetype kept = KeptEnd(text, change.start, change.end, room, 1);
    return LineEditCut{text.left(kept) + text.mid(change.end), int(kept),
                       MoreThanOneCharacter(text, change.start, change.end)};
}

struct LineState {
    QString before;                   // the text before the edit under way
    QString uncut;                    // an edit's text that is to be cut
    std::optional<LineEditCut> cut;   // what it is cut to
    bool cutting = false;             // the cut is being made
};

// An edit of which nothing is kept is refused whole, before anything sees it: the field, its
// undo history and the caret stay as they were.
class Refusal : public QValidator {
public:
    Refusal(QLineEdit* edit, int limit, std::shared_ptr<LineState> state, std::shared_ptr<CutNotice> notice)
        : QValidator(edit), m_edit(edit), m_limit(limit), m_state(std::move(state)), m_notice(std::move(notice))
    {
    }

    State validate(QString& text, int& caret) const override
    {
        const std::optional<LineEditCut> cut = LineCut(m_edit, m_limit, m_state->before, text, caret);
        if (!cut || cut->kept != m_state->before)
            return Acceptable;
        if (cut->tell)
            Tell(m_edit, m_notice);
        return Invalid;
    }

private:
    QLineEdit* m_edit;
    int m_limit;
    std::shared_ptr<LineState> m_state;
    std::shared_ptr<CutNotice> m_notice;
};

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
    new CommitLimit(edit, limit, breakWeight, notice, [edit, doc] {
        const QTextCursor cursor = edit->textCursor();
        return Target{doc->toPlainText(), cursor.position(), cursor.selectionStart(), cursor.selectionEnd()};
    });
    // The insertion is told by the text before the change: the range the document reports may
    // be wider (an input method's edit reports its whole paragraph, an insertion into an empty
    // document the closing paragraph mark).
    auto before = std::make_shared<QString>(doc->toPlainText());
    QObject::connect(doc, &QTextDocument::contentsChange, edit, [edit, doc, limit, breakWeight, notice, before] {
        const QString text = doc->toPlainText();
        const QString old = std::exchange(*before, text);
        if (Weight(text, breakWeight) <= limit)
            return;
        const Change change = Changed(old, text, edit->textCursor().position());
        const int room = limit - Weight(text, breakWeight)
                         + Weight(QStringView(text).mid(change.start, change.end - change.start), breakWeight);
        const qsizetype kept = KeptEnd(text, change.start, change.end, room, breakWeight);
        // The cut joins the edit that brought the text in: one undo takes both back.
        QTextCursor cut(doc);
        cut.joinPreviousEditBlock();
        cut.setPosition(int(kept));
        cut.setPosition(int(change.end), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        // A text over the limit from before: its end goes too.
        const QString left = doc->toPlainText();
        if (Weight(left, breakWeight) > limit) {
            cut.setPosition(int(KeptEnd(left, 0, left.size(), limit, breakWeight)));
            cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cut.removeSelectedText();
        }
        cut.endEditBlock();
        *before = doc->toPlainText();
        if (MoreThanOneCharacter(text, change.start, change.end))
            Tell(edit, notice);
    });
}

void LimitText(QLineEdit* edit, int limit, const QString& field)
{
    auto state = std::make_shared<LineState>();
    state->before = edit->text();
    auto notice = std::make_shared<CutNotice>(CutNotice{TextCutMessage(field, limit)});
    new CommitLimit(edit, limit, 1, notice, [edit] {
        const qsizetype start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        return Target{edit->text(), edit->cursorPosition(), start, start + edit->selectedText().size()};
    });
    if (!edit->validator())
        edit->setValidator(new Refusal(edit, limit, state, notice));
    // An edit emits textEdited, textChanged and then cursorPositionChanged: the cut is worked out
    // at the first and made at the last, so that every textChanged carries the text it leaves.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit, state](const QString& text) {
        if (state->cutting)
            return;
        state->cut = LineCut(edit, limit, state->before, text, edit->cursorPosition());
        if (!state->cut)
            return;
        state->uncut = text;
        // A cut the edit's end did not make is not left for a later move of the caret.
        QMetaObject::invokeMethod(edit, [state] { state->cut.reset(); }, Qt::QueuedConnection);
    });
    QObject::connect(edit, &QLineEdit::textChanged, edit, [state](const QString& text) { state->before = text; });
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, [edit, state, notice] {
        if (state->cutting || !state->cut)
            return;
        const LineEditCut cut = *std::exchange(state->cut, std::nullopt);
        if (edit->text() != state->uncut)
            return;
        // The edit is taken back and what is kept of it put in as one edit, so that one undo
        // takes the insertion back and a redo brings back what was kept.
        state->cutting = true;
        if (edit->echoMode() == QLineEdit::Normal && edit->isUndoAvailable()) {
            edit->undo();
            const QString undone = edit->text();
            const Change change = Changed(undone, cut.kept, cut.caret);
            const qsizetype replaced = undone.size() - (cut.kept.size() - change.end) - change.start;
            if (replaced > 0)
                edit->setSelection(int(change.start), int(replaced));
            else
                edit->setCursorPosition(int(change.start));
            edit->insert(cut.kept.mid(change.start, change.end - change.start));
        }
        if (edit->text() != cut.kept)
            edit->setText(cut.kept);
        edit->setCursorPosition(cut.caret);
        state->cutting = false;
        if (cut.tell)
            Tell(edit, notice);
    });
}

}  // namespace platform
