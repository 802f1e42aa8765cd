#include "platform/ui/TextLimit.h"

#include "platform/Prompt.h"
#include "platform/WholeCharacters.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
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

// One field's limit, what the user is told of its cut, and whether the telling is on its way.
// A field limited again changes these in place, so that its filters hold the new limit.
struct FieldLimit {
    int limit = 0;
    int breakWeight = 1;
    QString field;        // the name told, when `named`
    bool named = false;   // else the name is found when there is a cut to tell
    bool pending = false;
};

QString FoundFieldName(QWidget* edit);

// Tells the user once the edit that cut the text has finished; several cuts before that are
// told once.
void Tell(QWidget* edit, const std::shared_ptr<FieldLimit>& notice)
{
    if (notice->pending)
        return;
    notice->pending = true;
    QMetaObject::invokeMethod(
        edit,
        [edit, notice] {
            notice->pending = false;
            const QString field = notice->named ? notice->field : FoundFieldName(edit);
            Prompts::MessageBox(edit->window(), TextCutMessage(field, notice->limit), QStringLiteral("警告"),
                                MB_ICONWARNING);
        },
        Qt::QueuedConnection);
}

// What a label says of its field: without the "&" of its shortcut, the padding between its
// characters ("说    明") and a trailing colon.
QString LabelName(const QLabel* label)
{
    QString text = label->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.trimmed();
    while (text.endsWith(u'\uFF1A') || text.endsWith(QLatin1Char(':')))
        text = text.chopped(1).trimmed();
    QString name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace() && !name.isEmpty() && name.back().unicode() > 0x2E7F) {
            qsizetype next = i;
            while (next < text.size() && text[next].isSpace())
                ++next;
            if (next < text.size() && text[next].unicode() > 0x2E7F) {
                i = next - 1;
                continue;
            }
        }
        name += text[i];
    }
    return name;
}

bool Holds(QLayoutItem* item, const QWidget* field)
{
    if (item->widget())
        return item->widget() == field;
    if (QLayout* inner = item->layout()) {
        for (int i = 0; i < inner->count(); ++i) {
            if (Holds(inner->itemAt(i), field))
                return true;
        }
    }
    return false;
}

// The label of the row that holds `field` in `layout` or a layout within it: the label of a form
// layout's row, or the nearest label left of the field on its row of a grid.
const QLabel* RowLabel(QLayout* layout, const QWidget* field)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!Holds(item, field))
            continue;
        if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            int row = -1;
            QFormLayout::ItemRole role;
            form->getItemPosition(i, &row, &role);
            if (role == QFormLayout::FieldRole) {
                if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole))
                    return qobject_cast<const QLabel*>(label->widget());
            }
        } else if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            for (int c = column - 1; c >= 0; --c) {
                QLayoutItem* left = grid->itemAtPosition(row, c);
                if (auto* label = left ? qobject_cast<const QLabel*>(left->widget()) : nullptr)
                    return label;
                if (left && left->widget())
                    break;
            }
        }
        if (item->layout() && item->layout() != layout)
            return RowLabel(item->layout(), field);
        return nullptr;
    }
    return nullptr;
}

// The label just left of `field` on its line, among the widgets its parent places by hand.
const QLabel* LabelOnTheLeft(const QWidget* field)
{
    const QRect at = field->geometry();
    const QLabel* nearest = nullptr;
    for (const QLabel* label : field->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = label->geometry();
        if (g.right() > at.left() || g.center().y() < at.top() || g.center().y() > at.bottom())
            continue;
        if (!nearest || g.right() > nearest->geometry().right())
            nearest = label;
    }
    return nearest;
}

QString FoundFieldName(QWidget* edit)
{
    QWidget* field = edit;
    if (auto* combo = qobject_cast<QComboBox*>(edit->parentWidget()); combo && combo->lineEdit() == edit)
        field = combo;
    for (const QLabel* label : field->window()->findChildren<QLabel*>()) {
        if (label->buddy() == field || label->buddy() == edit)
            return LabelName(label);
    }
    // A field in a box of its own (with its button, say) is known by the label of the box's row.
    for (QWidget* w = field; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (const QLabel* label = parent->layout() ? RowLabel(parent->layout(), w) : LabelOnTheLeft(w))
            return LabelName(label);
        if (qobject_cast<QGroupBox*>(parent))
            break;
    }
    return {};
}

// What a text counts against the limit: every UTF-16 unit, a line break as `breakWeight`.
int Weight(QStringView text, int breakWeight)
{
    return int(text.size() + (breakWeight - 1) * text.count(QLatin1Char('\n')));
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
    CommitLimit(QWidget* edit, std::shared_ptr<FieldLimit> notice, std::function<Target()> target)
        : QObject(edit), m_edit(edit), m_notice(std::move(notice)), m_target(std::move(target))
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
        const int breakWeight = m_notice->breakWeight;
        const int room = m_notice->limit - Weight(t.text, breakWeight);
        if (Weight(commit, breakWeight) <= room)
            return false;
        input->setCommitString(commit.left(WholeCharactersEnd(commit, 0, commit.size(), room, breakWeight)),
                               input->replacementStart(), input->replacementLength());
        if (MoreThanOneCharacter(commit, 0, commit.size()))
            Tell(m_edit, m_notice);
        return false;
    }

private:
    QWidget* m_edit;
    std::shared_ptr<FieldLimit> m_notice;
    std::function<Target()> m_target;
};

// What a one-line field keeps of an edit that took it from `before` to `text` over its limit,
// with the caret after it, and whether the user is told.
struct LineEditCut {
    QString kept;
    int caret = 0;
    bool tell = false;
    qsizetype start = 0;   // the insertion in the uncut text
    qsizetype end = 0;
};

// An edit that leaves the text longer than the limit has what it put in cut to the room the
// rest of the text leaves, also where it replaces part of a stored longer text (a paste over
// all of it is held to the limit); an edit that only takes characters away is left as it is,
// so a stored longer text may still be shortened. A change that undo or redo makes is a state
// the field held before, and is left as it is.
std::optional<LineEditCut> LineCut(const QLineEdit* edit, int limit, const QString& before, const QString& text,
                                   int caret)
{
    if (text.size() <= limit || edit->isRedoAvailable())
        return std::nullopt;
    const Change change = Changed(before, text, caret);
    if (change.end == change.start)
        return std::nullopt;
    const int room = limit - int(text.size() - (change.end - change.start));
    const qsizetype kept = WholeCharactersEnd(text, change.start, change.end, room, 1);
    return LineEditCut{text.left(kept) + text.mid(change.end), int(kept),
                       MoreThanOneCharacter(text, change.start, change.end), change.start, change.end};
}

struct LineState {
    QString before;                   // the text before the edit under way
    QString uncut;                    // an edit's text that is to be cut
    std::optional<LineEditCut> cut;   // what it is cut to
    bool cutting = false;             // the cut is being made
};

// The field's validator. An edit of which nothing is kept is refused whole, before anything sees
// it: the field, its undo history and the caret stay as they were. A validator the field had is
// kept: it judges what the limit leaves of an edit, so an edit it refuses is refused whole (and
// nothing is told), and one it takes is cut afterwards by whole characters.
class LimitValidator : public QValidator {
public:
    LimitValidator(QLineEdit* edit, std::shared_ptr<LineState> state, std::shared_ptr<FieldLimit> notice)
        : QValidator(edit), m_edit(edit), m_own(edit->validator()), m_state(std::move(state)),
          m_notice(std::move(notice))
    {
    }

    State validate(QString& text, int& caret) const override
    {
        const std::optional<LineEditCut> cut = LineCut(m_edit, m_notice->limit, m_state->before, text, caret);
        if (!cut)
            return m_own ? m_own->validate(text, caret) : Acceptable;
        if (cut->kept == m_state->before) {
            // Nothing fits: told only when the field would have taken the edit's first character.
            QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, text);
            chars.setPosition(cut->start);
            QString first = text.left(chars.toNextBoundary()) + text.mid(cut->end);
            int at = int(cut->start);
            if (cut->tell && (!m_own || m_own->validate(first, at) != Invalid))
                Tell(m_edit, m_notice);
            return Invalid;
        }
        if (m_own) {
            QString kept = cut->kept;
            int at = cut->caret;
            if (m_own->validate(kept, at) == Invalid)
                return Invalid;
        }
        return Acceptable;
    }

    void fixup(QString& text) const override
    {
        if (m_own)
            m_own->fixup(text);
    }

private:
    QLineEdit* m_edit;
    QPointer<const QValidator> m_own;
    std::shared_ptr<LineState> m_state;
    std::shared_ptr<FieldLimit> m_notice;
};

// The limit a field holds, kept with the field so that limiting it again changes it.
class LimitHolder : public QObject {
public:
    LimitHolder(QWidget* edit, std::shared_ptr<FieldLimit> limit) : QObject(edit), limit(std::move(limit)) {}
    const std::shared_ptr<FieldLimit> limit;
    std::shared_ptr<LineState> line;   // a one-line field's
};

// The limit `edit` holds, changed to `limit`, when it holds one already.
LimitHolder* Relimit(QWidget* edit, int limit, const std::optional<QString>& field, int breakWeight)
{
    edit->setProperty(kTextLimitProperty, limit);
    LimitHolder* holder = nullptr;
    for (QObject* child : edit->children()) {
        if ((holder = dynamic_cast<LimitHolder*>(child)))
            break;
    }
    if (!holder)
        return nullptr;
    holder->limit->limit = limit;
    holder->limit->breakWeight = breakWeight;
    if (field) {
        holder->limit->field = *field;
        holder->limit->named = true;
    }
    return holder;
}

LimitHolder* NewLimit(QWidget* edit, int limit, const std::optional<QString>& field, int breakWeight)
{
    auto notice = std::make_shared<FieldLimit>();
    notice->limit = limit;
    notice->breakWeight = breakWeight;
    notice->field = field.value_or(QString());
    notice->named = field.has_value();
    return new LimitHolder(edit, notice);
}

void LimitLine(QLineEdit* edit, int limit, const std::optional<QString>& field);

}  // namespace

QString TextCutMessage(const QString& field, int limit)
{
    return QStringLiteral("%1最多%2个字，超出部分已删除。").arg(field).arg(limit);
}

void LimitText(QPlainTextEdit* edit, int limit, const QString& field, LineBreak lineBreak)
{
    const int breakWeight = lineBreak == LineBreak::CrLf ? 2 : 1;
    if (Relimit(edit, limit, field, breakWeight))
        return;
    const std::shared_ptr<FieldLimit> notice = NewLimit(edit, limit, field, breakWeight)->limit;
    QTextDocument* doc = edit->document();
    new CommitLimit(edit, notice, [edit, doc] {
        const QTextCursor cursor = edit->textCursor();
        return Target{doc->toPlainText(), cursor.position(), cursor.selectionStart(), cursor.selectionEnd()};
    });
    // The insertion is told by the text before the change: the range the document reports may
    // be wider (an input method's edit reports its whole paragraph, an insertion into an empty
    // document the closing paragraph mark).
    auto before = std::make_shared<QString>(doc->toPlainText());
    QObject::connect(doc, &QTextDocument::contentsChange, edit, [edit, doc, notice, before] {
        const int limit = notice->limit;
        const int breakWeight = notice->breakWeight;
        const QString text = doc->toPlainText();
        const QString old = std::exchange(*before, text);
        if (Weight(text, breakWeight) <= limit)
            return;
        const Change change = Changed(old, text, edit->textCursor().position());
        const int room = limit - Weight(text, breakWeight)
                         + Weight(QStringView(text).mid(change.start, change.end - change.start), breakWeight);
        const qsizetype kept = WholeCharactersEnd(text, change.start, change.end, room, breakWeight);
        // The cut joins the edit that brought the text in: one undo takes both back.
        QTextCursor cut(doc);
        cut.joinPreviousEditBlock();
        cut.setPosition(int(kept));
        cut.setPosition(int(change.end), QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        // A text over the limit from before: its end goes too.
        const QString left = doc->toPlainText();
        if (Weight(left, breakWeight) > limit) {
            cut.setPosition(int(WholeCharactersEnd(left, 0, left.size(), limit, breakWeight)));
            cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cut.removeSelectedText();
        }
        cut.endEditBlock();
        *before = doc->toPlainText();
        if (MoreThanOneCharacter(text, change.start, change.end))
            Tell(edit, notice);
    });
}

int TextLimitOf(const QWidget* edit)
{
    return edit->property(kTextLimitProperty).toInt();
}

void LimitText(QLineEdit* edit, int limit, const QString& field)
{
    LimitLine(edit, limit, field);
}

void LimitText(QLineEdit* edit, int limit)
{
    LimitLine(edit, limit, std::nullopt);
}

namespace {

void LimitLine(QLineEdit* edit, int limit, const std::optional<QString>& field)
{
    // A field limited again keeps its filters, and takes in a validator it was given since.
    if (LimitHolder* holder = Relimit(edit, limit, field, 1)) {
        if (!dynamic_cast<const LimitValidator*>(edit->validator()))
            edit->setValidator(new LimitValidator(edit, holder->line, holder->limit));
        return;
    }
    LimitHolder* holder = NewLimit(edit, limit, field, 1);
    const std::shared_ptr<FieldLimit> notice = holder->limit;
    auto state = holder->line = std::make_shared<LineState>();
    state->before = edit->text();
    new CommitLimit(edit, notice, [edit] {
        const qsizetype start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        return Target{edit->text(), edit->cursorPosition(), start, start + edit->selectedText().size()};
    });
    edit->setValidator(new LimitValidator(edit, state, notice));
    // An edit emits textEdited, textChanged and then cursorPositionChanged: the cut is worked out
    // at the first and made at the last, so that every textChanged carries the text it leaves.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, notice, state](const QString& text) {
        if (state->cutting)
            return;
        state->cut = LineCut(edit, notice->limit, state->before, text, edit->cursorPosition());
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

}  // namespace

}  // namespace platform
