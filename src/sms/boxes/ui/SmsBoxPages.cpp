/*
 * Ties the general box page to the SMS send list and the stored SMS boxes. CSmsBoxPage reads and
 * deletes boxes through the database and reaches the send list through the function tree; the
 * unsent and sent pages add their box type, command ids and wording. Opening and resending go
 * through the base class, which gets the matching CFuncView methods from the constructor. The
 * functions at the end register the page factories and install the main frame's command for the
 * selected box.
 */
#include "sms/boxes/ui/SmsBoxPages.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/ShellCommands.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/boxes/ui/CFSmsDS.h"
#include "sms/boxes/ui/CFSmsTask.h"
#include "sms/ui/DLG_Send.h"

CSmsBoxPage::CSmsBoxPage(int boxType, int templateId, int listId, const QString& columns, const Commands& ids,
                         QWidget* parent)
    : CBoxPage(boxType, listId, columns, ids,
               {&CFuncView::OpenSmsBox, &CFuncView::ResendSmsBox, &CFuncView::NewSmsList}, parent)
{
    Q_UNUSED(templateId);
    m_rsList = std::make_unique<CAdoRecordSet>();
}

CSmsBoxPage::~CSmsBoxPage() = default;

// Null when the page has no tree or the tree has no SMS list of type DLG_Send, so each caller
// checks the result.
DLG_Send* CSmsBoxPage::SmsList() const
{
    CFuncView* tree = Tree();
    return tree ? dynamic_cast<DLG_Send*>(tree->SendList(ISendList::SMS)) : nullptr;
}

void CSmsBoxPage::ReadRows(CAdoConnection& db, const sms::boxes::BoxQuery& query)
{
    m_rsList->SetAdoConnection(&db);
    std::vector<sms::boxes::BoxRow> rows;
    sms::boxes::ReadBoxes(db, query, [&rows](const sms::boxes::BoxRow& r) { rows.push_back(r); });
    // The base class supplies the number, creation time and count as text; the lambda appends a
    // row at the end and returns its index. The cell order must match kColumns of both pages:
    // number, time, count, timer, text.
    InsertNewestFirst(rows, [this](const sms::boxes::BoxRow& r, const QString& number, const QString& created,
                                   const QString& count) {
        const QString timer = r.timer.ListText();
        return m_list->InsertItemEx(m_list->GetItemCount(), number, {created, count, timer, r.msg});
    });
}

int32_t CSmsBoxPage::HeldBoxId() const
{
    DLG_Send* list = SmsList();
    return list ? list->GetBoxId() : 0;
}

bool CSmsBoxPage::SaveAndStartNewList()
{
    DLG_Send* list = SmsList();
    // The order matters: NewList runs only after SaveBox has succeeded, so a failed save leaves
    // the current list as it is. A missing send list also gives false.
    return list && list->SaveBox(0) && list->NewList();
}

bool CSmsBoxPage::RemoveBox(CAdoConnection& db, int32_t boxId)
{
    return sms::boxes::DeleteBox(db, boxId);
}

// ---------------------------------------------------------------------------------------

CFSmsDF::CFSmsDF(QWidget* parent)
    : CSmsBoxPage(0, IDD, IDC_LIST, kColumns, {ID_NEW, ID_CONTINUE, ID_RESEND, ID_DELETE, ID_REFRESH, ID_FIND, ID_EXPORT},
                  parent)
{
    setObjectName(QStringLiteral("CFSmsDF"));
}

void CFSmsDF::OnContinueSend()
{
    // The last argument is what separates continuing from resending: false here, true in OnResend,
    // the same flag that the sent page passes to OpenBox.
    AskThenOpen(QStringLiteral("你选择的是\"继续发送\"，本任务中所有未发的短信将被继续发送！\r\n是否继续？"), true,
                false);
}

void CFSmsDF::OnResend()
{
    AskThenOpen(QStringLiteral("你选择的是\"重新发送\"，本任务中所有短信将会被再次重新发送！\r\n是否继续？"), true,
                true);
}

CFSmsYF::CFSmsYF(QWidget* parent)
    : CSmsBoxPage(1, IDD, IDC_LIST, kColumns, {ID_NEW, ID_VIEW, ID_RESEND, ID_DELETE, ID_REFRESH, ID_FIND, ID_EXPORT},
                  parent)
{
    setObjectName(QStringLiteral("CFSmsYF"));
    // The page starts with today's boxes; while this is set, Since returns a date and SearchByDate
    // is off.
    SetTodayOnly(true);
}

void CFSmsYF::OnViewBox()
{
    OpenBox(false);
}

void CFSmsYF::OnResend()
{
    OpenBox(true);
}

std::optional<QDate> CFSmsYF::Since() const
{
    if (!IsTodayOnly())
        return std::nullopt;
    // The date is read at each call rather than stored, so a page left open past midnight uses the
    // new day the next time it asks.
    return platform::Clock::Now().date();
}

// ---------------------------------------------------------------------------------------

namespace sms {

void RegisterBoxPages()
{
    CBaseView::RegisterPage(7, [](QWidget* parent) -> CPage* { return new CFSmsDF(parent); });
    CBaseView::RegisterPage(15, [](QWidget* parent) -> CPage* { return new CFSmsYF(parent); });
    CBaseView::RegisterPage(21, [](QWidget* parent) -> CPage* { return new CFSmsDS(parent); });
    CBaseView::RegisterPage(63, [](QWidget* parent) -> CPage* { return new CFSmsTask(parent); });
}

void InstallBoxCommands(CMainFrame* frame)
{
    // With run false this only reports whether the command is possible; with run true it also
    // carries it out. The lambda keeps the raw frame pointer, so it must not be called once the
    // frame is gone.
    frame->Services().viewSmsList = [frame](int page, bool run) {
        CBaseView* host = frame->GetBaseView();
        if (!host || (page != 7 && page != 8))
            return false;
        // The cast gives null for an absent page as well as for one of another type, so both end
        // as not available.
        auto* boxes = dynamic_cast<CSmsBoxPage*>(host->Page(page));
        if (!boxes || boxes->GetSelectedItem() < 0)
            return false;
        if (run) {
            if (auto* unsent = dynamic_cast<CFSmsDF*>(boxes))
                unsent->OnContinueSend();
            else if (auto* sent = dynamic_cast<CFSmsYF*>(boxes))
                sent->OnViewBox();
        }
        // True means that a box was selected, not that it was opened: the user may still have
        // declined the question in OnContinueSend.
        return true;
    };
}

}  // namespace sms
