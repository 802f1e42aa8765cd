/*
 * Lists the subscription columns the server offers and sends the user's requests about them.
 * RequestList first settles the user's mobile number, then asks for the list; OnServerReply fills
 * the rows and later patches single cells. Each request carries its row index, and the reply's
 * echo of it tells PatchRow where to write. The viewer dialog is a second way to the same actions
 * and the only one to the childcare subscription, because it supplies the birthday that
 * OnChildcare sends.
 */
#include "services/forms/ui/CFSmsSP.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "services/forms/SpColumns.h"
#include "services/reminders/QueryRecords.h"
#include "services/sp/ui/DLG_SP_See.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/ui/CMainFrame.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>

using platform::Prompts;
using namespace forms;

namespace {

// Both texts must end in a zero character, as fromUtf16 is given no length; the u"" literals
// passed here do.
void Tell(QWidget* parent, bool done, const char16_t* success, const char16_t* failure)
{
    if (done)
        Prompts::MessageBox(parent, QString::fromUtf16(success), QStringLiteral("提示"), platform::MB_ICONINFORMATION);
    else
        Prompts::MessageBox(parent, QString::fromUtf16(failure), QStringLiteral("错误"), platform::MB_ICONWARNING);
}

}  // namespace

CFSmsSP::CFSmsSP(QWidget* parent) : CServiceListPage(parent, IDC_LIST, kSpColumns, {reminders::ListIcon(QColor(0x20, 0xA0, 0x60))})
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFSmsSP"));
    m_priceNote = new QLabel(QStringLiteral("<!!注意:每发送一条实用短信需要扣取一条或多条短信费用!!>"), this);
    m_mobileNote = new QLabel(this);
    for (QLabel* note : {m_priceNote, m_mobileNote}) {
        note->setAlignment(Qt::AlignCenter);
        // The notes begin with an angle bracket, which Qt's automatic format detection could take
        // for markup.
        note->setTextFormat(Qt::PlainText);
    }
    platform::SetControlId(m_priceNote, IDC_PRICE_NOTE);
    platform::SetControlId(m_mobileNote, IDC_MOBILE_NOTE);
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_VIEW); });
    if (g_pMainFrame) {
        // Both callbacks below hold this guarded pointer, so they do nothing once the page is
        // gone.
        QPointer<CFSmsSP> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::SpSubscribe, [self](const dispatch::Reply& reply) {
            if (self)
                self->OnServerReply(reply);
        });
        // A single slot in the main frame's services: a page created later replaces the callback
        // of an earlier one.
        g_pMainFrame->Services().reloadSpList = [self] {
            if (self)
                self->RequestList();
        };
    }
    Layout();
}

// True implies that a main frame exists; RequestList relies on this when it uses g_pMainFrame
// without a test of its own.
bool CFSmsSP::Allowed() const
{
    return g_pMainFrame && g_pMainFrame->CheckRight(UserRights::RIGHT_SP_SUBSCRIBE, false) != 0;
}

// A database set with SetDatabase wins over the main frame's. The result can be null, so callers
// test it.
CAdoConnection* CFSmsSP::Database() const
{
    if (m_db)
        return m_db;
    return g_pMainFrame ? g_pMainFrame->GetDatabase() : nullptr;
}

void CFSmsSP::RequestList()
{
    if (!Allowed())
        return;
    m_mobile = g_pMainFrame->m_strOwnMobile;
    // The database is asked only when the main frame knows no number. If the query fails or finds
    // no user, m_mobile stays empty; the list is still requested, but CheckMobile then refuses to
    // subscribe or send a demonstration.
    if (m_mobile.isEmpty() && Database()) {
        CAdoRecordSet rs(Database());
        if (rs.OpenWith(QStringLiteral("select Mobile from Users where userid=?"), {CAdoVariant(UserId())}) && !rs.IsEOF())
            rs.GetValueString(0, m_mobile);
    }
    m_mobileNote->setText(QStringLiteral("<!!注意:你的手机号码是:%1，请核对，需要修改请联系管理员!!>").arg(m_mobile));
    // The note's width follows its text, so it has to be centred again.
    Layout();
    Send(CMD_LIST_SP, reminders::MakeListRequest(CorpId(), UserId()));
}

int CFSmsSP::OnServerReply(const dispatch::Reply& reply)
{
    switch (reply.code) {
    case CMD_LIST_SP: {
        MarkListed();
        // IsFilling answers true from here until the last row is in, so code reacting to list
        // changes can tell a refill from a user's action.
        m_filling = true;
        m_list->setVisible(false);
        m_list->DeleteAllItems();
        const std::vector<SpColumnRecord> columns = ReadSpColumns(reply.body);
        for (size_t i = 0; i < columns.size(); ++i) {
            const int row = m_list->InsertItemEx(int(i), SpRowTexts(int(i), columns[i]));
            m_list->SetItemImage(row, 0);
            // The column ID is kept as item data because no visible column shows it; the request
            // methods get it through RowId.
            m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(columns[i].ColumnID)));
        }
        m_list->setVisible(true);
        m_filling = false;
        return 1;
    }
    case CMD_SUBSCRIBE_SP: {
        const SpActionReply r = ReadSpActionReply(reply.body);
        // A reply too short to hold the row leaves it at -1: PatchRow then writes nothing, but the
        // message still appears.
        if (r.done)
            PatchRow(r.row, SP_SUBSCRIBED, kSpSubscribedText);
        Tell(this, r.done, u"订阅实用短信成功，明天起你将会收到来自平台的娱乐短消息!", u"订阅实用短信失败，请与管理员联系!");
        return 1;
    }
    case CMD_UNSUBSCRIBE_SP: {
        const SpActionReply r = ReadSpActionReply(reply.body);
        if (r.done)
            PatchRow(r.row, SP_SUBSCRIBED, QString());
        Tell(this, r.done, u"取消订阅实用短信成功!", u"取消订阅实用短信失败，请与管理员联系!");
        return 1;
    }
    case CMD_SUBSCRIBE_SP_CHILDCARE: {
        const SpActionReply r = ReadSpActionReply(reply.body);
        if (r.done) {
            PatchRow(r.row, SP_SUBSCRIBED, kSpSubscribedText);
            // The birthday shown is the one in the reply, not m_birthday.
            PatchRow(r.row, SP_BIRTHDAY, SpBirthdayText(r.birthday));
        }
        Tell(this, r.done, u"订阅育儿短信成功，明天起你将会收到来自平台的育儿短消息!", u"订阅育儿短信失败，请与管理员联系!");
        return 1;
    }
    // A demonstration changes no subscription, so only the message follows.
    case CMD_SP_DEMO:
        Tell(this, ReadSpActionReply(reply.body).done, u"演示信息发送成功，请留意查看手机的短消息!",
             u"演示信息发送失败，请与管理员联系!");
        return 1;
    default:
        return 0;
    }
}

// The echoed row comes from outside and the list may have been refilled since the request. With 5
// rows, 0 to 4 are accepted and anything else is dropped.
void CFSmsSP::PatchRow(int row, int column, const QString& text)
{
    if (row >= 0 && row < m_list->GetItemCount())
        m_list->SetItemText(row, column, text);
}

int CFSmsSP::SelectedRow() const
{
    return m_list->FindNextSelected(-1);
}

// Has a visible effect on failure, so callers test the row first: with nothing selected, no
// message appears.
bool CFSmsSP::CheckMobile()
{
    if (!m_mobile.isEmpty())
        return true;
    Prompts::MessageBox(this, QStringLiteral("手机号码有误，请联系管理员修改你的资料！"), QStringLiteral("错误"),
                        platform::MB_ICONWARNING);
    return false;
}

// Childcare has no command of its own; OnView calls OnChildcare directly.
void CFSmsSP::OnCommand(int id)
{
    switch (id) {
    case ID_VIEW: OnView(); break;
    case ID_SUBSCRIBE: OnSubscribe(); break;
    case ID_UNSUBSCRIBE: OnUnsubscribe(); break;
    case ID_DEMO: OnDemo(); break;
    case ID_REFRESH: RequestList(); break;
    default: break;
    }
}

void CFSmsSP::OnSubscribe()
{
    const int row = SelectedRow();
    if (row < 0 || !CheckMobile())
        return;
    Send(CMD_SUBSCRIBE_SP, MakeSpSubscribe(RowId(row), row, CorpId(), UserId()));
}

// Needs no mobile number, so a user without one can still cancel.
void CFSmsSP::OnUnsubscribe()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    Send(CMD_UNSUBSCRIBE_SP, MakeSpSubscribe(RowId(row), row, CorpId(), UserId()));
}

void CFSmsSP::OnDemo()
{
    const int row = SelectedRow();
    if (row < 0 || !CheckMobile())
        return;
    // The counts go in as the texts the row shows; MakeSpDemo turns them back into numbers.
    Send(CMD_SP_DEMO, MakeSpDemo(RowId(row), row, CorpId(), UserId(), m_list->GetItemText(row, SP_CHARGED),
                                 m_list->GetItemText(row, SP_SENT), m_mobile));
}

// m_birthday must be set before the call, as OnView does from the viewer.
void CFSmsSP::OnChildcare()
{
    const int row = SelectedRow();
    if (row < 0 || !CheckMobile())
        return;
    Send(CMD_SUBSCRIBE_SP_CHILDCARE, MakeSpChildcare(RowId(row), row, CorpId(), UserId(), m_birthday));
}

void CFSmsSP::OnView()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const auto text = [&](int column) { return m_list->GetItemText(row, column); };
    DLG_SP_See viewer(this);
    viewer.m_mobile = m_mobile;
    viewer.m_columnName = text(SP_NAME);
    // The mark is stored with a leading space, so the text is trimmed before it is compared.
    viewer.m_subscribed = text(SP_SUBSCRIBED).trimmed() == QStringLiteral("是") ? 1 : 0;
    viewer.m_charged = text(SP_CHARGED);
    viewer.m_sent = text(SP_SENT);
    // A column not sent daily gets its weekday names placed between "每星期" and "发送".
    viewer.m_frequency = text(SP_DAILY).trimmed() == QStringLiteral("是")
                             ? QStringLiteral("每天发送")
                             : QStringLiteral("每星期%1发送").arg(text(SP_WEEKDAYS));
    viewer.m_description = text(SP_DESCRIPTION);
    viewer.m_columnCode = text(SP_COMMAND);
    viewer.m_birthText = text(SP_BIRTHDAY);
    switch (viewer.DoModal()) {
    case DLG_SP_See::RESULT_SUBSCRIBE:
        if (viewer.m_columnCode == kSpChildcareCommand) {
            m_birthday = viewer.BirthDate();
            OnChildcare();
        } else {
            OnSubscribe();
        }
        break;
    case DLG_SP_See::RESULT_UNSUBSCRIBE: OnUnsubscribe(); break;
    case DLG_SP_See::RESULT_DEMO: OnDemo(); break;
    default: break;
    }
}

// Null without the right, so such a user gets no menu. Otherwise the entries depend on the first
// selected row.
QMenu* CFSmsSP::BuildContextMenu()
{
    if (!Allowed())
        return nullptr;
    const int row = SelectedRow();
    // With nothing selected, both subscribe and unsubscribe are listed, since no row decides
    // between them; the entries that need a row carry the flag true.
    if (row < 0) {
        return MakeMenu({{QStringLiteral(" 查 看 "), ID_VIEW, true},
                         {QStringLiteral(" 订 阅  "), ID_SUBSCRIBE, true},
                         {QStringLiteral(" 取消订阅 "), ID_UNSUBSCRIBE, true},
                         {},
                         {QStringLiteral(" 演示信息 "), ID_DEMO, true},
                         {},
                         {QStringLiteral(" 刷 新 "), ID_REFRESH}});
    }
    // The childcare column is subscribed only through the viewer, which asks for the birthday.
    if (m_list->ItemTextView(row, SP_COMMAND) == kSpChildcareCommand)
        return MakeMenu({{QStringLiteral(" 查 看 "), ID_VIEW}, {}, {QStringLiteral(" 刷 新 "), ID_REFRESH}});
    // The row's mark picks the one entry that makes sense: unsubscribe when it is set, subscribe
    // when it is not.
    const bool subscribed = m_list->GetItemText(row, SP_SUBSCRIBED).trimmed() == QStringLiteral("是");
    return MakeMenu({{QStringLiteral(" 查 看 "), ID_VIEW},
                     subscribed ? MenuEntry{QStringLiteral(" 取消订阅 "), ID_UNSUBSCRIBE}
                                : MenuEntry{QStringLiteral(" 订 阅 "), ID_SUBSCRIBE},
                     {},
                     {QStringLiteral(" 演示信息 "), ID_DEMO},
                     {},
                     {QStringLiteral(" 刷 新 "), ID_REFRESH}});
}

void CFSmsSP::resizeEvent(QResizeEvent* e)
{
    CServiceListPage::resizeEvent(e);
    Layout();
}

void CFSmsSP::Layout()
{
    m_list->setGeometry(0, 0, width(), std::max(0, height() - 50));
    // Each note is measured and centred on its own. At a height of 600 the list ends at 550 and
    // the notes start at 560 and 580, each 18 high.
    for (auto [label, top] : {std::pair{m_priceNote, height() - 40}, std::pair{m_mobileNote, height() - 20}}) {
        const int w = std::min(width(), label->sizeHint().width() + 20);
        label->setGeometry((width() - w) / 2, top, w, 18);
    }
}
