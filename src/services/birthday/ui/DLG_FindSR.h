#pragma once
// The birthday finder (dialog 189 "查找生日用户"): contacts of the public and the personal book
// whose birthday falls within a window of months and days, a list the user may prune, and the
// hand-over of the list to the SMS send list in dated mode, each recipient's memo holding the
// birthday "MM.DD". DLG_FindSR_Send (dialog 221) explains the next step first; it serves the
// car-owner finder's two reminder modes as well.
#include "platform/ui/ModalRun.h"

#include <QDialog>

class CMainFrame;
class CReportCtrl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QPlainTextEdit;

// What the birthday finder and the car-owner finder share: deleting the chosen rows after the
// question, and handing every row to a new SMS send list in dated mode (after the explanation
// of `mode`, DLG_FindSR_Send); true when the rows went over.
bool DeleteChosenFinderRows(QWidget* dialog, CReportCtrl* list);
bool HandFinderRowsToSmsList(QWidget* dialog, CMainFrame* frame, CReportCtrl* list, int mode);

class DLG_FindSR_Send : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 221, IDC_GROUP = 1281, IDC_TEXT = 1403 };
    enum Mode : int { MODE_BIRTHDAY = 0, MODE_INSPECTION = 1, MODE_INSURANCE = 2 };
    DLG_FindSR_Send(QWidget* parent, int mode);
    int DoModal() { return platform::RunModal(*this); }
    QString Text() const;

private:
    QGroupBox* m_group = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

class DLG_FindSR : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 189,
        IDC_FROM_MONTH = 1275,
        IDC_FROM_DAY = 1276,
        IDC_TO_MONTH = 1277,
        IDC_TO_DAY = 1283,
        IDC_PUBLIC = 1278,
        IDC_PERSONAL = 1279,
        IDC_FIND = 1285,
        IDC_RESULT_GROUP = 1281,
        IDC_LIST = 1280,
        IDC_SEND = 1286,
        ID_DELETE = 1274,
    };

    explicit DLG_FindSR(CMainFrame* frame, QWidget* parent = nullptr);
    ~DLG_FindSR() override;
    // Which books the account may search: with one of them only, its box is ticked, the other
    // unticked, and both are disabled.
    void SetBookRights(bool publicAllowed, bool personalAllowed);
    int DoModal() { return platform::RunModal(*this); }

    void OnFind();
    void OnSend();
    // Asks, then removes the selected rows (last to first).
    void OnDeleteRows();
    void OnBookClicked(QCheckBox* clicked);
    QMenu* BuildContextMenu();

    CReportCtrl* List() const { return m_list; }

    // Opens the dialog the main frame's command 32781 opens.
    static void Register(CMainFrame* frame);

private:
    CMainFrame* m_frame = nullptr;
    bool m_publicAllowed = true;
    bool m_personalAllowed = true;
    QComboBox* m_fromMonth = nullptr;
    QComboBox* m_fromDay = nullptr;
    QComboBox* m_toMonth = nullptr;
    QComboBox* m_toDay = nullptr;
    QCheckBox* m_public = nullptr;
    QCheckBox* m_personal = nullptr;
    QGroupBox* m_resultGroup = nullptr;
    CReportCtrl* m_list = nullptr;
};
