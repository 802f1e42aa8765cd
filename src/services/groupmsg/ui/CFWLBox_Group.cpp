/*
 * Runs the chat group page: it lists the groups, sends add, modify, delete and message requests,
 * and handles the replies the frame's router passes to OnServerReply. Each row carries a key into
 * m_store, where the records live, so commands find their group through the row's item data. One
 * message is sent at a time, with m_busy and a guard timer covering the wait; a large picture goes
 * on piece by piece, driven by the replies. Open chat windows are tracked in m_chats under
 * m_chatLock. Attach must come first, since requests without a frame are dropped.
 */
#include "services/groupmsg/ui/CFWLBox_Group.h"

#include "foundation/Base64Coding.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowTimers.h"
#include "platform/ui/MenuCommand.h"
#include "services/groupmsg/WLLogStore.h"
#include "services/groupmsg/ui/CFWLBox_Log.h"
#include "services/groupmsg/ui/GroupArt.h"
#include "services/groupmsg/ui/GroupPageList.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/net/CommandCodes.h"
#include "shell/session/ui/BaseView.h"
#include "shell/ui/CMainFrame.h"

#include <QFile>
#include <QMenu>
#include <QResizeEvent>

#include <algorithm>

using groupmsg::IGroupChatWindow;
using groupmsg::IGroupSettingsDialog;

// The picture being uploaded: its own file, read chunk by chunk in file order.
struct CFWLBox_Group::Upload {
    QFile file;
    // Taken once at opening, so progress and the last-piece test rest on one figure for the whole
    // upload.
    qint64 size = 0;
    // Stays 0 until the send is accepted. OnChunkReply drops ids of 0 or less, so no chunk answer
    // can match an upload still waiting for acceptance.
    int32_t taskId = 0;
};

// The settings dialog is made here once, so its maker must be set before the page is built; the
// send and chat makers are looked up at each use.
CFWLBox_Group::CFWLBox_Group(QWidget* parent) : CPage(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFWLBox_Group"));
    m_list = groupmsg::MakePageList(this, IDC_LIST, kColumns, groupmsg::GroupRowImages(), ID_MODIFY);
    m_timers = new platform::WindowTimers(this, [this](unsigned id) { OnTimer(id); });
    m_wait = new DLG_GetUser(this);
    if (const auto& make = groupmsg::DialogMakers().settings)
        m_settings = make(this);
    // Set last: resizeEvent touches m_list only when this is true, so a resize during construction
    // cannot reach a list that does not exist yet.
    m_initialised = true;
}

CFWLBox_Group::~CFWLBox_Group()
{
    m_store.clear();
    CloseChatWindows();
}

void CFWLBox_Group::Attach(CMainFrame* frame)
{
    m_frame = frame;
    if (!frame)
        return;
    // The router may still hold this handler when the page is gone. The QPointer turns null on
    // destruction, so a late reply is dropped.
    QPointer<CFWLBox_Group> self(this);
    frame->Router().Register(dispatch::ReplyOwner::ChatGroups, [self](const dispatch::ReplyBlock& block, QByteArrayView body) {
        if (self)
            self->OnServerReply(uint32_t(block.Code), body);
    });
}

// A database set on the page wins over the frame's. The result is null when there is neither, so
// callers test it first.
CAdoConnection* CFWLBox_Group::Database() const
{
    if (m_database)
        return m_database;
    return m_frame ? m_frame->GetDatabase() : nullptr;
}

bool CFWLBox_Group::ShowPage(bool refresh)
{
    show();
    // OnServerReply sets m_groupsLoaded, so showing the page again without a refresh keeps the
    // rows it already has.
    if (refresh || !m_groupsLoaded)
        RequestGroupList();
    return true;
}

bool CFWLBox_Group::HidePage()
{
    hide();
    return true;
}

void CFWLBox_Group::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    if (m_initialised)
        m_list->setGeometry(rect());
}

// False without a frame, so the menu then greys the commands that depend on a right.
bool CFWLBox_Group::Right(uint32_t mask) const
{
    return m_frame && m_frame->CheckRight(mask, false) != 0;
}

QString CFWLBox_Group::LoginName() const
{
    if (!m_frame)
        return {};
    return m_frame->m_pCurrentAccount ? shell::GetWide(m_frame->m_pCurrentAccount->UserName)
                                      : shell::GetWide(m_frame->m_loginAccount.UserName);
}

QString CFWLBox_Group::Signature() const
{
    return m_frame ? shell::GetWide(m_frame->m_loginExt.Signature) : QString();
}

void CFWLBox_Group::SendToPlatform(uint32_t code, QByteArray body)
{
    if (m_frame)
        m_frame->SendRequest(code, std::move(body));
}

void CFWLBox_Group::Warn(const QString& text)
{
    platform::Prompts::MessageBox(this, text, QStringLiteral("错误"), platform::MB_ICONWARNING);
}

int CFWLBox_Group::RequestGroupList()
{
    if (m_frame)
        SendToPlatform(CMD_LIST_CHAT_GROUPS, groupmsg::MakeListRequest(m_frame->m_nCorpID, m_frame->m_nUserID));
    return 1;
}

// Goes from row to item data to m_store. Returns null for a row out of range, -1 included. The
// pointer lasts only until a full list reply clears the store, so it must not be used after a
// modal dialog has run.
const _ANS_WLBox_Group_SeeData* CFWLBox_Group::RecordOfRow(int row) const
{
    if (row < 0 || row >= m_list->GetItemCount())
        return nullptr;
    const auto it = m_store.find(uint32_t(m_list->GetItemData(row)));
    return it == m_store.end() ? nullptr : it->second.get();
}

int CFWLBox_Group::SelectedRow() const
{
    return m_list->FindNextSelected(-1);
}

const _ANS_WLBox_Group_SeeData* CFWLBox_Group::SelectedGroup() const
{
    return RecordOfRow(SelectedRow());
}

// Row -1 appends a group under a new key; a valid row is rewritten in place; any other row returns
// -1 and changes nothing.
int CFWLBox_Group::ShowGroupRow(int row, const _ANS_WLBox_Group_SeeData& record)
{
    const int icon = groupmsg::GroupIcon(record.Kind, record.State);
    const bool append = row == -1;
    if (append) {
        const int count = m_list->GetItemCount();
        // The caption counts from 1: with 4 rows present, the new one goes in at index 4 and is
        // labelled 5.
        row = m_list->InsertItem(count, QString::number(count + 1), icon);
    } else if (row >= 0 && row < m_list->GetItemCount()) {
        m_list->SetItemImage(row, icon);
    }
    if (row < 0 || row >= m_list->GetItemCount())
        return -1;
    m_list->SetItemText(row, 1, groupmsg::GroupStateText(record.State));
    m_list->SetItemText(row, 2, groupmsg::KindText(record.Kind));
    m_list->SetItemText(row, 3, shell::GetWide(record.GroupName));
    // Padding to width 8 makes text order match number order: 9 gets seven leading spaces and so
    // sorts before 12, which gets six.
    m_list->SetItemText(row, 4, QString::asprintf("%8d", record.MemberCount));
    m_list->SetItemText(row, 5, shell::GetWide(record.Remark));
    m_list->SetItemText(row, 6, shell::GetWide(record.OperationText));
    m_list->SetItemText(row, 7, shell::GetWide(record.Creator));
    m_list->SetItemText(row, 8,
                        QString::asprintf("%04d.%02d.%02d", record.CreateTime.wYear, record.CreateTime.wMonth,
                                          record.CreateTime.wDay));
    if (append) {
        // Keys keep counting through refills, so a key from an earlier list cannot find a record
        // of the new one.
        const uint32_t key = m_nextKey++;
        m_store[key] = std::make_unique<_ANS_WLBox_Group_SeeData>(record);
        m_list->SetItemData(row, CReportCtrl::ItemValue(key));
    } else {
        const auto it = m_store.find(uint32_t(m_list->GetItemData(row)));
        // The stored record is overwritten only when the group id matches. Assigning in place
        // keeps its key and its address.
        if (it != m_store.end() && it->second->Rtx_GroupID == record.Rtx_GroupID)
            *it->second = record;
    }
    return 0;
}

// ---- Replies.

int CFWLBox_Group::OnServerReply(uint32_t code, QByteArrayView body)
{
    m_groupsLoaded = true;
    switch (code) {
    case CMD_LIST_CHAT_GROUPS: OnListReply(body); break;
    case CMD_ADD_CHAT_GROUP:
        // An unreadable reply is ignored, here and in the modify case. The new row is filled from
        // the server's record, not from what the dialog submitted.
        if (const auto reply = groupmsg::ReadAddReply(body)) {
            if (reply->result != 0)
                ShowGroupRow(-1, reply->record);
            else
                Warn(QStringLiteral("添加群组失败：%1").arg(reply->error));
        }
        break;
    // The body is not read; fetching the whole list again also renumbers the rows.
    case CMD_DELETE_CHAT_GROUP: RequestGroupList(); break;
    case CMD_MODIFY_CHAT_GROUP:
        if (const auto reply = groupmsg::ReadModifyReply(body)) {
            if (reply->result == 0)
                Warn(QStringLiteral("修改群组失败：%1").arg(reply->error));
            else if (reply->row == groupmsg::kReloadRow)
                RequestGroupList();
            else
                ShowGroupRow(reply->row, reply->record);
        }
        break;
    case CMD_EDIT_CHAT_MEMBERS:
        if (m_settings)
            m_settings->OnMemberReply(code, body);
        break;
    case CMD_SEND_CHAT_MESSAGE: OnSendReply(body); break;
    case CMD_UPLOAD_CHAT_IMAGE: OnChunkReply(body); break;
    default: break;
    }
    return 1;
}

void CFWLBox_Group::OnListReply(QByteArrayView body)
{
    // One command has two kinds of answer. A single group, as requested by OnModifyGroup, opens
    // the settings dialog in mode 1 with its members; a full list rebuilds the rows and m_store.
    const auto reply = groupmsg::ReadListReply(body);
    if (!reply)
        return;
    if (reply->oneGroup) {
        _ANS_WLBox_Group_SeeData record = reply->groups.front();
        // Tested again although OnModifyGroup did so, because the group's state may have changed
        // on the server since the list was loaded.
        if (record.State != 1 || !m_settings)
            return;
        // SubmitGroup reads ListRow for the modify request, so the row has to travel with the
        // record through the dialog.
        record.ListRow = reply->row;
        m_settings->SetGroup(this, record, 1, reply->members.data(), int(reply->members.size()), Signature());
        m_settings->OpenGroup();
        return;
    }
    // Hidden during the refill so that the list is not repainted for every row. Rows and store are
    // emptied together, because each row's item data is a key into the store.
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    m_store.clear();
    for (const _ANS_WLBox_Group_SeeData& record : reply->groups)
        ShowGroupRow(-1, record);
    m_list->setVisible(true);
}

// ---- The settings dialog.

int CFWLBox_Group::SubmitGroup(IGroupSettingsDialog* dialog, int mode, const _ANS_WLBox_Group_SeeData& input)
{
    // Mode 0 adds and mode 1 modifies. The result is -1 when the picture file cannot be opened,
    // and nothing is sent then; 0 covers the other paths, including a missing dialog or frame.
    if (!dialog || !m_frame)
        return 0;
    _ANS_WLBox_Group_SeeData record = input;
    const QString picture = dialog->PictureText();
    QByteArray pictureBytes;
    // The picture text has three meanings: empty sends size 0, kImageText sends kKeepPicture
    // without bytes, and other text is a path whose file is read whole.
    if (picture.isEmpty()) {
        record.PictureSize = 0;
    } else if (picture == kImageText) {
        record.PictureSize = groupmsg::kKeepPicture;
    } else {
        QFile file(picture);
        if (!file.open(QIODevice::ReadOnly)) {
            Warn(QStringLiteral("打开图片文件失败:%1").arg(picture));
            return -1;
        }
        pictureBytes = file.readAll();
        record.PictureSize = int32_t(pictureBytes.size());
    }
    // Called only for groups of kind 1. A negative count gives an empty vector, since reserve then
    // gets 0 and the loop does not start.
    const auto members = [&] {
        std::vector<WLMemberEntry> entries;
        const int n = dialog->MemberCount();
        entries.reserve(size_t(std::max(n, 0)));
        for (int i = 0; i < n; ++i) {
            WLMemberEntry e = platform::ZeroRecord<WLMemberEntry>();
            shell::SetWide(e.Name, dialog->MemberName(i));
            shell::SetWide(e.Mobile, dialog->MemberNumber(i));
            entries.push_back(e);
        }
        return entries;
    };
    const int32_t corp = m_frame->m_nCorpID, user = m_frame->m_nUserID;
    switch (mode) {
    case 0:
        SendToPlatform(CMD_ADD_CHAT_GROUP, groupmsg::MakeAddRequest(corp, user, record,
                                                                    record.Kind == 1 ? members() : std::vector<WLMemberEntry>{},
                                                                    pictureBytes));
        break;
    case 1: {
        // The flag is sent beside the members because an empty vector alone could mean either an
        // unchanged list or one with everybody removed.
        const bool withMembers = record.Kind == 1 && dialog->MemberListChanged();
        SendToPlatform(CMD_MODIFY_CHAT_GROUP,
                       groupmsg::MakeModifyRequest(corp, user, record.ListRow, withMembers,
                                                   withMembers ? members() : std::vector<WLMemberEntry>{},
                                                   groupmsg::ModifyOperation::Change, record, pictureBytes));
        break;
    }
    // Other modes, such as the 2 and 3 of OnEditNumbers, send no group data from here and only
    // refetch the list.
    default: RequestGroupList(); break;
    }
    return 0;
}

// ---- Commands.

void CFWLBox_Group::OnCommand(unsigned id)
{
    // The menu and the list keys both end up here, so each handler tests the selected group's
    // state itself.
    switch (id) {
    case ID_ADD: OnAddGroup(); break;
    case ID_MODIFY: OnModifyGroup(); break;
    case ID_DELETE: OnDeleteGroups(); break;
    case ID_REFRESH: RequestGroupList(); break;
    case ID_ADD_NUMBERS: OnEditNumbers(2); break;
    case ID_REMOVE_NUMBERS: OnEditNumbers(3); break;
    case ID_CANCEL_OPERATION: OnModifyOperation(groupmsg::ModifyOperation::Cancel); break;
    case ID_RESTART_OPERATION: OnModifyOperation(groupmsg::ModifyOperation::Restart); break;
    case ID_SEND: OnSendMessage(); break;
    case ID_CONVERSATION: OnShowConversation(); break;
    default: break;
    }
}

void CFWLBox_Group::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_Space: OnCommand(ID_MODIFY); break;
    case Qt::Key_Delete: OnCommand(ID_DELETE); break;
    case Qt::Key_R: OnCommand(ID_REFRESH); break;
    case Qt::Key_A: m_list->SelectAll(); break;
    default: break;
    }
}

QMenu* CFWLBox_Group::BuildContextMenu()
{
    // One selected record decides what is enabled, even with several rows marked. It is null
    // without a selection, so the tests below check it before use.
    const _ANS_WLBox_Group_SeeData* g = SelectedGroup();
    const bool normal = g && g->State == 1;
    auto* menu = new QMenu(this);
    const auto command = [this](int id) { OnCommand(unsigned(id)); };
    const auto add = [&](const QString& text, unsigned id, bool enabled) {
        return platform::AddMenuCommand(menu, text, int(id), enabled, command);
    };
    add(QStringLiteral(" 添加新群组 "), ID_ADD, Right(UserRights::RIGHT_ADD));
    menu->addSeparator();
    add(QStringLiteral(" 修 改 "), ID_MODIFY, normal && Right(UserRights::RIGHT_MODIFY));
    add(QStringLiteral(" 删 除 "), ID_DELETE, normal && Right(UserRights::RIGHT_DELETE));
    menu->addSeparator();
    // The two extra commands appear only in state 2, the one state OnModifyOperation accepts.
    if (g && g->State == 2) {
        add(QStringLiteral(" 重启操作 "), ID_RESTART_OPERATION, true);
        add(QStringLiteral(" 取消操作 "), ID_CANCEL_OPERATION, true);
    }
    if (g && g->Kind == 0) {
        add(QStringLiteral(" 添加号码 "), ID_ADD_NUMBERS, normal && Right(UserRights::RIGHT_MODIFY));
        add(QStringLiteral(" 删除号码 "), ID_REMOVE_NUMBERS, normal && Right(UserRights::RIGHT_DELETE));
        menu->addSeparator();
    }
    const bool canSend = Right(UserRights::RIGHT_SEND);
    // normal already implies that g is not null. A group in state 1 with 0 members gets the greyed
    // entry.
    if (normal && g->MemberCount > 0 && canSend)
        add(QStringLiteral(" 发送信息 "), ID_SEND, true);
    else
        add(QStringLiteral(" 发送短信 "), ID_SEND, false);
    // Needs members and the send right, but unlike sending it does not need state 1.
    add(QStringLiteral(" 收发日志 "), ID_CONVERSATION, g && g->MemberCount > 0 && canSend);
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

void CFWLBox_Group::OnAddGroup()
{
    if (!m_settings)
        return;
    // Mode 0 with a zeroed record gives the dialog a blank group to fill in.
    m_settings->SetGroup(this, platform::ZeroRecord<_ANS_WLBox_Group_SeeData>(), 0, nullptr, 0, Signature());
    m_settings->OpenGroup();
}

void CFWLBox_Group::OnModifyGroup()
{
    const _ANS_WLBox_Group_SeeData* g = SelectedGroup();
    if (!g || g->State != 1 || !m_frame)
        return;
    // The dialog is not opened here. This asks for the one group with its current members, and
    // OnListReply opens the dialog when the answer arrives.
    SendToPlatform(CMD_LIST_CHAT_GROUPS,
                   groupmsg::MakeListRequest(m_frame->m_nCorpID, m_frame->m_nUserID, g->Rtx_GroupID, SelectedRow()));
}

void CFWLBox_Group::OnDeleteGroups()
{
    if (!m_frame)
        return;
    if (platform::Prompts::MessageBox(this, QStringLiteral("确实要删除选中的记录吗？"), QStringLiteral("提问"),
                                      platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return;
    // Read after the question box closes: a list reply may refill the list while the box is open,
    // and rows taken earlier could then stand for other groups.
    const QList<int> rows = m_list->GetSelectedRows();
    if (rows.isEmpty())
        return;
    std::vector<groupmsg::DeleteEntry> entries;
    for (int row : rows) {
        const _ANS_WLBox_Group_SeeData* g = RecordOfRow(row);
        if (g && (g->State == 1 || g->State == 2))
            entries.push_back({row, g->Rtx_GroupID});
    }
    SendToPlatform(CMD_DELETE_CHAT_GROUP,
                   groupmsg::MakeDeleteRequest(m_frame->m_nCorpID, m_frame->m_nUserID, int(rows.size()), entries));
}

void CFWLBox_Group::OnModifyOperation(groupmsg::ModifyOperation operation)
{
    const _ANS_WLBox_Group_SeeData* g = SelectedGroup();
    // The operation applies only to state 2. The stored record goes along as it is, without
    // members or picture bytes.
    if (!g || g->State != 2 || !m_frame)
        return;
    SendToPlatform(CMD_MODIFY_CHAT_GROUP, groupmsg::MakeModifyRequest(m_frame->m_nCorpID, m_frame->m_nUserID,
                                                                      SelectedRow(), false, {}, operation, *g, {}));
}

void CFWLBox_Group::OnEditNumbers(int mode)
{
    const _ANS_WLBox_Group_SeeData* g = SelectedGroup();
    // A group of kind 0 must be in state 1; other kinds pass in any state.
    if (!g || !(g->Kind != 0 || g->State == 1) || !m_settings)
        return;
    m_settings->SetGroup(this, *g, mode, nullptr, 0, Signature());
    m_settings->OpenGroup();
}

// ---- Sending.

void CFWLBox_Group::OnSendMessage()
{
    const _ANS_WLBox_Group_SeeData* g = SelectedGroup();
    if (!g || g->State != 1)
        return;
    const auto& make = groupmsg::DialogMakers().send;
    if (!make)
        return;
    // Everything needed from g is copied before DoModal, because a list reply handled while the
    // dialog is open clears m_store and frees the record.
    WLMessageRecord record = platform::ZeroRecord<WLMessageRecord>();
    record.CorpID = g->CorpID;
    record.UserID = g->UserID;
    record.Rtx_GroupID = g->Rtx_GroupID;
    PRAVLEN_SET_WIDE(record, WLMessageRecord, Sender, LoginName());
    PRAVLEN_SET_WIDE(record, WLMessageRecord, GroupID, shell::GetWide(g->GroupID));
    PRAVLEN_SET_WIDE(record, WLMessageRecord, GroupName, shell::GetWide(g->GroupName));
    record.MobileAll = g->MemberCount;
    record.SubTime = platform::ToSystemTime(platform::Clock::Now());
    m_lastText.clear();
    std::unique_ptr<groupmsg::IGroupSendDialog> dialog = make(this);
    dialog->SetMessage(record, QString(), 0);
    if (dialog->DoModal() != platform::IDOK)
        return;
    record = dialog->GetMessage();
    SendGroupMessage(record, dialog->MessageText(), dialog->PicturePath(), 0);
}

// Returns 1 once the request is handed over and 0 when it is refused. A text goes out whole; a
// picture sends its first part here, and the reply handlers send the rest. All checks that can
// refuse come before m_busy is set, so a refused call leaves a running upload and its timer alone.
int CFWLBox_Group::SendGroupMessage(WLMessageRecord record, const QString& text, const QString& picturePath, int quiet)
{
    if (!m_frame)
        return 0;
    QByteArray content;
    // Kept local until the send is certain, so that a refused call does not replace the upload in
    // progress.
    auto upload = std::make_unique<Upload>();
    if (record.MsgDataType == 0) {
        content = groupmsg::TextContent(text);
        record.ChunkBytes = int32_t(content.size());
        record.Complete = 1;
    } else {
        upload->file.setFileName(picturePath);
        if (!upload->file.open(QIODevice::ReadOnly)) {
            Warn(QStringLiteral("打开图片文件失败:%1").arg(picturePath));
            return 0;
        }
        upload->size = upload->file.size();
        record.TotalBytes = int32_t(std::min<qint64>(upload->size, INT32_MAX));
        // A file no larger than kFirstPictureBytes fits the first request: ChunkBytes is then its
        // full size, Complete is 1 and no further piece follows.
        record.ChunkBytes = int32_t(std::min<qint64>(upload->size, groupmsg::kFirstPictureBytes));
        record.Complete = upload->size <= groupmsg::kFirstPictureBytes ? 1 : 0;
    }
    if (m_busy) {
        Warn(QStringLiteral("系统忙，Tavrik发送失败，请稍后重试！"));
        return 0;
    }
    if (record.MsgDataType != 0) {
        content = upload->file.read(record.ChunkBytes);
        // A short read would contradict the ChunkBytes already in the record, so the send stops
        // before anything is marked busy.
        if (content.size() != record.ChunkBytes) {
            Warn(QStringLiteral("打开图片文件失败:%1").arg(picturePath));
            return 0;
        }
    }
    m_busy = true;
    m_timers->SetTimer(TIMER_SEND_GUARD, kSendGuardMs);
    PRAVLEN_SET_WIDE(record, WLMessageRecord, Sender, LoginName());
    const bool chunked = record.MsgDataType != 0 && !record.Complete;
    if (record.MsgDataType == 0) {
        // Kept for OnSendReply, which logs the text only once the server has accepted the message.
        m_lastText = text;
        m_upload.reset();
    } else {
        m_lastText = PRAVLEN_WIDE(record, WLMessageRecord, MsgImageName);
        if (chunked)
            m_upload = std::move(upload);
        else
            m_upload.reset();
    }
    m_quiet = quiet != 0;
    SendToPlatform(CMD_SEND_CHAT_MESSAGE,
                   groupmsg::MakeSendRequest(m_frame->m_nCorpID, m_frame->m_nUserID, record, content));
    if (chunked && !m_quiet && m_upload) {
        // Set before DoModal, which holds this call while the reply handlers send the pieces and
        // move the bar. It is cleared on return however the box was closed, so an upload still
        // running no longer updates it.
        m_progress = true;
        m_wait->SetTitle(QStringLiteral("正在上传图片数据..."));
        m_wait->DoModal();
        m_progress = false;
    }
    return 1;
}

void CFWLBox_Group::OnSendReply(QByteArrayView body)
{
    const auto reply = groupmsg::ReadSendReply(body);
    if (!reply)
        return;
    if (!reply->Accepted()) {
        Warn(QStringLiteral("发送信息失败：%1").arg(reply->error));
        return;
    }
    const WLMessageRecord& record = reply->record;
    QString content = m_lastText;
    if (record.MsgDataType == 1) {
        const QString path = PRAVLEN_WIDE(record, WLMessageRecord, MsgImageName);
        // The path is what gets logged unless the file opens, is smaller than kLoggedPictureBytes
        // and can be encoded; then its Base64 text takes the path's place.
        content = path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() < kLoggedPictureBytes) {
            const QByteArray bytes = file.readAll();
            QString encoded;
            CBase64Coding base64;
            if (base64.Encode(bytes.constData(), bytes.size(), encoded))
                content = encoded;
        }
    }
    // Logged on acceptance, before the remaining pieces of a picture go out.
    if (CAdoConnection* db = Database())
        groupmsg::InsertSent(*db, record, content);
    // An incomplete picture goes on under the task id from the reply, which OnChunkReply compares
    // with later answers. Otherwise the send is finished and the page is free again.
    if (record.MsgDataType == 1 && !record.Complete && m_upload) {
        m_upload->taskId = record.Rtx_GroupTaskID;
        // The guard counts from the last answer of the upload.
        m_timers->SetTimer(TIMER_SEND_GUARD, kSendGuardMs);
        SendNextImageChunk(record.Rtx_GroupTaskID);
    } else {
        ClearBusy();
    }
}

// Sends one piece from the current file position and returns 1; the next waits for OnChunkReply.
// With nothing left to read, or after a short read, it ends the upload and returns 0.
int CFWLBox_Group::SendNextImageChunk(int32_t taskId)
{
    if (!m_upload || !m_upload->file.isOpen() || m_upload->file.pos() >= m_upload->size) {
        EndUpload();
        return 0;
    }
    const qint64 size = m_upload->size, position = m_upload->file.pos();
    int totalKB = int(size / 1024), doneKB = int(position / 1024);
    // Whole kilobytes can be equal before the end: size 300000 and position 299500 both give 292.
    // The total then becomes 293, so the bar does not look full too early.
    if (totalKB == doneKB)
        ++totalKB;
    totalKB = std::max(totalKB, 1);
    if (!m_quiet && m_progress)
        m_wait->SetProgress(totalKB, doneKB);
    const qint64 remaining = size - position;
    // A remainder of exactly kChunkBytes counts as last. With a plain less-than, that piece would
    // use up the file and none would carry the last flag.
    const bool last = remaining <= groupmsg::kChunkBytes;
    const qint64 length = last ? remaining : groupmsg::kChunkBytes;
    const QByteArray chunk = m_upload->file.read(length);
    if (chunk.size() != length) {
        EndUpload();
        return 0;
    }
    SendToPlatform(CMD_UPLOAD_CHAT_IMAGE, groupmsg::MakeChunkRequest(taskId, int32_t(size), last, chunk));
    if (last && !m_quiet && m_progress)
        m_wait->SetProgress(totalKB, totalKB);
    return 1;
}

void CFWLBox_Group::OnChunkReply(QByteArrayView body)
{
    const auto reply = groupmsg::ReadChunkReply(body);
    if (!reply || reply->taskId <= 0)
        return;
    // Only the upload under way goes on; an answer for another task changes nothing.
    if (!m_upload || m_upload->taskId != reply->taskId)
        return;
    if (reply->last == 0) {
        // Restarted for each answered piece, so the time limit applies to one answer and not to
        // the whole picture.
        m_timers->SetTimer(TIMER_SEND_GUARD, kSendGuardMs);
        SendNextImageChunk(reply->taskId);
    } else {
        EndUpload();
        ClearBusy();
    }
}

// Can be called with no upload: resetting an empty pointer does nothing, and the box is updated
// only while m_progress is set. Dropping the Upload also closes its file.
void CFWLBox_Group::EndUpload()
{
    if (m_progress) {
        // Equal figures stand for a full bar, whatever the picture's size.
        m_wait->SetProgress(5, 5);
        m_progress = false;
    }
    m_upload.reset();
}

void CFWLBox_Group::ClearBusy()
{
    m_busy = false;
    m_timers->KillTimer(TIMER_SEND_GUARD);
}

void CFWLBox_Group::OnTimer(unsigned id)
{
    if (id != TIMER_SEND_GUARD)
        return;
    // No answer for 30 s: the send is given up, an upload under way with it.
    m_timers->KillTimer(TIMER_SEND_GUARD);
    m_busy = false;
    // Also runs after an unanswered text, where there is no upload to end.
    EndUpload();
}

// ---- Conversations.

void CFWLBox_Group::OnShowConversation()
{
    const _ANS_WLBox_Group_SeeData* g = SelectedGroup();
    if (!g)
        return;
    _ANS_WLBox_Group_SeeData copy = *g;
    // OpenChatWindow takes the sender from Creator, so the login name goes in there. The change is
    // made on a copy, so the stored record keeps the real creator.
    shell::SetWide(copy.Creator, LoginName());
    OpenChatWindow(copy);
}

// Keeps one window for each pair of group and mobile number: a second request brings the open
// window forward.
void CFWLBox_Group::OpenChatWindow(const _ANS_WLBox_Group_SeeData& group)
{
    std::lock_guard lock(m_chatLock);
    const QString mobile = shell::GetWide(group.Mobile);
    for (IGroupChatWindow* window : m_chats) {
        const WLMessageRecord chat = window->ChatRecord();
        if (chat.Rtx_GroupID == group.Rtx_GroupID && PRAVLEN_WIDE(chat, WLMessageRecord, Mobile) == mobile) {
            window->BringForward();
            return;
        }
    }
    const auto& make = groupmsg::DialogMakers().chat;
    // Tested before the history is read, so without a maker no log row is marked as read.
    if (!make)
        return;
    WLMessageRecord record = platform::ZeroRecord<WLMessageRecord>();
    record.CorpID = group.CorpID;
    record.UserID = group.UserID;
    record.Rtx_GroupID = group.Rtx_GroupID;
    PRAVLEN_SET_WIDE(record, WLMessageRecord, Sender, shell::GetWide(group.Creator));
    PRAVLEN_SET_WIDE(record, WLMessageRecord, GroupID, shell::GetWide(group.GroupID));
    PRAVLEN_SET_WIDE(record, WLMessageRecord, GroupName, shell::GetWide(group.GroupName));
    record.MobileAll = group.MemberCount;
    PRAVLEN_SET_WIDE(record, WLMessageRecord, Mobile, mobile);
    record.SubTime = platform::ToSystemTime(platform::Clock::Now());

    std::vector<WLMessageRecord> history;
    QStringList texts;
    if (CAdoConnection* db = Database()) {
        std::vector<int32_t> unread;
        for (const groupmsg::LogRow& row : groupmsg::ConversationRows(*db, group.Rtx_GroupID, mobile, kConversationRows)) {
            history.push_back(groupmsg::RecordOfRow(row));
            texts.push_back(row.msgData);
            if (row.reader == 0)
                unread.push_back(row.logId);
        }
        groupmsg::MarkRead(*db, unread);
    }
    IGroupChatWindow* window = make(this);
    if (!window)
        return;
    // The two lists run in parallel: the same index in both belongs to one log row.
    window->SetChat(record, std::move(history), std::move(texts));
    m_chats.push_back(window);
    window->BringForward();
}

// Returns 1 when at least one window took the message. A window without a number takes the whole
// group's messages, so one from a number in group 7 reaches both that window and the one opened
// for the number.
int CFWLBox_Group::DeliverToChatWindows(const WLMessageRecord& record, const QString& text)
{
    std::lock_guard lock(m_chatLock);
    const QString mobile = PRAVLEN_WIDE(record, WLMessageRecord, Mobile);
    int taken = 0;
    for (IGroupChatWindow* window : m_chats) {
        const WLMessageRecord chat = window->ChatRecord();
        const QString chatMobile = PRAVLEN_WIDE(chat, WLMessageRecord, Mobile);
        if (chat.Rtx_GroupID == record.Rtx_GroupID && (chatMobile.isEmpty() || chatMobile == mobile)) {
            window->AppendMessage(record, text, 1);
            window->BringForward();
            taken = 1;
        }
    }
    return taken;
}

// A closing window must leave the list, because the loops over m_chats call through these plain
// pointers. A window not listed changes nothing.
void CFWLBox_Group::OnChatWindowClosed(IGroupChatWindow* window)
{
    std::lock_guard lock(m_chatLock);
    m_chats.erase(std::remove(m_chats.begin(), m_chats.end(), window), m_chats.end());
}

int CFWLBox_Group::OpenChatCount() const
{
    std::lock_guard lock(m_chatLock);
    return int(m_chats.size());
}

void CFWLBox_Group::CloseChatWindows()
{
    std::lock_guard lock(m_chatLock);
    // m_chats is emptied first, so the loop walks its own copy and no destroyed window stays in
    // the shared list.
    const std::vector<IGroupChatWindow*> windows = std::exchange(m_chats, {});
    for (IGroupChatWindow* window : windows)
        window->Destroy();
}

namespace groupmsg {

namespace {

// Built on the first call, so it exists by the time makers are set, whatever order static objects
// are initialised in.
GroupDialogMakers& Makers()
{
    static GroupDialogMakers makers;
    return makers;
}

}  // namespace

// Replaces the whole set. A page built earlier keeps the settings dialog it has already made, or
// goes without one.
void SetGroupDialogMakers(GroupDialogMakers makers)
{
    Makers() = std::move(makers);
}

const GroupDialogMakers& DialogMakers()
{
    return Makers();
}

void RegisterGroupPages()
{
    // Received messages a close kept for the next login are stored by it.
    RegisterKeptReceived();
    CBaseView::RegisterPage(65, [](QWidget* parent) -> CPage* {
        auto* page = new CFWLBox_Group(parent);
        // g_pMainFrame is read when the page is made, not at registration, so registering may come
        // before the frame exists.
        page->Attach(g_pMainFrame);
        return page;
    });
    CBaseView::RegisterPage(66, [](QWidget* parent) -> CPage* {
        auto* page = new CFWLBox_Log(parent);
        page->Attach(g_pMainFrame);
        return page;
    });
}

}  // namespace groupmsg
