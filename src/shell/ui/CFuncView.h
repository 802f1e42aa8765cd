#pragma once
// The function tree, the left pane of the main window: the client's navigation. It is empty
// until login builds it from the account's rights; it also owns the SMS, MMS and fax send
// lists, which the main frame asks before the program closes.
#include <QTreeWidget>

class CMainFrame;

class CFuncView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFuncView(QWidget* parent = nullptr);
    ~CFuncView() override;

    // Close questions of the three send lists (asked SMS, MMS, fax by the main frame): each
    // asks whether to save a changed list and returns 0 when the user cancels.
    int QuerySaveSmsList();
    int QuerySaveMmsList();
    int QuerySaveFaxList();
    // Ends the worker threads of the three send lists.
    void StopSendLists();
};
