/*
 * Wraps QTextEdit's cursor and format calls in simple setters and adds a context menu. Menu
 * actions carry command ids, and each one routes its id to OnCommand, so a direct call with the
 * same id does the same work. Setters merge single properties into the present format and leave
 * the others alone.
 */
#include "foundation/ui/controls/CRichEditEx.h"

#include "platform/ControlId.h"
#include "platform/ui/ModalRun.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

CRichEditEx::CRichEditEx(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
}

void CRichEditEx::SetTextColor(const QColor& colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    mergeCurrentCharFormat(format);   // the selection, or the word at the caret, and what follows
}

void CRichEditEx::SetSelectionColor(const QColor& colour)
{
    // textCursor() returns a copy, but formatting through it changes the document; the caret and
    // visible selection stay put.
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    QTextCharFormat format;
    format.setForeground(colour);
    cursor.mergeCharFormat(format);
}

void CRichEditEx::SetStartIndent(int twips)
{
    QTextBlockFormat format;
    // Twips become pixels at the screen's resolution: 720 twips at 96 dpi give 48 pixels.
    format.setLeftMargin(twips * logicalDpiX() / 1440.0);
    textCursor().mergeBlockFormat(format);
}

void CRichEditEx::SetJustify()
{
    setAlignment(Qt::AlignJustify);
}

void CRichEditEx::SetWordWrap(bool wrap)
{
    setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void CRichEditEx::InsertBitmap(const QImage& picture)
{
    if (picture.isNull())
        return;
    // The counter gives each picture its own name; a repeated name would make earlier images in
    // the text resolve to the newer picture.
    const QUrl name(QStringLiteral("picture://%1").arg(++m_images));
    document()->addResource(QTextDocument::ImageResource, name, picture);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(picture.width());
    format.setHeight(picture.height());
    textCursor().insertImage(format);
}

QMenu* CRichEditEx::BuildContextMenu()
{
    // The edit is the menu's parent, so a menu its caller never deletes goes away with the edit.
    auto* menu = new QMenu(this);
    const bool selection = textCursor().hasSelection();
    auto add = [&](int id, const QString& text, bool enabled) {
        QAction* action = menu->addAction(text);
        platform::SetControlId(action, id);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    // Enabled states are read once, while the menu is built, so a menu kept for later would show
    // outdated ones.
    add(ID_UNDO, QStringLiteral("撤消(&U)"), document()->isUndoAvailable());
    menu->addSeparator();
    add(ID_CUT, QStringLiteral("剪切(&T)"), selection);
    add(ID_COPY, QStringLiteral("复制(&C)"), selection);
    add(ID_PASTE, QStringLiteral("粘贴(&P)"), canPaste());
    add(ID_CLEAR, QStringLiteral("清空(&L)"), selection);
    menu->addSeparator();
    add(ID_SELECT_ALL, QStringLiteral("全选(&A)"), true);
    return menu;
}

void CRichEditEx::OnCommand(int id)
{
    switch (id) {
    case ID_UNDO: undo(); break;
    case ID_CUT: cut(); break;
    case ID_COPY: copy(); break;
    case ID_PASTE: paste(); break;
    // Removes the selection without touching the clipboard, unlike cut, and does nothing when
    // nothing is selected.
    case ID_CLEAR: textCursor().removeSelectedText(); break;
    case ID_SELECT_ALL: selectAll(); break;
    default: break;
    }
}

void CRichEditEx::contextMenuEvent(QContextMenuEvent* e)
{
    setFocus();
    // Built afresh for each request so the states match the present selection, then deleted here
    // as its owner.
    QMenu* menu = BuildContextMenu();
    platform::RunMenu(*menu, e->globalPos());
    delete menu;
}
