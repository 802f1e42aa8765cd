#pragma once
// Dialog 197 "查看信息": the personal data the platform asks the user to review (reply 102):
// name, nickname, phone, mobile, the SMS signature and the forwarding list. OK gives the body
// of request 103.
#include "selfservice/PersonalSettings.h"
#include "selfservice/ui/ForwardUserList.h"

#include <QByteArray>
#include <QDialog>

#include <memory>
#include <optional>

class CReportCtrl;
class QCheckBox;
class QLineEdit;
class QMenu;

class DLG_MsgSetup2 : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 197,
        IDC_NAME = 1306, IDC_NICKNAME = 1307, IDC_PHONE = 1308, IDC_MOBILE = 1309, IDC_BALANCE = 1310,
        IDC_SIGNATURE_ON = 1311, IDC_SIGNATURE = 1312, IDC_FORWARD = 1421, IDC_LIST = 1422,
    };
    enum : int { ID_ADD = 1284 };   // first of four commands

    explicit DLG_MsgSetup2(QWidget* parent = nullptr);
    ~DLG_MsgSetup2() override;

    // The body of reply 102 (copied); false when it is shorter than its head.
    bool SetInfo(QByteArrayView body);
    void OnInitDialog();
    int DoModal();
    void OnOK();
    void accept() override { OnOK(); }
    // The body of request 103 after IDOK.
    QByteArray Request() const { return m_request; }

    void OnSignatureClicked();
    // The list's pop-up menu (no rights needed); the caller owns it.
    QMenu* ListMenu() { return m_list->BuildMenu(); }
    void OnCommand(int id) { m_list->OnCommand(id); }
    CReportCtrl* List() const { return m_list->List(); }

private:
    QLineEdit* AddEdit(int id, int maxLength);

    std::optional<selfservice::PersonalSettingsReply> m_info;
    QByteArray m_request;
    QCheckBox* m_signatureOn = nullptr;
    QCheckBox* m_forward = nullptr;
    std::unique_ptr<selfservice::ForwardUserList> m_list;
};
