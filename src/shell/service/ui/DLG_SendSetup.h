#pragma once
// "系统设置": the sending, clean-up, notification, update and add-in options of the settings
// record. Edits a copy of the settings (and reads the login extension's
// LocalPlacementAllowed); the caller takes the copy back after OK.
#include "foundation/ConnectionSettings.h"
#include "platform/ui/ModalRun.h"
#include "shell/LoginExtension.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class DLG_SendSetup : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 211,
        IDC_SUBMIT_SPEED = 1363,
        IDC_RESEND = 1364,
        IDC_AUTO_MATCH = 1365,
        IDC_SIGNATURE_POS = 1366,
        IDC_BEEP = 1506,
        IDC_AUTO_UPDATE = 1507,
        IDC_CLEAN_INTERVAL = 1508,
        IDC_CLEAN_UNSENT = 1509,
        IDC_CLEAN_SENT = 1510,
        IDC_ADDIN = 1511,
        IDC_CLEAN_RECEIVED = 1512,
        IDC_CLEAN_SENDLOG = 1513,
        IDC_AUTO_DELETE = 1514,
        IDC_CLEAN_NOW = 1515,
        IDC_ADDIN_MENU = 1516,
        IDC_PREVIEW_ROWS = 1517,
        IDC_ADDIN_TOOLBAR = 1518,
        IDC_DEFAULT_NAME = 1519,
        IDC_DEFAULT_NICKNAME = 1520,
        IDC_DEFAULT_MEMO = 1521,
        IDC_POPUP = 1522,
        IDC_FEEDBACK = 1558,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    static constexpr int kNameChars = 15;      // typed
    static constexpr int kStoredNameChars = 7;
    static constexpr int kMaxDays = 1000;
    static constexpr int kMaxPreviewRows = 99999999;

    explicit DLG_SendSetup(QWidget* parent = nullptr);
    ~DLG_SendSetup() override;

    // Copies both records into the dialog and shows their values; called before DoModal.
    void SetSettings(const ConnectionSettings& settings, const LoginExtension& extension);
    // The edited settings, read after DoModal returned OK.
    const ConnectionSettings& GetSettings() const { return m_settings; }
    // Set by 立即优化; read by the caller after OK.
    bool CleanNow() const { return m_bCleanNow; }
    int DoModal() { return platform::RunModal(*this); }

    void OnCleanNow();
    void OnFeedback();
    void OnAddinSwitch();

public slots:
    void accept() override;

private:
    void Fill();
    // The controls' values into the copy; false (with the range message, the dialog kept
    // open) when a number is outside its range.
    bool TakeValues();

    ConnectionSettings m_settings{};
    LoginExtension m_extension{};
    bool m_bCleanNow = false;

    QComboBox* m_speed = nullptr;
    QCheckBox* m_resend = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_nickName = nullptr;
    QLineEdit* m_memo = nullptr;
    QCheckBox* m_autoMatch = nullptr;
    QComboBox* m_signaturePos = nullptr;
    QLineEdit* m_cleanInterval = nullptr;
    QLineEdit* m_autoDelete = nullptr;
    QCheckBox* m_cleanUnsent = nullptr;
    QCheckBox* m_cleanSent = nullptr;
    QCheckBox* m_cleanReceived = nullptr;
    QCheckBox* m_cleanSendLog = nullptr;
    QLineEdit* m_previewRows = nullptr;
    QCheckBox* m_beep = nullptr;
    QCheckBox* m_popup = nullptr;
    QCheckBox* m_autoUpdate = nullptr;
    QCheckBox* m_addin = nullptr;
    QCheckBox* m_addinMenu = nullptr;
    QCheckBox* m_addinToolbar = nullptr;
};
