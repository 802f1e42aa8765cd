/*
 * Fills the fax and MMS box pages and ties them to the send list they feed. CMediaBoxPage holds a
 * LogKind and branches on it wherever the two kinds differ: the tree calls, the row texts, the
 * send list dialog and the store calls. CMediaPendingPage and CMediaSentPage add the box type, the
 * button ids and how a list is opened, and the four concrete pages add only a list id, the columns
 * and an object name. A reload comes in through ReadRows, while opening and resending leave
 * through the base class.
 */
#include "faxmms/logs/ui/MediaBoxPages.h"

#include "faxmms/mms/ui/DLG_SendMms.h"
#include "faxmms/ui/DLG_SendFax.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "sms/boxes/ui/DLG_Find_SmsBox.h"
#include "sms/sendlog/ui/SendLogArt.h"


using faxmms::logs::LogKind;

namespace {

// The function tree's calls for the fax or the MMS send list.
CBoxPage::TreeCalls TreeCallsOf(LogKind kind)
{
    if (kind == LogKind::Fax)
        return {&CFuncView::OpenFaxBox, &CFuncView::ResendFaxBox, &CFuncView::NewFaxList};
    return {&CFuncView::OpenMmsBox, &CFuncView::ResendMmsBox, &CFuncView::NewMmsList};
}

}  // namespace

// The tree calls are chosen from the kind parameter, not from m_kind: the base class is built
// first, when m_kind has no value yet.
CMediaBoxPage::CMediaBoxPage(LogKind kind, int boxType, int listId, const QString& columns, const Commands& ids,
                             QWidget* parent)
    : CBoxPage(boxType, listId, columns, ids, TreeCallsOf(kind), parent), m_kind(kind)
{
    // Every row shows the page's picture: the waiting letter on the pending pages, the sent one
    // on the sent pages.
    m_list->SetImageList(sendlog::StateImages());
}

CMediaBoxPage::~CMediaBoxPage() = default;

// The rows are collected first because InsertNewestFirst works on the whole vector. It hands the
// callback each row with its number, creation time and recipient count already made into text.
void CMediaBoxPage::ReadRows(CAdoConnection& db, const sms::boxes::BoxQuery& query)
{
    std::vector<faxmms::logs::MediaBoxRow> rows;
    faxmms::logs::ReadMediaBoxes(db, m_kind, query, [&rows](const faxmms::logs::MediaBoxRow& r) { rows.push_back(r); });
    const bool fax = m_kind == LogKind::Fax;
    InsertNewestFirst(rows, [this, fax](const faxmms::logs::MediaBoxRow& r, const QString& number,
                                        const QString& created, const QString& count) {
        int row = 0;
        if (fax) {
            // The texts go in by position and must match the page's column string: the number plus
            // eight texts here for the nine fax columns, the number plus five below for the six
            // MMS columns.
            row = m_list->InsertItemEx(m_list->GetItemCount(), number,
                                       {QStringView(created), QStringView(count), QStringView(r.title),
                                        QStringView(r.files[0]), QStringView(r.files[1]), QStringView(r.files[2]),
                                        QStringView(r.files[3]), QStringView(r.files[4])});
        } else {
            // The views passed to InsertItemEx own no text, so both strings are kept in locals
            // that outlive the call.
            const QString size = faxmms::logs::SizeText(r.size);
            const QString timer = r.timer.ListText();
            row = m_list->InsertItemEx(m_list->GetItemCount(), number,
                                       {QStringView(created), QStringView(count), QStringView(size),
                                        QStringView(timer), QStringView(r.title)});
        }
        // The box type doubles as the picture index: 0 on the pending pages, 1 on the sent ones.
        // Renumbering the box types would change the pictures too.
        m_list->SetItemImage(row, m_boxType);
        return row;
    });
}

// Gives 0 when there is no tree, no send list, or a list that is not the expected dialog, so all
// of these read as no box held.
int32_t CMediaBoxPage::HeldBoxId() const
{
    CFuncView* tree = Tree();
    if (!tree)
        return 0;
    if (m_kind == LogKind::Fax) {
        auto* list = dynamic_cast<DLG_SendFax*>(tree->SendList(ISendList::FAX));
        return list ? list->GetLoadedBoxId() : 0;
    }
    auto* list = dynamic_cast<DLG_SendMms*>(tree->SendList(ISendList::MMS));
    return list ? list->GetLoadedBoxId() : 0;
}

// The && chain fixes the order: NewList runs only after SaveList has succeeded, so a failed save
// leaves the current list in place and the caller gets false.
bool CMediaBoxPage::SaveAndStartNewList()
{
    CFuncView* tree = Tree();
    if (!tree)
        return false;
    if (m_kind == LogKind::Fax) {
        auto* list = dynamic_cast<DLG_SendFax*>(tree->SendList(ISendList::FAX));
        return list && list->SaveList(0) && list->NewList();
    }
    auto* list = dynamic_cast<DLG_SendMms*>(tree->SendList(ISendList::MMS));
    return list && list->SaveList(0) && list->NewList();
}

bool CMediaBoxPage::RemoveBox(CAdoConnection& db, int32_t boxId)
{
    return faxmms::logs::DeleteMediaBox(db, m_kind, boxId);
}

void CMediaBoxPage::PrepareFind(DLG_Find_SmsBox& dialog)
{
    if (m_kind == LogKind::Fax)
        dialog.SetListKind(2);
}

int CMediaBoxPage::ExportTextField() const
{
    // The third field is the list's title: the fax lists' "传真标题", the MMS lists' title.
    return m_kind == LogKind::Fax ? 2 : 1;
}

// ---------------------------------------------------------------------------------------

CMediaPendingPage::CMediaPendingPage(LogKind kind, int listId, const QString& columns, QWidget* parent)
    : CMediaBoxPage(kind, 0, listId, columns,
                    {ID_NEW, ID_CONTINUE, ID_RESEND, ID_DELETE, ID_REFRESH, ID_FIND, ID_EXPORT}, parent)
{
}

QString CMediaPendingPage::What() const
{
    return Kind() == LogKind::Fax ? QStringLiteral("传真") : QStringLiteral("短信");
}

// Differs from OnResend in its question and in the last flag: false continues with what is unsent,
// true sends everything again.
void CMediaPendingPage::OnOpen()
{
    AskThenOpen(QStringLiteral("你选择的是\"继续发送\"，本任务中所有未发的%1将被继续发送！\r\n是否继续？").arg(What()),
                false, false);
}

void CMediaPendingPage::OnResend()
{
    AskThenOpen(QStringLiteral("你选择的是\"重新发送\"，本任务中所有%1将会被再次重新发送！\r\n是否继续？").arg(What()),
                false, true);
}

CMediaSentPage::CMediaSentPage(LogKind kind, int listId, const QString& columns, QWidget* parent)
    : CMediaBoxPage(kind, 1, listId, columns,
                    {ID_NEW, ID_VIEW, ID_RESEND, ID_DELETE, ID_REFRESH, ID_FIND, ID_EXPORT}, parent)
{
    // Since and SearchByDate both follow this flag, so the page opens with today's lists only and
    // offers no date search until it is switched to all.
    SetTodayOnly(true);
}

// No value means no lower date limit. The clock is read on each call, so a page left open past
// midnight moves to the new day the next time this is asked.
std::optional<QDate> CMediaSentPage::Since() const
{
    if (!IsTodayOnly())
        return std::nullopt;
    return platform::Clock::Now().date();
}

CFFaxDF::CFFaxDF(QWidget* parent) : CMediaPendingPage(LogKind::Fax, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFFaxDF"));
}

// Borrows the pending page's columns, so a change to CFFaxDF::kColumns alters both fax pages. The
// MMS pages have one string each, since their time headings differ.
CFFaxYF::CFFaxYF(QWidget* parent) : CMediaSentPage(LogKind::Fax, IDC_LIST, CFFaxDF::kColumns, parent)
{
    setObjectName(QStringLiteral("CFFaxYF"));
}

CFMmsDF::CFMmsDF(QWidget* parent) : CMediaPendingPage(LogKind::Mms, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFMmsDF"));
}

CFMmsYF::CFMmsYF(QWidget* parent) : CMediaSentPage(LogKind::Mms, IDC_LIST, kColumns, parent)
{
    setObjectName(QStringLiteral("CFMmsYF"));
}
