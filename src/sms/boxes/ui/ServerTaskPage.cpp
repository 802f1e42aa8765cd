/*
 * Gives pages of server tasks a list with state icons, a context menu built from whatever the
 * selected task allows, and the prompts around a state change. The concrete page supplies the
 * allowed commands, runs them in OnCommand and fetches the list in RequestList. CommandQuestion
 * and Confirm serve the step before a state request, SucceededStateReply the step after its
 * answer. StateIcons is also used by the scheduled message pages, which take only its first icon.
 */
#include "sms/boxes/ui/ServerTaskPage.h"

#include "foundation/ui/CReportCtrl.h"
#include "foundation/ui/ListPageSupport.h"
#include "platform/Prompt.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

using platform::Prompts;
using namespace sms::boxes;

// The four state icons: waiting, sending, failed or stopped, finished.
QList<QIcon> CServerTaskPage::StateIcons()
{
    // The position in this array is the image index and must match the glyph cases below, so a
    // colour and its case have to move together. The scheduled pages rely on index 0 being the
    // clock.
    const QColor colours[] = {QColor(0xE0, 0xA0, 0x20), QColor(0x30, 0x80, 0xE0), QColor(0xD0, 0x30, 0x30),
                              QColor(0x30, 0xA0, 0x40)};
    QList<QIcon> icons;
    for (int i = 0; i < 4; ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(colours[i].darker(140));
        p.setBrush(colours[i]);
        // The disc spans 2.5 to 13.5 in both directions, which centres it on (8, 8), the point
        // where the clock hands meet.
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        p.setPen(QPen(Qt::white, 1.6));
        switch (i) {
        case 0:   // clock hands
            p.drawLine(QPointF(8, 8), QPointF(8, 4.5));
            p.drawLine(QPointF(8, 8), QPointF(10.5, 8));
            break;
        case 1:   // arrow
            p.drawLine(QPointF(5, 8), QPointF(11, 8));
            p.drawLine(QPointF(8.5, 5.5), QPointF(11, 8));
            p.drawLine(QPointF(8.5, 10.5), QPointF(11, 8));
            break;
        case 2:   // cross
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            break;
        default:   // tick
            p.drawLine(QPointF(5, 8.5), QPointF(7.2, 10.5));
            p.drawLine(QPointF(7.2, 10.5), QPointF(11, 5.5));
            break;
        }
        // Painting is finished before the pixmap is copied into the icon.
        p.end();
        icons << QIcon(pixmap);
    }
    return icons;
}

CServerTaskPage::CServerTaskPage(int listId, const QString& columns, QWidget* parent) : CPage(parent)
{
    m_list = listpage::CreatePageList(this, listId, columns);
    m_list->SetImageList(StateIcons());
    // The handlers reach pure virtual methods such as RequestList and SelectedTaskCommands. That
    // works because they run on later events, once the derived page is constructed; calling them
    // directly from this constructor would not.
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) { OnListKey(key); });
    listpage::PopupMenuOnRightClick(m_list, this, [this] { return BuildContextMenu(); });
}

QMenu* CServerTaskPage::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    auto add = [&](const QString& text, int id, bool enabled) {
        listpage::AddCommand(menu, text, id, enabled, [this](int command) { OnCommand(command); });
    };
    // No value and an empty vector differ: without a task a disabled placeholder is shown, while a
    // task that offers no commands gets no state entry at all, just the separator and refresh.
    const std::optional<std::vector<int>> commands = SelectedTaskCommands();
    if (!commands) {
        // ID_CHANGE_STATE has the same value as ID_TASK_STOP, so this entry must stay disabled;
        // enabled, it would send the stop command.
        add(QStringLiteral(" 更改状态 "), ID_CHANGE_STATE, false);
    } else {
        for (int id : *commands) {
            switch (id) {
            case ID_TASK_STOP:
                add(QStringLiteral(" 强制停止任务 "), id, true);
                break;
            case ID_TASK_APPROVE:
                add(QStringLiteral(" 审核通过 "), id, true);
                break;
            case ID_TASK_REJECT:
                add(QStringLiteral(" 审核失败 "), id, true);
                break;
            default:
                // Every id not named above gets the restart label but still passes its own id to
                // OnCommand, so a new command needs its own case here.
                add(QStringLiteral(" 重启任务 "), id, true);
                break;
            }
        }
    }
    menu->addSeparator();
    add(QStringLiteral(" 刷 新 "), ID_REFRESH, true);
    return menu;
}

QString CServerTaskPage::CommandQuestion(int command)
{
    switch (command) {
    case ID_TASK_STOP:
        return QStringLiteral("确实要强制停止此任务吗？");
    case ID_TASK_RESTART:
        return QStringLiteral("确实要重新启动此任务吗？");
    case ID_TASK_APPROVE:
        return QStringLiteral("此任务将审核通过？");
    case ID_TASK_REJECT:
        return QStringLiteral("此任务将审核失败？");
    default:
        return {};
    }
}

bool CServerTaskPage::Confirm(const QString& question)
{
    // The second button, No, is the default, so pressing Enter by reflex does not change a task.
    // Any answer other than Yes counts as a refusal.
    return Prompts::MessageBox(this, question, QStringLiteral("提问"),
                               platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        == platform::IDYES;
}

std::optional<SetSmsTaskStateReply> CServerTaskPage::SucceededStateReply(QByteArrayView body)
{
    // An empty result has two causes: a body that cannot be read, which is dropped without a
    // message, and a result of 0, which has already been reported to the user. Callers therefore
    // need no error message of their own for a refused change.
    auto reply = ReadSetSmsTaskStateReply(body);
    if (!reply)
        return std::nullopt;
    if (reply->result == 0) {
        Prompts::MessageBox(this, QStringLiteral("修改任务状态失败：%1").arg(reply->reason), QStringLiteral("错误"),
                            platform::MB_OK | platform::MB_ICONWARNING);
        return std::nullopt;
    }
    return reply;
}

void CServerTaskPage::OnListKey(int key)
{
    switch (key) {
    case Qt::Key_R:
        RequestList();
        break;
    case Qt::Key_A:
        m_list->SelectAll();
        break;
    case Qt::Key_Delete:
        // No request deletes a task: the question is all there is.
        listpage::AskDeleteSelected(this);
        break;
    default:
        break;
    }
}

void CServerTaskPage::keyPressEvent(QKeyEvent* e)
{
    if (!listpage::SwallowDialogKey(e))
        CPage::keyPressEvent(e);
}

void CServerTaskPage::resizeEvent(QResizeEvent* e)
{
    CPage::resizeEvent(e);
    m_list->setGeometry(rect());
}
