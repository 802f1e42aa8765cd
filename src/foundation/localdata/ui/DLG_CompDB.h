#pragma once
// The warning before data maintenance (dialog 191, "数据维护"): what the maintenance deletes
// and that the program has to be started again. IDOK lets the command go on.
#include <QDialog>

class QPlainTextEdit;

class DLG_CompDB : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 191;
    static constexpr int IDC_NOTE = 1287;

    explicit DLG_CompDB(QWidget* parent = nullptr);
    ~DLG_CompDB() override;

    int DoModal();
    // The text the note shows (lines separated by CR LF).
    static QString NoteText();

private:
    QPlainTextEdit* m_note = nullptr;
};
