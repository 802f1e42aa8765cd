// The tree and the page host in the main frame's split, set up from the frame's login state.
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/BaseView.h"
#include "shell/session/ui/FuncView.h"
#include "shell/session/ui/Page.h"
#include "shell/ui/CMainFrame.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Fills in the frame's login fields by hand, then lets the tree's Setup read them and checks the
// session it copied, the nodes it built and the page it opened. The fields and the backup folder
// must exist before Setup, because the nodes are made during that call. The window is shown last,
// since the visibility checks need it.
TEST(FrameTree, TheTreeIsBuiltFromTheFramesLoginState)
{
    CBaseView::ClearPageRegistrations();
    auto frame = std::make_unique<CMainFrame>();
    ASSERT_EQ(frame->Create(), 0);
    frame->KillTimer(1);   // the login it starts is tested with the login dialog
    ASSERT_EQ(frame->Splitter()->widget(0), frame->GetFuncView());
    ASSERT_EQ(frame->Splitter()->widget(1), frame->GetBaseView());

    frame->m_nRights = UserRights::RIGHT_PUBLIC_BOOK | UserRights::RIGHT_PERSONAL_BOOK | UserRights::RIGHT_SEND
                       | UserRights::RIGHT_RECEIVE;
    const uint32_t flags = CompanyFlags::COMPANY_SMS_QUERY;
    // The flags sit at byte 445 of the reply, which is no multiple of four, so they are copied in
    // as bytes instead of through a uint32_t pointer.
    std::memcpy(frame->m_loginReply.data() + 445, &flags, sizeof flags);
    frame->m_nCorpID = 77;
    frame->m_nRole = 0;
    auto account = std::make_unique<_SM_User>();
    *account = {};
    shell::SetWide(account->UserName, u"王五");
    // The frame borrows this pointer and the account list takes ownership on the next line. Moving
    // a unique_ptr leaves the object where it is, so the pointer stays valid, but it must be read
    // before the move empties account.
    frame->m_pCurrentAccount = account.get();
    frame->Accounts().push_back(std::move(account));
    frame->m_nAllowedGroupID = 9;
    frame->m_strAllowedGroupName = QStringLiteral("总部");
    frame->m_strAllowedGroupCode = QStringLiteral("A");
    frame->m_loginExt.LongSmsMode = 2;

    // The folder name joins the corp ID 77 and the account's name set above. If one of them
    // changes, the folder is not found and there is no backup node.
    const QString backups = testenv::Path(QStringLiteral("Bak_77_王五"));
    ASSERT_TRUE(QDir().mkpath(backups));
    QFile(backups + QStringLiteral("/SmsLog_0101.bak")).open(QIODevice::WriteOnly);

    CFuncView* tree = frame->GetFuncView();
    ASSERT_TRUE(tree->Setup(frame.get(), true));
    const TreeSession& s = tree->Session();
    EXPECT_EQ(s.companyFlags, flags);
    EXPECT_EQ(s.loginName, QStringLiteral("王五"));
    EXPECT_EQ(s.longSmsMode, 2);

    QTreeWidgetItem* root = tree->NodeItem(session::Node::PublicBook);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("公用通讯录(总部)"));
    EXPECT_EQ(CFuncView::ItemData(root), 9);
    EXPECT_EQ(frame->GetBaseView()->CurrentPage(), 34);
    EXPECT_NE(tree->NodeItem(session::Node::QueryCommands), nullptr);
    QTreeWidgetItem* backupNode = tree->NodeItem(session::Node::LogBackups);
    ASSERT_NE(backupNode, nullptr);
    EXPECT_EQ(backupNode->child(0)->text(0), QStringLiteral("备份_0101"));

    frame->resize(1280, 800);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // isVisible is true for a child only once its window is shown, so these checks come after
    // show().
    frame->SetLeftPaneWidth(200);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(frame->GetBaseView()->Page(34)->isVisible());
    const QString keep = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    if (!keep.isEmpty()) {
        tree->expandAll();
        frame->grab().save(keep + QStringLiteral("/main-frame-tree.png"));
    }
    // Closing asks the send lists, which have nothing to save yet.
    EXPECT_EQ(tree->QuerySaveSmsList(), 1);
}
