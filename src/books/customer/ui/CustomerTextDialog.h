#pragma once
// What the customer books' text dialogs share: the field list of one book, the hidden
// separator lists, "检查重复" shown only for an import, the captions and browse dialogs of
// each mode, and the export of the group the owner page shows.
#include "books/customer/CustomerText.h"
#include "transfer/export/ui/ExportDialog.h"

class CBookPage;

namespace custbook {

// The control ids of one dialog template.
struct TextDialogIds {
    int idd, file, browse, fields, all, none, checkDuplicates, fileGroup, fieldGroup, recordSeparator,
        fieldSeparator;
};

class CustomerTextDialog : public transfer::ExportDialog {
    Q_OBJECT
public:
    CustomerTextDialog(const TextDialogIds& ids, CBookPage* page);

    // import true: a file is read into the page's group; false: the group is written out.
    void SetMode(bool import);
    bool IsImport() const { return m_import; }
    // The book whose fields the list offers and whose table an export reads.
    void SetBook(TextBook book);
    TextBook Book() const { return m_book; }

public slots:
    void accept() override;

protected:
    // An import run (only called in import mode).
    virtual void RunImport() {}

    QString BrowseTitle() const override;
    QString BrowseStartName() const override;
    QString DefaultExtension() const override { return QStringLiteral("txt"); }
    void OnBrowse() override;
    bool WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                   QString* error) override;
    QString DoneText() const override { return transfer::kSendListDoneText; }

    // The ticked field ids top to bottom and the trimmed file name; empty list after a
    // refusal was shown.
    QList<int> ImportFieldsAndName(QString* name);
    bool CheckDuplicatesTicked() const;
    // Runs the duplicate warning for "name,mobile" and returns its answers.
    DuplicateAnswer AskDuplicate(const QString& text);
    // Shows "现正处理->%d" every so often while a long file runs.
    void ShowProgress(int read);

    CBookPage* m_page;
    TextDialogIds m_ids;
    bool m_import = true;
    TextBook m_book = TextBook::Dealer;
};

}  // namespace custbook
