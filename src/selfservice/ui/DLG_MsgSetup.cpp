/*
 * Shows an account's data, lets the user edit signature and forwarding, and packs the result into
 * a request body. The order is SetInfo, DoModal, then Request: SetInfo parses the reply into
 * m_info, OnInitDialog copies it to the controls, and OnOK builds m_request from the controls and
 * m_info. Most edits have no member and are found again by control id. The rights bits decide
 * which forwarding list can be used and whether its menu opens, while the role decides whether the
 * enterprise balances are visible.
 */
#include "selfservice/ui/DLG_MsgSetup.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using namespace selfservice;
using platform::Prompts;

namespace {

// Both forwarding lists are built from this text, so a change here alters the two of them.
const QString kColumns = QStringLiteral("序号,60;姓 名,100;手机,150;");

// An id of 0 leaves the label without a control id. Labels that OnInitDialog has to hide need one,
// because it looks them up by id.
QLabel* Label(QWidget* parent, const QString& text, int id = 0)
{
    auto* label = new QLabel(text, parent);
    if (id)
        platform::SetControlId(label, id);
    return label;
}

}  // namespace

// Builds the controls without data; the values arrive in OnInitDialog. The role and rights are
// only stored here and take effect there and in ListMenu.
DLG_MsgSetup::DLG_MsgSetup(QWidget* parent, int role, uint32_t rights) : QDialog(parent), m_role(role), m_rights(rights)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_MsgSetup"));
    setWindowTitle(QStringLiteral("用户信息"));

    // The account's figures, read-only.
    auto* info = new QGridLayout;
    info->addWidget(Label(this, QStringLiteral("企业编号")), 0, 0);
    info->addWidget(AddEdit(IDC_CORP_ID), 0, 1);
    info->addWidget(Label(this, QStringLiteral("有效期")), 0, 2);
    info->addWidget(AddEdit(IDC_EXPIRY), 0, 3);
    info->addWidget(Label(this, QStringLiteral("企业名称")), 1, 0);
    info->addWidget(AddEdit(IDC_CORP_NAME), 1, 1, 1, 3);
    info->addWidget(Label(this, QStringLiteral("企业可用短信"), IDC_CORP_SMS_LABEL), 2, 0);
    info->addWidget(AddEdit(IDC_CORP_SMS), 2, 1);
    info->addWidget(Label(this, QStringLiteral("可用彩信"), IDC_CORP_MMS_LABEL), 2, 2);
    info->addWidget(AddEdit(IDC_CORP_MMS), 2, 3);
    info->addWidget(Label(this, QStringLiteral("登录帐号")), 3, 0);
    info->addWidget(AddEdit(IDC_LOGIN_NAME), 3, 1);
    info->addWidget(Label(this, QStringLiteral("特服号")), 3, 2);
    info->addWidget(AddEdit(IDC_USER_SERVICE), 3, 3);
    info->addWidget(Label(this, QStringLiteral("可用短信")), 4, 0);
    info->addWidget(AddEdit(IDC_USER_SMS), 4, 1);
    info->addWidget(Label(this, QStringLiteral("可用彩信"), IDC_USER_MMS_LABEL), 4, 2);
    info->addWidget(AddEdit(IDC_USER_MMS), 4, 3);

    // Private settings: signature and forwarding to the personal list.
    auto* privateGroup = new QGroupBox(QStringLiteral("私人设置"), this);
    m_signatureOn = new QCheckBox(QStringLiteral("短信签名"), privateGroup);
    m_signature = new QLineEdit(privateGroup);
    // OnOK writes the signature with the same kSignatureChars, so the edit's limit and the
    // record's field must change together.
    platform::LimitText(m_signature, kSignatureChars);
    m_forwardPersonal = new QCheckBox(QStringLiteral("收到短信时自动转发到列表中的号码"), privateGroup);
    m_listedOnly = new QCheckBox(QStringLiteral("仅转发列表中号码"), privateGroup);
    m_longSms = new QCheckBox(QStringLiteral("以长短信方式转发"), privateGroup);
    platform::SetControlId(m_signatureOn, IDC_SIGNATURE_ON);
    platform::SetControlId(m_signature, IDC_SIGNATURE);
    platform::SetControlId(m_forwardPersonal, IDC_FORWARD_PERSONAL);
    platform::SetControlId(m_listedOnly, IDC_LISTED_ONLY);
    platform::SetControlId(m_longSms, IDC_LONG_SMS);
    m_personalList = std::make_unique<ForwardUserList>(privateGroup, IDC_PERSONAL_LIST, kColumns, ID_PERSONAL_ADD);
    m_personalList->List()->setMinimumSize(340, 120);
    auto* signatureRow = new QHBoxLayout;
    signatureRow->addWidget(m_signatureOn);
    signatureRow->addWidget(m_signature, 1);
    auto* privateLayout = new QVBoxLayout(privateGroup);
    privateLayout->addLayout(signatureRow);
    privateLayout->addWidget(m_forwardPersonal);
    auto* flagsRow = new QHBoxLayout;
    flagsRow->addWidget(m_listedOnly);
    flagsRow->addWidget(m_longSms);
    flagsRow->addStretch(1);
    privateLayout->addLayout(flagsRow);
    privateLayout->addWidget(m_personalList->List(), 1);

    // The account manager, four lines top to bottom.
    auto* managerGroup = new QGroupBox(QStringLiteral("我的客户经理"), this);
    platform::SetControlId(managerGroup, IDC_MANAGER_GROUP);
    auto* managerLayout = new QVBoxLayout(managerGroup);
    // The ids are not in numeric order: the second line is IDC_MANAGER2 = 1142 and the third
    // IDC_MANAGER3 = 1141. OnInitDialog uses the same sequence, so Manager[1] lands in the second
    // line.
    for (int id : {IDC_MANAGER1, IDC_MANAGER2, IDC_MANAGER3, IDC_MANAGER4})
        managerLayout->addWidget(AddEdit(id));

    auto* left = new QVBoxLayout;
    left->addLayout(info);
    left->addWidget(privateGroup, 1);
    left->addWidget(managerGroup);
    left->addWidget(platform::OkCancelButtons(this, platform::IDOK, platform::IDCANCEL));

    // The enterprise's settings, right of everything else.
    m_publicGroup = new QGroupBox(QStringLiteral("公用设置"), this);
    platform::SetControlId(m_publicGroup, IDC_PUBLIC_GROUP);
    auto* publicGrid = new QGridLayout;
    publicGrid->addWidget(Label(m_publicGroup, QStringLiteral("企业编号")), 0, 0);
    auto* corpId2 = new QLineEdit(m_publicGroup);
    publicGrid->addWidget(corpId2, 0, 1);
    publicGrid->addWidget(Label(m_publicGroup, QStringLiteral("特服号")), 1, 0);
    auto* corpService = new QLineEdit(m_publicGroup);
    publicGrid->addWidget(corpService, 1, 1);
    // These two edits belong to the public group, so they bypass AddEdit and get their id and
    // read-only state here. Hiding the group hides them as well.
    for (auto [edit, id] : {std::pair{corpId2, int(IDC_CORP_ID2)}, std::pair{corpService, int(IDC_CORP_SERVICE)}}) {
        platform::SetControlId(edit, id);
        edit->setReadOnly(true);
    }
    m_forwardCorp = new QCheckBox(QStringLiteral("收到短信时自动转发到以下号码："), m_publicGroup);
    platform::SetControlId(m_forwardCorp, IDC_FORWARD_CORP);
    m_corpList = std::make_unique<ForwardUserList>(m_publicGroup, IDC_CORP_LIST, kColumns, ID_CORP_ADD);
    auto* publicLayout = new QVBoxLayout(m_publicGroup);
    publicLayout->addLayout(publicGrid);
    publicLayout->addWidget(m_forwardCorp);
    publicLayout->addWidget(m_corpList->List(), 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(m_publicGroup);

    // clicked fires for user action but not for setChecked, so filling the boxes in OnInitDialog
    // triggers none of these handlers and it has to call them itself.
    connect(m_signatureOn, &QCheckBox::clicked, this, [this] { OnSignatureClicked(); });
    connect(m_forwardCorp, &QCheckBox::clicked, this, [this] { OnForwardCorpClicked(); });
    connect(m_forwardPersonal, &QCheckBox::clicked, this, [this] { OnForwardPersonalClicked(); });
    for (auto* list : {m_corpList->List(), m_personalList->List()}) {
        // The id is captured by value so that one handler serves both lists and ListMenu can tell
        // which was clicked.
        const int id = platform::GetControlId(list);
        connect(list, &CReportCtrl::ItemRightClicked, this,
                [this, id](int, int, const QPoint& pos) { PopupMenu(id, pos); });
    }
}

DLG_MsgSetup::~DLG_MsgSetup() = default;

// The edit starts as a child of the dialog; a layout installed on a group box, such as the manager
// group's, moves it into that group. The id matters because OnInitDialog finds the edit through
// it.
QLineEdit* DLG_MsgSetup::AddEdit(int id, bool readOnly)
{
    auto* edit = new QLineEdit(this);
    platform::SetControlId(edit, id);
    edit->setReadOnly(readOnly);
    return edit;
}

CReportCtrl* DLG_MsgSetup::CorpList() const
{
    return m_corpList->List();
}

CReportCtrl* DLG_MsgSetup::PersonalList() const
{
    return m_personalList->List();
}

// A failed parse also clears any earlier m_info. Without it OnInitDialog fills nothing and OnOK
// returns without closing, so check the result before DoModal.
bool DLG_MsgSetup::SetInfo(QByteArrayView body)
{
    m_info = ReadUserInfoReply(body);
    return m_info.has_value();
}

// Both bits are needed: rights of 0x180 pass, while 0x100 or 0x80 alone does not.
bool DLG_MsgSetup::HasCorpListRights() const
{
    return (m_rights & RIGHT_SEND_ACCOUNTS) && (m_rights & RIGHT_SEND);
}

bool DLG_MsgSetup::HasPersonalListRights() const
{
    return (m_rights & RIGHT_RECEIVE_FORWARD) != 0;
}

// Works in a fixed order: copy the values, apply the check-box rules, then let role and rights
// restrict the result. The size is adjusted last, once it is settled which controls are hidden.
void DLG_MsgSetup::OnInitDialog()
{
    if (!m_info)
        return;
    const UserInfoHead& h = m_info->head;
    const auto set = [this](int id, const QString& text) { platform::GetDlgItem<QLineEdit>(this, id)->setText(text); };
    set(IDC_CORP_ID, QString::number(h.CorpID));
    set(IDC_CORP_ID2, QString::number(h.CorpID));
    set(IDC_CORP_NAME, PRAVLEN_WIDE(h, UserInfoHead, CorpName));
    set(IDC_CORP_SERVICE, PRAVLEN_WIDE(h, UserInfoHead, CorpServiceNumber));
    set(IDC_CORP_MMS, BalanceText(h.CorpMmsBalance, false));
    set(IDC_CORP_SMS, BalanceText(h.CorpSmsBalance, false));
    set(IDC_LOGIN_NAME, LoginNameText(h));
    set(IDC_USER_SERVICE, PRAVLEN_WIDE(h, UserInfoHead, UserServiceNumber));
    set(IDC_USER_MMS, BalanceText(h.UserMmsBalance, true));
    set(IDC_USER_SMS, BalanceText(h.UserSmsBalance, true));
    // The tail is optional; without it the expiry and the four manager lines keep the empty text
    // they were created with.
    if (const auto& tail = m_info->tail) {
        set(IDC_EXPIRY, ExpiryText(tail->Expiry));
        const int managers[] = {IDC_MANAGER1, IDC_MANAGER2, IDC_MANAGER3, IDC_MANAGER4};
        for (int i = 0; i < 4; ++i)
            set(managers[i], platform::ReadWide(tail->Manager[i], 16));
    }

    m_signatureOn->setChecked(h.SignatureOn != 0);
    m_signature->setText(PRAVLEN_WIDE(h, UserInfoHead, Signature));
    m_forwardCorp->setChecked(h.ForwardToCorpList != 0);
    m_forwardPersonal->setChecked((h.ForwardFlags & FORWARD_PERSONAL) != 0);
    m_listedOnly->setChecked((h.ForwardFlags & FORWARD_LISTED_ONLY) != 0);
    m_longSms->setChecked((h.ForwardFlags & FORWARD_AS_LONG_SMS) != 0);
    // These must run before the rights checks below, because they enable the lists by check box
    // alone. With rights 0x400 and corporate forwarding on, the first call enables the enterprise
    // list and the rights check then disables it; the reverse order would leave it enabled.
    OnForwardCorpClicked();
    // This can already show the prompt and clear the box while the dialog is being filled, when
    // the reply has forwarding on but CanForwardToPersonalList refuses it.
    OnForwardPersonalClicked();
    OnSignatureClicked();

    // The enterprise's settings stay outside the window; their values still travel back.
    m_publicGroup->hide();

    // Any role other than 0 loses the enterprise balances together with their labels.
    if (m_role != 0) {
        for (int id : {IDC_CORP_SMS_LABEL, IDC_CORP_SMS, IDC_CORP_MMS_LABEL, IDC_CORP_MMS})
            platform::GetDlgItem<QWidget>(this, id)->hide();
    }
    if (HasCorpListRights()) {
        m_corpList->Fill(m_info->corpEntries);
    } else {
        // The box is disabled but keeps its check mark, so OnOK still sends the switch as it was
        // received.
        m_forwardCorp->setEnabled(false);
        m_corpList->List()->setEnabled(false);
        m_corpList->Clear();
    }
    if (!HasPersonalListRights()) {
        m_forwardPersonal->setEnabled(false);
        m_personalList->List()->setEnabled(false);
    }
    // Filled even without the rights, because OnOK always reads the personal rows from this
    // control; an unfilled list would go back empty.
    m_personalList->Fill(m_info->personalEntries);
    adjustSize();
}

// Refills the controls on each call, so edits left from an earlier run are replaced by the values
// in m_info.
int DLG_MsgSetup::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DLG_MsgSetup::OnForwardCorpClicked()
{
    m_corpList->List()->setEnabled(m_forwardCorp->isChecked());
}

void DLG_MsgSetup::OnSignatureClicked()
{
    m_signature->setEnabled(m_signatureOn->isChecked());
}

// Enables the personal list only if the box is checked and the account passes
// CanForwardToPersonalList. Otherwise the list is disabled, and a refused check is also taken back
// after a message.
void DLG_MsgSetup::OnForwardPersonalClicked()
{
    if (!m_forwardPersonal->isChecked()) {
        m_personalList->List()->setEnabled(false);
        return;
    }
    // Testing m_info first keeps the head from being read when no reply was parsed; that case is
    // treated as a refusal.
    if (!m_info || !CanForwardToPersonalList(m_info->head)) {
        Prompts::MessageBox(this,
                            QStringLiteral("此用户没有设置特服号，不能设置转发！\r\n请先在公用通讯录里修改此用户的特服号。"),
                            QStringLiteral("提示"), platform::MB_ICONINFORMATION);
        // setChecked does not emit clicked, so this does not enter the handler again.
        m_forwardPersonal->setChecked(false);
        m_personalList->List()->setEnabled(false);
        return;
    }
    m_personalList->List()->setEnabled(true);
}

// Gives null for an unknown list id as well as for missing rights, and PopupMenu then shows
// nothing.
QMenu* DLG_MsgSetup::ListMenu(int listId)
{
    if (listId == IDC_CORP_LIST)
        return HasCorpListRights() ? m_corpList->BuildMenu() : nullptr;
    if (listId == IDC_PERSONAL_LIST)
        return HasPersonalListRights() ? m_personalList->BuildMenu() : nullptr;
    return nullptr;
}

void DLG_MsgSetup::PopupMenu(int listId, const QPoint& globalPos)
{
    if (QMenu* menu = ListMenu(listId)) {
        // popup returns at once while the menu is still open, so the menu has to delete itself
        // when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    }
}

// The enterprise list is asked first, and the personal list gets the command only if the first
// returns false. The two id ranges, starting at 1274 and 1284, must therefore stay apart.
void DLG_MsgSetup::OnCommand(int id)
{
    if (!m_corpList->OnCommand(id))
        m_personalList->OnCommand(id);
}

// Validates, then builds the whole request before closing, so Request() is ready when DoModal
// returns. A rejected signature leaves the dialog open and m_request untouched.
void DLG_MsgSetup::OnOK()
{
    if (!m_info)
        return;
    if (m_signatureOn->isChecked() && m_signature->text().isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("签名内容不能为空，请输入!"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        m_signature->setFocus();
        return;
    }
    UserInfoSettings s = platform::ZeroRecord<UserInfoSettings>();
    // The ids come from the parsed reply, not from the text shown in the edits.
    s.CorpID = m_info->head.CorpID;
    s.UserID = m_info->head.UserID;
    s.SignatureOn = m_signatureOn->isChecked() ? 1 : 0;
    platform::WriteWide(reinterpret_cast<char*>(&s) + offsetof(UserInfoSettings, Signature), kSignatureChars,
                        m_signature->text(), false);
    s.ForwardToCorpList = m_forwardCorp->isChecked() ? 1 : 0;
    // The three bits are independent: clearing the personal box does not clear the other two. The
    // value is built from these boxes alone, so a new flag needs its own term here.
    s.ForwardFlags = (m_forwardPersonal->isChecked() ? FORWARD_PERSONAL : 0)
        | (m_listedOnly->isChecked() ? FORWARD_LISTED_ONLY : 0) | (m_longSms->isChecked() ? FORWARD_AS_LONG_SMS : 0);
    // A user who may not see the enterprise's list sends it back as the platform gave it, so
    // that OK never empties it.
    const std::vector<ForwardUserRecord> corpRows = HasCorpListRights() ? m_corpList->Records() : m_info->corpEntries;
    m_request = MakeSetUserInfoRequest(s, corpRows, m_personalList->Records());
    // accept() is overridden to call OnOK, so calling it here would recurse; done() closes the
    // dialog directly.
    done(QDialog::Accepted);
}
