// A book's text import lets the window repaint now and then, and takes no input meanwhile: clicks
// made during it, fed as a real click arrives (through the toolkit's window-system queue), are
// dropped, on the dialog and on every other window, never run once the import is over.
#include "groups/GroupTestUtil.h"
#include "ui/QueuedInput.h"

#include "books/customer/CustomerText.h"
#include "books/customer/ui/DLG_User_Inport.h"
#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using platform::Prompts;

namespace {

TEST(TextImportPause, ClicksDuringTheImportAreDroppedOnEveryWindow)
{
    Prompts::SetScripted(true);
    Prompts::ResetScript();
    constexpr int kLines = custbook::kProgressStep * 4;
    const QString in = testenv::Path(QStringLiteral("many.txt"));
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < kLines; ++i)
            file.write(QStringLiteral("n%1,nick,1380000%2\r\n").arg(i).arg(i, 4, 10, QLatin1Char('0')).toLatin1());
    }
    DLG_User_Inport dialog;
    dialog.SetTarget(nullptr, nullptr, 1, 0);
    dialog.show();
    QPushButton other(QStringLiteral("别的窗口"));
    other.show();
    int otherClicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++otherClicks; });
    dialog.FileEdit()->setText(in);
    const qsizetype fields = dialog.FieldList()->CheckedValues().size();
    ASSERT_GT(fields, 0);
    // At the import's first turn: 清空 on the dialog (it would clear the fields) and a click on
    // another window.
    bool clicked = false;
    QTimer::singleShot(0, &dialog, [&] {
        clicked = true;
        testui::QueueClick(platform::GetDlgItem<QPushButton>(&dialog, DLG_User_Inport::IDC_NONE));
        testui::QueueClick(&other);
    });
    dialog.accept();
    testui::DeliverQueued();
    EXPECT_TRUE(clicked) << "the import took no turn";
    EXPECT_EQ(dialog.Records().size(), size_t(kLines));
    EXPECT_EQ(otherClicks, 0);
    EXPECT_EQ(dialog.FieldList()->CheckedValues().size(), fields);
    EXPECT_TRUE(dialog.isEnabled());
    // After the import, the same click arrives.
    testui::QueueClick(&other);
    testui::DeliverQueued();
    EXPECT_EQ(otherClicks, 1);
    Prompts::ResetScript();
}

}  // namespace
