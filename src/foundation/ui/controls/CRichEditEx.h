#pragma once
// A rich edit control with a right-button menu of the usual editing commands, setters for the
// colour and indent of the text added next, and pictures inserted into the text.
#include <QColor>
#include <QImage>
#include <QTextEdit>

class QMenu;

class CRichEditEx : public QTextEdit {
    Q_OBJECT
public:
    // The menu's commands.
    enum : int { ID_UNDO = 101, ID_CUT = 102, ID_COPY = 103, ID_PASTE = 104, ID_CLEAR = 105, ID_SELECT_ALL = 106 };

    explicit CRichEditEx(QWidget* parent = nullptr);

    // The colour of the selection and of the text typed or inserted next at the caret.
    void SetTextColor(const QColor& colour);
    // The start indent of the current paragraph, in twips (1/1440 inch).
    void SetStartIndent(int twips);
    // Inserts the picture at the selection as one object of the text.
    void InsertBitmap(const QImage& picture);
    // Further formatting: the selection's colour only, justified paragraphs, word wrap.
    void SetSelectionColor(const QColor& colour);
    void SetJustify();
    void SetWordWrap(bool wrap);

    // The right-button menu as it stands (the caller owns it); its actions carry the ids.
    QMenu* BuildContextMenu();
    void OnCommand(int id);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    int m_images = 0;
};
