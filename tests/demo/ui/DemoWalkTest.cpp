// The demo walked as its two accounts (Admin, and staff confined to one group of the public
// book): every node of the function tree shows its page with no error box, no dialog (but a
// progress window while data comes) and no request left without its answer; every command of
// the menus and the toolbar ends without a time-out or a failure box. With PRAVLEN_SHOT_DIR set, a picture of every page and of every
// dialog a command opens is written there, and the walk is printed as a table.
#include "DemoFixture.h"

#include "shell/login/ui/DLG_GetUser.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "ui/ModalWatch.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileDialog>
#include <QMessageBox>
#include <QDir>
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
    void SetName(const QString& name) { m_name = name; }

private:
    bool Describe(QDialog* dialog)
    {
        if (m_frame && m_frame->Timers().IsArmed(3))
            return false;
        m_seen << testui::DescribeWindow(dialog);
        if (!m_shots.isEmpty())
            dialog->grab().save(QStringLiteral("%1/%2-dialog%3.png").arg(m_shots, m_name).arg(m_seen.size()));
        dialog->reject();
        return true;
    }

    QPointer<CMainFrame> m_frame;
    QString m_shots;
    QString m_name;
    QStringList m_seen;
    const testui::StandingModal m_every{
        [](const QWidget* w) { return qobject_cast<const QDialog*>(w) && !qobject_cast<const DLG_GetUser*>(w); },
        [this](QWidget* w) { return Describe(static_cast<QDialog*>(w)); }, QStringLiteral("DialogWatch"), demotest::kWaitMs};
};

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

    // Every node of the tree, chosen as the user would, its page settled.
    void WalkTree(const QString& who)
    {
        CFuncView* tree = frame->GetFuncView();
        QStringList paths;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            paths << PathOf(*it);
        ASSERT_GT(paths.size(), 20);
        DialogWatch dialogs(frame, shots);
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
            Note(QStringLiteral("| %1 | %2 | %3 | %4 |")
                     .arg(who, paths[i], RowsShown(frame->GetBaseView()), (messages + seen).join(QStringLiteral("; "))));
            if (!shots.isEmpty())
                frame->grab().save(QStringLiteral("%1/%2.png").arg(shots, ShotName(who, i, paths[i])));
        }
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
            Note(QStringLiteral("| %1 | %2 | %3 |")
                     .arg(who, text, (messages + dialogs.Take() + std::exchange(opened, {})).join(QStringLiteral("; "))));
            if (!shots.isEmpty())
                frame->grab().save(QStringLiteral("%1/%2.png").arg(shots, ShotName(who, index, QStringLiteral("cmd-") + text)));
        }
    }

    QString shots;
};

TEST_F(DemoWalk, AdminWalksTheTreeAndTheCommands)
{
    LogIn(QStringLiteral("Admin"), QStringLiteral("demo123"));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(testui::MessagesPrompted().isEmpty()) << MessagesPrompted().toStdString();
    WalkTree(QStringLiteral("admin"));
    WalkCommands(QStringLiteral("admin"));
    if (shots.isEmpty())
        return;
    // Qt's own texts in Chinese: a send list with its date picker and calendar, a standard file
    // dialog and a message box's buttons.
    auto* sms = dynamic_cast<QWidget*>(frame->GetFuncView()->SendList(ISendList::SMS));
    ASSERT_NE(sms, nullptr);
    frame->GetFuncView()->ShowSendList(ISendList::SMS);
    sms->grab().save(shots + QStringLiteral("/zh-sms-list.png"));
    if (auto* date = sms->findChild<QDateEdit*>()) {
        date->calendarWidget()->resize(320, 220);
        date->calendarWidget()->grab().save(shots + QStringLiteral("/zh-calendar.png"));
    }
    QFileDialog files(frame, QStringLiteral("打开"), testenv::Home());
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.resize(700, 420);
    files.grab().save(shots + QStringLiteral("/zh-file-dialog.png"));
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("是否保存？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, frame);
    box.grab().save(shots + QStringLiteral("/zh-message-box.png"));
}

TEST_F(DemoWalk, StaffWalksTheTreeAndTheCommands)
{
    LogIn(QStringLiteral("staff"), QStringLiteral("staff123"));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(testui::MessagesPrompted().isEmpty()) << MessagesPrompted().toStdString();
    WalkTree(QStringLiteral("staff"));
    WalkCommands(QStringLiteral("staff"));
}

}  // namespace
