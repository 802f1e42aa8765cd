#pragma once
// "MAS设置": sending through a MAS gateway (on or off, range, counter, limits) and the gateway
// account. Edits a copy of the whole settings record and hands it back after OK.
#include "foundation/ConnectionSettings.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace postlogin {
struct SessionServices;
}

class DLG_MasSetup : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 300,
        IDC_ENABLED = 1592,
        IDC_RANGE = 1593,
        IDC_ADDRESS = 1594,
        IDC_API_CODE = 1595,
        IDC_USER = 1596,
        IDC_PASSWORD = 1597,
        IDC_DATABASE = 1598,
        IDC_SENT_COUNT = 1599,
        IDC_RESET_COUNT = 1600,
        IDC_MAX_CHARS = 1601,
        IDC_SIGNATURE = 1602,
        IDC_MONTHLY_LIMIT = 1603,
        IDC_OUTSIDE_NUMBERS = 1616,
        IDOK_BUTTON = 1,
        IDCANCEL_BUTTON = 2,
    };
    static constexpr int kAddressChars = 22;
    static constexpr int kAccountChars = 7;
    static constexpr int kMonthlyLimitMax = 9999999;
    static constexpr int kMinChars = 30;
    static constexpr int kMaxChars = 70;

    explicit DLG_MasSetup(QWidget* parent = nullptr);
    ~DLG_MasSetup() override;

    void SetSettings(const ConnectionSettings& settings);
    void GetSettings(ConnectionSettings* settings) const { *settings = m_settings; }
    int DoModal() { return platform::RunModal(*this); }

    void OnResetCount();

public slots:
    void accept() override;

private:
    void Fill();
    // Takes the controls' values into the copy; false (with a message and the focus on the
    // control) when a number is not acceptable.
    bool TakeValues();

    ConnectionSettings m_settings{};
    QCheckBox* m_enabled = nullptr;
    QComboBox* m_range = nullptr;
    QCheckBox* m_outside = nullptr;
    QCheckBox* m_signature = nullptr;
    QLineEdit* m_monthlyLimit = nullptr;
    QLineEdit* m_maxChars = nullptr;
    QLineEdit* m_sentCount = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_apiCode = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_database = nullptr;
};

namespace sms {

// Lets the main frame's "MAS发送设置" command open the dialog on a copy of its settings.
void RegisterMasSetup(postlogin::SessionServices& services, QWidget* parent);

}  // namespace sms
