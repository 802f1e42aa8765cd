#pragma once
// Card recharge (template 196 "充值"): the user types the card's 16-digit password and
// presses 充 值; request 235 goes out and the button stays disabled until the platform's
// answer. The main frame opens it with command 32788 and hands it reply 235 while it is open.
#include <QByteArrayView>
#include <QDialog>

class CMainFrame;
class QLineEdit;
class QPushButton;

namespace postlogin {
struct SessionServices;
}

class DLG_CJCard : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 196, IDC_PASSWORD = 1305 };
    explicit DLG_CJCard(CMainFrame* frame, QWidget* parent = nullptr);

    // The main frame's hook that hands reply 235 to the open recharge dialog.
    static void Register(postlogin::SessionServices& services, CMainFrame* frame);

    void OnOK();
    // Reply 235: above 0 tells "充值成功" and closes with IDOK; otherwise "充值不成功" and
    // the button is enabled again.
    void OnRechargeReply(QByteArrayView body);

    QPushButton* RechargeButton() const { return m_button; }
    QLineEdit* PasswordEdit() const { return m_edit; }

private:
    CMainFrame* m_pFrame = nullptr;
    QPushButton* m_button = nullptr;
    QLineEdit* m_edit = nullptr;
};
