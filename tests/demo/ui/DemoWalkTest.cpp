// The demo walked as its two accounts (Admin, and staff confined to one group of the public
// book): every node of the function tree shows its page with no error box, no dialog (but a
// progress window while data comes) and no request left without its answer; every command of
// the menus and the toolbar ends without a time-out or a failure box. Tab walks every page and
// every dialog a command opens in the order of its layout and comes back round (TabChain.h).
// With PRAVLEN_SHOT_DIR set, a picture of every page and of every
// dialog a command opens is written there, and the walk is printed as a table.
#include "DemoFixture.h"

#include "accounts/ui/CFGAddress.h"
#include "accounts/ui/DLG_User_Modify.h"
#include "selfservice/ui/CFBill.h"
#include "selfservice/ui/DLG_MsgSetup.h"
#include "shell/ShellCommands.h"
#include "shell/login/ui/DLG_GetUser.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "ui/ModalScript.h"
#include "ui/ModalWatch.h"
#include "ui/NextModal.h"
#include "ui/TabChain.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <cstdio>

namespace {

using platform::Prompts;

// Handles every modal dialog that opens while it lives: once the frame has the answers to
// what the dialog asked, the dialog is pictured, described and rejected. A progress window of a
// download closes itself once its data is in, and is left to do so.
class DialogWatch {
public:
    DialogWatch(CMainFrame* frame, QString shots) : m_frame(frame), m_shots(std::move(shots)) {}
    // The dialogs seen since the last call.
    QStringList Take() { return std::exchange(m_seen, {}); }
    // What the Tab walks of the dialogs seen found wrong.
    QStringList TakeTabFaults() { return std::exchange(m_tabFaults, {}); }
    void SetName(const QString& name) { m_name = name; }

private:
    bool Describe(QDialog* dialog)
    {
        if (m_frame && m_frame->Timers().IsArmed(3))
            return false;
        m_seen << testui::DescribeWindow(dialog);
        for (const QString& fault : testui::CheckTabChain(dialog))
            m_tabFaults << dialog->windowTitle() + QStringLiteral(": ") + fault;
        if (!m_shots.isEmpty())
            dialog->grab().save(QStringLiteral("%1/%2-dialog%3.png").arg(m_shots, m_name).arg(m_seen.size()));
        dialog->reject();
        return true;
    }

    QPointer<CMainFrame> m_frame;
    QString m_shots;
    QString m_name;
    QStringList m_seen;
    QStringList m_tabFaults;
    const testui::StandingModal m_every{
        [](const QWidget* w) { return qobject_cast<const QDialog*>(w) && !qobject_cast<const DLG_GetUser*>(w); },
        [this](QWidget* w) { return Describe(static_cast<QDialog*>(w)); }, QStringLiteral("DialogWatch"), demotest::kWaitMs};
};

QString Joined(const QStringList& texts)
{
    return texts.join(QLatin1Char('|'));
}

// The texts that hold a Latin letter once their access keys ("(&O)") are taken out.
QStringList Latin(const QStringList& texts)
{
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)|&"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    QStringList out;
    for (const QString& t : texts) {
        if (QString(t).remove(accessKey).contains(letter))
            out << t;
    }
    return out;
}

QString PathOf(const QTreeWidgetItem* item)
{
    QStringList parts;
    for (; item; item = item->parent())
        parts.prepend(item->text(0));
    return parts.join(QLatin1Char('/'));
}

QTreeWidgetItem* FindPath(QTreeWidget* tree, const QString& path)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (PathOf(*it) == path)
            return *it;
    }
    return nullptr;
}

// The rows of the lists of the page on show.
QString RowsShown(CBaseView* host)
{
    QStringList counts;
    for (const QWidget* page : host->findChildren<QWidget*>()) {
        if (!page->isVisible())
            continue;
        if (const auto* list = qobject_cast<const CReportCtrl*>(page))
            counts << QString::number(list->GetItemCount());
    }
    return counts.isEmpty() ? QStringLiteral("-") : counts.join(QLatin1Char('+'));
}

// The rows the stand-in serves each account, by the tree's nodes (the lists of a page joined
// with "+"): every page that shows a row is named.
QHash<QString, QString> AdminRows()
{
    return {{QStringLiteral("帐号管理"), QStringLiteral("2")},
            {QStringLiteral("公用通讯录"), QStringLiteral("1")},
            {QStringLiteral("公用通讯录/销售部"), QStringLiteral("1")},
            {QStringLiteral("公用通讯录/销售部/华北区"), QStringLiteral("2")},
            {QStringLiteral("公用通讯录/销售部/华南区"), QStringLiteral("2")},
            {QStringLiteral("公用通讯录/技术部"), QStringLiteral("2")},
            {QStringLiteral("公用通讯录/重要客户"), QStringLiteral("1")},
            {QStringLiteral("短信箱/短信任务"), QStringLiteral("1")},
            {QStringLiteral("短信箱/定时短信"), QStringLiteral("2")},
            {QStringLiteral("短信箱/接收短信"), QStringLiteral("2")},
            {QStringLiteral("短信箱/接收短信/当天记录"), QStringLiteral("2")},
            {QStringLiteral("短信箱/接收短信/全部记录"), QStringLiteral("2")},
            {QStringLiteral("彩信箱/彩信任务"), QStringLiteral("1")},
            {QStringLiteral("彩信箱/定时彩信"), QStringLiteral("1")},
            {QStringLiteral("Welo箱"), QStringLiteral("1")},
            {QStringLiteral("Welo箱/群组管理"), QStringLiteral("1")},
            {QStringLiteral("传真箱/接收传真"), QStringLiteral("2")},
            {QStringLiteral("传真箱/接收传真/当天记录"), QStringLiteral("2")},
            {QStringLiteral("传真箱/接收传真/全部记录"), QStringLiteral("2")},
            {QStringLiteral("扩展应用/实用短信"), QStringLiteral("3")},
            {QStringLiteral("信息查询/通告信息"), QStringLiteral("2")}};
}

// Staff sees the 销售部 part of the public book only, and no task pages.
QHash<QString, QString> StaffRows()
{
    return {{QStringLiteral("公用通讯录(销售部)"), QStringLiteral("1")},
            {QStringLiteral("公用通讯录(销售部)/华北区"), QStringLiteral("2")},
            {QStringLiteral("公用通讯录(销售部)/华南区"), QStringLiteral("2")},
            {QStringLiteral("短信箱/定时短信"), QStringLiteral("2")},
            {QStringLiteral("短信箱/接收短信"), QStringLiteral("2")},
            {QStringLiteral("短信箱/接收短信/当天记录"), QStringLiteral("2")},
            {QStringLiteral("短信箱/接收短信/全部记录"), QStringLiteral("2")},
            {QStringLiteral("彩信箱/定时彩信"), QStringLiteral("1")},
            {QStringLiteral("Welo箱"), QStringLiteral("1")},
            {QStringLiteral("Welo箱/群组管理"), QStringLiteral("1")},
            {QStringLiteral("传真箱/接收传真"), QStringLiteral("2")},
            {QStringLiteral("传真箱/接收传真/当天记录"), QStringLiteral("2")},
            {QStringLiteral("传真箱/接收传真/全部记录"), QStringLiteral("2")},
            {QStringLiteral("扩展应用/实用短信"), QStringLiteral("3")},
            {QStringLiteral("信息查询/通告信息"), QStringLiteral("2")}};
}

class DemoWalk : public demotest::Demo {
protected:
    void SetUp() override
    {
        demotest::Demo::SetUp();
        shots = qEnvironmentVariable("PRAVLEN_SHOT_DIR");
    }
    void Note(const QString& line)
    {
        if (!shots.isEmpty())
            std::printf("%s\n", line.toUtf8().constData());
    }
    QString ShotName(const QString& who, int index, const QString& what) const
    {
        QString name = QStringLiteral("%1-%2-%3").arg(who).arg(index, 3, 10, QLatin1Char('0')).arg(what);
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        return name;
    }

    // Every node of the tree, chosen as the user would, its page settled; the pages the
    // stand-in fills show the rows it serves (`rows`: a node's path and the rows of its lists),
    // every other page none.
    void WalkTree(const QString& who, const QHash<QString, QString>& rows)
    {
        CFuncView* tree = frame->GetFuncView();
        QStringList paths;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            paths << PathOf(*it);
        ASSERT_GT(paths.size(), 20);
        DialogWatch dialogs(frame, shots);
        static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
        QStringList counted;
        for (int i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i].toStdString());
            QTreeWidgetItem* item = FindPath(tree, paths[i]);
            if (!item)
                continue;   // a node the walk has since rebuilt under another name
            const qsizetype prompted = Prompts::Recorded().size();
            dialogs.SetName(ShotName(who, i, paths[i]));
            tree->scrollToItem(item);
            tree->setCurrentItem(item);
            EXPECT_TRUE(Settled());
            QStringList messages;
            for (qsizetype p = prompted; p < Prompts::Recorded().size(); ++p)
                messages << Prompts::Recorded()[p].text;
            const QStringList seen = dialogs.Take();
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(seen.isEmpty()) << seen.join(QLatin1Char('\n')).toStdString();
            const QString shown = RowsShown(frame->GetBaseView());
            if (rows.contains(paths[i])) {
                EXPECT_EQ(shown, rows.value(paths[i]));
                counted << paths[i];
            } else {
                EXPECT_FALSE(shown.contains(nonZero)) << "rows on a page the table does not name: " << shown.toStdString();
            }
            CBaseView* host = frame->GetBaseView();
            if (QWidget* page = host->Page(host->CurrentPage()); page && page->isVisible()) {
                const QStringList faults = testui::CheckTabChain(page);
                EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            }
            Note(QStringLiteral("| %1 | %2 | %3 | %4 |").arg(who, paths[i], shown, (messages + seen).join(QStringLiteral("; "))));
            if (!shots.isEmpty())
                frame->grab().save(QStringLiteral("%1/%2.png").arg(shots, ShotName(who, i, paths[i])));
        }
        QStringList expected = rows.keys();
        expected.sort();
        counted.sort();
        EXPECT_EQ(counted, expected);   // every page with rows was on the tree
    }

    // Every enabled command of the menus and the toolbar but 退出; each dialog it opens is
    // rejected once its answers are in.
    void WalkCommands(const QString& who)
    {
        QList<QAction*> commands;
        for (QAction* top : frame->menuBar()->actions()) {
            if (QMenu* menu = top->menu()) {
                emit menu->aboutToShow();   // the commands' states as the menu shows them
                commands << menu->actions();
            }
        }
        commands << frame->ToolBar()->actions();
        DialogWatch dialogs(frame, shots);
        QStringList opened;   // web pages the commands open
        frame->SetUrlOpener([&opened](const QUrl& url) {
            opened << url.toString();
            return true;
        });
        int index = 0;
        for (QAction* command : std::as_const(commands)) {
            if (command->isSeparator() || !command->isEnabled() || command->text().startsWith(QStringLiteral("退出"))
                || command->text().isEmpty())
                continue;
            const QString text = command->text();
            SCOPED_TRACE(text.toStdString());
            const qsizetype prompted = Prompts::Recorded().size();
            dialogs.SetName(ShotName(who, ++index, QStringLiteral("cmd-") + text));
            command->trigger();
            ASSERT_TRUE(frame);
            EXPECT_TRUE(Settled());
            QStringList messages;
            for (qsizetype p = prompted; p < Prompts::Recorded().size(); ++p)
                messages << Prompts::Recorded()[p].text;
            for (const QString& m : std::as_const(messages))
                EXPECT_FALSE(m.contains(QStringLiteral("超时")) || m.contains(QStringLiteral("失败"))) << m.toStdString();
            const QStringList tabFaults = dialogs.TakeTabFaults();
            EXPECT_TRUE(tabFaults.isEmpty()) << tabFaults.join(QLatin1Char('\n')).toStdString();
            Note(QStringLiteral("| %1 | %2 | %3 |")
                     .arg(who, text, (messages + dialogs.Take() + std::exchange(opened, {})).join(QStringLiteral("; "))));
            if (!shots.isEmpty())
                frame->grab().save(QStringLiteral("%1/%2.png").arg(shots, ShotName(who, index, QStringLiteral("cmd-") + text)));
        }
    }

    // Qt's own windows read in Chinese whatever the system's locale: the calendar of the SMS
    // list's date picker, the file dialog the client opens (on a folder with a file and a
    // folder), the context menu of its name field and a message box.
    void CheckQtTextsInChinese()
    {
        auto* sms = dynamic_cast<QWidget*>(frame->GetFuncView()->SendList(ISendList::SMS));
        ASSERT_NE(sms, nullptr);
        frame->GetFuncView()->ShowSendList(ISendList::SMS);
        auto* date = sms->findChild<QDateEdit*>();
        ASSERT_NE(date, nullptr);
        QCalendarWidget* calendar = date->calendarWidget();
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text(), QLocale(QLocale::Chinese, QLocale::China).standaloneMonthName(calendar->monthShown()));
        QStringList calendarTexts;
        for (const QAction* a : calendar->findChildren<QAction*>())
            calendarTexts << a->text();   // the month menu
        const QAbstractItemModel* days = calendar->findChild<QTableView*>()->model();
        for (int c = 0; c < days->columnCount(); ++c)
            calendarTexts << days->data(days->index(0, c)).toString();   // the days' names
        EXPECT_EQ(calendarTexts.size(), 12 + 8);
        EXPECT_EQ(Joined(Latin(calendarTexts + QStringList{month->text()})), QString());
        if (!shots.isEmpty()) {
            sms->grab().save(shots + QStringLiteral("/zh-sms-list.png"));
            calendar->resize(320, 220);
            calendar->grab().save(shots + QStringLiteral("/zh-calendar.png"));
        }

        QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("图片")));
        QFile file(folder.filePath(QStringLiteral("报价单.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2800, 'x'));
        file.close();
        const QRegularExpression minute(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
        bool looked = false;
        testui::OnNextModal([&](QDialog* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr) << testui::DescribeWindow(dialog).toStdString();
            auto* list = files->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(list, nullptr);
            const QAbstractItemModel* model = list->model();
            const auto cell = [&](int row, int column) { return model->index(row, column, list->rootIndex()).data().toString(); };
            // The list fills from a thread of Qt's; the file's size comes last.
            ASSERT_TRUE(testlink::WaitUntil([&] {
                return model->rowCount(list->rootIndex()) == 2 && !cell(1, 1).isEmpty() && !cell(1, 2).isEmpty();
            }, demotest::kWaitMs));
            QStringList header;
            for (int c = 0; c < 4; ++c)
                header << model->headerData(c, Qt::Horizontal).toString();
            EXPECT_EQ(Joined(header), QStringLiteral("名称|大小|类型|修改日期"));
            EXPECT_EQ(cell(0, 0), QStringLiteral("图片"));
            EXPECT_EQ(cell(0, 2), QStringLiteral("文件夹"));
            EXPECT_EQ(cell(1, 0), QStringLiteral("报价单.txt"));
            EXPECT_EQ(cell(1, 1), QStringLiteral("2.73 KB"));
            EXPECT_EQ(Joined(Latin({cell(1, 2)})), QString());
            EXPECT_TRUE(minute.match(cell(0, 3)).hasMatch()) << cell(0, 3).toStdString();
            EXPECT_TRUE(minute.match(cell(1, 3)).hasMatch()) << cell(1, 3).toStdString();
            QStringList buttons;
            for (const QPushButton* b : files->findChildren<QPushButton*>())
                buttons << b->text();
            EXPECT_EQ(Joined(buttons), QStringLiteral("打开(&O)|取消"));
            EXPECT_EQ(Joined(files->nameFilters()), QStringLiteral("文本文件 (*.txt)|所有文件 (*)"));
            QStringList texts;
            for (const QLabel* l : files->findChildren<QLabel*>())
                texts << l->text();
            for (const QToolButton* b : files->findChildren<QToolButton*>())
                texts << b->toolTip();
            EXPECT_GE(texts.size(), 7);
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("报价单"));
            QStringList menu;
            const std::unique_ptr<QMenu> context(name->createStandardContextMenu());
            for (const QAction* a : context->actions())
                menu << a->text().section(QLatin1Char('\t'), 0, 0);   // the shortcut keys stay Ctrl+C
            menu.removeAll(QString());
            EXPECT_EQ(Joined(menu), QStringLiteral("撤消(&U)|重做(&R)|剪切(&T)|复制(&C)|粘贴(&P)|删除|全选"));
            EXPECT_EQ(Joined(Latin(texts + menu)), QString());
            if (!shots.isEmpty())
                files->grab().save(shots + QStringLiteral("/zh-file-dialog.png"));
            looked = true;
            dialog->reject();
        }, demotest::kWaitMs);
        Prompts::SetScripted(false);
        const QString chosen = Prompts::GetOpenFileName(frame, QStringLiteral("打开"), folder.path(),
                                                        QStringLiteral("文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||"));
        Prompts::SetScripted(true);
        EXPECT_TRUE(looked);
        EXPECT_EQ(chosen, QString());

        QStringList answers;
        testui::OnNextModal([&](QDialog* dialog) {
            for (const QPushButton* b : dialog->findChildren<QPushButton*>())
                answers << b->text();
            if (!shots.isEmpty())
                dialog->grab().save(shots + QStringLiteral("/zh-message-box.png"));
            dialog->reject();
        }, demotest::kWaitMs);
        Prompts::SetScripted(false);
        const int answer = Prompts::MessageBox(frame, QStringLiteral("是否保存？"), QStringLiteral("提示"),
                                               platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
        Prompts::SetScripted(true);
        EXPECT_EQ(Joined(answers), QStringLiteral("是|否|取消"));
        EXPECT_EQ(answer, platform::IDCANCEL);
    }

    // 用户信息 shows the account's 特服号 and its MMS allowance.
    void ExpectUserInfo(const QString& number, const QString& mms)
    {
        bool shown = false;
        testui::OnNextModal([&](QDialog* dialog) {
            ASSERT_TRUE(qobject_cast<DLG_MsgSetup*>(dialog)) << testui::DescribeWindow(dialog).toStdString();
            const auto text = [dialog](int id) { return platform::GetDlgItem<QLineEdit>(dialog, id)->text(); };
            EXPECT_EQ(text(DLG_MsgSetup::IDC_USER_SERVICE), number);
            EXPECT_EQ(text(DLG_MsgSetup::IDC_USER_MMS), mms);
            shown = true;
            dialog->reject();
        }, demotest::kWaitMs);
        frame->OnCommand(shell::cmd::ID_USER_INFO);
        EXPECT_TRUE(testlink::WaitUntil([&] { return shown; }, demotest::kWaitMs));
        EXPECT_TRUE(Settled());
    }

    // 帐号管理 lists each account's own digits of the 特服号 用户信息 shows and the MMS allowance
    // it shows; Admin's own account is saved as it stands, with no complaint.
    void CheckAccounts()
    {
        auto* accounts = Page<CFGAddress>(1);
        ASSERT_NE(accounts, nullptr);
        CReportCtrl* list = accounts->List();
        QStringList rows;
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows << QStringList{list->GetItemText(row, 1), list->GetItemText(row, 2), list->GetItemText(row, 4).trimmed()}.join(QLatin1Char('|'));
        rows.sort();
        EXPECT_EQ(rows, (QStringList{QStringLiteral("Admin|01|无限制"), QStringLiteral("staff|02|100")}));

        const int admin = int(Column(list, 1).indexOf(QStringLiteral("Admin")));
        ASSERT_GE(admin, 0);
        ASSERT_TRUE(list->SelectItem(admin));
        bool saved = false;
        testui::OnNextModal([&](QDialog* dialog) {
            ASSERT_TRUE(qobject_cast<DLG_User_Modify*>(dialog)) << testui::DescribeWindow(dialog).toStdString();
            EXPECT_EQ(platform::GetDlgItem<QLineEdit>(dialog, DLG_User_Modify::IDC_SMS_NUMBER)->text(), QStringLiteral("01"));
            dialog->accept();
            saved = dialog->result() == QDialog::Accepted;
            if (!saved)
                dialog->reject();
        }, demotest::kWaitMs);
        accounts->OnModify();
        EXPECT_TRUE(saved) << MessagesPrompted().toStdString();
        EXPECT_TRUE(Settled());
        EXPECT_TRUE(testui::MessagesPrompted().isEmpty()) << MessagesPrompted().toStdString();
        EXPECT_EQ(list->GetItemText(admin, 2), QStringLiteral("01"));
    }

    QString shots;
};

TEST_F(DemoWalk, AdminWalksTheTreeAndTheCommands)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(testui::MessagesPrompted().isEmpty()) << MessagesPrompted().toStdString();
    WalkTree(QStringLiteral("admin"), AdminRows());
    ExpectUserInfo(QStringLiteral("10651001"), QStringLiteral("无限制"));
    CheckAccounts();
    // The enterprise's bill names the enterprise and the validity 用户信息 gives.
    auto* bill = Page<CFBill>(11);
    ASSERT_NE(bill, nullptr);
    bill->OnCommand(CFBill::IDC_QUERY);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(bill->BillText().contains(QStringLiteral("演示企业"))) << bill->BillText().toStdString();
    EXPECT_TRUE(bill->BillText().contains(QStringLiteral("2030.12.31"))) << bill->BillText().toStdString();
    if (!shots.isEmpty())
        frame->grab().save(shots + QStringLiteral("/admin-bill.png"));
    WalkCommands(QStringLiteral("admin"));
    CheckQtTextsInChinese();
}

TEST_F(DemoWalk, StaffWalksTheTreeAndTheCommands)
{
    LogIn(QStringLiteral("staff"), QStringLiteral("staff123"));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(testui::MessagesPrompted().isEmpty()) << MessagesPrompted().toStdString();
    WalkTree(QStringLiteral("staff"), StaffRows());
    ExpectUserInfo(QStringLiteral("10651002"), QStringLiteral("100条"));
    WalkCommands(QStringLiteral("staff"));
}

}  // namespace
