#pragma once
// What the export dialogs share: a file-name field with a browse button, a field list in
// which the user ticks the fields and drags them into the file's order, "全 选" and "清空",
// optional header and selected-only boxes, "导 出" and "取 消". The export button checks the
// fields and the name, creates the file under a temporary name, lets the dialog write its
// lines, puts the file in place and reports the counts; any failure leaves the dialog open
// with no file written.
#include "transfer/export/ExportText.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QList>
#include <QString>

class CSortList;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace transfer {

struct ExportDialogSpec {
    int idd = 0;
    QString caption;
    int editId = 0, browseId = 0, listId = 0, allId = 0, noneId = 0;
    int headerId = 0;      // 0: no header box
    QString headerText = QStringLiteral("增加字段头");
    int selectedId = 0;    // 0: no selected-only box
    int fileGroupId = 0, fieldGroupId = 0;
    QString fileGroupText = QStringLiteral("导出txt/csv文件名");
    QString fieldGroupText = QStringLiteral("导出字段与顺序(拖动选择,打勾为导出字段)");
    QString browseText = QStringLiteral("...");
    // Hidden separator lists (0: none).
    int recordSeparatorId = 0, fieldSeparatorId = 0;
    QStringList recordSeparators, fieldSeparators;
};

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    enum : int { IDOK_BUTTON = 1, IDCANCEL_BUTTON = 2 };
    int DoModal() { return platform::RunModal(*this) == QDialog::Accepted ? 1 : 2; }

    CSortList* FieldList() const { return m_fields; }
    QLineEdit* FileEdit() const { return m_edit; }

public slots:
    void accept() override;

protected:
    ExportDialog(const ExportDialogSpec& spec, QWidget* parent);

    // Rebuilds the field list: (id, title) rows, all ticked when `tickAll`, fixed row `fixed`.
    void FillFields(const QList<QPair<int, QString>>& fields, int fixed, bool tickAll);
    bool HeaderTicked() const;
    bool SelectedOnly() const;
    QGroupBox* FileGroup() const { return m_fileGroup; }
    QGroupBox* FieldGroup() const { return m_fieldGroup; }
    QPushButton* OkButton() const { return m_ok; }
    QComboBox* RecordSeparators() const { return m_recordSeparators; }
    QComboBox* FieldSeparators() const { return m_fieldSeparators; }

    // The save dialog: title, start name, default extension.
    virtual QString BrowseTitle() const = 0;
    virtual QString BrowseStartName() const = 0;
    virtual QString DefaultExtension() const = 0;
    virtual void OnBrowse();
    // Writes the lines of the ticked fields `ids`; false with `error` when the data could
    // not be read. `bytes` is the byte total of the success message.
    virtual bool WriteFile(ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes, QString* error) = 0;
    virtual QString DoneText() const = 0;
    // The checks and the export of the OK button.
    void RunExport();

    static QString BrowseFilter();

private:
    ExportDialogSpec m_spec;
    CSortList* m_fields = nullptr;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_header = nullptr;
    QCheckBox* m_selected = nullptr;
    QGroupBox* m_fileGroup = nullptr;
    QGroupBox* m_fieldGroup = nullptr;
    QPushButton* m_ok = nullptr;
    QComboBox* m_recordSeparators = nullptr;
    QComboBox* m_fieldSeparators = nullptr;
};

}  // namespace transfer
