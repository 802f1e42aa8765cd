#pragma once
// The car-owner finder (248 "查找汽车年审用户"): car owners of the customer book whose annual
// inspection (mode 0) or insurance expiry (mode 1) falls in a window of months, handed to the
// SMS send list in dated mode. Nothing in the menus opens it.
#include <QDialog>

class CMainFrame;
class CReportCtrl;
class QComboBox;
class QGroupBox;
class QLabel;

class DLG_FindNS : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 248,
        IDC_FROM_MONTH = 1477,
        IDC_TO_MONTH = 1478,
        IDC_DAYS_LABEL = 1518,
        IDC_DAYS = 1484,
        IDC_FIND = 1479,
        IDC_RESULT_GROUP = 1482,
        IDC_LIST = 1481,
        IDC_SEND = 1480,
        ID_DELETE = 1274,
    };
    DLG_FindNS(CMainFrame* frame, int mode, QWidget* parent = nullptr);
    // False when the end month lies before the start month (nothing is searched).
    bool OnFind();
    void OnSend();
    void OnDeleteRows();
    CReportCtrl* List() const { return m_list; }

private:
    CMainFrame* m_frame = nullptr;
    int m_mode = 0;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QComboBox* m_days = nullptr;
    QLabel* m_daysLabel = nullptr;
    QGroupBox* m_resultGroup = nullptr;
    CReportCtrl* m_list = nullptr;
};
