/*
 * Lets a user review personal data and sends back the complete set, changed or not. SetInfo must
 * succeed first; DoModal then fills the controls from m_info, and OnOK gathers them into
 * m_request, which Request returns. Edits are reached by control id, while the two check boxes and
 * the list have members. No rights are consulted, so the list and its menu are open to every user
 * of the dialog.
 */
#include "selfservice/ui/DLG_MsgSetup2.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using namespace selfservice;
using platform::Prompts;

// Creates the controls with their length limits and leaves them empty until OnInitDialog.
DLG_MsgSetup2::DLG_MsgSetup2(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("DLG_MsgSetup2"));
    setWindowTitle(QStringLiteral("查看信息"));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("姓名"), this), 0, 0);
    grid->addWidget(AddEdit(IDC_NAME, kPersonalNameChars), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("昵称"), this), 0, 2);
    grid->addWidget(AddEdit(IDC_NICKNAME, kPersonalNameChars), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("手机号码"), this), 1, 0);
    grid->addWidget(AddEdit(IDC_MOBILE, kPersonalPhoneChars), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("可用短信量"), this), 1, 2);
    // A maximum of 0 means that AddEdit sets no limit; the balance is only displayed, so none is
    // needed.
    grid->addWidget(AddEdit(IDC_BALANCE, 0), 1, 3);
    platform::GetDlgItem<QLineEdit>(this, IDC_BALANCE)->setReadOnly(true);
    // The phone stays hidden with its label; its value still travels back.
    auto* phoneLabel = new QLabel(QStringLiteral("电话号码"), this);
    grid->addWidget(phoneLabel, 2, 0);
    grid->addWidget(AddEdit(IDC_PHONE, kPersonalPhoneChars), 2, 1);
    phoneLabel->hide();
    platform::GetDlgItem<QLineEdit>(this, IDC_PHONE)->hide();
    m_signatureOn = new QCheckBox(QStringLiteral("短信签名"), this);
    platform::SetControlId(m_signatureOn, IDC_SIGNATURE_ON);
    grid->addWidget(m_signatureOn, 3, 0);
    grid->addWidget(AddEdit(IDC_SIGNATURE, kPersonalSignatureChars), 3, 1, 1, 3);

    m_forward = new QCheckBox(QStringLiteral("收到短信时自动转发到以下号码："), this);
    platform::SetControlId(m_forward, IDC_FORWARD);
    m_list = std::make_unique<ForwardUserList>(this, IDC_LIST, QStringLiteral("序号,40;姓 名,80;手机,100;"), ID_ADD);
    m_list->List()->setMinimumSize(300, 140);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_forward);
    layout->addWidget(m_list->List(), 1);
    layout->addWidget(platform::OkCancelButtons(this, platform::IDOK, platform::IDCANCEL));

    connect(m_signatureOn, &QCheckBox::clicked, this, [this] { OnSignatureClicked(); });
    // A fresh menu is built for each right click. It deletes itself on closing, since popup does
    // not wait for the user's choice.
    connect(m_list->List(), &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& pos) {
        QMenu* menu = ListMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(pos);
    });
}

DLG_MsgSetup2::~DLG_MsgSetup2() = default;

QLineEdit* DLG_MsgSetup2::AddEdit(int id, int maxLength)
{
    auto* edit = new QLineEdit(this);
    platform::SetControlId(edit, id);
    if (maxLength > 0)
        platform::LimitText(edit, maxLength);
    return edit;
}

// On failure m_info ends up empty, even if an earlier reply was held, and both OnInitDialog and
// OnOK then do nothing.
bool DLG_MsgSetup2::SetInfo(QByteArrayView body)
{
    m_info = ReadPersonalSettingsReply(body);
    return m_info.has_value();
}

void DLG_MsgSetup2::OnInitDialog()
{
    if (!m_info)
        return;
    const PersonalSettingsHead& h = m_info->head;
    const auto set = [this](int id, const QString& text) { platform::GetDlgItem<QLineEdit>(this, id)->setText(text); };
    set(IDC_NAME, PRAVLEN_WIDE(h, PersonalSettingsHead, Name));
    set(IDC_NICKNAME, PRAVLEN_WIDE(h, PersonalSettingsHead, Nickname));
    set(IDC_BALANCE, QString::number(h.SmsBalance));
    set(IDC_PHONE, PRAVLEN_WIDE(h, PersonalSettingsHead, Phone));
    set(IDC_MOBILE, PRAVLEN_WIDE(h, PersonalSettingsHead, Mobile));
    set(IDC_SIGNATURE, PRAVLEN_WIDE(h, PersonalSettingsHead, Signature));
    m_signatureOn->setChecked(h.SignatureOn != 0);
    // The forwarding switch has no click handler: the list stays enabled either way, and its rows
    // are sent even when the switch is off.
    m_forward->setChecked(h.ForwardOn != 0);
    // The signature starts editable whatever the switch says, until the switch is clicked.
    platform::GetDlgItem<QLineEdit>(this, IDC_SIGNATURE)->setEnabled(true);
    m_list->Fill(m_info->entries);
    adjustSize();
}

// Copies m_info to the controls before each run, so a second call starts again from the reply's
// values.
int DLG_MsgSetup2::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

// Disabling keeps the text, so switching the signature off and on again loses nothing.
void DLG_MsgSetup2::OnSignatureClicked()
{
    platform::GetDlgItem<QLineEdit>(this, IDC_SIGNATURE)->setEnabled(m_signatureOn->isChecked());
}

// Checks the signature, then fills the request from the controls. The balance is left out because
// it is for display only.
void DLG_MsgSetup2::OnOK()
{
    if (!m_info)
        return;
    const auto text = [this](int id) { return platform::GetDlgItem<QLineEdit>(this, id)->text(); };
    // An empty signature is refused only while its switch is on; with the switch off it is
    // accepted and sent empty.
    if (m_signatureOn->isChecked() && text(IDC_SIGNATURE).isEmpty()) {
        Prompts::MessageBox(this, QStringLiteral("签名内容不能为空，请输入!"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        platform::GetDlgItem<QLineEdit>(this, IDC_SIGNATURE)->setFocus();
        return;
    }
    // Starting from zeros gives any byte not written below a defined value in the request.
    PersonalSettingsRequest r = platform::ZeroRecord<PersonalSettingsRequest>();
    // Neither id has a control in this dialog, so both are taken from the parsed reply.
    r.CorpID = m_info->head.CorpID;
    r.UserID = m_info->head.UserID;
    PRAVLEN_SET_WIDE(r, PersonalSettingsRequest, Name, text(IDC_NAME));
    PRAVLEN_SET_WIDE(r, PersonalSettingsRequest, Nickname, text(IDC_NICKNAME));
    // The hidden edit still holds the phone that OnInitDialog stored, so the number goes back
    // unchanged; without this line the request would carry a blank one.
    PRAVLEN_SET_WIDE(r, PersonalSettingsRequest, Phone, text(IDC_PHONE));
    PRAVLEN_SET_WIDE(r, PersonalSettingsRequest, Mobile, text(IDC_MOBILE));
    r.SignatureOn = m_signatureOn->isChecked() ? 1 : 0;
    // Text is read from the edit even when it is disabled, so a signature that is switched off is
    // still sent.
    PRAVLEN_SET_WIDE(r, PersonalSettingsRequest, Signature, text(IDC_SIGNATURE));
    r.ForwardOn = m_forward->isChecked() ? 1 : 0;
    m_request = MakePersonalSettingsRequest(r, m_list->Records());
    // done() rather than accept(), because accept() leads back into this method.
    done(QDialog::Accepted);
}
