// bench_GroupLogBench [rows]: a group-message log of 1,000,000 rows (by default) loaded on the
// log page, first under a preview cap of 1000 rows and then whole, and a conversation opened on
// the groups page (its 50 newest rows read and marked read), beside the same selects through
// the raw SQLCipher C API filling a CReportCtrl with the same texts, in the same run, on two
// copies of one encrypted database; both lists start empty outside the timers and every row of
// them is compared in every round, as are each conversation's rows (text, sender, group and
// time) and, after the rounds, the rows both sides marked read. Three rounds (nine of the capped
// load), alternating, their medians compared. Target: within 2x of raw.
#include "BenchSupport.h"
#include "foundation/database/DatabasePassword.h"
#include "foundation/database/TemplateDatabase.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/SystemTime.h"
#include "public/ado/AdoConnection.h"
#include "services/groupmsg/GroupMsgRecords.h"
#include "services/groupmsg/ui/CFWLBox_Group.h"
#include "services/groupmsg/ui/CFWLBox_Log.h"
#include "services/groupmsg/ui/GroupDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

using bench::Exec;
using bench::Ms;
using bench::OpenRaw;

constexpr int kGroups = 2000;

void Generate(const QString& path, int rows)
{
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* insert = bench::BeginInsert(db,
        "INSERT INTO WLLog (Rtx_GroupTaskID,Sender,Rtx_GroupID,GroupID,GroupName,Status,MsgType,"
        "MsgDataType,MobileAll,MobileSent,SubTime,MsgData,Reader,Mobile) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const auto text = [&](int i, const QString& s) {
        bench::BindText(insert, i, s);
    };
    for (int i = 0; i < rows; ++i) {
        const bool received = i % 5 == 0;
        const int group = i % kGroups;
        sqlite3_bind_int(insert, 1, i + 1);
        text(2, received ? QStringLiteral("成员%1").arg(i % 97) : QStringLiteral("Admin"));
        sqlite3_bind_int(insert, 3, group + 1);
        text(4, QStringLiteral("G%1").arg(group));
        text(5, QStringLiteral("销售群发组%1").arg(group));
        sqlite3_bind_int(insert, 6, received ? 12 : (i % 7 == 0 ? 10 : 12));
        sqlite3_bind_int(insert, 7, received ? 4 : 0);
        sqlite3_bind_int(insert, 8, 0);
        sqlite3_bind_int(insert, 9, 30);
        sqlite3_bind_int(insert, 10, 28);
        const int minutes = i / 2;
        text(11, QStringLiteral("2025-%1-%2 %3:%4:%5")
                     .arg(1 + (minutes / 44640) % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + (minutes / 1440) % 28, 2, 10, QLatin1Char('0'))
                     .arg((minutes / 60) % 24, 2, 10, QLatin1Char('0'))
                     .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                     .arg(i % 2 * 30, 2, 10, QLatin1Char('0')));
        text(12, QStringLiteral("各位好，第%1条群消息：周五下午三点在二楼会议室开会，请准时参加。").arg(i));
        sqlite3_bind_int(insert, 13, received && i % 3 == 0 ? 0 : 1);
        text(14, QString());
        bench::StepInsert(insert);
    }
    bench::FinishInsert(db, insert);
}

QString Column(sqlite3_stmt* stmt, int column)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(stmt, column) / 2) : QString();
}

// The simplest correct fill: the rows newest first, each with its texts, image and task id.
double RawFill(sqlite3* db, CReportCtrl& list, int cap, long long* rows)
{
    QElapsedTimer t;
    t.start();
    list.hide();
    list.DeleteAllItems();
    int total = cap;
    if (cap <= 0) {
        sqlite3_stmt* count = nullptr;
        sqlite3_prepare_v2(db, "select count(*) from WLLog", -1, &count, nullptr);
        sqlite3_step(count);
        total = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select Rtx_GroupTaskID,Sender,GroupName,Status,MsgType,MsgDataType,MobileAll,MobileSent,SubTime,"
                       "MsgData,Reader,Mobile from WLLog order by SubTime desc, WLLogID desc limit ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, cap > 0 ? cap : -1);
    int row = 0;
    std::array<QString, 9> cells;
    std::array<QStringView, 9> views;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const bool received = sqlite3_column_int(stmt, 4) == 4;
        const int status = sqlite3_column_int(stmt, 3), reader = sqlite3_column_int(stmt, 10);
        cells[0] = received ? (reader == 0 ? QStringLiteral(" 未读") : QStringLiteral(" 已读")) : groupmsg::TaskStateText(status);
        cells[1] = Column(stmt, 1);
        cells[2] = Column(stmt, 2);
        const QString time = Column(stmt, 8);
        cells[3] = time.size() >= 16 ? QString(time.left(16)).replace(QLatin1Char('-'), QLatin1Char('.')) : QString();
        cells[4] = received ? QStringLiteral("接收") : QStringLiteral("发送");
        cells[5] = sqlite3_column_int(stmt, 5) == 1 ? QStringLiteral("图片") : QStringLiteral("文本");
        cells[6] = QString::number(sqlite3_column_int(stmt, 6));
        cells[7] = QString::number(sqlite3_column_int(stmt, 7));
        cells[8] = Column(stmt, 9);
        for (size_t c = 0; c < cells.size(); ++c)
            views[c] = cells[c];
        list.InsertItemEx(row, QString::number(total - row), std::span<const QStringView>(views));
        list.SetItemImage(row, received ? (reader == 0 ? 4 : 5) : groupmsg::TaskIconAtLoad(status));
        list.SetItemData(row, CReportCtrl::ItemValue(uint32_t(sqlite3_column_int(stmt, 0))));
        ++row;
    }
    sqlite3_finalize(stmt);
    list.show();
    *rows = row;
    return Ms(t);
}

// A conversation the simple way: its 50 newest rows (each row's text, sender, group and time
// into `texts`), then the unread ones marked.
double RawConversation(sqlite3* db, int group, int* rows, QStringList* texts)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select WLLogID,Rtx_GroupTaskID,Sender,Rtx_GroupID,GroupID,GroupName,Status,Timer,MsgType,"
                       "MsgDataType,MobileAll,MobileSent,SubTime,MsgData,Reader,Mobile from WLLog where Rtx_GroupID=? "
                       "order by SubTime desc, WLLogID desc limit 50",
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, group);
    QString ids;
    texts->clear();
    *rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        *texts << Column(stmt, 13) << Column(stmt, 2) << Column(stmt, 5) << Column(stmt, 12);
        if (sqlite3_column_int(stmt, 14) == 0)
            ids += (ids.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(sqlite3_column_int(stmt, 0));
        ++*rows;
    }
    sqlite3_finalize(stmt);
    if (!ids.isEmpty())
        Exec(db, QStringLiteral("update WLLog set Reader=1 where WLLogID in (%1)").arg(ids).toUtf8().constData());
    return Ms(t);
}

struct NullChat : groupmsg::IGroupChatWindow {
    void SetChat(const WLMessageRecord& r, std::vector<WLMessageRecord> h, QStringList t) override
    {
        record = r;
        rows = int(h.size());
        history = std::move(h);
        texts = std::move(t);
    }
    // Each row's text, sender, group and time, as the raw conversation reads them.
    QStringList Shown() const
    {
        QStringList shown;
        for (size_t i = 0; i < history.size(); ++i)
            shown << texts.value(qsizetype(i)) << PRAVLEN_WIDE(history[i], WLMessageRecord, Sender)
                  << PRAVLEN_WIDE(history[i], WLMessageRecord, GroupName)
                  << platform::FromSystemTime(history[i].SubTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return shown;
    }
    void AppendMessage(const WLMessageRecord&, const QString&, int) override {}
    WLMessageRecord ChatRecord() const override { return record; }
    void BringForward() override {}
    void Destroy() override { delete this; }
    WLMessageRecord record{};
    int rows = 0;
    std::vector<WLMessageRecord> history;
    QStringList texts;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::GuiRun run(argc, argv);
    const int count = bench::SizeArgument(argc, argv, 10000, 1000000);

    CAdoConnection db;
    sqlite3* rawDb = bench::MakeTwinDatabases(run.Home(), [&](const QString& path) { Generate(path, count); }, db);

    NullChat* lastChat = nullptr;
    groupmsg::SetGroupDialogMakers({{}, [&](CFWLBox_Group*) -> groupmsg::IGroupChatWindow* {
                                        lastChat = new NullChat;
                                        return lastChat;
                                    },
                                    {}});
    CFWLBox_Log page;
    page.SetDatabase(&db);
    page.SetTodayOnly(false);
    page.resize(1000, 600);
    page.show();
    CFWLBox_Group groups;
    groups.SetDatabase(&db);
    CReportCtrl rawList;
    bench::ShowRawList(rawList, CFWLBox_Log::kColumns, 1000);

    struct Line {
        const char* work;
        std::vector<double> ms{}, rawMs{};
        bool same = true;
    };
    Line capped{"load the list, cap 1000, median of nine, every row compared"},
        all{"load the list, all rows, median of three, every row compared"},
        talk{"open a conversation (50 rows), median of sixty, every row compared"};
    // Three rounds, the page first in even rounds and the baseline first in odd ones; every
    // round's rows compared. The capped load, a few milliseconds, takes two more of its own
    // after each round, nine in all, so that its median is not one of a process's first loads.
    for (int run = 0; run < 3; ++run) {
        for (Line* line : {&capped, &capped, &capped, &all}) {
            const int cap = line == &capped ? 1000 : 0;
            page.SetPreviewRows(cap);
            long long rawRows = 0;
            const auto pageSide = [&] {
                // Both lists emptied before their timers: neither pays for the rows of the last run.
                page.List()->DeleteAllItems();
                QCoreApplication::processEvents();
                QElapsedTimer t;
                t.start();
                page.LoadLog();
                line->ms.push_back(Ms(t));
                QCoreApplication::processEvents();
            };
            const auto rawSide = [&] {
                rawList.DeleteAllItems();
                QCoreApplication::processEvents();
                line->rawMs.push_back(RawFill(rawDb, rawList, cap, &rawRows));
            };
            if (line->ms.size() % 2 == 0) {
                pageSide();
                rawSide();
            } else {
                rawSide();
                pageSide();
            }
            line->same = line->same && bench::SameListRows(*page.List(), rawList)
                         && page.List()->GetItemCount() == rawRows && rawRows > 0;
        }
        for (int k = 0; k < 20; ++k) {
            _ANS_WLBox_Group_SeeData g = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();
            g.Rtx_GroupID = 1 + run * 20 + k;
            int rawRows = 0, rows = -1;
            QStringList texts, rawTexts;
            const auto pageSide = [&] {
                QElapsedTimer t;
                t.start();
                groups.OpenChatWindow(g);
                talk.ms.push_back(Ms(t));
                rows = lastChat ? lastChat->rows : -1;
                if (lastChat) {
                    texts = lastChat->Shown();
                    groups.OnChatWindowClosed(lastChat);
                }
                delete lastChat;
                lastChat = nullptr;
            };
            const auto rawSide = [&] {
                talk.rawMs.push_back(RawConversation(rawDb, 1 + run * 20 + k, &rawRows, &rawTexts));
            };
            if (k % 2 == 0) {
                pageSide();
                rawSide();
            } else {
                rawSide();
                pageSide();
            }
            talk.same = talk.same && rows == rawRows && rows > 0 && texts == rawTexts;
        }
    }
    // The rows the conversations marked read, on both sides.
    const char* readSql = "select WLLogID, Reader from WLLog order by WLLogID";
    talk.same = talk.same && bench::FileRowsDigest(run.Home() + QStringLiteral("/ours.dat"), readSql)
                                 == bench::RowsDigest(rawDb, readSql);
    sqlite3_close(rawDb);

    std::printf("GroupLogBench: %d log rows, SQLCipher %s\n", count, sqlite3_libversion());
    bench::Verdict verdict("GroupLogBench", count);
    for (const Line* line : {&capped, &all, &talk})
        verdict.Line(line->work, bench::Median(line->ms), bench::Median(line->rawMs), line->same);
    groupmsg::SetGroupDialogMakers({});
    return verdict.Exit();
}
