// The SMS send list's import command: the wizard opens with the list's four fields and
// every imported row goes through the list's own add operation.
#include "sms/ui/SendListFixture.h"

#include "platform/CodePage.h"
#include "sms/ui/RecipientDialogs.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QAction>
#include <QFile>
#include <QMenu>

namespace {

using SendListImport = sendlisttest::SendList;

TEST_F(SendListImport, ImportedRowsJoinTheListThroughItsChecks)
{
    const QString path = testenv::Path(QStringLiteral("list.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::ToAnsi(QStringLiteral("张三,+8613800138000,老客户\r\n李四,13900000000,\r\n无号码,,\r\n王五,13800138000,")));
    }
    Blacklist(QStringLiteral("13900000000"));
    // The wizard is acted on; the progress window closes itself; the blacklist question is
    // closed without its OK, which leaves the number out.
    sendlisttest::ModalScript script;
    QStringList titles;
    int target = -1;
    script.ThenKeepOpen([&](QDialog* dialog) {
        auto* wizard = qobject_cast<DLG_User_InportP2*>(dialog);
        ASSERT_NE(wizard, nullptr);
        target = wizard->Target();
        for (int i = 0; i < wizard->FieldCount(); ++i)
            titles << shell::GetWide(wizard->Field(i).title) + QString::number(wizard->Field(i).fieldId);
        ASSERT_TRUE(wizard->PreviewFile(path));
        for (auto [column, descriptor] : {std::pair{0, 0}, {1, 2}, {2, 3}}) {
            wizard->OnColumnClick(column);
            platform::GetDlgItem<QAction>(wizard->ColumnMenu(), DLG_User_InportP2::ID_FIELD_FIRST + descriptor)->trigger();
        }
        // Started outside the script's poll, which keeps answering the dialogs of the run.
        QTimer::singleShot(0, wizard, [wizard] { wizard->accept(); });
    });
    // The progress window ends itself (and may come and go before a watch could see it): the
    // modal watch lets it run. The question is the next answer dialog, whenever it comes.
    int questions = 0;
    testui::ExpectModal(testui::NextOf<CAnswerDialog>(
        [&](CAnswerDialog* dialog) {
            ++questions;
            dialog->reject();
        },
        QStringLiteral("SendListImport"), 20000));
    list->OnCommand(DLG_Send::ID_IMPORT);
    EXPECT_EQ(questions, 1);

    EXPECT_EQ(target, IMPORT_SMS_LIST);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("姓名0"), QStringLiteral("昵称1"), QStringLiteral("手机号码7"),
                                   QStringLiteral("备注12")}));
    EXPECT_EQ(Numbers(), (QStringList{QStringLiteral("13800138000"), QStringLiteral("13800138000")}));
    EXPECT_EQ(list->List()->GetItemText(0, 0), QStringLiteral("张三"));
    EXPECT_EQ(list->List()->GetItemText(0, 5), QStringLiteral("老客户"));
    EXPECT_EQ(list->NumberCount(QStringLiteral("13800138000")), 2);
    EXPECT_TRUE(list->List()->isVisibleTo(list.get()));
    EXPECT_TRUE(Caption().contains(QLatin1Char('2')));
}

}  // namespace
