#pragma once
// "Linvora设置": the phone-box options of the settings record. Edits a copy of the whole
// record, which the caller puts in before DoModal and takes out after OK.
#include "foundation/ConnectionSettings.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

class DLG_UBox_Setup : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 333,
        IDC_POPUP_ON_LIFT = 1731,
        IDC_HIDE_ON_HANG_UP = 1732,
        IDC_POPUP_INCOMING = 1733,
        IDC_POPUP_OUTGOING = 1734,
        IDC_AUTO_RECORD = 1735,
        IDC_ENABLED = 1736,
        IDC_MIN_RECORD_SECONDS = 1737,
        IDC_LOCAL_AREA_CODE = 1738,
        IDC_OUTGOING_DELAY = 1739,
        IDC_INCOMING_PREFIXES = 1740,
        IDC_OUTGOING_PREFIXES = 1741,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    static constexpr int kMinRecordSeconds = 0;
    static constexpr int kMaxRecordSeconds = 30;
    static constexpr int kMinOutgoingDelay = 4;
    static constexpr int kMaxOutgoingDelay = 20;
    static constexpr int kTextChars = 6;

    explicit DLG_UBox_Setup(QWidget* parent = nullptr);
    ~DLG_UBox_Setup() override;

    // Copies the record and shows its phone-box fields.
    void SetSettings(const ConnectionSettings& settings);
    // The record as edited (unchanged unless OK was accepted).
    const ConnectionSettings& Settings() const { return m_settings; }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    // Checks the controls; on a bad value says what is wrong, puts the focus on the control
    // and keeps the dialog open. Otherwise copies the values back and closes with OK.
    void accept() override;

private:
    bool Refuse(QLineEdit* edit, const QString& text);

    ConnectionSettings m_settings{};
    QCheckBox* m_enabled = nullptr;
    QCheckBox* m_popupOnLift = nullptr;
    QCheckBox* m_hideOnHangUp = nullptr;
    QCheckBox* m_popupIncoming = nullptr;
    QCheckBox* m_popupOutgoing = nullptr;
    QCheckBox* m_autoRecord = nullptr;
    QLineEdit* m_minRecordSeconds = nullptr;
    QLineEdit* m_localAreaCode = nullptr;
    QLineEdit* m_outgoingDelay = nullptr;
    QLineEdit* m_incomingPrefixes = nullptr;
    QLineEdit* m_outgoingPrefixes = nullptr;
};
