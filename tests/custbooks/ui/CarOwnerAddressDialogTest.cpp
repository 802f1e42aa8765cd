// The address text dialog that no page opens: records of a file queued for the caller (no
// group, names "IP" and the number of records used before), the queue emptied by the next
// import, 全 选 and 清空, and an export of the caller's list rows.
#include "groups/GroupTestUtil.h"

#include "books/customer/ui/DLG_User_Inport.h"
#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "shell/WideField.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using platform::Prompts;

namespace {

TEST(AddressTextDialog, QueuesRecordsForTheCallerAndExportsItsList)
{
    Prompts::SetScripted(true);
    Prompts::ResetScript();
    const QString in = testenv::Path(QStringLiteral("queue.txt"));
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 姓名, 昵称, 手机号码, 电话, 生日: a line of commas, a nameless line, a dotted date.
        file.write(QByteArray::fromHex("d5c5c8fd") + ",nick,13800000001,,2008.5.1\r\n,,,\r\n,,13800000002\r\n");
    }
    DLG_User_Inport dialog;
    dialog.SetTarget(nullptr, nullptr, 1, 0);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("导入地址本(*.txt,*.csv)"));
    EXPECT_FALSE(platform::GetDlgItem<QCheckBox>(&dialog, DLG_User_Inport::IDC_CHECK_DUPLICATES)->isVisible());
    EXPECT_EQ(dialog.FieldList()->GetItemCount(), 7);
    if (qEnvironmentVariableIsSet("PRAVLEN_SHOTS"))
        dialog.grab().save(qEnvironmentVariable("PRAVLEN_SHOTS") + QStringLiteral("/address_import.png"));

    platform::GetDlgItem<QPushButton>(&dialog, DLG_User_Inport::IDC_NONE)->click();
    EXPECT_TRUE(dialog.FieldList()->CheckedValues().isEmpty());
    dialog.accept();
    EXPECT_EQ(Prompts::Recorded().value(0).text, QStringLiteral("你必须从左边的字段列表中选择一个或多个导入字段。"));
    platform::GetDlgItem<QPushButton>(&dialog, DLG_User_Inport::IDC_ALL)->click();
    EXPECT_EQ(dialog.FieldList()->CheckedValues().size(), 7);

    dialog.FileEdit()->setText(in);
    Prompts::ResetScript();
    dialog.accept();
    EXPECT_TRUE(Prompts::Recorded().isEmpty());   // no report in this mode
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.Records().size(), 2u);
    const _PAddress& first = dialog.Records()[0];
    EXPECT_EQ(shell::GetWide(first.Name), QStringLiteral("张三"));
    EXPECT_EQ(shell::GetWide(first.NickName), QStringLiteral("nick"));
    EXPECT_EQ(first.Birthday.wYear * 10000 + first.Birthday.wMonth * 100 + first.Birthday.wDay, 20080501);
    EXPECT_TRUE(shell::GetWide(first.GroupID).isEmpty());
    EXPECT_TRUE(shell::GetWide(first.UserType).isEmpty());
    EXPECT_EQ(shell::GetWide(dialog.Records()[1].Name), QStringLiteral("IP1"));
    // The next import starts with an empty queue.
    dialog.accept();
    EXPECT_EQ(dialog.Records().size(), 2u);

    CReportCtrl list;
    list.SetColumns(QStringLiteral("a,10;b,10;c,10;姓名,10;昵称,10;手机,10;电话,10;生日,10;职务,10;Email,10;"));
    list.InsertItem(0, QStringLiteral("1"));
    for (int column = 1; column < 10; ++column)
        list.SetItemText(0, column, QStringLiteral("c%1").arg(column));
    list.SetItemText(0, 3, QString(300, u'名'));
    DLG_User_Inport out;
    out.SetTarget(nullptr, &list, 0, 0);
    EXPECT_EQ(out.windowTitle(), QStringLiteral("导出地址本(*.txt , *.csv)"));
    out.FieldList()->UncheckAll();
    out.FieldList()->SetCheck(6, true);   // Email: the list's column 9
    out.FieldList()->SetCheck(0, true);   // 姓 名: column 3, cut to 255 characters
    const QString path = testenv::Path(QStringLiteral("list.txt"));
    out.FileEdit()->setText(path);
    Prompts::ResetScript();
    out.accept();
    EXPECT_EQ(Prompts::Recorded().value(0).caption, QStringLiteral("导出成功"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray::fromHex("c3fb").repeated(255) + ",c9\r\n");   // GBK 名
    Prompts::ResetScript();
}

}  // namespace
