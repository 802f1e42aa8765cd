#pragma once
// The white-list dialog (template 345 "白名单管理"): the totals of the enterprise's white list
// on the server, the look-up of one number with its delete and reset, adding one number, and
// the upload of imported numbers in batches of 128, one batch in flight at a time.
#include "services/whitelist/WhiteList.h"
#include "transfer/import/ImportRecords.h"

#include <QDialog>

#include <functional>

class CAdoConnection;
class CMainFrame;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace postlogin {
struct SessionServices;
}

// What the dialog needs of the session: its ids, the request sender and the local database
// (for the blacklist filter).
struct WhiteListSession {
    int32_t corpId = 0;
    int32_t userId = 0;
    std::function<bool(uint32_t code, QByteArray body)> send;
    CAdoConnection* database = nullptr;
};

class DLG_White2 : public QDialog, public IImportSink {
    Q_OBJECT
public:
    enum : int {
        IDD = 345,
        IDC_NUMBER = 1807,
        IDC_STATE = 1808,
        IDC_JOINED = 1809,
        IDC_TOTAL = 1812,
        IDC_PASSED = 1810,
        IDC_PENDING = 1811,
        IDC_QUERY = 1711,
        IDC_ADD = 1716,
        IDC_DELETE = 1712,
        IDC_RESET = 1715,
        IDC_IMPORTED = 1708,
        IDC_IMPORT = 1709,
        IDC_FILTER_BLACKLIST = 1714,
        IDC_REREPORT = 1806,
        IDC_UPLOAD = 1710,
        IDC_PROGRESS = 1881,
    };

    DLG_White2(WhiteListSession session, QWidget* parent = nullptr);
    ~DLG_White2() override;

    // The 2118 reply that opened the dialog (copied).
    void SetQueryResult(QByteArrayView reply);
    // Replies 2118, 2119 and 2120 while the dialog is open.
    void OnServerReply(uint32_t code, QByteArrayView body);
    // One imported row (its number in the mobile field): the sink of import target 12.
    void AddNumber(const _PAddress& row);
    void ImportAddress(const _PAddress& row, int) override { AddNumber(row); }

    void OnQuery();
    void OnAdd();
    void OnDelete();
    void OnReset();
    void OnImport();
    void OnUpload();
    void OnNumberChange();
    // The close box and Esc: asks first while uploading or with imported numbers; true when
    // the dialog closed.
    bool OnClose();
    void reject() override;
    void done(int result) override;

    // What tests look at.
    bool IsUploading() const { return m_uploading; }
    int ImportedCount() const { return m_set.Count(); }
    const whitelist::UploadSet& Numbers() const { return m_set; }
    // The import step (the import wizard by default).
    void SetImportRunner(std::function<void(DLG_White2*)> runner) { m_importRunner = std::move(runner); }

    // Makes the dialog the main frame opens on a 2118 reply and routes the later replies to it.
    static void Register(postlogin::SessionServices& services, CMainFrame* frame);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowTotals(int32_t total, int32_t passed, int32_t pending);
    void ClearQueryState();
    void SendStoredEdit(int32_t operation);
    void UploadNextBatch();
    void StopUpload(bool announce);
    void OnQueryReply(QByteArrayView body);
    void OnEditReply(QByteArrayView body);
    void OnUploadReply(QByteArrayView body);
    bool Send(uint32_t code, QByteArray body);

    WhiteListSession m_session;
    whitelist::WhiteQueryReply m_opened{};
    whitelist::WhiteQueryReply m_found{};   // the last query whose number has a record
    whitelist::UploadSet m_set;
    bool m_filterBlacklist = false;
    bool m_reReport = false;
    bool m_uploading = false;
    int m_total = 0;
    int m_next = 0;
    int m_accepted = 0;
    int m_refused = 0;
    bool m_closing = false;
    std::function<void(DLG_White2*)> m_importRunner;

    QLineEdit* m_number = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_joined = nullptr;
    QLabel* m_totalText = nullptr;
    QLabel* m_passedText = nullptr;
    QLabel* m_pendingText = nullptr;
    QPushButton* m_query = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_reset = nullptr;
    QLineEdit* m_imported = nullptr;
    QPushButton* m_import = nullptr;
    QCheckBox* m_filter = nullptr;
    QCheckBox* m_reReportBox = nullptr;
    QPushButton* m_upload = nullptr;
    QProgressBar* m_progress = nullptr;
};
