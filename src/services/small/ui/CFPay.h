#pragma once
// The recharge records page (page 33): a month chooser of the current month and the three
// before it, and a query that checks the month and asks for nothing. No tree item shows it.
#include "shell/session/ui/Page.h"

class CReportCtrl;
class QComboBox;
class QGroupBox;
class QPushButton;

class CFPay : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 294, IDC_QUERY_BUTTON = 1565, IDC_MONTH_GROUP = 1567, IDC_MONTH = 1564, IDC_LIST = 1566,
                 ID_QUERY = 1203 };
    explicit CFPay(QWidget* parent = nullptr);
    // Command 1203: the chosen month must come after 2005-11. Returns the month's day count,
    // 0 when refused.
    int OnQuery();
    QComboBox* Months() const { return m_months; }
    CReportCtrl* List() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* m_query = nullptr;
    QGroupBox* m_group = nullptr;
    QComboBox* m_months = nullptr;
    CReportCtrl* m_list = nullptr;
};
