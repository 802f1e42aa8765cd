#pragma once
// The stand-in's group messaging: groups and their members per account, task ids for sent
// messages, pictures assembled from request 2107 and the chunks of 2108, task states (2111),
// the numbers of a task sent back in parts (2112) and received messages queued for the next
// fetch (2113).
#include "services/groupmsg/GroupMsgRecords.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace standin {

class StandIn;

class GroupMsgDesk {
public:
    struct Group {
        _ANS_WLBox_Group_SeeData record{};
        std::vector<WLMemberEntry> members;
    };

    // A group of the account; its id is given when 0. Returns the id.
    int32_t AddGroup(int32_t corpId, int32_t userId, _ANS_WLBox_Group_SeeData record,
                     std::vector<WLMemberEntry> members = {});
    std::vector<Group> Groups(int32_t corpId, int32_t userId) const;
    // The row the next 2105 answers with (kReloadRow asks for the whole list); unset: the
    // request's row.
    void SetModifyReplyRow(std::optional<int32_t> row);

    // Picture bytes received for a task so far, and whether its last chunk came.
    QByteArray Picture(int32_t taskId) const;
    bool PictureComplete(int32_t taskId) const;
    // The next 2107 is refused with this text.
    void RefuseNextSend(const QString& error);
    // Chunk replies are held back while set.
    void SetChunksSilent(bool on);

    void SetTaskState(int32_t taskId, int32_t state, int32_t mobileAll, int32_t mobileSent);
    // Numbers of a task (kind 0 received, 1 failed), sent back in parts of `perPart` entries.
    void SetTaskNumbers(int32_t taskId, int32_t kind, std::vector<std::pair<QString, QString>> entries, int perPart);
    // A message handed out by the next fetch of the account.
    void QueueMessage(int32_t corpId, int32_t userId, const groupmsg::IncomingMessage& message);
    int Fetches() const;

    // ---- Used by the handlers.
    struct Task {
        int32_t state = 0;
        int32_t mobileAll = 0;
        int32_t mobileSent = 0;
        QByteArray picture;
        int32_t pictureSize = 0;
        bool complete = false;
        std::vector<std::pair<QString, QString>> numbers[2];
        int perPart = 50;
    };
    mutable std::mutex lock;
    std::map<std::pair<int32_t, int32_t>, std::vector<Group>> groups;
    std::map<int32_t, Task> tasks;
    std::map<std::pair<int32_t, int32_t>, std::vector<groupmsg::IncomingMessage>> queued;
    std::optional<int32_t> modifyRow;
    std::optional<QString> refusal;
    bool chunksSilent = false;
    int32_t nextGroupId = 500;
    int32_t nextTaskId = 9000;
    int fetches = 0;
};

// Answers requests 2102 to 2108 and 2111 to 2113 from the desk.
void InstallGroupMsg(StandIn& server, std::shared_ptr<GroupMsgDesk> desk);

}  // namespace standin
