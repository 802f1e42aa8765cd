#pragma once
// What the pages of message tasks on the server share: the list with the state icons, the
// menu of the state commands the selected task offers, the keys, the questions asked before
// a state command and the state reply's failure message.
#include "shell/session/ui/Page.h"
#include "sms/boxes/SmsTasks.h"

#include <QByteArrayView>
#include <QIcon>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class CReportCtrl;
class QMenu;

class CServerTaskPage : public CPage {
    Q_OBJECT
public:
    enum : int { ID_CHANGE_STATE = sms::boxes::ID_TASK_STOP, ID_REFRESH = 1279 };

    QMenu* BuildContextMenu();
    virtual void OnCommand(int id) = 0;
    void OnListKey(int key);
    // Asks the server for the list again; does not wait.
    virtual void RequestList() = 0;

    CReportCtrl* List() const { return m_list; }
    // The four state icons: waiting, sending, failed or stopped, finished.
    static QList<QIcon> StateIcons();

protected:
    CServerTaskPage(int listId, const QString& columns, QWidget* parent);
    // The state commands the selected task offers, in menu order; nothing without a task.
    virtual std::optional<std::vector<int>> SelectedTaskCommands() const = 0;
    // The question asked before a state command; empty for any other id.
    static QString CommandQuestion(int command);
    // Yes to `question`.
    bool Confirm(const QString& question);
    // A state reply: shown as a failure with the server's reason, or returned when it succeeded.
    std::optional<sms::boxes::SetSmsTaskStateReply> SucceededStateReply(QByteArrayView body);
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    CReportCtrl* m_list = nullptr;
};
