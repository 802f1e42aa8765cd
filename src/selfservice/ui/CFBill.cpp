/*
 * Asks for a monthly bill and shows it as fixed-width text. A query sends the enterprise, the
 * chosen user id, the year and the month; the answer arrives later through the main frame's reply
 * router, where one of two handlers parses the body, renders it with the context taken from the
 * page and hands the text to ShowBill. The export writes that same stored text, so it sends
 * nothing and covers the last bill shown. The chosen user id and group flag link the picker to the
 * query and the rendering.
 */
#include "selfservice/ui/CFBill.h"

#include "accounts/ui/DLG_UserSelect.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/LoginRecords.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"
#include "transfer/export/ExportText.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using platform::Prompts;

namespace {

const QString kErrorCaption = QStringLiteral("错误");

}  // namespace

void selfservice::RegisterBillPage()
{
    CBaseView::RegisterPage(11, [](QWidget* parent) -> CPage* { return new CFBill(parent); });
}

CFBill::CFBill(QWidget* parent) : CPage(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFBill"));
    QFont pageFont = font();
    // The bill relies on equal character widths to line up, so the list of families ends with the
    // generic monospace for systems that lack the Chinese fonts.
    pageFont.setFamilies({QStringLiteral("新宋体"), QStringLiteral("NSimSun"), QStringLiteral("Noto Sans Mono CJK SC"),
                          QStringLiteral("monospace")});
    setFont(pageFont);

    m_userGroup = new QGroupBox(QStringLiteral("查询用户"), this);
    platform::SetControlId(m_userGroup, IDC_USER_GROUP);
    m_userGroup->setGeometry(8, 4, 260, 56);
    m_user = new QLineEdit(m_userGroup);
    platform::SetControlId(m_user, IDC_USER);
    m_user->setReadOnly(true);
    m_user->setGeometry(12, 22, 196, 24);
    m_chooseUser = new QPushButton(QStringLiteral("..."), m_userGroup);
    platform::SetControlId(m_chooseUser, IDC_CHOOSE_USER);
    m_chooseUser->setGeometry(214, 21, 34, 26);

    auto* monthGroup = new QGroupBox(QStringLiteral("查询月份"), this);
    monthGroup->setGeometry(276, 4, 180, 56);
    m_month = new QComboBox(monthGroup);
    platform::SetControlId(m_month, IDC_MONTH);
    m_month->setGeometry(12, 22, 156, 24);
    // Each entry carries its month number as item data, which OnQuery reads back, so the displayed
    // text never has to be parsed.
    for (const auto& [text, number] : selfservice::BillMonths(platform::Clock::Now().date()))
        m_month->addItem(text, number);
    m_month->setCurrentIndex(0);

    auto* query = new QPushButton(QStringLiteral("立即查询"), this);
    platform::SetControlId(query, IDC_QUERY);
    query->setGeometry(466, 14, 100, 30);
    auto* exportButton = new QPushButton(QStringLiteral("导出帐单"), this);
    platform::SetControlId(exportButton, IDC_EXPORT);
    exportButton->setGeometry(574, 14, 100, 30);

    m_bill = new QPlainTextEdit(this);
    platform::SetControlId(m_bill, IDC_BILL);
    m_bill->setReadOnly(true);
    // A wrapped line would break the alignment of the fixed-width text; long lines scroll instead.
    m_bill->setLineWrapMode(QPlainTextEdit::NoWrap);

    connect(m_chooseUser, &QPushButton::clicked, this, [this] { OnCommand(IDC_CHOOSE_USER); });
    connect(query, &QPushButton::clicked, this, [this] { OnCommand(IDC_QUERY); });
    connect(exportButton, &QPushButton::clicked, this, [this] { OnCommand(IDC_EXPORT); });

    // Without a main frame the page still builds, but it receives no replies and the queried user
    // stays at -1.
    if (g_pMainFrame) {
        m_nQueryUser = g_pMainFrame->m_nUserID;
        // The router holds the callbacks after this constructor returns. The QPointer becomes null
        // when the page is destroyed, so a late reply is dropped instead of reaching a dead
        // object.
        QPointer<CFBill> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::CorpBill,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnCorpBillReply(block, body);
                                        });
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::UserBill, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnUserBillReply(reply);
        });
    }
}

bool CFBill::ShowPage(bool reload)
{
    Q_UNUSED(reload);
    show();
    // The page is never marked loaded: every showing starts again from the user's own bill.
    if (g_pMainFrame) {
        // Shows the current account's name when there is one, otherwise the name of the account
        // used at login.
        m_user->setText(g_pMainFrame->m_pCurrentAccount ? shell::GetWide(g_pMainFrame->m_pCurrentAccount->UserName)
                                                        : shell::GetWide(g_pMainFrame->m_loginAccount.UserName));
        m_nQueryUser = g_pMainFrame->m_nUserID;
    }
    return true;
}

void CFBill::OnCommand(int id)
{
    switch (id) {
    case IDC_CHOOSE_USER:
        OnChooseUser();
        break;
    case IDC_QUERY:
        OnQuery();
        break;
    case IDC_EXPORT:
        OnExport();
        break;
    default:
        break;
    }
}

void CFBill::OnChooseUser()
{
    if (!g_pMainFrame)
        return;
    // Both rights are needed to pick another user. They are tested one after the other so that the
    // message can name the one that is absent.
    if (!g_pMainFrame->CheckRight(UserRights::RIGHT_BILLS, false)) {
        Prompts::MessageBox(this, QStringLiteral("对不起，由于你没有查询帐单的权限，不能查询其它用户帐单!"), kErrorCaption,
                            platform::MB_ICONWARNING);
        return;
    }
    if (!g_pMainFrame->CheckRight(UserRights::RIGHT_ACCOUNTS, false)) {
        Prompts::MessageBox(this, QStringLiteral("对不起，由于你没有帐号管理权限，不能查询其它用户帐单!"), kErrorCaption,
                            platform::MB_ICONWARNING);
        return;
    }
    DLG_UserSelect picker(this);
    picker.Init(g_pMainFrame, QStringLiteral("Users"), QStringLiteral("所有人员"), 1);
    // Cancelling keeps the previous user, text and group flag.
    if (picker.DoModal() != QDialog::Accepted)
        return;
    QString path;
    // One call yields both halves of the choice: the returned id goes into the next query, and the
    // path it fills in is shown in the field.
    m_nQueryUser = picker.GetSelection(path);
    m_user->setText(path);
    m_bGroup = picker.SelectionIsGroup() ? 1 : 0;
}

void CFBill::OnQuery()
{
    // The month number is year * 100 + month, so 202403 is sent below as 2024 and 3. With no entry
    // selected the value is 0.
    const int month = m_month->currentIndex() < 0 ? 0 : m_month->currentData().toInt();
    if (month <= selfservice::kLastRefusedMonth) {
        Prompts::MessageBox(this, QStringLiteral("查询月份有误，请改正!"), kErrorCaption, platform::MB_ICONWARNING);
        return;
    }
    if (g_pMainFrame)
        g_pMainFrame->SendRequest(CMD_GET_CORP_BILL, selfservice::MakeBillRequest(g_pMainFrame->m_nCorpID, m_nQueryUser,
                                                                                  month / 100, month % 100));
}

// Collects what the renderers need from the main frame and the page's controls at the moment a
// reply is rendered. Without a main frame the enterprise fields and the right keep their defaults.
selfservice::BillContext CFBill::Context() const
{
    selfservice::BillContext c;
    if (g_pMainFrame) {
        c.corpId = g_pMainFrame->m_nCorpID;
        // The length limit is the field's size in characters, not bytes, hence the division by the
        // size of char16_t.
        c.corpName = platform::ReadWide(g_pMainFrame->m_loginReply.data() + offsetof(login::LoginReply, DisplayName),
                                        sizeof(login::LoginReply::DisplayName) / sizeof(char16_t));
        c.rightBills = g_pMainFrame->CheckRight(UserRights::RIGHT_BILLS, false) != 0;
    }
    c.monthText = m_month->currentText();
    c.userText = m_user->text();
    c.queriedUser = m_nQueryUser;
    c.group = m_bGroup != 0;
    c.currentMonth = platform::Clock::Now().date().month();
    return c;
}

void CFBill::ShowBill(const QString& text)
{
    // Two forms of the text exist: the stored one keeps CR LF for the export and BillText, and the
    // shown one has plain LF, which the text widget takes as its line break.
    m_strBill = text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_bill->setPlainText(shown);
}

// The result tells whether the code belongs to this page, not whether the bill could be read: a
// body that fails to parse still returns 1 and leaves the earlier bill on display.
int CFBill::OnCorpBillReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    if (uint32_t(block.Code) != CMD_GET_CORP_BILL)
        return 0;
    if (const auto bill = selfservice::ReadCorpBill(body))
        ShowBill(selfservice::RenderCorpBill(*bill, Context()));
    return 1;
}

int CFBill::OnUserBillReply(const dispatch::Reply& reply)
{
    // The two codes carry different layouts of a user's bill, each with its own reader and
    // renderer; both end in ShowBill.
    if (reply.code == CMD_REPLY_136) {
        if (const auto bill = selfservice::ReadUserBill(reply.body))
            ShowBill(selfservice::RenderUserBill(*bill, Context()));
        return 1;
    }
    if (reply.code == CMD_REPLY_90) {
        if (const auto bill = selfservice::ReadShortUserBill(reply.body))
            ShowBill(selfservice::RenderShortUserBill(*bill, Context()));
        return 1;
    }
    return 0;
}

void CFBill::OnExport()
{
    QString path = Prompts::GetSaveFileName(this, QStringLiteral("选择导出帐单的文件"), QStringLiteral("Bill.txt"),
                                            QStringLiteral("txt文本文件 (*.txt)|*.txt|所有文件 (*.*)|*.*;||"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    path = transfer::WithDefaultExtension(path, QStringLiteral("txt"));
    QString why;
    if (!selfservice::WriteBillFile(path, m_strBill, &why))
        Prompts::MessageBox(this, transfer::CreateFailedText(path, why), kErrorCaption, platform::MB_ICONWARNING);
}

void CFBill::resizeEvent(QResizeEvent* event)
{
    CPage::resizeEvent(event);
    const int top = m_userGroup->height() + 12;
    // The bill fills the page below the top row: a group 56 high puts it at 68. In a page lower
    // than that the height is held at 0 instead of going negative.
    m_bill->setGeometry(0, top, width(), std::max(0, height() - top));
}

void CFBill::keyPressEvent(QKeyEvent* event)
{
    // Keys claimed by the helper stop here; the others get the base page's handling.
    if (!listpage::SwallowDialogKey(event))
        CPage::keyPressEvent(event);
}
