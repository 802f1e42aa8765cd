// The public book page's side of the server: the change requests it sends, the lock marks of
// rows with a pending request, and the replies that change gaddress, the list and the tree.
#include "books/ui/CFGAddress2.h"

#include "books/PAddress.h"
#include "books/server/PublicBookRequests.h"
#include "books/ui/BookImages.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/SystemTime.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

// One slot serves every page of the process. The static is made on the first call, so a sender can
// be set before any page exists.
CFGAddress2::RequestSender& RequestSenderSlot()
{
    static CFGAddress2::RequestSender sender;
    return sender;
}

CAdoVariant Text(QString value)
{
    return CAdoVariant(std::move(value));
}

// A time that gives no valid date is stored as null instead of stopping the insert, so a contact
// without a usable birthday still gets its row.
CAdoVariant DateValue(const SYSTEMTIME& st)
{
    const COleDateTime when(st);
    return when.GetStatus() == COleDateTime::valid ? CAdoVariant(when) : CAdoVariant(nullptr);
}

// Appends one gaddress row holding every field of the record: one bound statement, which the
// connection keeps prepared (runs store thousands of rows one reply at a time).
bool StoreRow(CAdoConnection& db, const GAddressRecord& r)
{
    const auto text = [](const auto& field) { return Text(shell::GetWide(field)); };
    int32_t affected = 0;
    // Columns, placeholders and values match by position only, 17 of each; a new column needs all
    // three changed at the same place. Success means that the statement ran and that it added
    // exactly one row.
    return db.Execute(QStringLiteral("insert into gaddress (UserID, UserType, GroupID, Name, NickName, Sex, Birthday, Ltd, "
                              "Job, Addr, Tel, Fax, Mobile, Email, QQ, CreateTime, BZ) "
                              "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {CAdoVariant(r.UserID), text(r.UserType), text(r.GroupID), text(r.Name), text(r.NickName), text(r.Sex),
                DateValue(r.Birthday), text(r.LTD), text(r.Job), text(r.Addr), text(r.Tel), text(r.Fax),
                text(r.Mobile), text(r.Email), text(r.QQ), DateValue(r.CreateTime), text(r.BZ)},
               &affected)
        && affected == 1;
}

// Groups and contacts share the gaddress table. UserType "0" marks a group here, while SendAdd and
// the query in CopySelected use "1" for a contact. Fields a group does not have keep the values of
// the empty record.
GAddressRecord FromGroup(const GroupRecord& group)
{
    GAddressRecord row = EmptyGAddressRecord();
    row.UserID = group.UserID;
    shell::SetWide(row.UserType, u"0");
    // Copies the whole array of code characters, so the row's GroupID must be at least as long as
    // the group's.
    std::copy(std::begin(group.GroupID), std::end(group.GroupID), row.GroupID);
    shell::SetWide(row.Name, shell::GetWide(group.Name));
    shell::SetWide(row.BZ, shell::GetWide(group.BZ));
    row.CreateTime = group.CreateTime;
    return row;
}

}  // namespace

// Guards list access after a key lookup, since a reply can arrive when its row has already left
// the list.
bool CFGAddress2::ValidListRow(int row) const
{
    return row >= 0 && row < m_list->GetItemCount();
}

void CFGAddress2::SetRequestSender(RequestSender sender)
{
    RequestSenderSlot() = std::move(sender);
}

// A sender that was set takes the request and the main frame is not tried after it, even when it
// returns false. With neither a sender nor a main frame the request fails.
bool CFGAddress2::Send(uint32_t code, QByteArray body)
{
    if (const RequestSender& send = RequestSenderSlot())
        return send(code, std::move(body));
    return g_pMainFrame && g_pMainFrame->SendRequest(code, std::move(body));
}

int32_t CFGAddress2::CorpId() const
{
    return g_pMainFrame ? g_pMainFrame->m_nCorpID : 0;
}

void CFGAddress2::AttachServer()
{
    if (!g_pMainFrame)
        return;
    // The router keeps the handler and may outlive the page. The QPointer turns null when the page
    // is destroyed, so a late reply is dropped instead of reaching a dead object.
    QPointer<CFGAddress2> self(this);
    g_pMainFrame->Router().Register(dispatch::ReplyOwner::PublicBook, [self](const dispatch::Reply& reply) {
        if (self)
            self->OnServerReply(reply.code, reply.body);
    });
    AttachTree(g_pMainFrame->GetFuncView());
}

// Sends the contact into the group now shown, replacing whatever id, type, group and creation time
// the caller left in it. List and book stay as they are here: the contact has no UserID until the
// server gives one, and OnAddReply then stores and shows it.
bool CFGAddress2::SendAdd(const GAddressRecord& contact)
{
    GAddressRecord record = contact;
    record.UserID = 0;
    record.CorpID = 0;
    shell::SetWide(record.UserType, u"1");
    shell::SetWide(record.GroupID, m_groupCode);
    record.CreateTime = platform::ToSystemTime(platform::Clock::Now());
    return Send(CMD_ADD_PUBLIC_CONTACT, pubbook::MakeAddRequest(record, false));
}

// Returns true when the row is locked, and the user has then been told already, so callers just
// stop.
bool CFGAddress2::RefuseLocked(int row)
{
    if (!IsRowLocked(row))
        return false;
    platform::Prompts::MessageBox(this, kLockedText, kLockedCaption, platform::MB_ICONINFORMATION);
    return true;
}

bool CFGAddress2::SendModify(int row, const GAddressRecord& edited)
{
    if (!ValidListRow(row) || RefuseLocked(row))
        return false;
    // Locked before the request goes out, so a second edit of this row is refused until
    // OnModifyReply takes the mark off.
    SetRowLocked(row, true);
    // The row field carries the row's key, which the reply brings back.
    return Send(CMD_MODIFY_PUBLIC_CONTACT, pubbook::MakeModifyRequest(CorpId(), int32_t(m_list->GetRowKey(row)), edited));
}

// Asks first, with No as the default button, then sends one entry for each selected row. The rows
// stay in the list, locked, until OnDeleteReply removes or unlocks them.
bool CFGAddress2::DeleteSelected()
{
    if (platform::Prompts::MessageBox(this, QStringLiteral("确实要删除选中的用户吗？"), QStringLiteral("提问"),
                                      platform::MB_YESNO | platform::MB_DEFBUTTON2 | platform::MB_ICONQUESTION)
        != platform::IDYES)
        return false;
    QList<pubbook::DeleteEntry> entries;
    for (int row : m_list->GetSelectedRows()) {
        // The entry carries both the contact's id and the row's key: the key finds the row again
        // after others have moved, and the id lets the reply check that the row still shows the
        // same contact.
        entries.append({int32_t(m_list->GetItemData(row)), int32_t(m_list->GetRowKey(row))});
        SetRowLocked(row, true);
    }
    return Send(CMD_DELETE_PUBLIC_CONTACTS, pubbook::MakeDeleteRequest(entries));
}

bool CFGAddress2::CopySelected(bool cut)
{
    if (m_searchResult || m_list->GetSelectedCount() == 0)
        return false;
    CAdoConnection* db = Database();
    // The buffer remembers one source group, which Paste compares with its target; a search result
    // is refused above.
    m_copySourceUserId = m_groupUserId;
    m_copySourceCode = m_groupCode;
    m_copyBuffer.clear();
    for (int row : m_list->GetSelectedRows()) {
        GAddressRecord record = EmptyGAddressRecord();
        CAdoRecordSet rs(db);
        // The full record is read from the book, because the list holds only the display texts, in
        // which numbers may be masked.
        if (db && rs.OpenWith(QStringLiteral("Select * from gaddress where UserID=? AND UserType='1'"),
                              {CAdoVariant(int32_t(m_list->GetItemData(row)))})
            && !rs.IsEOF())
            record = books::ReadGAddressRow(rs);
        m_copyBuffer.append(record);
    }
    m_cut = cut;
    return true;
}

bool CFGAddress2::Paste()
{
    if (m_searchResult || m_copyBuffer.isEmpty())
        return false;
    // Moving contacts into the group they were cut from would change nothing. Copying into the
    // same group is allowed and makes duplicates with new ids.
    if (m_cut && m_groupUserId == m_copySourceUserId && m_groupCode == m_copySourceCode)
        return false;
    // A move changes rows, a copy adds them: each needs its right, and a copy room for them.
    if (g_pMainFrame && !g_pMainFrame->CheckRight(m_cut ? UserRights::RIGHT_MODIFY : UserRights::RIGHT_ADD, true))
        return false;
    if (!m_cut) {
        // Only a copy is checked, as a move leaves the number of rows unchanged. With a capacity
        // of 1000 and 995 rows, five copied contacts still fit (1000 is not above 1000), while six
        // are refused.
        if (RowCount() + m_copyBuffer.size() > Capacity()) {
            platform::Prompts::MessageBox(this, kFullText, QStringLiteral("错误"), platform::MB_ICONWARNING);
            return false;
        }
    }
    // The ids go out in buffer order, and OnPasteReply pairs its ids with the buffer by index, so
    // the buffer must keep this order until the reply comes.
    QList<int32_t> ids;
    for (const GAddressRecord& r : m_copyBuffer)
        ids.append(r.UserID);
    return Send(CMD_MOVE_PUBLIC_CONTACTS, pubbook::MakePasteRequest(m_groupCode, !m_cut, ids));
}

// The result tells whether the code belongs to this page, not whether the reply was applied: an
// unreadable body with a known code still gives 1.
int CFGAddress2::OnServerReply(uint32_t code, QByteArrayView body)
{
    switch (code) {
    case CMD_MODIFY_PUBLIC_CONTACT:
        OnModifyReply(body);
        return 1;
    case CMD_ADD_PUBLIC_CONTACT:
        OnAddReply(body);
        return 1;
    case CMD_DELETE_PUBLIC_CONTACTS:
        OnDeleteReply(body);
        return 1;
    case CMD_ADD_PUBLIC_GROUP:
        OnGroupReply(body);
        return 1;
    case CMD_MOVE_PUBLIC_CONTACTS:
        OnPasteReply(body);
        return 1;
    default:
        return 0;
    }
}

void CFGAddress2::RewriteRow(int row, const GAddressRecord& record)
{
    const _PAddress contact = books::FromGAddress(record);
    const QStringList texts = books::ListTexts(contact, MaskNumbers());
    // Column 0 holds the running number, so text 0 goes to column 1, text 1 to column 2 and so on.
    // The number itself stays untouched.
    for (int i = 0; i < texts.size(); ++i)
        m_list->SetItemText(row, i + 1, texts[i]);
    m_list->SetItemImage(row, books::SexImage(shell::GetWide(record.Sex)));
}

// Shows the same texts and image as RewriteRow and ties the new row to the contact through its
// UserID, which the later requests and replies read back as the row's item data.
int CFGAddress2::AppendContactRow(const GAddressRecord& record)
{
    const _PAddress contact = books::FromGAddress(record);
    return AppendRow(books::ListTexts(contact, MaskNumbers()), books::SexImage(shell::GetWide(record.Sex)),
                     record.UserID);
}

void CFGAddress2::OnModifyReply(QByteArrayView body)
{
    const auto reply = pubbook::ParseModifyReply(body);
    if (!reply)
        return;
    // The lock comes off before the result is looked at, so a refused change leaves the row free
    // for another try.
    const int row = m_list->FindRowKey(CReportCtrl::RowKey(reply->row));
    SetRowLocked(row, false);
    if (reply->result != 1)
        return;
    const GAddressRecord& r = reply->record;
    // The row shows what the book holds: a change the book could not take is told, not shown.
    if (CAdoConnection* db = Database()) {
        if (!db->Execute(QStringLiteral("update gaddress set GroupID=?, Name=?, NickName=?, Sex=?, Birthday=?, LTD=?, "
                                   "Job=?, Addr=?, Tel=?, Fax=?, Mobile=?, Email=?, QQ=?, BZ=? where UserID=?"),
                    {Text(shell::GetWide(r.GroupID)), Text(shell::GetWide(r.Name)), Text(shell::GetWide(r.NickName)),
                     Text(shell::GetWide(r.Sex)), DateValue(r.Birthday), Text(shell::GetWide(r.LTD)),
                     Text(shell::GetWide(r.Job)), Text(shell::GetWide(r.Addr)), Text(shell::GetWide(r.Tel)),
                     Text(shell::GetWide(r.Fax)), Text(shell::GetWide(r.Mobile)), Text(shell::GetWide(r.Email)),
                     Text(shell::GetWide(r.QQ)), Text(shell::GetWide(r.BZ)), CAdoVariant(r.UserID)})) {
            NoteUnstored(1, ado::ReasonOf(*db));
            return;
        }
    }
    // The book is updated whatever the list shows. The row is rewritten only if it still holds
    // this contact, as the user may have opened another group since the request.
    if (ValidListRow(row) && int32_t(m_list->GetItemData(row)) == r.UserID)
        RewriteRow(row, r);
}

// Stores one row the server has confirmed. In a batching run the row is only queued and true means
// "accepted": FlushRunRows writes it later and lowers the count again for rows that were lost.
// Outside a run it is written at once and true means it is in the book.
bool CFGAddress2::StoreReplyRow(const GAddressRecord& record)
{
    if (m_runBatching) {
        m_runPending.append(record);
        // Only a count of zero or more is kept up to date; a negative one is left alone.
        if (m_rowCount >= 0)
            ++m_rowCount;
        // Groups the replies of about a second into one transaction instead of committing each
        // row. A reply 400 ms after the last flush just waits; the next one at 1000 ms or later
        // writes both.
        if (m_commitClock.elapsed() >= 1000)
            FlushRunRows();
        return true;
    }
    CAdoConnection* db = Database();
    if (!db)
        return false;
    if (!StoreRow(*db, record)) {
        // Only a failure of the store itself is reported to the user. A row refused for another
        // reason, such as one the book already holds, just returns false.
        if (db->LastFailureIsStore())
            NoteUnstored(1, ado::ReasonOf(*db));
        return false;
    }
    if (m_rowCount >= 0)
        ++m_rowCount;
    return true;
}

// Writes the queued rows in a single transaction. The clock restarts even when nothing is queued,
// so the next interval is measured from this call.
void CFGAddress2::FlushRunRows()
{
    m_commitClock.start();
    if (m_runPending.isEmpty())
        return;
    // The queue is emptied before the work starts, so no row is written twice and rows arriving
    // meanwhile go into a fresh queue.
    const QList<GAddressRecord> rows = std::exchange(m_runPending, {});
    CAdoConnection* db = Database();
    if (!db)
        return;
    int unstored = 0;
    QString reason;
    {
        // The inner block ends the transaction before NoteUnstored, which can open a message box
        // and would otherwise keep the database locked while it shows.
        CAdoTransaction batch(*db);
        if (batch.IsOpen()) {
            for (const GAddressRecord& r : rows) {
                // A row the book refuses by itself (one it holds already) is no failure of the
                // store; one the file could not take is.
                if (!StoreRow(*db, r) && db->LastFailureIsStore()) {
                    ++unstored;
                    reason = ado::ReasonOf(*db);
                }
            }
        }
        // Without a commit none of the rows are in the book, so the full number replaces the count
        // of single failures: with 50 rows, 2 of them failed, a failed commit reports 50.
        if (!batch.IsOpen() || !batch.Commit()) {
            unstored = int(rows.size());
            reason = ado::ReasonOf(*db);
        }
    }
    if (unstored == 0)
        return;
    // StoreReplyRow counted these rows when it queued them; the lost ones are taken off again, and
    // never below zero.
    if (m_rowCount >= 0)
        m_rowCount = std::max(0, m_rowCount - unstored);
    NoteUnstored(unstored, reason);
}

// Adds up lost rows and keeps the reason of the first loss. During a batching run nothing is
// shown, so losses of 2 and then 3 rows become one message about 5; otherwise the message follows
// at once.
void CFGAddress2::NoteUnstored(int rows, const QString& reason)
{
    if (m_unstoredRows == 0)
        m_unstoredReason = reason;
    m_unstoredRows += rows;
    if (!m_runBatching)
        ReportUnstored();
}

void CFGAddress2::ReportUnstored()
{
    if (m_unstoredRows == 0)
        return;
    // The tally is cleared before the message opens. The box runs its own event loop, and a loss
    // noted meanwhile must start a new tally rather than be reported twice.
    const int rows = std::exchange(m_unstoredRows, 0);
    platform::Prompts::MessageBox(this,
                        QStringLiteral("有%1个用户未能保存到本地数据库，请稍后再试！\r\n错误原因：%2")
                            .arg(rows)
                            .arg(m_unstoredReason),
                        QStringLiteral("错误"), platform::MB_ICONWARNING);
}

// Serves single adds, upload runs and imports alike. A positive UserID is required besides the
// result, because later updates and deletes find the contact by it.
void CFGAddress2::OnAddReply(QByteArrayView body)
{
    const auto reply = pubbook::ParseAddReply(body);
    const bool stored = reply && reply->result == 1 && reply->record.UserID > 0;
    if (stored) {
        // During a run the rows go to the book but not into the visible list.
        if (!m_runRunning)
            AppendContactRow(reply->record);
        StoreReplyRow(reply->record);
    }
    // A refused or unreadable reply also moves the run or import on; otherwise one bad row would
    // stall all those behind it.
    if (m_runRunning) {
        AfterRowReply();
    } else if (m_importRunning) {
        // Replies and stored rows are counted apart: with 10 rows, 7 replies and 6 stored, the
        // progress stands at 7 of 10.
        ++m_importReplies;
        if (stored)
            ++m_importStored;
        MoveProgress(int(m_importRows.size()), m_importReplies);
        SendNextImportRow();
    }
}

void CFGAddress2::OnDeleteReply(QByteArrayView body)
{
    const auto reply = pubbook::ParseDeleteReply(body);
    if (!reply)
        return;
    if (reply->count == pubbook::kRestoreMarker) {
        // Only the restore that asked for it empties the book.
        if (m_restoreClearPending)
            OnRestoreCleared();
        return;
    }
    CAdoConnection* db = Database();
    int kept = 0;
    QString reason;
    m_list->hide();
    // From the last entry back; each entry finds its row by the key it carries. A row leaves the
    // list once it has left the book; after the first that could not, the rest stay as well
    // (each would wait for the same lock).
    for (auto it = reply->entries.crbegin(); it != reply->entries.crend(); ++it) {
        const int row = m_list->FindRowKey(CReportCtrl::RowKey(it->row));
        if (!ValidListRow(row))
            continue;
        // Key and id must both match before anything is deleted. An entry with id 0, or whose row
        // now shows another contact, only has its row unlocked.
        if (it->userId != 0 && int32_t(m_list->GetItemData(row)) == it->userId) {
            // The kept == 0 test skips the database after the first failure. If entries A, B, C, D
            // are answered and C fails, D is already gone, while C, B and A stay and are unlocked,
            // giving 3 in the message. Without a database the row simply leaves the list.
            if (!db || (kept == 0 && db->Execute(QStringLiteral("delete from gaddress where UserID=?"),
                                                  {CAdoVariant(it->userId)}))) {
                m_list->DeleteItem(row);
                continue;
            }
            if (kept++ == 0)
                reason = ado::ReasonOf(*db);
        }
        SetRowLocked(row, false);
    }
    m_list->show();
    if (kept > 0)
        platform::Prompts::MessageBox(this,
                                      QStringLiteral("有%1个用户未能从本地数据库删除，请稍后再试！\r\n错误原因：%2")
                                          .arg(kept)
                                          .arg(reason),
                                      QStringLiteral("错误"), platform::MB_ICONWARNING);
}

void CFGAddress2::OnGroupReply(QByteArrayView body)
{
    const auto reply = pubbook::ParseGroupReply(body);
    const bool stored = reply && reply->result == 1 && reply->group.UserID > 0;
    if (m_awaitFirstGroup) {
        // The upload's new top-level group: the rows below it go out now, then the book is
        // downloaded again (that group comes with it). A refusal ends the upload.
        m_awaitFirstGroup = false;
        if (stored) {
            if (CFuncView* tree = FuncView())
                tree->AddGAddressGroup(shell::GetWide(reply->group.Name), m_groupUserId, reply->group.UserID);
            m_publicCode = shell::GetWide(reply->group.GroupID);
            // Queued, so the run starts only after this reply has been fully handled. With the
            // page as context object, the call is dropped if the page is destroyed first.
            QMetaObject::invokeMethod(this, [this] { StartRowRun(); }, Qt::QueuedConnection);
        } else {
            EndRowRun();
        }
        return;
    }
    if (stored) {
        if (!m_runRunning) {
            if (CFuncView* tree = FuncView())
                tree->AddGAddressGroup(shell::GetWide(reply->group.Name), m_groupUserId, reply->group.UserID);
        }
        // The group is stored as a gaddress row like a contact, which also queues and counts it
        // during a run.
        StoreReplyRow(FromGroup(reply->group));
    }
    if (m_runRunning)
        AfterRowReply();
}

void CFGAddress2::OnPasteReply(QByteArrayView body)
{
    const auto reply = pubbook::ParsePasteReply(body);
    // Applied only when it answers the buffer as it stands, entry for entry.
    if (!reply || reply->count <= 0 || reply->count != m_copyBuffer.size()
        || reply->userIds.size() != m_copyBuffer.size())
        return;
    CAdoConnection* db = Database();
    // Optional because there may be no database; the list is then updated alone.
    std::optional<CAdoTransaction> paste;
    if (db)
        paste.emplace(*db);
    bool stored = true;
    QString reason;
    for (int i = 0; i < reply->userIds.size(); ++i) {
        GAddressRecord& r = m_copyBuffer[i];
        if (!reply->copy) {
            if (db && stored
                && !db->Execute(QStringLiteral("Update gaddress set GroupID=? where UserID=?"),
                                {Text(reply->targetCode), CAdoVariant(reply->userIds[i])})) {
                stored = false;
                reason = ado::ReasonOf(*db);
            }
        } else {
            // The server has given each copy an id of its own. The buffered record takes it over
            // together with the target group, so it can be stored and shown as a new contact.
            r.UserID = reply->userIds[i];
            shell::SetWide(r.GroupID, reply->targetCode);
            if (db && stored && !StoreRow(*db, r)) {
                stored = false;
                reason = ado::ReasonOf(*db);
            }
        }
        // A move has changed only the database so far; the buffered record needs the new group as
        // well, since the list rows below are made from it.
        shell::SetWide(r.GroupID, reply->targetCode);
    }
    // A row or a commit that failed rolls the paste back: the user is told, none of its rows
    // is shown, and no transaction stays open while the message shows.
    if (paste && paste->IsOpen() && stored && !paste->Commit()) {
        stored = false;
        reason = ado::ReasonOf(*db);
    }
    if (!stored) {
        paste.reset();
        NoteUnstored(int(reply->userIds.size()), reason);
    }
    // The user may have opened another group or a search result since pasting; the rows then
    // appear when the target group is next filled.
    if (stored && !m_searchResult && reply->targetCode == m_groupCode) {
        for (const GAddressRecord& r : m_copyBuffer)
            AppendContactRow(r);
    }
    // A cut can be pasted once. A copied buffer stays and can be pasted again, each time receiving
    // new ids from the server.
    if (m_cut) {
        m_copyBuffer.clear();
        m_copySourceUserId = 0;
        m_copySourceCode.clear();
        m_cut = false;
    }
}
