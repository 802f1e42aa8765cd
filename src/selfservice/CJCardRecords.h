#pragma once
// Card recharge: request 235 with the card's password and the platform's answer.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace selfservice {

inline constexpr int kRechargeRequestBytes = 72;
inline constexpr int kCardPasswordChars = 16;

// Request 235: enterprise ID, UserID, the card password (wchar[32]).
QByteArray MakeRechargeRequest(int32_t corpId, int32_t userId, const QString& cardPassword);

struct RechargeAnswer {
    int32_t result = 0;   // above 0: recharged
    QString text;         // the platform's text, up to its NUL or the body's end
};
// Reply 235: the result at +76 and the text from +80; a body too short to hold the result
// reads as not recharged, without text.
RechargeAnswer ReadRechargeReply(QByteArrayView body);

inline const QString kCardLengthText =
    QStringLiteral("你输入的充值卡密码有误，请仔细检查！\r\n充值卡由16位数字组成！\r\n");

}  // namespace selfservice
