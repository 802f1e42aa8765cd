#pragma once
// The authentication-list import "导入鉴权列表(*.txt,*.csv)" (dialog 262): the file, the record
// and field separators, the field order (手机号码 always taken) and whether the entries allow
// or forbid. OK reads the whole file off the user-interface thread, the group box counting the
// entries taken, and ends with them in Entries().
#include "services/reminders/AuthImport.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

class CSortList;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

class DLG_QueryFilt_Inport : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 262, IDC_FILE = 1351, IDC_BROWSE = 1353, IDC_RECORD_SEP = 1225, IDC_FIELD_SEP = 1226,
                 IDC_FIELDS = 1354, IDC_CHECK_ALL = 1355, IDC_UNCHECK_ALL = 1356, IDC_ALLOW = 1503,
                 IDC_FORBID = 1504, IDC_FILE_GROUP = 1505 };

    explicit DLG_QueryFilt_Inport(QWidget* page = nullptr);
    int DoModal() { return platform::RunModal(*this); }
    void accept() override;

    // The entries read by the last OK, in file order.
    const reminders::AuthEntryList& Entries() const { return m_entries; }
    reminders::AuthEntryList TakeEntries() { return std::move(m_entries); }

private:
    void OnBrowse();

    reminders::AuthEntryList m_entries;
    QLineEdit* m_file;
    QComboBox* m_recordSep;
    QComboBox* m_fieldSep;
    CSortList* m_fields;
    QRadioButton* m_allow;
    QRadioButton* m_forbid;
    QGroupBox* m_fileGroup;
};
