#pragma once
// Dialog 149 "用户信息": the account information of reply 37 (balances, service numbers,
// expiry, account manager) and what the user may change of it (signature, forwarding and the
// two forwarding lists). OK gives the body of request 38.
#include "selfservice/UserInfo.h"
#include "selfservice/ui/ForwardUserList.h"

#include <QByteArray>
#include <QDialog>

#include <cstdint>
#include <memory>

class CReportCtrl;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;

class DLG_MsgSetup : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 149,
        IDC_CORP_ID = 1144, IDC_CORP_NAME = 1127, IDC_EXPIRY = 1133, IDC_CORP_SMS = 1130, IDC_CORP_MMS = 1138,
        IDC_LOGIN_NAME = 1132, IDC_USER_SMS = 1135, IDC_USER_MMS = 1139, IDC_USER_SERVICE = 1136,
        IDC_SIGNATURE = 1171, IDC_CORP_ID2 = 1128, IDC_CORP_SERVICE = 1131,
        IDC_MANAGER1 = 1140, IDC_MANAGER2 = 1142, IDC_MANAGER3 = 1141, IDC_MANAGER4 = 1143,
        IDC_FORWARD_PERSONAL = 1176, IDC_LISTED_ONLY = 1177, IDC_LONG_SMS = 1178, IDC_FORWARD_CORP = 1174,
        IDC_SIGNATURE_ON = 1137, IDC_PERSONAL_LIST = 1134, IDC_CORP_LIST = 1129,
        IDC_PUBLIC_GROUP = 1223, IDC_MANAGER_GROUP = 1802,
        IDC_CORP_SMS_LABEL = 1224, IDC_CORP_MMS_LABEL = 1225, IDC_USER_MMS_LABEL = 1673,
    };
    enum : int { ID_CORP_ADD = 1274, ID_PERSONAL_ADD = 1284 };   // first of four commands each
    enum : uint32_t { RIGHT_SEND_ACCOUNTS = 0x80, RIGHT_SEND = 0x100, RIGHT_RECEIVE_FORWARD = 0x400 };

    // `role` and `rights` of the logged-in account.
    DLG_MsgSetup(QWidget* parent, int role, uint32_t rights);
    ~DLG_MsgSetup() override;

    // The body of reply 37 (copied); false when it is shorter than its head.
    bool SetInfo(QByteArrayView body);
    // Fills the controls as the dialog opens; DoModal runs it first.
    void OnInitDialog();
    int DoModal();
    void OnOK();
    void accept() override { OnOK(); }
    // The body of request 38 after IDOK.
    QByteArray Request() const { return m_request; }

    // Check-box rules, run when the boxes are clicked.
    void OnForwardCorpClicked();
    void OnForwardPersonalClicked();
    void OnSignatureClicked();
    // The pop-up menu of list 1129 or 1134; nothing without the list's rights. The caller owns it.
    QMenu* ListMenu(int listId);
    void OnCommand(int id);

    CReportCtrl* CorpList() const;
    CReportCtrl* PersonalList() const;

private:
    bool HasCorpListRights() const;
    bool HasPersonalListRights() const;
    void PopupMenu(int listId, const QPoint& globalPos);
    QLineEdit* AddEdit(int id, bool readOnly = true);

    int m_role;
    uint32_t m_rights;
    std::optional<selfservice::UserInfoReply> m_info;
    QByteArray m_request;

    QGroupBox* m_publicGroup = nullptr;
    QCheckBox* m_signatureOn = nullptr;
    QCheckBox* m_forwardCorp = nullptr;
    QCheckBox* m_forwardPersonal = nullptr;
    QCheckBox* m_listedOnly = nullptr;
    QCheckBox* m_longSms = nullptr;
    QLineEdit* m_signature = nullptr;
    std::unique_ptr<selfservice::ForwardUserList> m_corpList;
    std::unique_ptr<selfservice::ForwardUserList> m_personalList;
};
