#pragma once
// What the customer-book editors share: a dialog of text and date fields laid over a record by
// field offsets, a remark, the read-only "位置" and, in find mode, the "本列表" / "整个通讯录"
// pair; the OK button reads "添 加", "确 定" or "查 找" by mode. Each book gives its fields and
// its checks.
#include "books/customer/KAddress.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <vector>

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QLabel;

class CCustomerEditor : public QDialog {
    Q_OBJECT
public:
    struct TextSlot {
        int id;
        const char16_t* label;
        int limit;
        size_t offset;
        size_t chars;
        bool digits;
        int section;   // 0 the main fields, else the titled box of that number
        const char16_t* hint = nullptr;   // a text shown beside the field
    };
    struct DateSlot {
        int id;
        const char16_t* label;
        size_t offset;
        int section;
    };
    struct Layout {
        int idd;
        std::vector<TextSlot> texts;
        std::vector<DateSlot> dates;
        QStringList sections;   // titles of the boxes 1, 2, …
        const char16_t* remarkLabel;
        int remarkId, remarkLimit;
        size_t remarkOffset, remarkChars;
        int pathId, thisListId, wholeBookId;
    };

    CCustomerEditor(const Layout& layout, QWidget* parent);

    QLineEdit* Edit(int id) const;
    QDateEdit* Date(int id) const;
    bool WholeBook() const { return m_wholeBook; }
    int DoModal() { return exec(); }

protected:
    // Shows the record's values and the mode's texts.
    void Fill(const void* record, const QString& path, bool add, bool find);
    // Copies every field into the record; a date in the none state becomes a zero date.
    void Take(void* record);
    // Shows the failed checks in order: an error stops, a question stops unless answered
    // "yes"; the focus goes to the check's control. True when the record may be stored.
    bool PassChecks(const std::vector<custbook::EditorCheck>& checks);
    // After a contact was added: the name and mobile fields emptied, the birthday set to none
    // and the focus on the name, the other fields kept for the next one.
    void ReadyForNext(int nameId, int mobileId, int birthdayId);
    // In find mode: takes the whole-book choice and ends the dialog.
    void EndFind();

    bool m_add = true;
    bool m_find = false;

private:
    Layout m_layout;
    bool m_wholeBook = false;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QDateEdit*> m_dates;
    QPlainTextEdit* m_bz = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QLabel* m_pathLabel = nullptr;
    QRadioButton* m_thisList = nullptr;
    QRadioButton* m_wholeBookButton = nullptr;
    QPushButton* m_ok = nullptr;
};
