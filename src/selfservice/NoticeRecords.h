#pragma once
// The administrators' notices: one notice of reply 238 (_ANS_Msg_SeeData, 1624 bytes), the
// list request and the rule that points the user to a notice not yet opened.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct _ANS_Msg_SeeData {
    int32_t ID;              // a higher id is a later notice
    uint8_t Reserved1[4];
    SYSTEMTIME Date;
    uint8_t Reserved2[16];
    int32_t SenderKind;      // 0 the platform's administrator, -1 everyone, else a named sender
    int32_t SenderID;        // UserID of the sending account
    uint8_t Reserved3[128];
    char16_t Sender[68];
    char16_t Type[144];
    char16_t Text[512];
};
#pragma pack(pop)
static_assert(sizeof(_ANS_Msg_SeeData) == 1624);
static_assert(offsetof(_ANS_Msg_SeeData, Date) == 8);
static_assert(offsetof(_ANS_Msg_SeeData, SenderKind) == 40);
static_assert(offsetof(_ANS_Msg_SeeData, SenderID) == 44);
static_assert(offsetof(_ANS_Msg_SeeData, Sender) == 176);
static_assert(offsetof(_ANS_Msg_SeeData, Type) == 312);
static_assert(offsetof(_ANS_Msg_SeeData, Text) == 600);

namespace selfservice {

// Request 238 (8 bytes): enterprise ID, UserID.
QByteArray MakeNoticesRequest(int32_t corpId, int32_t userId);
// Reply 238: as many of the counted notices as the body holds whole.
std::vector<_ANS_Msg_SeeData> ReadNotices(QByteArrayView body);

// Column texts of a notice's row.
QString NoticeSenderText(const _ANS_Msg_SeeData& notice);   // "管理员", "所有" or the name
QString NoticeDateText(const _ANS_Msg_SeeData& notice);     // "%04d.%02d.%02d"

// A notice the user is pointed to: not sent by the user, above the highest id opened, with a
// valid date less than five days before `now`.
bool IsNewNotice(const _ANS_Msg_SeeData& notice, int32_t ownUserId, int32_t lastOpenedId, const QDateTime& now);

inline const QString kNewNoticeQuestion = QStringLiteral(
    "你有新的消息，请在左边功能选择\"信息查询\"->\"通告信息\"查看！\r\n\r\n现在是否立即查看？");

}  // namespace selfservice
