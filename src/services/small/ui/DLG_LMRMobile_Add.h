#pragma once
// The website-bridge number editor (template 280 "编辑Lumora手机号码"): name, mobile number
// and the enabled flag of one number (mode 0), or the number and its two link codes, read-only
// (mode 1).
#include "services/forms/LmrMobile.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class DLG_LMRMobile_Add : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 280,
        IDC_NAME = 1544,
        IDC_MOBILE = 1543,
        IDC_ENABLED = 1550,
        IDC_NORMAL_LINK = 1545,
        IDC_POPUP_LINK = 1546,
        IDC_LINK_GROUP = 1547,
        IDC_NORMAL_LABEL = 1548,
        IDC_POPUP_LABEL = 1549,
    };
    explicit DLG_LMRMobile_Add(QWidget* parent = nullptr);
    // Before exec: the number and the mode (0 edit, 1 link codes).
    void SetRecord(const forms::LmrMobileRecord& record, int mode);
    // After OK: the number with the edited name, mobile and enabled flag.
    forms::LmrMobileRecord Record() const { return m_record; }
    void OnOK();

    // The bridge's web host (setting "LmrBridgeAddress"; http or https only).
    static QString BridgeHost();
    static QString NormalLink(int32_t id);
    static QString PopupLink(int32_t id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    forms::LmrMobileRecord m_record{};
    int m_mode = 0;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_mobile = nullptr;
    QCheckBox* m_enabled = nullptr;
    QGroupBox* m_linkGroup = nullptr;
    QLineEdit* m_normal = nullptr;
    QLineEdit* m_popup = nullptr;
};
