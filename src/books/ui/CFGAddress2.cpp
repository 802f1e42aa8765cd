/*
 * Connects the public book's list to its commands, shows its groups and decides whether a contact
 * may be added. An addition first compares the row count with the capacity, then goes to the
 * installed sender or, without one, to SendAdd. A pending request is marked on its row by the lock
 * image, which is the only record of the lock read here.
 */
#include "books/ui/CFGAddress2.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/ui/CMainFrame.h"

#include <QMenu>


namespace {

// One sender serves all pages of this class. It is created on first use, and while it is empty
// AddContact falls back to SendAdd.
CFGAddress2::ContactSender& Sender()
{
    static CFGAddress2::ContactSender sender;
    return sender;
}

}  // namespace

CFGAddress2::CFGAddress2(QWidget* parent) : CBookPage(QStringLiteral("gaddress"), books::kPublicCaption, IDC_LIST, parent)
{
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        if (QMenu* menu = BuildContextMenu()) {
            // popup returns at once, so the menu, which the caller owns, has to delete itself when
            // it closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        }
    });
    connect(m_list, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnCommand(ID_MODIFY); });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
}

CFGAddress2::~CFGAddress2() = default;

void CFGAddress2::SetContactSender(ContactSender sender)
{
    Sender() = std::move(sender);
}

// A group without contacts still gives true, as FillGroup then returns 0; only its -1 means
// failure. The limit of 0 lists every contact.
bool CFGAddress2::ShowGroup(int userId)
{
    // The tree's root of the book carries the account's own group, 0 or less for none: the
    // top of the book then, as -1 is.
    return FillGroup(userId <= 0 ? -1 : userId, 0) >= 0;
}

bool CFGAddress2::MaskNumbers() const
{
    return g_pMainFrame && g_pMainFrame->IsNumberHidden();
}

int CFGAddress2::Capacity() const
{
    return g_pMainFrame ? g_pMainFrame->GetPublicBookCapacity() : 500;
}

int CFGAddress2::RowCount()
{
    // A run counts once at its start and then keeps the count as its rows are stored.
    if (m_rowCount >= 0)
        return m_rowCount;
    int32_t count = 0;
    if (CAdoConnection* db = Database()) {
        CAdoRecordSet rs(db);
        if (!rs.Open(QStringLiteral("select count(*) as abc from gaddress")) || !rs.GetCollect(QStringLiteral("abc"), count))
            count = 0;
    }
    return count;
}

bool CFGAddress2::CheckCapacity(bool showMessage)
{
    // Reaching the capacity already counts as full: with a capacity of 500, 499 rows leave room
    // for one more and 500 leave none.
    if (RowCount() < Capacity())
        return false;
    if (showMessage)
        platform::Prompts::MessageBox(this, kFullText, QStringLiteral("错误"), platform::MB_ICONWARNING);
    return true;
}

bool CFGAddress2::AddContact(const GAddressRecord& record)
{
    if (CheckCapacity(true))
        return false;
    if (const ContactSender& send = Sender())
        return send(*this, record);
    return SendAdd(record);
}

bool CFGAddress2::SetRowLocked(int row, bool locked)
{
    if (row < 0 || row >= m_list->GetItemCount())
        return false;
    if (locked)
        return m_list->SetItemImage(row, books::IMAGE_LOCKED);
    // The row's own image comes back from its contact's sex.
    CAdoConnection* db = Database();
    QString sex;
    if (db) {
        CAdoRecordSet rs(db);
        if (rs.OpenWith(QStringLiteral("select Sex from gaddress where UserID=?"),
                        {CAdoVariant(int32_t(m_list->GetItemData(row)))})
            && !rs.IsEOF())
            rs.GetValueString(0, sex);
    }
    // Setting this image is also what unlocks the row, because IsRowLocked only compares images.
    return m_list->SetItemImage(row, books::SexImage(sex));
}

bool CFGAddress2::IsRowLocked(int row) const
{
    return m_list->GetItemImage(row) == books::IMAGE_LOCKED;
}
