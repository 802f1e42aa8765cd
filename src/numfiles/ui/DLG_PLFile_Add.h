#pragma once
// The number-file upload dialog (template 331 "上传号码文件"): imports numbers (each with its own
// message in the two-field mode) into a working store, writes them as the file MobileFile.dat
// in the data folder's "Temp" and uploads that file in chunks, one chunk in flight at a time,
// each taken at the offset the server reports.
#include "numfiles/NumberFiles.h"
#include "platform/ui/ModalRun.h"
#include "numfiles/NumberStore.h"
#include "transfer/import/ImportRecords.h"

#include <QDialog>

#include <functional>
#include <optional>

class CFPLFile;
class QCheckBox;
class QCloseEvent;
class QLineEdit;
class QProgressBar;
class QPushButton;
namespace dispatch {
struct ReplyBlock;
}
namespace platform {
class WindowTimers;
}

class DLG_PLFile_Add : public QDialog, public IImportSink {
    Q_OBJECT
public:
    enum : int {
        IDD = 331,
        IDC_DESCRIPTION = 1711,
        IDC_COUNT = 1708,
        IDC_IMPORT = 1709,
        IDC_SKIP_DUPLICATES = 1713,
        IDC_SKIP_BLACKLISTED = 1714,
        IDC_WITH_MESSAGES = 1715,
        IDC_UPLOAD = 1710,
        IDC_PROGRESS = 1881,
    };
    static inline const QString kFileName = QStringLiteral("MobileFile.dat");

    // Writes the rows as the file at `path`; false with the reason in *error.
    using FileWriter = std::function<bool(const std::vector<numfiles::NumberRow>& rows, const QString& path, QString* error)>;

    explicit DLG_PLFile_Add(CFPLFile* owner);
    ~DLG_PLFile_Add() override;
    int DoModal() { return platform::RunModal(*this); }

    // One imported row: the sink of import target 10.
    void AddNumber(const NumberFileEntry& row);
    void ImportNumber(const NumberFileEntry& row, int) override { AddNumber(row); }
    // Replies 2058 and 2059: 1; 0 for any other code.
    int OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body);

    void OnTimer(unsigned id);
    void OnImportNumbers();
    void OnUpload();
    // The close box: asks first with imported numbers and no upload running; true when closed.
    bool OnClose();

    // What tests look at and replace.
    bool IsReady() const { return m_ready; }
    bool IsUploading() const { return m_uploading; }
    int Count() const { return m_store.Count(); }
    QString FilePath() const { return m_path; }
    platform::WindowTimers* Timers() const { return m_timers; }
    void SetImportRunner(std::function<void(DLG_PLFile_Add*)> runner) { m_importRunner = std::move(runner); }
    // Replaces the writer of the number file; an empty one restores the Jet writer.
    static void SetFileWriter(FileWriter writer);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildNumberFile();
    void SendNextChunk();
    void StopUpload();
    void ShowCount();
    void Error(const QString& text);

    CFPLFile* m_owner;
    platform::WindowTimers* m_timers = nullptr;
    numfiles::NumberStore m_store;
    numfiles::ImportFilters m_filters;
    std::optional<numfiles::UploadCursor> m_cursor;
    QString m_path;
    bool m_ready = false;
    bool m_uploading = false;
    bool m_asked = false;
    std::function<void(DLG_PLFile_Add*)> m_importRunner;

    QLineEdit* m_description = nullptr;
    QLineEdit* m_count = nullptr;
    QPushButton* m_import = nullptr;
    QCheckBox* m_skipDuplicates = nullptr;
    QCheckBox* m_skipBlacklisted = nullptr;
    QCheckBox* m_withMessages = nullptr;
    QPushButton* m_upload = nullptr;
    QProgressBar* m_progress = nullptr;
};
