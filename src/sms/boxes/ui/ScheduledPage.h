#pragma once
// What the pages of scheduled messages on the server share: the list, its menu, keys and
// commands, the viewer of a row and the rows a delete reply names.
#include "shell/session/ui/Page.h"
#include "sms/boxes/ScheduledSms.h"

#include <QString>

#include <vector>

class CReportCtrl;
class QMenu;

class CScheduledPage : public CPage {
    Q_OBJECT
public:
    enum : int { ID_VIEW = 1274, ID_DELETE = 1275, ID_REFRESH = 1276, ID_FIND = 1277 };

    QMenu* BuildContextMenu();
    void OnCommand(int id);
    void OnListKey(int key);
    virtual void OnView() = 0;
    virtual void OnDelete() = 0;
    virtual void OnRefresh() = 0;
    // Pages with a search add it to the menu.
    virtual bool OffersFind() const { return false; }
    virtual void OnFind() {}

    CReportCtrl* List() const { return m_list; }

protected:
    // `clock`: each row shows the clock of a waiting item.
    CScheduledPage(int listId, const QString& columns, bool clock, QWidget* parent);
    // The delete question; true for Yes.
    bool AskDelete();
    void EmptyList();
    // The viewer (mode 0 SMS, 1 MMS) of the selected row's four cells; nothing without one.
    void ViewSelected(int mode);
    // The id (row data) and row of each selected row.
    std::vector<sms::boxes::ScheduledRef> SelectedRefs() const;
    // Removes the rows a delete reply names, last first; the list may have been refreshed
    // meanwhile, so only a row still holding the id goes.
    void RemoveRows(const std::vector<sms::boxes::ScheduledRef>& refs);
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    CReportCtrl* m_list = nullptr;
};
