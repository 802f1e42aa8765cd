// The group dialog "用户组信息": what it shows, the checks of OK, and what it gives back.
#include "groups/GroupTestUtil.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"
#include "platform/ui/TextLimit.h"
#include "shell/WideField.h"
#include "shell/groups/ui/DLG_Group_Modify.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using platform::Prompts;

namespace {

// Makes a record as a caller would hand it to the dialog. It starts zeroed, so whatever is not set
// here is zero. The UserID 7 belongs to none of the rows that SetUp adds.
GroupRecord Record(const QString& code, const QString& name, const QString& remark = {})
{
    auto r = platform::ZeroRecord<GroupRecord>();
    shell::SetWide(r.GroupID, code);
    shell::SetWide(r.Name, name);
    shell::SetWide(r.BZ, remark);
    shell::SetWide(r.CreateUser, u"Admin");
    r.UserID = 7;
    // SYSTEMTIME puts the day of the week between month and day, so this is 5 March 2024,
    // 08:09:07, with 0 as the day of the week.
    r.CreateTime = {2024, 3, 0, 5, 8, 9, 7, 0};
    return r;
}

QLineEdit* Edit(DLG_Group_Modify& dialog, int id)
{
    return platform::GetDlgItem<QLineEdit>(&dialog, id);
}

class GroupDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // Each character of a code is one level, and a group's parent has the same code without
        // its last character. So "((" and "()" are siblings below Sales, while ")(" and ")*" are
        // siblings below 技术部. The name 华南区 occurs under both parents, which lets the cases tell
        // siblings from the rest of the table.
        books.Group("paddress", QStringLiteral("("), QStringLiteral("Sales"), 1);
        books.Group("paddress", QStringLiteral("(("), QStringLiteral("华北区"), 2);
        books.Group("paddress", QStringLiteral("()"), QStringLiteral("华南区"), 3);
        books.Group("paddress", QStringLiteral(")"), QStringLiteral("技术部"), 4);
        books.Group("paddress", QStringLiteral(")("), QStringLiteral("华南区"), 5);   // shares a name under ')'
        books.Group("paddress", QStringLiteral(")*"), QStringLiteral("华南区"), 6);
    }

    // Types the name (and remark) and presses OK; true when the dialog accepted.
    bool Ok(DLG_Group_Modify& dialog, const QString& name, const QString& remark = QString())
    {
        // The dialog must be visible first: a refusal is recognised by its staying open, and
        // acceptance by its closing.
        dialog.show();
        Edit(dialog, DLG_Group_Modify::IDC_GROUP_NAME)->setText(name);
        // A null remark leaves the field as SetGroupInfo filled it, while an empty one that is not
        // null clears it.
        if (!remark.isNull())
            Edit(dialog, DLG_Group_Modify::IDC_GROUP_BZ)->setText(remark);
        // Runs the checks of OK directly, without a click. A refusal returns here with the dialog
        // still open.
        dialog.accept();
        return dialog.result() == QDialog::Accepted && !dialog.isVisible();
    }

    grouptest::Books books;
};

}  // namespace

TEST_F(GroupDialog, ShowsTheGroupAndTheCreatorOnlyForAccountGroups)
{
    for (const char* table : {"users", "paddress", "gaddress"}) {
        SCOPED_TRACE(table);
        DLG_Group_Modify dialog(nullptr, &books.db);
        // The table name is what tells the dialog which kind of group it shows; the record is the
        // same in all three rounds.
        dialog.SetGroupInfo(Record(QStringLiteral("(("), QStringLiteral("华北区"), QStringLiteral("北方")),
                            QStringLiteral("私人通讯录\\Sales"), QLatin1String(table));
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("用户组信息"));
        EXPECT_EQ(Edit(dialog, DLG_Group_Modify::IDC_GROUP_NAME)->text(), QStringLiteral("华北区"));
        EXPECT_EQ(platform::TextLimitOf(Edit(dialog, DLG_Group_Modify::IDC_GROUP_NAME)), 15);
        EXPECT_EQ(platform::TextLimitOf(Edit(dialog, DLG_Group_Modify::IDC_GROUP_BZ)), 49);
        EXPECT_EQ(Edit(dialog, DLG_Group_Modify::IDC_GROUP_PATH)->text(), QStringLiteral("私人通讯录\\Sales"));
        EXPECT_TRUE(Edit(dialog, DLG_Group_Modify::IDC_GROUP_PATH)->isReadOnly());
        EXPECT_EQ(Edit(dialog, DLG_Group_Modify::IDC_CREATE_TIME)->text(), QStringLiteral("2024.03.05 08:09:07"));
        const bool users = QLatin1String(table) == QLatin1String("users");
        // A child widget counts as visible only while its window is shown, so this check depends
        // on the show() above.
        EXPECT_EQ(Edit(dialog, DLG_Group_Modify::IDC_CREATE_USER)->isVisible(), users);
        EXPECT_EQ(platform::GetDlgItem<QLabel>(&dialog, DLG_Group_Modify::IDC_CREATE_USER_LABEL)->isVisible(), users);
        if (users) {
            EXPECT_EQ(Edit(dialog, DLG_Group_Modify::IDC_CREATE_USER)->text(), QStringLiteral("Admin"));
        }
    }
    // A time that was never set is still written out in full with zeros instead of giving an empty
    // text.
    EXPECT_EQ(DLG_Group_Modify::TimeText(SYSTEMTIME{}), QStringLiteral("0000.00.00 00:00:00"));
}

TEST_F(GroupDialog, OkChecksTheNameAgainstTheSiblingsOnly)
{
    struct Case {
        const char* what;
        QString code;        // the record's code (a new group's own new code)
        QString original;    // the name it came with
        QString typed;
        const char* refusal;   // nullptr: accepted
    };
    // The code decides who the siblings are. A new group "(*" is compared with "((" and "()", so
    // 华北区 is refused, but "sales" is the parent's name and 技术部 stands at the top level, so both
    // pass. A new "*" is at the top level beside "(", where "SALES" meets "Sales" and is refused
    // whatever the case. A group that keeps its own name passes even if a sibling such as ")*" has
    // the same one.
    const Case cases[] = {
        {"empty name", QStringLiteral("(*"), {}, {}, "用户组名称不能为空，请输入!"},
        {"the parent's own name", QStringLiteral("(*"), {}, QStringLiteral("sales"), nullptr},
        {"a sibling's name", QStringLiteral("(*"), {}, QStringLiteral("华北区"), "此用户组已使用，请重新输入!"},
        {"a sibling's name, other case", QStringLiteral("*"), {}, QStringLiteral("SALES"), "此用户组已使用，请重新输入!"},
        {"the name of a group under another parent", QStringLiteral("(*"), {}, QStringLiteral("技术部"), nullptr},
        {"renamed to a sibling's name", QStringLiteral("(("), QStringLiteral("华北区"), QStringLiteral("华南区"),
         "此用户组已使用，请重新输入!"},
        {"own name kept though a sibling bears it too", QStringLiteral(")("), QStringLiteral("华南区"),
         QStringLiteral("华南区"), nullptr},
        {"own name in other case", QStringLiteral("("), QStringLiteral("Sales"), QStringLiteral("SALES"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the prompts of the previous case, so that the count below covers this dialog
        // alone.
        Prompts::ResetScript();
        DLG_Group_Modify dialog(nullptr, &books.db);
        dialog.SetGroupInfo(Record(c.code, c.original), {}, QStringLiteral("paddress"));
        const bool accepted = Ok(dialog, c.typed);
        const QList<platform::PromptRecord> prompts = Prompts::Recorded();
        if (c.refusal) {
            EXPECT_FALSE(accepted);
            EXPECT_TRUE(dialog.isVisible());
            // Must stop the test on a mismatch, because prompts[0] is read next.
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts[0].text, QString::fromUtf8(c.refusal));
            EXPECT_EQ(prompts[0].caption, QStringLiteral("错误"));
            // The type also carries the button flags, so the icon bits are masked out before
            // comparing.
            EXPECT_EQ(prompts[0].type & platform::MB_ICONMASK, platform::MB_ICONWARNING);
        } else {
            EXPECT_TRUE(accepted);
            EXPECT_TRUE(prompts.isEmpty());
            // The name comes back exactly as typed, so "SALES" is not turned back into the stored
            // "Sales".
            EXPECT_EQ(shell::GetWide(dialog.GetGroupInfo().Name), c.typed);
        }
    }
}

TEST_F(GroupDialog, GivesBackNameAndRemarkAndEveryOtherFieldAsItCame)
{
    DLG_Group_Modify dialog(nullptr, &books.db);
    const GroupRecord given = Record(QStringLiteral(")+"), QString());
    dialog.SetGroupInfo(given, QStringLiteral("私人通讯录\\技术部"), QStringLiteral("paddress"));
    // Exactly as long as the remark field's limit of 49, so a loss of even the last character
    // would show.
    const QString remark(49, QChar(0x5907));
    ASSERT_TRUE(Ok(dialog, QStringLiteral("运维组"), remark));
    const GroupRecord back = dialog.GetGroupInfo();
    EXPECT_EQ(shell::GetWide(back.Name), QStringLiteral("运维组"));
    EXPECT_EQ(shell::GetWide(back.BZ), remark);   // 49 characters kept whole
    EXPECT_EQ(shell::GetWide(back.GroupID), QStringLiteral(")+"));
    EXPECT_EQ(back.UserID, 7);
    EXPECT_EQ(shell::GetWide(back.CreateUser), QStringLiteral("Admin"));
    // Compares the whole structure, including the parts the dialog does not display. The given day
    // of the week is 0 although 5 March 2024 was a Tuesday, so a time rebuilt from the shown text
    // with the right weekday would differ.
    EXPECT_EQ(std::memcmp(&back.CreateTime, &given.CreateTime, sizeof given.CreateTime), 0);

    // Pictures are written only when this variable names a folder; otherwise the test ends here.
    // One is taken with the creator's fields (users) and one without them (gaddress).
    const QString shots = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (!shots.isEmpty()) {
        for (const char* table : {"users", "gaddress"}) {
            DLG_Group_Modify shown(nullptr, &books.db);
            shown.SetGroupInfo(Record(QStringLiteral("(("), QStringLiteral("华北区销售部"), QStringLiteral("北方七省市的客户")),
                               QStringLiteral("公用通讯录\\总公司\\销售部"), QLatin1String(table));
            shown.show();
            // The window has to be on the screen before it is grabbed.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
            shown.grab().save(shots + QStringLiteral("/group-dialog-%1.png").arg(QLatin1String(table)));
        }
    }
}
