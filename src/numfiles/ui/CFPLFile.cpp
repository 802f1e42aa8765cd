/*
 * Shows the stored number files as rows and turns menu, key and drag actions into requests or
 * send-list entries. Requests leave through Send and nothing here waits for them: the answer comes
 * back through the main frame's router to OnServerReply, which refills the rows, removes deleted
 * ones or hands the reply to the upload dialog in m_upload. A row's item data holds its file id,
 * and that id is how the other methods get from a selection to the records in m_files.
 */
#include "numfiles/ui/CFPLFile.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CUserDropTarget.h"
#include "numfiles/ui/DLG_PLFile_Add.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/MenuCommand.h"
#include "shell/dispatch/ReplyRouter.h"
#include "shell/login/Rights.h"
#include "shell/net/CommandCodes.h"
#include "shell/sendlist/UserDragMime.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

using namespace numfiles;
using platform::Prompts;

QIcon CFPLFile::FileIcon()
{
    // A sheet with a folded corner and three lines of digits.
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined content, so it is cleared first; the area outside the sheet then
    // stays see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(0x40, 0x60, 0x90));
    p.setBrush(QColor(0xF4, 0xF8, 0xFF));
    p.drawPolygon(QPolygon({QPoint(2, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(2, 14)}));
    p.setPen(QColor(0x30, 0x80, 0x30));
    for (int y : {5, 8, 11})
        p.drawLine(4, y, 11, y);
    return QIcon(pixmap);
}

CFPLFile::CFPLFile(QWidget* parent) : CPage(parent)
{
    setObjectName(QStringLiteral("CFPLFile"));
    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SubclassHeader();
    m_list->SetColumns(kColumns);
    m_list->SetGridLines(true);
    // The single image has index 0, the index FillList gives to its rows.
    m_list->SetImageList({FileIcon()});
    m_list->setGeometry(rect());
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        // popup() returns at once, so the menu lives on the heap and deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    if (g_pMainFrame) {
        // The handler holds a QPointer, which turns null when the page is destroyed; a reply that
        // comes after that is dropped.
        QPointer<CFPLFile> self(this);
        g_pMainFrame->Router().Register(dispatch::ReplyOwner::NumberFiles,
                                        [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
                                            if (self)
                                                self->OnServerReply(block, body);
                                        });
    }
}

CFPLFile::~CFPLFile() = default;

bool CFPLFile::Holds(uint32_t right) const
{
    // Without a main frame no right is held, so the actions that ask for one are refused.
    return g_pMainFrame && g_pMainFrame->CheckRight(right, false) != 0;
}

void CFPLFile::Send(uint32_t code, QByteArray body)
{
    // The upload dialog sends its requests through here too, so a sender set with SetRequestSender
    // serves both.
    sms::SendPageRequest(m_send, code, std::move(body));
}

bool CFPLFile::ShowPage(bool reload)
{
    show();
    // Until a list or delete reply has come, showing the page asks again; after that only reload
    // does.
    if (reload || !m_gotReply)
        RequestList();
    return true;
}

void CFPLFile::RequestList()
{
    m_list->DeleteAllItems();
    m_files.Reset({});
    Send(CMD_LIST_NUMBER_FILES,
         MakeListRequest(g_pMainFrame ? g_pMainFrame->m_nCorpID : 0, g_pMainFrame ? g_pMainFrame->m_nUserID : 0));
}

int CFPLFile::OnServerReply(const dispatch::ReplyBlock& block, QByteArrayView body)
{
    switch (block.Code) {
    case int32_t(CMD_NUMBER_FILE_BEGIN):
    case int32_t(CMD_NUMBER_FILE_CHUNK):
        if (m_upload)
            m_upload->OnServerReply(block, body);
        return 1;
    case int32_t(CMD_LIST_NUMBER_FILES):
        // Set before the body is read: an unreadable list counts as an answer too, and the rows
        // then stay as they are.
        m_gotReply = true;
        if (auto files = ReadListReply(body))
            FillList(std::move(*files));
        return 1;
    case int32_t(CMD_DELETE_NUMBER_FILES):
        m_gotReply = true;
        OnDeleteReply(body);
        return 1;
    default:
        return 0;
    }
}

void CFPLFile::FillList(std::vector<_ANS_PLFile_SeeData> files)
{
    // Hidden while it is filled, so that the rows are not painted one by one.
    m_list->hide();
    m_list->DeleteAllItems();
    for (const _ANS_PLFile_SeeData& f : files) {
        const int row = m_list->GetItemCount();
        m_list->InsertItemEx(row, QString::number(row + 1),
                             {StatusText(f), DescriptionOf(f), PRAVLEN_WIDE(f, _ANS_PLFile_SeeData, User),
                              UploadTimeText(f), QString::number(f.Count)});
        m_list->SetItemImage(row, 0);
        // The id passes through uint32_t here and in the search of OnDeleteReply, so the two
        // values compare equal; the cast back to int32_t restores negative ids as well.
        m_list->SetItemData(row, CReportCtrl::ItemValue(uint32_t(f.FileID)));
    }
    // The move has to come after the loop, which still reads files.
    m_files.Reset(std::move(files));
    m_list->show();
}

void CFPLFile::OnDeleteReply(QByteArrayView body)
{
    // Request 2061 carries each row's key in its row field; the reply brings it back.
    const auto echoed = [this](int32_t key) {
        // Goes by row key, not row index, because rows can have moved since the request was sent.
        // A key that no row has gives 0.
        const int row = m_list->FindRowKey(CReportCtrl::RowKey(key));
        return row < 0 ? 0 : int32_t(uint32_t(m_list->GetItemData(row)));
    };
    std::vector<int32_t> removed;
    const bool failed = m_files.ApplyDeleteReply(ReadDeleteReply(body), echoed, &removed);
    // The row is looked up anew for every id, since a deletion shifts the rows below it: once row
    // 1 is gone, the old row 2 is row 1.
    for (int32_t fileId : removed)
        m_list->DeleteItem(m_list->FindItem(CReportCtrl::ItemValue(uint32_t(fileId))));
    if (failed)
        Prompts::MessageBox(this, QStringLiteral("删除号码文件失败，请检查号码文件是否已定义在未发送任务中!"),
                            QStringLiteral("错误"), platform::MB_OK | platform::MB_ICONWARNING);
}

// Selection and rights are read while the menu is built, so a menu fits one opening only; the
// right-click handler builds a new one each time.
QMenu* CFPLFile::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    const auto run = [this](int id) { OnCommand(id); };
    const bool selected = m_list->FindNextSelected(-1) >= 0;
    // The refused variant carries ID_ADD_DENIED, which OnCommand has no case for.
    if (Holds(UserRights::RIGHT_ADD))
        platform::AddMenuCommand(menu, QStringLiteral(" 添 加 "), ID_ADD, true, run);
    else
        platform::AddMenuCommand(menu, QStringLiteral(" 添 加 "), ID_ADD_DENIED, false, run);
    platform::AddMenuCommand(menu, QStringLiteral(" 删 除 "), ID_DELETE, selected && Holds(UserRights::RIGHT_DELETE), run);
    menu->addSeparator();
    // Without a selection or the right these two look normal but do nothing.
    const bool maySend = selected && Holds(UserRights::RIGHT_SEND);
    for (auto [text, id] : {std::pair{QStringLiteral(" 发送短信 "), int(ID_SEND_SMS)}, {QStringLiteral(" 发送彩信 "), int(ID_SEND_MMS)}}) {
        QAction* a = platform::AddMenuCommand(menu, text, id, true, maySend ? std::function<void(int)>(run) : [](int) {});
        // Both variants are added as enabled, so the property is what tells an entry without
        // effect from a working one.
        a->setProperty("inert", !maySend);
    }
    platform::AddMenuCommand(menu, QStringLiteral(" 刷 新 "), ID_REFRESH, true, run);
    return menu;
}

void CFPLFile::OnCommand(int id)
{
    switch (id) {
    case ID_ADD:
        OnAdd();
        break;
    case ID_DELETE:
        OnDelete();
        break;
    case ID_SEND_SMS:
        OnSendSms();
        break;
    case ID_SEND_MMS:
        OnSendMms();
        break;
    case ID_REFRESH:
        RequestList();
        break;
    default:
        break;
    }
}

void CFPLFile::OnAdd()
{
    DLG_PLFile_Add dialog(this);
    // The upload replies arrive while DoModal runs its event loop, so the dialog must be attached
    // before it. It lives on the stack, so the pointer is cleared as soon as DoModal returns.
    AttachUpload(&dialog);
    const int result = dialog.DoModal();
    AttachUpload(nullptr);
    // The dialog ends with IDOK after a finished upload; the new file shows up by fetching the
    // list again.
    if (result == platform::IDOK)
        RequestList();
}

void CFPLFile::OnDelete()
{
    Delete();
}

void CFPLFile::Delete()
{
    // "No" is the preset button, so a stray Enter deletes nothing.
    if (Prompts::MessageBox(this, QStringLiteral("确实要删除选中的记录吗？"), QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    std::vector<FileRef> refs;
    for (int row : m_list->GetSelectedRows()) {
        const auto fileId = int32_t(uint32_t(m_list->GetItemData(row)));
        if (m_files.Find(fileId))
            refs.push_back({fileId, int32_t(m_list->GetRowKey(row))});
    }
    // The Delete key gets here without a selection too; then nothing is sent.
    if (refs.empty())
        return;
    // The rows stay until the reply confirms them; OnDeleteReply removes them.
    Send(CMD_DELETE_NUMBER_FILES, MakeDeleteRequest(refs));
}

std::vector<RecipientRecord> CFPLFile::SelectedRecipients() const
{
    std::vector<int32_t> fileIds;
    for (CReportCtrl::ItemValue value : m_list->GetSelectedItems())
        fileIds.push_back(int32_t(uint32_t(value)));
    return m_files.Recipients(fileIds);
}

void CFPLFile::SendToList(bool mms)
{
    if (m_list->FindNextSelected(-1) < 0)
        return;
    const std::vector<RecipientRecord> entries = SelectedRecipients();
    CFuncView* tree = g_pMainFrame ? g_pMainFrame->GetFuncView() : nullptr;
    if (!tree)
        return;
    if (mms)
        tree->AddToMmsList(int(entries.size()), entries.data());
    else
        tree->AddToSmsList(int(entries.size()), entries.data());
}

void CFPLFile::OnBeginDrag()
{
    if (!Holds(UserRights::RIGHT_TASKS) || m_list->FindNextSelected(-1) < 0)
        return;
    const std::vector<RecipientRecord> entries = SelectedRecipients();
    // The lambda keeps its own copy of the entries, so encoding does not depend on this function's
    // vector.
    auto* data = new CUserDragMime([entries] { return EncodeUserDragData(entries.data(), entries.size()); });
    RunUserDrag(this, data, this, -1);
}

// The constructor's connection drops the modifiers, so R and Ctrl+R cannot be told apart here.
void CFPLFile::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_R:
        RequestList();
        break;
    case Qt::Key_A:
        m_list->SelectAll();
        break;
    case Qt::Key_Delete:
        // The key asks for the same right as the menu entry.
        if (Holds(UserRights::RIGHT_DELETE))
            OnDelete();
        break;
    default:
        break;
    }
}

bool CFPLFile::event(QEvent* e)
{
    if (platform::DispatchMessageEvent(e, this))
        return true;
    return CPage::event(e);
}

platform::LRESULT CFPLFile::OnMessage(unsigned message, platform::WPARAM, platform::LPARAM)
{
    if (message == WM_LIST_BEGINDRAG)
        OnBeginDrag();
    return 0;
}

void CFPLFile::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Accepting the key stops it here; an ignored one would go on to the parent widget, where
        // Enter or Escape could trigger something else.
        e->accept();
        return;
    default:
        CPage::keyPressEvent(e);
    }
}

void CFPLFile::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}

namespace numfiles {

void RegisterNumberFilesPage()
{
    // Registers a factory, not a page: nothing is built until the lambda is called with a parent.
    CBaseView::RegisterPage(CFPLFile::PAGE, [](QWidget* parent) -> CPage* { return new CFPLFile(parent); });
}

}  // namespace numfiles
