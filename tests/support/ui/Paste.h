#pragma once
// Pastes into a text field as the user does, through the clipboard, and lets the field's own
// work queued by the paste (the telling of a cut) run before the test looks.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace testui {

inline void PasteAt(QPlainTextEdit* edit, int caret, const QString& text)
{
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(caret);
    edit->setTextCursor(cursor);
    QGuiApplication::clipboard()->setText(text);
    edit->paste();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// `size` characters, every tenth a line break.
inline QString TextWithLines(int size = 2000)
{
    QString text;
    for (int i = 0; text.size() < size; ++i)
        text += i % 10 == 9 ? QChar(u'\n') : QChar(u'甲' + i % 7);
    return text;
}

}  // namespace testui
