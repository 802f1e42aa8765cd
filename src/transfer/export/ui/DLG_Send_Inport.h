#pragma once
// Writes the recipients of a send window (SMS, fax, MMS send list, group members) to a text
// file. It can also read such a file into the SMS send list (the import mode, which the
// client's windows switch off before they show the dialog).
#include "shell/sendlist/RecipientRecord.h"
#include "transfer/export/ui/ExportDialog.h"

#include <functional>

class CReportCtrl;

class DLG_Send_Inport : public transfer::ExportDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 158,
        IDC_FILE = 1140,
        IDC_BROWSE = 1141,
        IDC_FIELDS = 1142,
        IDC_FILE_GROUP = 1143,
        IDC_FIELD_GROUP = 1144,
        IDC_RECORD_SEPARATOR = 1227,
        IDC_FIELD_SEPARATOR = 1228,
        IDC_ALL = 1282,
        IDC_NONE = 1284,
    };
    using RecipientSink = std::function<void(const RecipientRecord& record, int row)>;

    // `list`: the recipient list of the window that opens the dialog; it must stay open
    // while the dialog runs.
    DLG_Send_Inport(QWidget* parent, CReportCtrl* list);
    void SetImport(int import);
    void SetListKind(int kind);
    // Call before DoModal; each rebuilds the field list.
    // Import mode: where the recipients read go (the SMS send list's AddRecipient).
    void SetRecipientSink(RecipientSink sink) { m_sink = std::move(sink); }

public slots:
    void accept() override;

protected:
    QString BrowseTitle() const override;
    QString BrowseStartName() const override;
    QString DefaultExtension() const override { return QStringLiteral("txt"); }
    void OnBrowse() override;
    bool WriteFile(transfer::ExportTextFile& file, const QList<int>& ids, int* records, qint64* bytes,
                   QString* error) override;
    QString DoneText() const override { return transfer::kSendListDoneText; }

private:
    void Setup();
    void RunImport();

    CReportCtrl* m_list = nullptr;
    int m_import = 1;
    int m_kind = 0;
    RecipientSink m_sink;
};
