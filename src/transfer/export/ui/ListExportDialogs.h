#pragma once
// The exports of what the list pages show: received SMS (209), saved SMS, MMS and fax send
// lists (304), the SMS send log (210) and the SMS query log (256). Each walks the rows of the
// page's list; the three database dialogs read each row's record by the row's item value
// with one prepared statement for the whole export.
#include "transfer/export/ui/ExportDialog.h"

class CAdoRecordSet;
class CReportCtrl;

namespace transfer {

class ListExportDialog : public ExportDialog {
    Q_OBJECT
public:
    // The page's record set and the list whose rows are exported.
    void SetSource(CAdoRecordSet* rs, CReportCtrl* list)
    {
        m_rs = rs;
        m_list = list;
    }

protected:
    ListExportDialog(const ExportDialogSpec& spec, QWidget* parent) : ExportDialog(spec, parent) {}
    struct Field {
        int id;
        QString listTitle;
        QString headerTitle;
    };
    void SetFields(const std::vector<Field>& fields, int fixed);
    QString BrowseTitle() const override { return QStringLiteral("选择导出列表的文件"); }
    QString DefaultExtension() const override { return QStringLiteral("txt"); }
    bool WriteFile(ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes, QString* error) override;

    // The database dialogs: the statement of a row's record and the fields it reads.
    virtual QString RowQuery() const { return {}; }
    virtual QStringList RowColumns() const { return {}; }
    // A row whose record is missing: true writes an empty line (counted), false skips it.
    virtual bool EmptyLineForMissing() const { return true; }
    // The value of field `id` for list row `row` (the record read, when there is one).
    virtual QString FieldValue(int id, int row, const class KeyedRowReader* record) const = 0;

    CAdoRecordSet* m_rs = nullptr;
    CReportCtrl* m_list = nullptr;

private:
    std::vector<Field> m_fieldTable;
};

}  // namespace transfer

class DLG_SMSJS_Export : public transfer::ListExportDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 209, IDC_FILE = 1351, IDC_BROWSE = 1353, IDC_FIELDS = 1354, IDC_ALL = 1355, IDC_NONE = 1356,
        IDC_HEADER = 1416, IDC_SELECTED = 1418,
    };
    explicit DLG_SMSJS_Export(QWidget* parent = nullptr);

protected:
    QString BrowseStartName() const override { return QStringLiteral("SmsRecv"); }
    QString DoneText() const override { return transfer::kRecvListDoneText; }
    QString RowQuery() const override;
    QStringList RowColumns() const override;
    bool EmptyLineForMissing() const override { return false; }
    QString FieldValue(int id, int row, const transfer::KeyedRowReader* record) const override;
};

class DLG_SmsList_Export : public transfer::ListExportDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 304, IDC_FILE = 1351, IDC_BROWSE = 1353, IDC_FIELDS = 1354, IDC_ALL = 1355, IDC_NONE = 1356,
        IDC_HEADER = 1416, IDC_SELECTED = 1418,
    };
    explicit DLG_SmsList_Export(QWidget* parent = nullptr);
    // Kind 0 SMS list, 1 MMS list, 2 fax list; the record set is not used.
    void SetSource(CAdoRecordSet* rs, CReportCtrl* list, int kind);

protected:
    QString BrowseStartName() const override;
    QString DoneText() const override { return transfer::kRecvListDoneText; }
    QString FieldValue(int id, int row, const transfer::KeyedRowReader* record) const override;

private:
    int m_kind = 0;
};

class DLG_SMSLog_Export : public transfer::ListExportDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 210, IDC_FILE = 1358, IDC_BROWSE = 1360, IDC_FIELDS = 1359, IDC_ALL = 1361, IDC_NONE = 1362,
        IDC_HEADER = 1414,
    };
    explicit DLG_SMSLog_Export(QWidget* parent = nullptr);
    // `allSent`: the enterprise does not refresh states, so every row reads "发送成功".
    void SetSource(CAdoRecordSet* rs, CReportCtrl* list, int allSent);

protected:
    QString BrowseStartName() const override { return QStringLiteral("SmsLog"); }
    QString DoneText() const override { return transfer::kSendLogDoneText; }
    QString RowQuery() const override;
    QStringList RowColumns() const override;
    QString FieldValue(int id, int row, const transfer::KeyedRowReader* record) const override;

private:
    int m_allSent = 0;
};

class DLG_SmsQueryLog_Export : public transfer::ListExportDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 256, IDC_FILE = 1351, IDC_BROWSE = 1353, IDC_FIELDS = 1354, IDC_ALL = 1355, IDC_NONE = 1356,
        IDC_HEADER = 1416,
    };
    explicit DLG_SmsQueryLog_Export(QWidget* parent = nullptr);

protected:
    QString BrowseStartName() const override { return QStringLiteral("SmsQuery"); }
    QString DoneText() const override { return transfer::kQueryLogDoneText; }
    QString RowQuery() const override;
    QStringList RowColumns() const override;
    QString FieldValue(int id, int row, const transfer::KeyedRowReader* record) const override;
};
