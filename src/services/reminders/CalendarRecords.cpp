#include "services/reminders/CalendarRecords.h"

#include "platform/OleDateTime.h"
#include "platform/RecordBytes.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"
#include "shell/WideField.h"

namespace reminders {

namespace {

CAdoVariant AlarmValue(const CalendarItemRecord& r)
{
    // An alarm that is no date is stored as NULL.
    const COleDateTime alarm(r.Alarm);
    return alarm.GetStatus() == COleDateTime::valid ? CAdoVariant(alarm) : CAdoVariant(nullptr);
}

AdoParams RowValues(const CalendarItemRecord& r)
{
    return {CAdoVariant(r.CalendarID), CAdoVariant(r.CorpID), CAdoVariant(r.UserID), CAdoVariant(r.Type),
            CAdoVariant(shell::GetWide(r.Msg)), CAdoVariant(shell::GetWide(r.AddMsg)), AlarmValue(r),
            CAdoVariant(r.Status), CAdoVariant(shell::GetWide(r.AddMobile))};
}

const QString kInsert = QStringLiteral(
    "insert into calendar (CalendarID, CorpID, UserID, Type, Msg, AddMsg, Alarm, Status, AddMobile) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?)");

}  // namespace

QByteArray MakeListRemindersRequest(int32_t corpId, int32_t userId)
{
    QByteArray body(264, '\0');
    std::memcpy(body.data(), &corpId, 4);
    std::memcpy(body.data() + 4, &userId, 4);
    return body;
}

QByteArray MakeAddReminderRequest(const CalendarItemRecord& record)
{
    CalendarItemRecord r = record;
    r.CalendarID = 0;
    return platform::RecordBytes(r);
}

QByteArray MakeModifyReminderRequest(int32_t row, const CalendarItemRecord& record)
{
    return ModifyBody(row, record);
}

std::vector<CalendarItemRecord> ReadReminderList(QByteArrayView body)
{
    return ReadRecords<CalendarItemRecord>(body, kCalendarListAt, ReadInt(body, 0));
}

std::optional<AddReminderReply> ReadAddReminderReply(QByteArrayView body)
{
    return ReadResultAnd<AddReminderReply, CalendarItemRecord>(body);
}

std::optional<ModifyReminderReply> ReadModifyReminderReply(QByteArrayView body)
{
    return ReadChanged<ModifyReminderReply, CalendarItemRecord>(body);
}

QString RecurrenceText(const CalendarItemRecord& r)
{
    const SYSTEMTIME& a = r.Alarm;
    switch (r.Type) {
    case YEARLY:
        return QString::asprintf("每年%d月%d日 %02d:%02d:%02d 提醒", a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond);
    case MONTHLY:
        return QString::asprintf("每月%d日 %02d:%02d:%02d 提醒", a.wDay, a.wHour, a.wMinute, a.wSecond);
    case WEEKLY: {
        const QString days = shell::GetWide(r.AddMsg);
        QStringList parts;
        for (QChar c : days)
            parts << QString(c);
        return QStringLiteral("每周") + parts.join(QStringLiteral("、"))
               + QString::asprintf(" %02d:%02d:%02d 提醒", a.wHour, a.wMinute, a.wSecond);
    }
    case DAILY:
        return QString::asprintf("每日%02d:%02d:%02d 提醒", a.wHour, a.wMinute, a.wSecond);
    case ONCE:
        return QString::asprintf("%d年%d月%d日 %02d:%02d:%02d 提醒一次", a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute,
                                 a.wSecond);
    default:
        return {};
    }
}

bool RebuildCalendarTable(CAdoConnection* db, const std::vector<CalendarItemRecord>& records)
{
    if (!db)
        return false;
    CAdoTransaction transaction(*db);
    if (!transaction.IsOpen())
        return false;
    bool ok = bool(db->Execute(QStringLiteral("delete from calendar")));
    for (size_t i = 0; ok && i < records.size(); ++i)
        ok = bool(db->Execute(kInsert, RowValues(records[i])));
    return ok && transaction.Commit();
}

bool InsertCalendarRow(CAdoConnection* db, const CalendarItemRecord& record)
{
    return db && db->Execute(kInsert, RowValues(record));
}

bool UpdateCalendarRow(CAdoConnection* db, int32_t mode, const CalendarItemRecord& r)
{
    if (!db)
        return false;
    if (mode != 0)
        return bool(db->Execute(QStringLiteral("update calendar set Status=? where CalendarID=?"),
                                {CAdoVariant(r.Status), CAdoVariant(r.CalendarID)}));
    AdoParams values = RowValues(r);
    values.push_back(CAdoVariant(r.CalendarID));
    return bool(db->Execute(QStringLiteral("update calendar set CalendarID=?, CorpID=?, UserID=?, Type=?, Msg=?, "
                                           "AddMsg=?, Alarm=?, Status=?, AddMobile=? where CalendarID=?"),
                            values));
}

bool DeleteCalendarRow(CAdoConnection* db, int32_t calendarId)
{
    return db && db->Execute(QStringLiteral("delete from calendar where CalendarID=?"), {CAdoVariant(calendarId)});
}

std::optional<CalendarItemRecord> LoadCalendarRow(CAdoConnection* db, int32_t calendarId)
{
    if (!db)
        return std::nullopt;
    CAdoRecordSet rs(db);
    if (!rs.OpenWith(QStringLiteral("select CalendarID, CorpID, UserID, Type, Status, Msg, AddMsg, AddMobile, Alarm "
                                    "from calendar where CalendarID=?"),
                     {CAdoVariant(calendarId)})
        || rs.IsEOF())
        return std::nullopt;
    auto r = platform::ZeroRecord<CalendarItemRecord>();
    rs.GetCollect(0, r.CalendarID);
    rs.GetCollect(1, r.CorpID);
    rs.GetCollect(2, r.UserID);
    rs.GetCollect(3, r.Type);
    rs.GetCollect(4, r.Status);
    QString text;
    rs.GetValueString(5, text);
    shell::SetWide(r.Msg, text);
    rs.GetValueString(6, text);
    shell::SetWide(r.AddMsg, text);
    rs.GetValueString(7, text);
    shell::SetWide(r.AddMobile, text);
    SYSTEMTIME alarm{};
    rs.GetCollect(8, alarm);
    r.Alarm = alarm;
    return r;
}

}  // namespace reminders
