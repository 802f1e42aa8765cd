/*
 * Lays out a month chooser above a list and checks the chosen month. The constructor stores each
 * month as a number, year times 100 plus month, in the item's data, and OnQuery works from that
 * number rather than from the text shown. The list gets its columns here but no rows.
 */
#include "services/small/ui/CFPay.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "services/reminders/ui/ServiceListPage.h"

#include <QComboBox>
#include <algorithm>
#include <QGroupBox>
#include <QPushButton>

CFPay::CFPay(QWidget* parent) : CPage(parent)
{
    platform::SetControlId(this, IDD);
    setObjectName(QStringLiteral("CFPay"));
    QFont pageFont = font();
    pageFont.setFamilies({QStringLiteral("新宋体"), QStringLiteral("NSimSun")});
    setFont(pageFont);

    m_group = new QGroupBox(QStringLiteral("查询月份"), this);
    platform::SetControlId(m_group, IDC_MONTH_GROUP);
    m_group->setGeometry(8, 4, 300, 56);
    m_months = new QComboBox(m_group);
    platform::SetControlId(m_months, IDC_MONTH);
    m_months->setGeometry(12, 22, 150, 24);
    m_query = new QPushButton(QStringLiteral("立即查询"), m_group);
    platform::SetControlId(m_query, IDC_QUERY_BUTTON);
    m_query->setGeometry(176, 20, 100, 28);

    m_list = new CReportCtrl(this);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->SetGridLines(true);
    m_list->SetFullRowSelect(true);
    m_list->SetImageList({reminders::ListIcon(QColor(0x40, 0xA0, 0x40)), reminders::ListIcon(QColor(0xC0, 0x40, 0x40))});
    m_list->SetColumns(QStringLiteral("序号,50;  充值时间,120;  金 额,80; 单 价,80; 小 计,80;  赠 送,80;  合 计,90;"));

    // The current month and the three before it, newest first.
    const QDate today = platform::Clock::Now().date();
    // Year and month are counted by hand so that the step back from January reaches December of
    // the year before. Starting in February 2024 the items are 202402, 202401, 202312 and 202311.
    int year = today.year();
    int month = today.month();
    for (int i = 0; i < 4; ++i) {
        m_months->addItem(QString::asprintf("%04d年%02d月份", year, month),
                          QString::asprintf("%04d%02d", year, month).toInt());
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    m_months->setCurrentIndex(0);
}

int CFPay::OnQuery()
{
    // With no item chosen the data is empty and converts to 0, which the check below refuses like
    // any month up to 200511.
    const int chosen = m_months->currentData().toInt();
    if (chosen <= 200511) {
        platform::Prompts::MessageBox(this, QStringLiteral("查询月份有误，请改正!"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        return 0;
    }
    // The day count of the month; the recharges of a month are not asked for.
    switch (chosen % 100) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 2: return 28;
    default: return 30;
    }
}

void CFPay::resizeEvent(QResizeEvent* event)
{
    CPage::resizeEvent(event);
    const int top = m_group->height() + 12;
    // The list takes what is left below the group box; a page lower than that gives it height 0
    // instead of a negative one.
    m_list->setGeometry(0, top, width(), std::max(0, height() - top));
}
