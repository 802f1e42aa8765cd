#pragma once
// The about box (dialog 100, "关于 Pravlen"): program icon, product line with the build date,
// company link (1109), hotline (1108), support e-mail link (1105) and a static line (1339).
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    enum : int { IDC_HOTLINE = 1108, IDC_COMPANY = 1109, IDC_EMAIL = 1105, IDC_PRODUCT = 1339 };

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

private:
    void OnInitDialog();
};
