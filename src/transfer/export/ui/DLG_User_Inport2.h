#pragma once
// "导出地址本(*.txt , *.csv)": writes the contacts of a book group, or login accounts, to a
// comma-separated text file whose fields and order the user chooses.
#include "transfer/export/ui/ExportDialog.h"

class CAdoRecordSet;

class DLG_User_Inport2 : public transfer::ExportDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 282,
        IDC_FILE = 1145,
        IDC_BROWSE = 1146,
        IDC_FIELDS = 1147,
        IDC_FILE_GROUP = 1148,
        IDC_FIELD_GROUP = 1149,
        IDC_ALL = 1150,
        IDC_NONE = 1151,
        IDC_HEADER = 1350,
        IDC_RECORD_SEPARATOR = 1225,
        IDC_FIELD_SEPARATOR = 1226,
    };
    explicit DLG_User_Inport2(QWidget* parent = nullptr);

    // Kind 0 accounts (users), 2 public book (gaddress), else personal book (paddress); with
    // `all` every contact row of the table, else the direct members of `groupCode` (empty:
    // the book's root). The query runs on `rs`.
    void SetSource(CAdoRecordSet* rs, const QString& groupCode, int kind, int all);
    void SetDefaultFileName(const QString& name) { m_defaultName = name; }

protected:
    QString BrowseTitle() const override { return QStringLiteral("选择导出发送列表的文件"); }
    QString BrowseStartName() const override;
    QString DefaultExtension() const override { return QStringLiteral("csv"); }
    bool WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                   QString* error) override;
    QString DoneText() const override { return transfer::kSendListDoneText; }

private:
    CAdoRecordSet* m_rs = nullptr;
    QString m_groupCode;
    int m_kind = 0;
    int m_all = 0;
    QString m_defaultName;
};
