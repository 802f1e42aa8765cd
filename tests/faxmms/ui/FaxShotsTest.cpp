// Pictures of the fax send list for a look by eye (only with PRAVLEN_SHOT_DIR set).
#include "FaxListFixture.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace {

using FaxShots = faxtest::FaxList;

// Skips before touching the list when the variable is unset, so an ordinary run saves no picture.
// Otherwise it fills the list, its attachments and its title, and saves one grab into that
// directory, which has to exist.
TEST_F(FaxShots, ListWithRowsAndAttachments)
{
    const QString dir = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PRAVLEN_SHOT_DIR not set";
    std::vector<RecipientRecord> rows = {
        MakeRecipient(QStringLiteral("张三"), {}, QStringLiteral("075512345678"), QStringLiteral("销售部"), {}),
        MakeRecipient(QStringLiteral("李四"), {}, QStringLiteral("01087654321"), QStringLiteral("公用通讯录"), {}),
        MakeRecipient(QStringLiteral("王五"), {}, QStringLiteral("02066778899"), QStringLiteral("客户"), {})};
    // Rows 1 and 2 get other Status values while row 0 keeps what MakeRecipient gave it.
    shell::SetWide(rows[1].Status, u"1");
    shell::SetWide(rows[2].Status, u"2");
    list->AddRecipients(int(rows.size()), rows.data());
    int k = 0;
    for (const QString& name : {QStringLiteral("报价单.doc"), QStringLiteral("合同.xlsx")}) {
        const QString path = testenv::Path(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // OnChooseAttachment takes its path from the prompt queue, so the path is queued first;
        // ++k fills slots 1 and 2.
        platform::Prompts::QueuePath(path);
        list->OnChooseAttachment(++k);
    }
    Item<QLineEdit>(DLG_SendFax::IDC_TITLE)->setText(QStringLiteral("季度报价"));
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->grab().save(dir + QStringLiteral("/fax_311_list.png")));
}

}  // namespace
