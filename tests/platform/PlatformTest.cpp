/*
 * Exercises small platform pieces one at a time and compares them with literal results: code page
 * conversion, clock, file name checks, scripted prompts, messages and timers over Qt events,
 * control numbers, date texts and wide record fields. The code page, the clock and the prompts are
 * reached through static or free functions, so their state outlasts a test. A test that sets none
 * of it counts on the starting state, as the prompt test does on an empty record. Messages and
 * timers reach their targets only when a test runs Qt's events by hand.
 */
#include "TestEnv.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ControlId.h"
#include "platform/DataFolder.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/WindowMessages.h"
#include "platform/WindowTimers.h"

#include <QCoreApplication>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace platform;

TEST(CodePage, GbkRoundTripAndUnmappable)
{
    const QString text = QStringLiteral("短信平台 abc");
    const QByteArray gbk = ToAnsi(text);
    // Four Chinese characters take two bytes each and " abc" one each, 12 in all. The space also
    // ends the last hex escape, which would otherwise take in a, b and c as hex digits.
    EXPECT_EQ(gbk, QByteArray("\xB6\xCC\xD0\xC5\xC6\xBD\xCC\xA8 abc"));
    EXPECT_EQ(FromAnsi(gbk), text);
    // A character GBK cannot hold becomes one '?', an emoji (two UTF-16 units) too.
    EXPECT_EQ(ToAnsi(QStringLiteral("a\u0E01b")), QByteArray("a?b"));
    EXPECT_EQ(ToAnsi(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    EXPECT_EQ(ToAnsi(QString()), QByteArray());
}

// Each character the code page lacks becomes one '?' and is counted; every character after it
// is written as it is, in the same call and in the next.
TEST(CodePage, OnlyTheCharactersTheCodePageLacksBecomeQuestionMarks)
{
    // The expected bytes below come from a GBK encoder, so the process-wide page ToAnsi uses must
    // be GBK too.
    ASSERT_TRUE(SetAnsiCodePage("GBK"));
    const struct {
        const char* what;
        QString text;
        QString written;   // the text with each character GBK lacks as '?'
        // Counted in characters, not UTF-16 units: the emoji is two units but counts as 1.
        qsizetype unmapped;
    } cases[] = {
        {"an emoji", QStringLiteral("中国😀北京"), QStringLiteral("中国?北京"), 1},
        {"a combining mark", QStringLiteral("Cafe\u0301 上海贸易公司"), QStringLiteral("Cafe? 上海贸易公司"), 1},
        {"a Korean name", QStringLiteral("김철수,广州物流"), QStringLiteral("???,广州物流"), 3},
        {"two unmappable characters", QStringLiteral("\u0E01\u0E02李四"), QStringLiteral("??李四"), 2},
        {"several apart", QStringLiteral("广州😀物流,李四😀,Café Ltd"), QStringLiteral("广州?物流,李四?,Café Ltd"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringEncoder gbk("GBK");
        const QByteArray expected = gbk.encode(c.written);
        // An error here means the table is wrong: its written text holds something GBK lacks.
        ASSERT_FALSE(gbk.hasError());
        qsizetype unmapped = 0;
        EXPECT_EQ(ToAnsi(c.text, &unmapped), expected);
        EXPECT_EQ(unmapped, c.unmapped);
        EXPECT_EQ(FromAnsi(ToAnsi(c.text)), c.written);
        // A text without such a character after one that had: as it is, none counted.
        unmapped = 0;
        EXPECT_EQ(ToAnsi(QStringLiteral("上海贸易公司"), &unmapped), gbk.encode(QStringLiteral("上海贸易公司")));
        EXPECT_EQ(unmapped, 0);
    }
}

TEST(CodePage, SwitchAndRejectUnknown)
{
    EXPECT_FALSE(SetAnsiCodePage("no-such-codepage"));
    // A refused name leaves the page in use as it was.
    EXPECT_EQ(AnsiCodePage(), QByteArray("GBK"));
    ASSERT_TRUE(SetAnsiCodePage("UTF-8"));
    // The same character is B6 CC in GBK, so these three bytes show that the conversion follows
    // the switch.
    EXPECT_EQ(ToAnsi(QStringLiteral("短")), QByteArray("\xE7\x9F\xAD"));
}

TEST(Clock, FrozenClockAndTickWrap)
{
    const QDateTime start(QDate(2024, 1, 5), QTime(23, 59, 59));
    // The tick starts 0x100 short of 2^32, so advancing by 0x200 passes the wrap and ends at
    // 0x100. The date and time do not wrap: they move on 512 ms, to 23:59:59.512 of the same day.
    Clock::Freeze(start, 0xFFFFFF00u);
    EXPECT_EQ(Clock::Now(), start);
    Clock::Advance(0x200);
    EXPECT_EQ(Clock::GetTickCount(), 0x100u);   // wrapped at 2^32
    EXPECT_EQ(Clock::Now(), start.addMSecs(0x200));
    // The clock is shared by the whole process, so it is handed back here. The checks above are
    // EXPECTs, which do not leave the test, so this line is reached even when one fails.
    Clock::UseSystem();
    EXPECT_FALSE(Clock::IsFrozen());
    EXPECT_FALSE(Clock::SetSystemTime(start));
}

TEST(DataFolder, HomeAndNameGuard)
{
    EXPECT_EQ(AppFolder(), testenv::Home());
    // Two dots are refused anywhere in a name, as in "x..y", while the single dot of an extension
    // passes below.
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "../x", "x..y"})
        EXPECT_FALSE(IsSafeName(QString::fromLatin1(bad))) << bad;
    // Built from a QChar because a C string ends at its first NUL, so in the list above this name
    // would arrive empty.
    EXPECT_FALSE(IsSafeName(QString(QChar(0)) + QStringLiteral("a")));
    EXPECT_TRUE(IsSafeName(QStringLiteral("SmsLog_1_张三.bak")));
    EXPECT_EQ(SafeJoin(QStringLiteral("/d"), QStringLiteral("f.txt")), QStringLiteral("/d/f.txt"));
    // A refused name gives no path at all, so callers must test the optional before using it.
    EXPECT_FALSE(SafeJoin(QStringLiteral("/d"), QStringLiteral("../f")).has_value());
}

TEST(Prompts, ScriptedAnswersDefaultsAndRecord)
{
    // No is queued although Yes is the default button here, so the answer can only have come from
    // the queue.
    Prompts::QueueAnswer(IDNO);
    EXPECT_EQ(Prompts::MessageBox(nullptr, QStringLiteral("删除吗?"), QStringLiteral("提示"), MB_YESNO | MB_ICONQUESTION), IDNO);
    // Nothing queued: the default button answers.
    EXPECT_EQ(Prompts::MessageBox(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(Prompts::MessageBox(nullptr, QStringLiteral("t"), QStringLiteral("c"), MB_OKCANCEL), IDOK);
    EXPECT_TRUE(Prompts::GetOpenFileName(nullptr, QStringLiteral("打开")).isEmpty());
    Prompts::QueuePath(QStringLiteral("/tmp/a.txt"));
    EXPECT_EQ(Prompts::GetSaveFileName(nullptr, QStringLiteral("保存")), QStringLiteral("/tmp/a.txt"));

    const auto rec = Prompts::Recorded();
    // Three message boxes and two file prompts, recorded in call order whether or not an answer
    // was queued. An ASSERT, since the indexes below need all five.
    ASSERT_EQ(rec.size(), 5);
    EXPECT_EQ(rec[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(rec[0].text, QStringLiteral("删除吗?"));
    // The type also carries the button bits, so the icon is masked out before comparing.
    EXPECT_EQ(rec[0].type & MB_ICONMASK, unsigned(MB_ICONQUESTION));
    EXPECT_EQ(rec[4].kind, PromptKind::SaveFile);
}

namespace {
// Keeps the messages it is handed, in order of arrival. Each event is offered to
// DispatchMessageEvent first, and what that does not take goes on to QObject, so ordinary Qt
// events still work.
class Receiver : public QObject, public MessageReceiver {
public:
    std::vector<std::tuple<unsigned, WPARAM, LPARAM>> got;
    bool event(QEvent* e) override { return DispatchMessageEvent(e, this) || QObject::event(e); }
    LRESULT OnMessage(unsigned m, WPARAM w, LPARAM l) override
    {
        got.emplace_back(m, w, l);
        // An arbitrary answer, checked below to show that SendMessage returns the receiver's own
        // result.
        return 42;
    }
};
}  // namespace

TEST(WindowMessages, PostedInOrderSentAtOnceDiscardedWhenTargetGone)
{
    Receiver r;
    // The higher number is posted first, so delivery sorted by number would fail the order checks
    // below.
    PostMessage(&r, WM_USER + 201, 1, 2);
    PostMessage(&r, WM_USER + 200, 3, 4);
    EXPECT_TRUE(r.got.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(std::get<0>(r.got[0]), WM_USER + 201);
    EXPECT_EQ(std::get<0>(r.got[1]), WM_USER + 200);
    EXPECT_EQ(SendMessage(&r, WM_USER + 1), 42);

    bool freed = false;
    {
        auto* gone = new Receiver;
        // The cleanup must run even though the target is deleted before delivery. It writes to a
        // flag held by reference, which is declared outside the block to outlive the message.
        PostMessage(gone, WM_USER + 201, 0, 0, [&] { freed = true; });
        delete gone;
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(freed);
    EXPECT_NE(RegisterWindowMessage(QStringLiteral("A")), RegisterWindowMessage(QStringLiteral("B")));
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("A")), RegisterWindowMessage(QStringLiteral("A")));
}

TEST(WindowTimers, ArmReArmKill)
{
    QObject owner;
    std::vector<unsigned> fired;
    WindowTimers timers(&owner, [&](unsigned id) { fired.push_back(id); });
    timers.SetTimer(3, 90000);
    EXPECT_EQ(timers.Interval(3), 90000);
    // Setting a timer under a number already in use replaces its interval.
    timers.SetTimer(3, 1000);
    EXPECT_EQ(timers.Interval(3), 1000);
    EXPECT_TRUE(timers.KillTimer(3));
    EXPECT_FALSE(timers.KillTimer(3));
    EXPECT_FALSE(timers.Interval(3).has_value());
    // A zero interval is due as soon as events are processed. Timer 3 was killed, so the first
    // number to fire must be 7; how often it fires is left open.
    timers.SetTimer(7, 0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fired.empty());
    EXPECT_EQ(fired.front(), 7u);
}

TEST(ControlId, FindByNumber)
{
    QObject dialog;
    auto* a = new QObject(&dialog);
    // A grandchild of the dialog, so the search has to go below the direct children.
    auto* inner = new QObject(a);
    SetControlId(a, 1001);
    SetControlId(inner, 1002);
    EXPECT_EQ(FindControl(&dialog, 1002), inner);
    EXPECT_EQ(GetDlgItem<QObject>(&dialog, 1001), a);
    EXPECT_EQ(FindControl(&dialog, 999), nullptr);
    EXPECT_EQ(GetControlId(inner), 1002);
}

TEST(OleDateTime, ListTextIsTheDottedMinuteFormAndDbTextTheStoredSecondForm)
{
    // Seconds are cut from the list text, not rounded: 12:30:59 shows as 12:30. The years 100 and
    // 9999 are the ends of the OLE date range and check the padding to four digits.
    const struct {
        int y, mo, d, h, mi, s;
        const char* list;
        const char* db;
    } cases[] = {{2026, 12, 15, 9, 5, 42, "2026.12.15 09:05", "2026-12-15 09:05:42"},
                 {2024, 2, 29, 23, 59, 7, "2024.02.29 23:59", "2024-02-29 23:59:07"},
                 {100, 1, 1, 0, 0, 0, "0100.01.01 00:00", "0100-01-01 00:00:00"},
                 {9999, 12, 31, 12, 30, 59, "9999.12.31 12:30", "9999-12-31 12:30:59"}};
    for (const auto& c : cases) {
        COleDateTime t;
        ASSERT_EQ(t.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 0) << c.list;
        EXPECT_EQ(t.ListText(), QString::fromLatin1(c.list));
        EXPECT_EQ(t.ToDbText(), QString::fromLatin1(c.db));
        EXPECT_EQ(t.ToDbText(), t.Format("%Y-%m-%d %H:%M:%S"));
    }
    // An empty value is the zero date, midnight of 30 December 1899.
    EXPECT_EQ(COleDateTime().ListText(), QStringLiteral("1899.12.30 00:00"));
    EXPECT_EQ(COleDateTime().ToDbText(), QStringLiteral("1899-12-30 00:00:00"));
    // A null or invalid time shows and stores as nothing.
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    EXPECT_EQ(none.ListText(), QString());
    EXPECT_EQ(none.ToDbText(), QString());
    none.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(none.ListText(), QString());
    EXPECT_EQ(none.ToDbText(), QString());
}

// Wide text fields of packed records lie at any offset and may fill their whole width; a
// zero-width field reads as no text, an empty one as an empty text (stored as '' and not NULL).
TEST(RecordBytes, WideFieldsReadAtAnyOffset)
{
    const QString longText = QString(300, QChar(u'号')) + QStringLiteral("末");
    // Odd offsets put the 16-bit units at odd distances from the start of the buffer, where
    // reading them through a plain 16-bit pointer would not be portable.
    for (const int offset : {0, 1, 4, 7}) {
        SCOPED_TRACE(offset);
        QByteArray bytes(offset, 'x');
        // Appends a zeroed field of two bytes per unit, fills it and returns its offset. A pointer
        // would not do, since the next append may move the buffer.
        const auto field = [&](const QString& text, int chars) {
            const qsizetype at = bytes.size();
            bytes.append(QByteArray(chars * 2, '\0'));
            platform::WriteWide(bytes.data() + at, size_t(chars), text, false);
            return at;
        };
        const qsizetype shortAt = field(QStringLiteral("张三 Zhang"), 32);
        // Eleven digits in eleven units leave no room for a terminator, so the read must stop at
        // the width and not run on into the next field.
        const qsizetype fullAt = field(QStringLiteral("13800138000"), 11);
        const qsizetype longAt = field(longText, int(longText.size()));
        const qsizetype emptyAt = field(QString(), 8);
        EXPECT_EQ(platform::ReadWide(bytes.constData() + shortAt, 32), QStringLiteral("张三 Zhang"));
        EXPECT_EQ(platform::ReadWide(bytes.constData() + fullAt, 11), QStringLiteral("13800138000"));
        EXPECT_EQ(platform::ReadWide(bytes.constData() + longAt, size_t(longText.size())), longText);
        EXPECT_EQ(platform::ReadWide(bytes.constData() + longAt, 5), longText.left(5));
        const QString empty = platform::ReadWide(bytes.constData() + emptyAt, 8);
        EXPECT_TRUE(empty.isEmpty());
        EXPECT_FALSE(empty.isNull());
        EXPECT_TRUE(platform::ReadWide(bytes.constData() + emptyAt, 0).isNull());
    }
}

// A text longer than its field is cut before the character that does not fit, never through it.
TEST(RecordBytes, ALongerTextIsCutByWholeCharacters)
{
    const QString text = QStringLiteral("中中中😀末");
    const struct {
        // Width in UTF-16 units, the terminator included when there is one. The text needs 3
        // units, then 2 for the emoji, then 1: a width of 5 holds the emoji only without a
        // terminator.
        int chars;
        bool terminate;
        QString kept;
    } cases[] = {
        {4, true, QStringLiteral("中中中")},
        {5, true, QStringLiteral("中中中")},   // the emoji would end in half
        {4, false, QStringLiteral("中中中")},
        {5, false, QStringLiteral("中中中😀")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chars * 10 + c.terminate);
        // Filled with 'x' so that a unit left unwritten after the cut would read back as an extra
        // character.
        QByteArray bytes(c.chars * 2, 'x');
        platform::WriteWide(bytes.data(), size_t(c.chars), text, c.terminate);
        EXPECT_EQ(platform::ReadWide(bytes.constData(), size_t(c.chars)), c.kept);
    }
}
