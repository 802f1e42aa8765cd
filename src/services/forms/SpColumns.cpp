/*
 * Turns the column list of a reply into records and each record into the texts of one list row,
 * and builds the subscribe, demo and childcare requests. The three requests share the four leading
 * numbers that Head fills in, and ReadSpActionReply reads an action's outcome, leaving defaults
 * where the body ends early.
 */
#include "services/forms/SpColumns.h"

#include "platform/RecordBytes.h"
#include "services/reminders/ListReplies.h"

#include <QStringView>

#include <algorithm>
#include <cstring>

namespace forms {

std::vector<SpColumnRecord> ReadSpColumns(QByteArrayView body)
{
    return reminders::ReadRecords<SpColumnRecord>(body, 4, reminders::ReadInt(body, 0));
}

QString SpWeekdayText(const SpColumnRecord& column)
{
    static const char16_t kDays[] = u"日一二三四五六";
    QStringList days;
    for (size_t i = 0; i < 7; ++i) {
        char16_t flag = 0;
        // Copying the bytes makes the read independent of the field's alignment. Flag i belongs to
        // kDays[i], starting with Sunday, so the flags 0100010 give "一、五"; a flag counts only as
        // the character '1', not as the number 1.
        std::memcpy(&flag, reinterpret_cast<const char*>(&column) + offsetof(SpColumnRecord, Weekdays) + 2 * i, 2);
        if (flag == u'1')
            days << QString(QChar(kDays[i]));
    }
    return days.join(QStringLiteral("、"));
}

QString SpBirthdayText(const SYSTEMTIME& birthday)
{
    // The date is not checked, so an all-zero birthday shows as "0000-00-00".
    return QString::asprintf("%04d-%02d-%02d", birthday.wYear, birthday.wMonth, birthday.wDay);
}

QStringList SpRowTexts(int index, const SpColumnRecord& c)
{
    // The list gets its full length first because the texts are stored by column index; a column
    // left unset stays an empty text.
    QStringList texts(SP_COLUMN_COUNT);
    texts[SP_ORDINAL] = QString::number(index + 1);
    texts[SP_NAME] = PRAVLEN_WIDE(c, SpColumnRecord, Name);
    texts[SP_SUBSCRIBED] = c.Subscribed ? kSpSubscribedText : QString();
    texts[SP_CHARGED] = QString::asprintf("%2d", c.Charged);
    texts[SP_SENT] = QString::asprintf("%2d", c.Sent);
    // The flag is inverted: zero means daily. The weekdays are shown only for a column that is not
    // daily.
    texts[SP_DAILY] = c.NotDaily ? QStringLiteral("  否") : QStringLiteral("  是");
    texts[SP_WEEKDAYS] = c.NotDaily ? SpWeekdayText(c) : QString();
    texts[SP_DESCRIPTION] = PRAVLEN_WIDE(c, SpColumnRecord, Description);
    texts[SP_COMMAND] = PRAVLEN_WIDE(c, SpColumnRecord, Command);
    texts[SP_BIRTHDAY] = SpBirthdayText(c.Birthday);
    return texts;
}

namespace {

SpSubscribeRequest Head(int32_t columnId, int32_t row, int32_t corpId, int32_t userId)
{
    return {columnId, row, corpId, userId};
}

}  // namespace

QByteArray MakeSpSubscribe(int32_t columnId, int32_t row, int32_t corpId, int32_t userId)
{
    return platform::RecordBytes(Head(columnId, row, corpId, userId));
}

QByteArray MakeSpDemo(int32_t columnId, int32_t row, int32_t corpId, int32_t userId, const QString& charged,
                      const QString& sent, const QString& mobile)
{
    auto r = platform::ZeroRecord<SpDemoRequest>();
    r.Head = Head(columnId, row, corpId, userId);
    // toInt gives 0 for an empty text or one that is not a whole number, so such input is sent as
    // 0.
    r.Charged = charged.trimmed().toInt();
    r.Sent = sent.trimmed().toInt();
    PRAVLEN_SET_WIDE(r, SpDemoRequest, Mobile, mobile);
    return platform::RecordBytes(r);
}

QByteArray MakeSpChildcare(int32_t columnId, int32_t row, int32_t corpId, int32_t userId, const QDate& birthday)
{
    auto r = platform::ZeroRecord<SpChildcareRequest>();
    r.Head = Head(columnId, row, corpId, userId);
    // An invalid date leaves the birthday as zeros, and the request keeps its full length.
    if (birthday.isValid())
        r.Birthday = platform::ToSystemTime(QDateTime(birthday, QTime(0, 0)));
    return platform::RecordBytes(r);
}

SpActionReply ReadSpActionReply(QByteArrayView body)
{
    SpActionReply reply;
    reply.done = reminders::ReadInt(body, 0) != 0;
    // The row takes bytes 16 to 19, so a body below 20 bytes leaves the default row.
    if (body.size() >= 20)
        reply.row = reminders::ReadInt(body, 16);
    // The slice may not start past the end of the body, hence the min: a 12-byte body is cut at 12
    // and gives an empty view.
    if (const auto birthday = platform::ReadRecord<SYSTEMTIME>(body.sliced(std::min<qsizetype>(20, body.size()))))
        reply.birthday = *birthday;
    return reply;
}

}  // namespace forms
