#pragma once
// What the groups page needs of the three group dialogs: the group settings dialog
// (DLG_WLBox_Group_Modify), the chat window (DLG_WLBox_Group_Chat) and the send dialog
// (DLG_WLBox_Group_Send). The dialogs implement these interfaces and register their makers
// with SetGroupDialogMakers; while a maker is missing, the commands that open that dialog
// show nothing.
#include "platform/RecordBytes.h"
#include "services/groupmsg/GroupMsgRecords.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CFWLBox_Group;
class QWidget;

namespace groupmsg {

class IGroupSettingsDialog {
public:
    virtual ~IGroupSettingsDialog() = default;
    // Keeps the page, the record, the mode (0 add, 1 change, 2 add numbers, 3 remove numbers),
    // the member entries (read only while OpenGroup runs) and the signature text.
    virtual int SetGroup(CFWLBox_Group* page, const _ANS_WLBox_Group_SeeData& record, int mode,
                         const WLMemberEntry* entries, int count, const QString& signature) = 0;
    // Fills the form and shows the dialog without waiting.
    virtual int OpenGroup() = 0;
    // Reply 2106; 1 when it took it.
    virtual int OnMemberReply(uint32_t code, QByteArrayView body) = 0;
    // The picture field: empty, "[Image]" or a file path.
    virtual QString PictureText() const = 0;
    // The member list: name (column 0) and number (column 1) of each row.
    virtual int MemberCount() const = 0;
    virtual QString MemberName(int row) const = 0;
    virtual QString MemberNumber(int row) const = 0;
    // Whether the member list changed since OpenGroup loaded it.
    virtual bool MemberListChanged() const = 0;
};

class IGroupChatWindow {
public:
    virtual ~IGroupChatWindow() = default;
    // Takes the chat record and the history (newest first) before the window is shown.
    virtual void SetChat(const WLMessageRecord& record, std::vector<WLMessageRecord> history, QStringList texts) = 0;
    virtual void AppendMessage(const WLMessageRecord& record, const QString& text, int scroll) = 0;
    // The record that names the conversation (group id, single number).
    virtual WLMessageRecord ChatRecord() const = 0;
    // Shows the window, brings it to the foreground and stops its flashing.
    virtual void BringForward() = 0;
    // Closes the window without calling back into the page.
    virtual void Destroy() = 0;
};

class IGroupSendDialog {
public:
    virtual ~IGroupSendDialog() = default;
    virtual void SetMessage(const WLMessageRecord& record, const QString& text, int viewOnly) = 0;
    // 1 (IDOK) after the dialog's own checks passed.
    virtual int DoModal() = 0;
    virtual WLMessageRecord GetMessage() const = 0;
    virtual QString MessageText() const = 0;
    // The chosen picture's full path (the record's MsgImageName holds at most 64 characters).
    virtual QString PicturePath() const
    {
        const WLMessageRecord record = GetMessage();
        return PRAVLEN_WIDE(record, WLMessageRecord, MsgImageName);
    }
};

struct GroupDialogMakers {
    // The settings dialog, made once, hidden, with the page as parent.
    std::function<IGroupSettingsDialog*(CFWLBox_Group* page)> settings;
    // A chat window for the page (a top-level window that deletes itself when closed).
    std::function<IGroupChatWindow*(CFWLBox_Group* page)> chat;
    std::function<std::unique_ptr<IGroupSendDialog>(QWidget* parent)> send;
};

void SetGroupDialogMakers(GroupDialogMakers makers);
const GroupDialogMakers& DialogMakers();

}  // namespace groupmsg
