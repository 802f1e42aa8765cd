/*
 * Edits one account record, or in add mode creates accounts one after another in the same window.
 * SetUser stores the record and the operator's role and rights, and the next show copies them into
 * the controls through LoadRecord. On OK, Validate checks the controls, StoreFields writes them
 * back into m_record, and then the dialog either closes or passes the record to m_addSender and
 * prepares the next account. The check boxes in m_rightBoxes run parallel to the kRights table,
 * and the first of them, the login right, decides which account fields can be used.
 */
#include "accounts/ui/DLG_User_Modify.h"

#include "accounts/AccountRequests.h"
#include "accounts/AccountRules.h"
#include "accounts/ui/DLG_UserSelect.h"
#include "books/ui/EditorFields.h"
#include "foundation/ReportSort.h"
#include "foundation/TextHelpers.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/login/Rights.h"
#include "shell/ui/CMainFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtEndian>

#include <iterator>

namespace {

using platform::Prompts;

// The stored quota value that means no limit; QuotaText and QuotaValue translate between it and
// the word shown in the combo box.
constexpr int kUnlimited = -100;
constexpr unsigned kAddTimer = 1;   // the first password of add mode
// A byte offset into the main frame's login reply, read by Tier().
constexpr int kEditionAt = 129;   // the account tier in the login reply
constexpr int kMaxNumberDigits = 7;   // what the record's number field holds

const QString kErrorCaption = QStringLiteral("错误");
const QString kUnlimitedText = QStringLiteral("无限制");
const QString kAllGroups = QStringLiteral("所有用户组");

// One right: its control id, its label, its bit in the record's Purview and whether its box stays
// invisible. A hidden box still carries its bit from the record through to saving.
struct RightSlot {
    int id;
    const char16_t* text;
    int bit;
    bool hidden;
};
// In the order the panel shows them; "隐藏号码" lies outside the panel.
constexpr RightSlot kRights[] = {
    {1033, u"允许登录", 0x1, false},
    {1056, u"允许查看公用通讯录", 0x2, false},
    {1057, u"允许修改基本资料", 0x4, false},
    {1060, u"允许添加", 0x8, false},
    {1061, u"允许删除", 0x10, false},
    {1059, u"允许帐号管理", 0x20, false},
    {1073, u"允许修改管理员帐号", 0x40, false},
    {1035, u"允许发送短信到公用通讯录", 0x80, false},
    {1038, u"允许发送短信到私有通讯录", 0x100, false},
    {1041, u"允许接收公用短信", 0x200, false},
    {1043, u"允许接收私有短信", 0x400, false},
    {1044, u"允许查看企业短信帐单", 0x1000, false},
    {1045, u"清单", 0x2000, true},
    {1063, u"允许拥有私人通讯录", 0x4000, false},
    {1065, u"允许短信邮差", 0x8000, false},
    {1067, u"日程提醒", 0x10000, false},
    {1069, u"实用短信", 0x20000, false},
    {1071, u"隐藏号码", 0x40000, true},
    {1047, u"允许操作批量任务", 0x80000, false},
    {1072, u"拥有审核权限", 0x100000, false},
    {1068, u"需要审核", 0x200000, false},
};
// This bit is treated apart. Its box belongs to the dialog and not to the panel, and neither a
// role change nor the operator's own rights touch it, so the account keeps the value it came with.
constexpr int kHiddenNumberBit = 0x40000;

// Default rights of the four roles.
constexpr int kRoleDefaults[] = {
    0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x1000 | 0x2000 | 0x4000 | 0x8000 |
        0x10000 | 0x20000 | 0x80000 | 0x100000 | 0x200000,
    0x1 | 0x2 | 0x80 | 0x100 | 0x400 | 0x4000 | 0x8000 | 0x10000 | 0x20000,
    0x1 | 0x2 | 0x80 | 0x400 | 0x8000 | 0x10000 | 0x20000 | 0x40000,
    0x1 | 0x2 | 0x4 | 0x8,
};

// Suggestions only, as the combo boxes also take typed text. The first entry must stay equal to
// kUnlimitedText, because QuotaValue recognises the unlimited choice by that word.
const QStringList kQuotaItems = {QStringLiteral("无限制"), QStringLiteral(" 100"),   QStringLiteral(" 200"),
                                 QStringLiteral(" 500"),   QStringLiteral(" 1000"),  QStringLiteral(" 2000"),
                                 QStringLiteral(" 5000"),  QStringLiteral(" 10000"), QStringLiteral(" 20000"),
                                 QStringLiteral(" 50000"), QStringLiteral(" 100000")};

QLineEdit* LimitedEdit(QWidget* parent, int id, int limit)
{
    auto* edit = new QLineEdit(parent);
    platform::SetControlId(edit, id);
    platform::LimitText(edit, limit);
    return edit;
}

QComboBox* QuotaCombo(QWidget* parent, int id)
{
    auto* combo = new QComboBox(parent);
    platform::SetControlId(combo, id);
    // The combo box has a line edit only once it is editable, so this must come before the text
    // limit below. The insert policy keeps typed values out of the list.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(kQuotaItems);
    platform::LimitText(combo->lineEdit(), 8);
    return combo;
}

QLabel* ValueLabel(QWidget* parent, int id)
{
    auto* label = new QLabel(parent);
    platform::SetControlId(label, id);
    label->setFrameShape(QFrame::StyledPanel);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString QuotaText(int value)
{
    return value == kUnlimited ? kUnlimitedText : QString::number(value);
}

// The reverse of QuotaText. Any negative number, not just -100, is taken as unlimited, so no other
// negative quota can enter the record.
int QuotaValue(const QString& text)
{
    if (text.trimmed() == kUnlimitedText)
        return kUnlimited;
    const int value = report::LeadingInt(text);
    return value < 0 ? kUnlimited : value;
}

}  // namespace

// The connection is borrowed: it is kept as a plain pointer and not deleted here. The empty record
// gives the controls something valid to load if the dialog is shown without SetUser.
DLG_User_Modify::DLG_User_Modify(CAdoConnection* database, QWidget* parent) : QDialog(parent), m_database(database)
{
    m_record = EmptyUserRecord();
    setWindowTitle(QStringLiteral("登录帐号信息"));
    setModal(true);
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    BuildControls();
}

DLG_User_Modify::~DLG_User_Modify() = default;

// Only creates, places and connects the controls; their values come from LoadRecord. The signals
// are connected last, so building the form does not run any handler.
void DLG_User_Modify::BuildControls()
{
    m_leftPart = new QWidget(this);

    // The person.
    auto* person = new QGroupBox(QStringLiteral("基本资料"), m_leftPart);
    auto* pg = new QGridLayout(person);
    m_name = LimitedEdit(person, IDC_NAME, 15);
    m_nickName = LimitedEdit(person, IDC_NICKNAME, 15);
    m_sex = books::MakeSexList(person);
    platform::SetControlId(m_sex, IDC_SEX);
    m_birthday = books::MakeOptionalDateEdit(person);
    platform::SetControlId(m_birthday, IDC_BIRTHDAY);
    m_job = LimitedEdit(person, IDC_JOB, 15);
    m_mobile = LimitedEdit(person, IDC_MOBILE, 15);
    m_tel = LimitedEdit(person, IDC_TEL, 15);
    m_fax = LimitedEdit(person, IDC_FAX, 15);
    m_email = LimitedEdit(person, IDC_EMAIL, 28);
    m_qq = LimitedEdit(person, IDC_QQ, 15);
    m_bz = books::MakeLimitedTextEdit(person, 49);
    platform::SetControlId(m_bz, IDC_BZ);
    m_bz->setFixedHeight(m_bz->fontMetrics().lineSpacing() * 3 + 2 * m_bz->frameWidth() + 8);
    m_groupPathEdit = new QLineEdit(person);
    platform::SetControlId(m_groupPathEdit, IDC_GROUP_PATH);
    m_groupPathEdit->setReadOnly(true);
    int row = 0;
    // Adds one grid row of two labelled fields and moves the row counter on. The counter is
    // captured by reference and set back to 0 before the second group uses it. A null second field
    // leaves the right half of the row empty.
    const auto pair = [&](QGridLayout* grid, QWidget* box, const QString& left, QWidget* a, const QString& right,
                          QWidget* b) {
        grid->addWidget(new QLabel(left, box), row, 0);
        grid->addWidget(a, row, 1);
        if (b) {
            grid->addWidget(new QLabel(right, box), row, 2);
            grid->addWidget(b, row, 3);
        }
        ++row;
    };
    pair(pg, person, QStringLiteral("姓  名"), m_name, QStringLiteral("昵  称"), m_nickName);
    pair(pg, person, QStringLiteral("性  别"), m_sex, QStringLiteral("生  日"), m_birthday);
    pair(pg, person, QStringLiteral("职  务"), m_job, QStringLiteral("手  机"), m_mobile);
    pair(pg, person, QStringLiteral("电  话"), m_tel, QStringLiteral("传  真"), m_fax);
    pair(pg, person, QStringLiteral("Email"), m_email, QStringLiteral("QQ号码"), m_qq);
    pg->addWidget(new QLabel(QStringLiteral("备  注"), person), row, 0, Qt::AlignTop);
    pg->addWidget(m_bz, row++, 1, 1, 3);
    pg->addWidget(new QLabel(QStringLiteral("位  置"), person), row, 0);
    pg->addWidget(m_groupPathEdit, row++, 1, 1, 3);

    // The account.
    auto* account = new QGroupBox(QStringLiteral("帐号信息"), m_leftPart);
    auto* ag = new QGridLayout(account);
    m_role = new QComboBox(account);
    platform::SetControlId(m_role, IDC_ROLE);
    m_role->addItems({QStringLiteral("系统管理员"), QStringLiteral("客户服务员"), QStringLiteral("一般员工"),
                      QStringLiteral("资料录入员")});
    m_loginName = LimitedEdit(account, IDC_LOGIN_NAME, 15);
    m_reset = new QPushButton(QStringLiteral("重置密码"), account);
    platform::SetControlId(m_reset, IDC_RESET_PASSWORD);
    m_reset->setAutoDefault(false);
    m_reset->setToolTip(QStringLiteral("重置的新密码必须要确认后才生效！"));
    m_smsNumber = LimitedEdit(account, IDC_SMS_NUMBER, kMaxNumberDigits);
    m_smsNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_smsNumber));
    platform::LimitText(m_smsNumber, kMaxNumberDigits);   // limited again: the limit keeps the validator
    m_auto = new QPushButton(QStringLiteral("Auto"), account);
    platform::SetControlId(m_auto, IDC_AUTO_NUMBER);
    m_auto->setAutoDefault(false);
    auto* numberRow = new QHBoxLayout;
    numberRow->setContentsMargins(0, 0, 0, 0);
    numberRow->addWidget(m_smsNumber, 1);
    numberRow->addWidget(m_auto);
    auto* numberBox = new QWidget(account);
    numberBox->setLayout(numberRow);
    m_smsQuota = QuotaCombo(account, IDC_SMS_QUOTA);
    m_mmsQuota = QuotaCombo(account, IDC_MMS_QUOTA);
    m_smsSent = ValueLabel(account, IDC_SMS_SENT);
    m_mmsSent = ValueLabel(account, IDC_MMS_SENT);
    m_loginCount = ValueLabel(account, IDC_LOGIN_COUNT);
    m_createUser = ValueLabel(account, IDC_CREATE_USER);
    m_createTime = ValueLabel(account, IDC_CREATE_TIME);
    row = 0;
    pair(ag, account, QStringLiteral("属  性"), m_role, QStringLiteral("登录名"), m_loginName);
    pair(ag, account, QStringLiteral("密  码"), m_reset, QStringLiteral("特服号"), numberBox);
    pair(ag, account, QStringLiteral("短信量"), m_smsQuota, QStringLiteral("彩信量"), m_mmsQuota);
    pair(ag, account, QStringLiteral("短信发送量"), m_smsSent, QStringLiteral("彩信发送量"), m_mmsSent);
    pair(ag, account, QStringLiteral("登录次数"), m_loginCount, QStringLiteral("创建用户"), m_createUser);
    pair(ag, account, QStringLiteral("创建时间"), m_createTime, QString(), nullptr);
    ag->setColumnStretch(1, 1);
    ag->setColumnStretch(3, 1);

    // The login text.
    auto* loginBox = new QGroupBox(QStringLiteral("登录信息"), m_leftPart);
    auto* lg = new QVBoxLayout(loginBox);
    m_loginText = new QPlainTextEdit(loginBox);
    platform::SetControlId(m_loginText, IDC_LOGIN_TEXT);
    m_loginText->setReadOnly(true);
    m_loginText->setFixedHeight(m_loginText->fontMetrics().lineSpacing() * 5 + 2 * m_loginText->frameWidth() + 10);
    lg->addWidget(m_loginText);

    m_rightsToggle = new QPushButton(QStringLiteral("高级 >>"), m_leftPart);
    platform::SetControlId(m_rightsToggle, IDC_RIGHTS_TOGGLE);
    m_rightsToggle->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("确 定"), m_leftPart);
    platform::SetControlId(m_ok, IDOK_BUTTON);
    // The other push buttons have auto-default turned off, so Enter keeps meaning OK wherever the
    // focus is.
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), m_leftPart);
    platform::SetControlId(cancel, IDCANCEL_BUTTON);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_rightsToggle);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* left = new QVBoxLayout(m_leftPart);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(person);
    left->addWidget(account);
    left->addWidget(loginBox);
    left->addLayout(buttons);

    // The rights panel.
    m_rightsGroup = new QGroupBox(QStringLiteral("用户权限"), this);
    platform::SetControlId(m_rightsGroup, IDC_RIGHTS_GROUP);
    auto* rg = new QVBoxLayout(m_rightsGroup);
    for (const RightSlot& slot : kRights) {
        auto* box = new QCheckBox(QString::fromUtf16(slot.text), slot.bit == kHiddenNumberBit ? static_cast<QWidget*>(this) : m_rightsGroup);
        platform::SetControlId(box, slot.id);
        // Hidden boxes are added too. Skipping one would shift the later boxes against kRights,
        // and the index loops would then read the wrong bit.
        m_rightBoxes << box;
        if (slot.hidden)
            box->hide();
        else
            rg->addWidget(box);
        if (slot.bit == kHiddenNumberBit)
            m_hiddenNumber = box;
    }
    rg->addSpacing(6);
    rg->addWidget(new QLabel(QStringLiteral("限制只操作用户组"), m_rightsGroup));
    m_accessGroup = new QLineEdit(m_rightsGroup);
    platform::SetControlId(m_accessGroup, IDC_ACCESS_GROUP);
    m_accessGroup->setReadOnly(true);
    m_pickAccessGroup = new QPushButton(QStringLiteral("..."), m_rightsGroup);
    platform::SetControlId(m_pickAccessGroup, IDC_PICK_ACCESS_GROUP);
    m_pickAccessGroup->setAutoDefault(false);
    m_pickAccessGroup->setFixedWidth(m_pickAccessGroup->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    auto* accessRow = new QHBoxLayout;
    accessRow->addWidget(m_accessGroup, 1);
    accessRow->addWidget(m_pickAccessGroup);
    rg->addLayout(accessRow);
    rg->addStretch();

    auto* whole = new QHBoxLayout(this);
    whole->addWidget(m_leftPart);
    whole->addWidget(m_rightsGroup);
    // Ties the window to the size its layout asks for, so it grows and shrinks as the rights panel
    // is shown or hidden.
    whole->setSizeConstraint(QLayout::SetFixedSize);
    m_rightsGroup->hide();

    m_name->installEventFilter(this);
    // textChanged also fires for setText, so the login text follows when the name is filled in by
    // code.
    connect(m_loginName, &QLineEdit::textChanged, this, [this] { UpdateLoginInfo(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { ResetPassword(false); });
    connect(m_auto, &QPushButton::clicked, this, &DLG_User_Modify::AutoNumber);
    connect(m_rightsToggle, &QPushButton::clicked, this, &DLG_User_Modify::ToggleRightsPanel);
    connect(m_pickAccessGroup, &QPushButton::clicked, this, &DLG_User_Modify::PickAccessGroup);
    // activated reports only choices made by the user. The setCurrentIndex calls in LoadRecord and
    // RoleChanged therefore do not come back into RoleChanged.
    connect(m_role, &QComboBox::activated, this, &DLG_User_Modify::RoleChanged);
    // clicked does not fire for setChecked, which is why LoadRecord and RoleChanged call
    // ApplyLoginState themselves.
    connect(m_rightBoxes.first(), &QCheckBox::clicked, this, [this] { ApplyLoginState(); });
    connect(m_ok, &QPushButton::clicked, this, &DLG_User_Modify::accept);
    connect(cancel, &QPushButton::clicked, this, &DLG_User_Modify::reject);
}

// Call before the dialog is shown: the values reach the controls only through the next show event.
// The record is a copy, so edits stay inside the dialog until a caller or m_addSender takes them.
void DLG_User_Modify::SetUser(UserRecord record, int operatorRole, int operatorRights, int enterpriseId,
                              int operatorUserId, const QString& serverAddress, const QString& groupPath, int addMode)
{
    m_record = record;
    m_operatorRole = operatorRole;
    m_previousRole = operatorRole;
    m_operatorRights = operatorRights;
    m_enterpriseId = enterpriseId;
    m_operatorUserId = operatorUserId;
    m_serverAddress = serverAddress.left(31);
    m_groupPath = groupPath.left(127);
    m_addMode = addMode;
    m_plainPassword.clear();
    m_passwordReset = false;
    const QString loginName = PRAVLEN_WIDE(m_record, UserRecord, LoginName);
    // The login name is needed to decipher the password. The plain text is kept because
    // StoreFields must encipher it again if the login name changes.
    if (!loginName.isEmpty())
        m_plainPassword = accounts::DecipherPassword(PRAVLEN_WIDE(m_record, UserRecord, Passwd), loginName);
    m_loaded = false;
}

// Zero or more overrides the value from the login reply; a negative number goes back to using the
// reply.
void DLG_User_Modify::SetAccountTier(int tier)
{
    m_tier = tier;
}

int DLG_User_Modify::Tier() const
{
    if (m_tier >= 0)
        return m_tier;
    if (!g_pMainFrame)
        return 0;
    // Reads four bytes from offset 129, so the reply must hold at least 133 bytes. The Qt helper
    // copes with the odd address and with the host's byte order.
    return qFromLittleEndian<int32_t>(g_pMainFrame->m_loginReply.data() + kEditionAt);
}

bool DLG_User_Modify::IsOwnAccount() const
{
    return m_record.UserID == m_operatorUserId;
}

void DLG_User_Modify::showEvent(QShowEvent* event)
{
    // Loads once per SetUser, so a later show of the same dialog does not overwrite what the user
    // has typed.
    if (!m_loaded) {
        m_loaded = true;
        LoadRecord();
    }
    QDialog::showEvent(event);
}

// Copies the record into the controls and then narrows them to what the operator may do. The order
// matters: the boxes take the record's rights first, then lose those the operator lacks, and only
// then does ApplyLoginState read the login box.
void DLG_User_Modify::LoadRecord()
{
    const UserRecord& r = m_record;
    m_loginName->setText(PRAVLEN_WIDE(r, UserRecord, LoginName));
    m_smsNumber->setText(PRAVLEN_WIDE(r, UserRecord, SMSNum));
    m_smsQuota->setEditText(QuotaText(r.SMSUsed));
    m_mmsQuota->setEditText(QuotaText(r.MmsUsed));
    m_name->setText(PRAVLEN_WIDE(r, UserRecord, Name));
    m_nickName->setText(PRAVLEN_WIDE(r, UserRecord, NickName));
    m_sex->setCurrentIndex(books::SexIndex(PRAVLEN_WIDE(r, UserRecord, Sex)));
    books::SetOptionalDate(m_birthday, PRAVLEN_SYSTEMTIME(r, UserRecord, Birthday));
    m_job->setText(PRAVLEN_WIDE(r, UserRecord, Job));
    m_tel->setText(PRAVLEN_WIDE(r, UserRecord, Tel));
    m_fax->setText(PRAVLEN_WIDE(r, UserRecord, Fax));
    m_mobile->setText(PRAVLEN_WIDE(r, UserRecord, Mobile));
    m_email->setText(PRAVLEN_WIDE(r, UserRecord, Email));
    m_qq->setText(PRAVLEN_WIDE(r, UserRecord, QQ));
    m_bz->setPlainText(PRAVLEN_WIDE(r, UserRecord, BZ));
    m_groupPathEdit->setText(m_groupPath);
    m_smsSent->setText(QString::number(r.SMSSendAll));
    m_mmsSent->setText(QString::number(r.MmsSendAll));
    m_createUser->setText(PRAVLEN_WIDE(r, UserRecord, CreateUser));
    const SYSTEMTIME created = PRAVLEN_SYSTEMTIME(r, UserRecord, CreateTime);
    m_createTime->setText(QStringLiteral("%1.%2.%3")
                              .arg(created.wYear, 4, 10, QLatin1Char('0'))
                              .arg(created.wMonth, 2, 10, QLatin1Char('0'))
                              .arg(created.wDay, 2, 10, QLatin1Char('0')));
    m_loginCount->setText(QString::number(r.LoginCount));
    const int role = r.PurviewType;
    // A role outside the list, such as 7 with four entries, leaves the list without a selection,
    // and StoreFields then does not touch the stored role.
    m_role->setCurrentIndex(role >= 0 && role < m_role->count() ? role : -1);
    // A refused role choice returns to the role shown.
    m_previousRole = m_role->currentIndex() >= 0 ? m_role->currentIndex() : m_operatorRole;
    for (int i = 0; i < m_rightBoxes.size(); ++i)
        m_rightBoxes[i]->setChecked((r.Purview & kRights[i].bit) != 0);

    // The text for all groups stays when the account has no group limit, the connection is closed
    // or the group's row is not found.
    QString access = kAllGroups;
    if (r.AccessGroup > 0 && m_database && m_database->IsOpen()) {
        CAdoRecordSet rs(m_database);
        if (rs.OpenWith(QStringLiteral("SELECT * FROM gaddress WHERE UserID=?"), {CAdoVariant(int32_t(r.AccessGroup))})) {
            if (!rs.IsEOF())
                rs.GetValueString(QStringLiteral("Name"), access);
            rs.Close();
        }
    }
    m_accessGroup->setText(access);

    if (IsOwnAccount())
        m_reset->setEnabled(false);
    // An operator of role 0 is not restricted. For others, each right they lack is unticked and
    // locked, so they cannot grant it. As saving reads the boxes, pressing OK also removes that
    // right from the account: with operator rights 0x3, the 0x4 box is cleared and stored as 0.
    if (m_operatorRole != 0) {
        for (int i = 0; i < m_rightBoxes.size(); ++i) {
            if (kRights[i].bit == kHiddenNumberBit || (m_operatorRights & kRights[i].bit))
                continue;
            m_rightBoxes[i]->setChecked(false);
            m_rightBoxes[i]->setEnabled(false);
        }
    }
    // The first password and number are made by OnTimer, after this method has finished filling
    // the controls.
    if (m_addMode)
        m_timers->SetTimer(kAddTimer, 100);

    UpdateLoginInfo();
    ApplyLoginState();
    SetRightsPanel(false);
    const int tier = Tier();
    // The tier doubles as the number of digits: 4 allows four digits, while 0, a negative value or
    // anything above 7 falls back to 7.
    platform::LimitText(m_smsNumber, tier > 0 && tier <= kMaxNumberDigits ? tier : kMaxNumberDigits);
}

void DLG_User_Modify::OnTimer(unsigned id)
{
    if (id != kAddTimer)
        return;
    // The timer would repeat otherwise, and each tick would replace the password.
    m_timers->KillTimer(kAddTimer);
    ResetPassword(true);
    // Tests the rights in the record handed to SetUser, not the boxes on screen.
    if (m_record.Purview & UserRights::RIGHT_RECEIVE_FORWARD)
        AutoNumber();
    m_ok->setText(QStringLiteral("添 加"));
}

// Composes the text an administrator can pass on to the user. The password is readable only after
// a reset in this dialog; in other cases six asterisks take its place. The four values go in
// through a single arg call, so a "%1" typed in the login name is not replaced.
QString DLG_User_Modify::LoginText() const
{
    const QString password = m_passwordReset ? m_reset->text() : QStringLiteral("******");
    return QStringLiteral("服务器地址:%1\r\n企业ID:%2\r\n登录用户:%3\r\n密码:%4\r\n")
        .arg(m_serverAddress, QString::number(m_enterpriseId), m_loginName->text(), password);
}

void DLG_User_Modify::UpdateLoginInfo()
{
    QString text = LoginText();
    // The box gets plain line feeds, while LoginText keeps the carriage returns.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The last line break would only add an empty line to the box.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    m_loginText->setPlainText(text);
}

// Without the login right these fields are locked but not emptied, and StoreFields still saves
// their contents. The password button also stays locked for the operator's own account.
void DLG_User_Modify::ApplyLoginState()
{
    const bool allowed = m_rightBoxes.first()->isChecked();
    m_loginName->setEnabled(allowed);
    m_reset->setEnabled(allowed && !IsOwnAccount());
    m_smsNumber->setEnabled(allowed);
    m_smsQuota->setEnabled(allowed);
    m_mmsQuota->setEnabled(allowed);
}

// Creates a new password in memory only; it enters the record in StoreFields. The button's caption
// shows the password and is also where LoginText and StoreFields read it from. With quiet set, as
// for the first password of add mode, no tip appears.
void DLG_User_Modify::ResetPassword(bool quiet)
{
    m_passwordReset = true;
    m_plainPassword = GenerateRandomPassword(8, false);
    m_reset->setText(m_plainPassword);
    UpdateLoginInfo();
    if (!quiet && isVisible())
        QToolTip::showText(m_reset->mapToGlobal(QPoint(m_reset->width() / 2, m_reset->height())),
                           QStringLiteral("重置密码成功，确认退出此窗口后生效！"), m_reset);
}

void DLG_User_Modify::ToggleRightsPanel()
{
    SetRightsPanel(!m_panelOpen);
}

void DLG_User_Modify::SetRightsPanel(bool open)
{
    m_panelOpen = open;
    m_rightsGroup->setVisible(open);
    m_rightsToggle->setText(open ? QStringLiteral("高级 <<") : QStringLiteral("高级 >>"));
}

void DLG_User_Modify::RoleChanged(int index)
{
    if (index < 0)
        return;
    // A lower index means more authority. An operator of role 1 may assign 1, 2 or 3 but not 0,
    // and a refused choice jumps back to the last accepted one.
    if (index < m_operatorRole) {
        Prompts::MessageBox(this, QStringLiteral("你不能分配比你权限更大的用户!"), kErrorCaption,
                            platform::MB_ICONWARNING);
        m_role->setCurrentIndex(m_previousRole);
        return;
    }
    m_previousRole = index;
    const int defaults = index < int(std::size(kRoleDefaults)) ? kRoleDefaults[index] : 0;
    for (int i = 0; i < m_rightBoxes.size(); ++i) {
        if (kRights[i].bit == kHiddenNumberBit)
            continue;
        // A default right is ticked only if the operator has it too. Role 3 defaults to 0xF, so an
        // operator with rights 0x83 gives the account 0x3.
        m_rightBoxes[i]->setChecked((defaults & kRights[i].bit) && (m_operatorRights & kRights[i].bit));
    }
    // The new role may have changed the login right, and setChecked alone does not update the
    // dependent fields.
    ApplyLoginState();
}

void DLG_User_Modify::AutoNumber()
{
    if (!m_database)
        return;
    // When editing, the account's own number is left out of the numbers in use, so it does not
    // block itself. In add mode there is no own row yet, and 0 is passed.
    const int32_t except = m_addMode ? 0 : m_record.UserID;
    const auto number = accounts::AllocateSmsNumber(accounts::SmsNumbersInUse(*m_database, except), Tier());
    // No free number leaves the field as it was and only tells the user.
    if (!number) {
        Prompts::MessageBox(this, QString::fromUtf16(accounts::kNumbersFullMessage), kErrorCaption,
                            platform::MB_ICONWARNING);
        return;
    }
    m_smsNumber->setText(*number);
}

void DLG_User_Modify::PickAccessGroup()
{
    DLG_UserSelect picker(this);
    // The last argument leaves the accounts out, so the picker offers groups only.
    picker.Init(m_database, QStringLiteral("gaddress"), kAllGroups, 0);
    if (picker.DoModal() != QDialog::Accepted)
        return;
    QString path;
    // The choice goes straight into the record, not through StoreFields. The root gives -1, which
    // LoadRecord shows as all groups because it looks up only values above 0.
    m_record.AccessGroup = picker.GetSelection(path);
    m_accessGroup->setText(path);
}

bool DLG_User_Modify::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the name field is only observed; the event still goes on to its normal handling.
    if (watched == m_name && event->type() == QEvent::FocusOut)
        NameEdited();
    return QDialog::eventFilter(watched, event);
}

void DLG_User_Modify::NameEdited()
{
    // Suggests the person's name as login name, but only while that field is empty and login is
    // allowed, so a name already entered is not overwritten.
    if (!m_loginName->text().isEmpty() || !m_rightBoxes.first()->isChecked())
        return;
    m_loginName->setText(m_name->text());
    UpdateLoginInfo();
}

// Reads each box, hidden and locked ones included. Bits without a slot in kRights, such as 0x800,
// are not part of the result, so a new right needs a table entry to survive saving.
int DLG_User_Modify::RightsFromBoxes() const
{
    int rights = 0;
    for (int i = 0; i < m_rightBoxes.size(); ++i) {
        if (m_rightBoxes[i]->isChecked())
            rights |= kRights[i].bit;
    }
    return rights;
}

// The focus moves before the message appears, so the user is back in the field at fault once it
// closes.
void DLG_User_Modify::Fail(QWidget* focus, const QString& message)
{
    focus->setFocus();
    Prompts::MessageBox(this, message, kErrorCaption, platform::MB_ICONWARNING);
}

// Checks the name, then the login name, then the number, and stops at the first failure, so the
// user sees one message at a time. Without a database the checks for values already in use are
// skipped, while those for empty fields still apply.
bool DLG_User_Modify::Validate()
{
    CAdoConnection* db = m_database;
    const int32_t self = m_addMode ? 0 : m_record.UserID;
    // In add mode the record still holds the account added last: every new account is checked.
    const auto changed = [this](const QString& typed, const QString& stored) { return m_addMode || typed != stored; };

    const QString name = m_name->text();
    if (name.isEmpty()) {
        Fail(m_name, QStringLiteral("用户姓名不能为空，请重新输入!"));
        return false;
    }
    if (db && changed(name, PRAVLEN_WIDE(m_record, UserRecord, Name)) && accounts::NameTaken(*db, name, self)) {
        Fail(m_name, QStringLiteral("此姓名已使用，请重新输入!"));
        return false;
    }
    const QString number = m_smsNumber->text();
    // An account that may not log in needs neither a login name nor a number.
    if (m_rightBoxes.first()->isChecked()) {
        const QString loginName = m_loginName->text();
        if (loginName.isEmpty()) {
            Fail(m_loginName, QStringLiteral("登录名不能为空，请重新输入!"));
            return false;
        }
        if (db && changed(loginName, PRAVLEN_WIDE(m_record, UserRecord, LoginName)) &&
            accounts::LoginNameTaken(*db, loginName, self)) {
            Fail(m_loginName, QStringLiteral("此登录名已使用，请重新输入!"));
            return false;
        }
        // The bit test binds tighter than the logical and, so this reads as: has one of these
        // rights, and has no number.
        if (RightsFromBoxes() & UserRights::RIGHT_RECEIVE_FORWARD && number.isEmpty()) {
            Fail(m_smsNumber, QStringLiteral("因为此用户有发送或接收短信的权限，你必须为其分配一个特服号!"));
            return false;
        }
    }
    // This stands outside the login check because StoreFields saves the number whether or not
    // login is allowed.
    if (db && !number.isEmpty() && changed(number, PRAVLEN_WIDE(m_record, UserRecord, SMSNum)) &&
        !accounts::SmsNumberPrefixFree(*db, number, self)) {
        Fail(m_smsNumber, QStringLiteral("此特服号段已使用，请重新输入!"));
        return false;
    }
    return true;
}

// Writes the controls into m_record and expects Validate to have passed. The group limit is not
// handled here, as PickAccessGroup has already stored it.
void DLG_User_Modify::StoreFields()
{
    UserRecord& r = m_record;
    // Must be read before the record is overwritten below; it decides whether the password has to
    // be enciphered again.
    const QString oldLoginName = PRAVLEN_WIDE(r, UserRecord, LoginName);
    const QString loginName = m_loginName->text();
    PRAVLEN_SET_WIDE(r, UserRecord, LoginName, loginName);
    PRAVLEN_SET_WIDE(r, UserRecord, SMSNum, m_smsNumber->text());
    r.SMSUsed = QuotaValue(m_smsQuota->currentText());
    r.MmsUsed = QuotaValue(m_mmsQuota->currentText());
    PRAVLEN_SET_WIDE(r, UserRecord, Name, m_name->text());
    PRAVLEN_SET_WIDE(r, UserRecord, NickName, m_nickName->text());
    PRAVLEN_SET_WIDE(r, UserRecord, Sex, books::SexText(m_sex->currentIndex()));
    PRAVLEN_SET_WIDE(r, UserRecord, Job, m_job->text());
    PRAVLEN_SET_WIDE(r, UserRecord, Tel, m_tel->text());
    PRAVLEN_SET_WIDE(r, UserRecord, Fax, m_fax->text());
    PRAVLEN_SET_WIDE(r, UserRecord, Mobile, m_mobile->text());
    PRAVLEN_SET_WIDE(r, UserRecord, Email, m_email->text());
    PRAVLEN_SET_WIDE(r, UserRecord, QQ, m_qq->text());
    PRAVLEN_SET_WIDE(r, UserRecord, BZ, m_bz->toPlainText());
    PRAVLEN_SET_SYSTEMTIME(r, UserRecord, Birthday, books::OptionalDate(m_birthday));
    // An account of a role the list does not hold keeps it.
    if (m_role->currentIndex() >= 0)
        r.PurviewType = m_role->currentIndex();
    r.Purview = RightsFromBoxes();

    if (m_passwordReset)
        m_plainPassword = m_reset->text();
    // The login name takes part in the cipher, so a renamed account needs its old password
    // enciphered under the new name, or it could no longer be deciphered. If neither changed, the
    // stored password is left as it is.
    if (m_passwordReset || loginName != oldLoginName)
        PRAVLEN_SET_WIDE(r, UserRecord, Passwd, accounts::EncipherPassword(m_plainPassword, loginName));
}

void DLG_User_Modify::accept()
{
    if (!Validate())
        return;
    StoreFields();
    // Editing ends with the dialog closing. In add mode OK never closes it: the record goes to the
    // sender, if one is set, and the form is made ready for the next account.
    if (!m_addMode) {
        QDialog::accept();
        return;
    }
    if (m_addSender)
        m_addSender(m_record);
    PrepareNextAccount();
}

// Clears what belongs to one person and leaves the rest, such as job, phone, role, rights and
// quotas, as a starting point for the next account.
void DLG_User_Modify::PrepareNextAccount()
{
    m_name->clear();
    m_nickName->clear();
    m_loginName->clear();
    m_mobile->clear();
    m_email->clear();
    m_qq->clear();
    books::ClearOptionalDate(m_birthday);
    // Gives the next account its own password. As this keeps the reset flag set, leaving add mode
    // through Cancel asks the question in reject.
    ResetPassword(false);
    // StoreFields has just filled these rights from the boxes, so they are those of the account
    // added last.
    if (m_record.Purview & UserRights::RIGHT_RECEIVE_FORWARD) {
        PRAVLEN_SET_WIDE(m_record, UserRecord, LoginName, QString());
        PRAVLEN_SET_WIDE(m_record, UserRecord, SMSNum, QString());
        const int digits = Tier();
        // Proposes the number after the last one, padded with zeros to the tier's width. With four
        // digits "0041" becomes "0042", while "9999" would become the five-digit 10000, so the
        // message appears and the old number stays. The proposal is not checked here; Validate
        // does that on the next OK.
        const QString next = QString::number(m_smsNumber->text().toLongLong() + 1);
        if (next.size() > digits)
            Prompts::MessageBox(this, QString::fromUtf16(accounts::kNumbersFullMessage), kErrorCaption,
                                platform::MB_ICONWARNING);
        else
            m_smsNumber->setText(next.rightJustified(digits, QLatin1Char('0')));
    }
    m_name->setFocus();
}

void DLG_User_Modify::reject()
{
    // Only an unsaved new password is worth a question; other edits are dropped without one. No is
    // the preselected answer, and anything but Yes keeps the dialog open.
    if (m_passwordReset &&
        Prompts::MessageBox(this, QStringLiteral("你已重置密码，取消后新密码不会生效！\r\n是否继续取消？"),
                            QStringLiteral("提示"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) != platform::IDYES)
        return;
    QDialog::reject();
}
