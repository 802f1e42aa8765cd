#pragma once
// What the customer books' contact editors share: text and date controls bound to the fields
// of the book's record, the memo, the group path, the radio pair of find mode, and the OK
// button's course: in find mode the fields are the terms; otherwise the book's checks run in
// order (an error keeps the dialog open, a question lets the user go on) and in add mode the
// contact is stored at once and the dialog stays open for the next one.
#include "books/customer/CustomerRows.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

#include <cstddef>
#include <map>
#include <vector>

class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace custbook {

// A text control: id, label, input limit, and the record field (byte offset, characters).
struct EditorText {
    int id;
    const char16_t* label;
    int limit;
    size_t offset;
    size_t chars;
    bool digits;
};
// A date picker and the SYSTEMTIME field it shows.
struct EditorDate {
    int id;
    const char16_t* label;
    size_t offset;
};
// The memo and the find-mode controls of a template.
struct EditorLayout {
    int idd;
    QString title;
    QString memoLabel;
    int memoId, memoLimit;
    size_t memoOffset, memoChars;
    int pathId, thisListId, wholeBookId;
    bool modeTexts;   // the OK button and title tell add and find mode apart
};

class CustomerEditor : public QDialog {
    Q_OBJECT
public:
    QLineEdit* Edit(int id) const;
    QDateEdit* Date(int id) const;
    bool WholeBook() const { return m_wholeBook; }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    void accept() override;

protected:
    CustomerEditor(QWidget* parent, const EditorLayout& layout);

    // Builds the controls, two a row, in this order, then the memo, the path and the buttons.
    void AddText(const EditorText& text);
    void AddDate(const EditorDate& date);
    void AddControl(const QString& label, QWidget* control);
    // A title over the controls added after it, on a row of its own.
    void AddHeading(const QString& title);
    void FinishLayout();

    // Shows the record's fields in the controls; SetContact of the books calls it.
    void SetModes(const QString& path, bool add, bool find);
    void Fill();
    void TakeFields();
    // Clears a text or date control and its field.
    void ClearText(int id);
    void ClearDate(int id);

    // The record's bytes (the book's record type).
    virtual char* Record() = 0;
    // The controls the base does not know (a list of choices).
    virtual void FillExtra() {}
    virtual void TakeExtra() {}
    // The checks that fail for the record, in order.
    virtual std::vector<EditorCheck> Checks() = 0;
    // Add mode: store the record and make the dialog ready for the next contact.
    virtual void AddAndClear() = 0;

    EditorLayout m_layout;
    QString m_path;
    bool m_add = true;
    bool m_find = false;
    bool m_wholeBook = false;

private:
    std::vector<EditorText> m_texts;
    std::vector<EditorDate> m_dateSlots;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QDateEdit*> m_dates;
    QGridLayout* m_grid = nullptr;
    int m_row = 0;
    int m_column = 0;
    QPlainTextEdit* m_memo = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QLabel* m_pathLabel = nullptr;
    QRadioButton* m_thisList = nullptr;
    QRadioButton* m_wholeBookButton = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace custbook
