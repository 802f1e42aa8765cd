#pragma once
// The small pages and dialogs: the lottery log (page 13), the recharge records (page 33), the
// region lookup, the referral dialogs, the bridge number entry and the bus-company message
// builder behind the SMS list's hidden button.
#include <QDialog>
#include <QString>

#include <functional>

class CMainFrame;
class CPage;
class CReportCtrl;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace postlogin {
struct SessionServices;
}

namespace small {

// Registers pages 13 and 33 with the page host, the bridge page's entry dialog and the SMS
// list's message builder.
void RegisterSmallPages();
// The main frame's hooks of the referral dialogs and the region lookup.
void RegisterSmallDialogs(postlogin::SessionServices& services, CMainFrame* frame);

}  // namespace small

// The region lookup (template 296 "手机号段归属地查询(仅供参考)"): stays open for further
// look-ups; each one empties the result and sends request 2014.
class DLG_HDQuery : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 296, IDC_INPUT = 1570, IDC_RESULT = 1370 };
    DLG_HDQuery(std::function<bool(uint32_t code, QByteArray body)> send, QWidget* parent = nullptr);
    void SetResult(const QString& text);
    void OnOK();

private:
    std::function<bool(uint32_t, QByteArray)> m_send;
    QLineEdit* m_input = nullptr;
    QLineEdit* m_result = nullptr;
};
