/*
 * Builds a fixed-size dialog that looks up car owners by a range of months and shows them in a
 * report list. The mode given to the constructor decides the last column's title, the months on
 * offer, whether the reminder-days box is visible, which query OnFind runs and which send mode
 * OnSend passes on. Each valid search replaces the rows, which the user can then thin out by menu
 * or Delete key before sending. Combo positions, not texts, carry the months, so the constructor's
 * fill loops and OnFind's offsets must change together.
 */
#include "services/small/ui/DLG_FindNS.h"

#include "services/small/ui/DialogParts.h"

#include "books/ui/BookImages.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/MenuCommand.h"
#include "services/birthday/ui/DLG_FindSR.h"
#include "services/forms/CarReminders.h"
#include "shell/ui/CMainFrame.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <vector>

using platform::Prompts;

namespace {

// Leaves the box empty, because the choices depend on the mode and are added later by the
// constructor. The day-count box is made here too.
QComboBox* MonthList(QWidget* parent, int id, const QRect& at)
{
    auto* list = new QComboBox(parent);
    platform::SetControlId(list, id);
    list->setGeometry(at);
    return list;
}

}  // namespace

DLG_FindNS::DLG_FindNS(CMainFrame* frame, int mode, QWidget* parent)
    : QDialog(parent ? parent : frame), m_frame(frame), m_mode(mode)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("查找汽车年审用户"));
    setFixedSize(560, 430);

    auto* conditions = new QGroupBox(QStringLiteral("查找条件"), this);
    conditions->setGeometry(10, 8, 540, 62);
    m_from = MonthList(conditions, IDC_FROM_MONTH, {12, 26, 70, 24});
    (new QLabel(QStringLiteral("到"), conditions))->setGeometry(88, 26, 20, 24);
    m_to = MonthList(conditions, IDC_TO_MONTH, {110, 26, 70, 24});
    m_daysLabel = new QLabel(QStringLiteral("提前提醒天数"), conditions);
    platform::SetControlId(m_daysLabel, IDC_DAYS_LABEL);
    m_daysLabel->setGeometry(196, 26, 90, 24);
    m_days = MonthList(conditions, IDC_DAYS, {288, 26, 70, 24});
    auto* find = new QPushButton(QStringLiteral("查 找"), conditions);
    platform::SetControlId(find, IDC_FIND);
    find->setGeometry(430, 24, 96, 28);

    m_resultGroup = new QGroupBox(QStringLiteral("查找结果"), this);
    platform::SetControlId(m_resultGroup, IDC_RESULT_GROUP);
    m_resultGroup->setGeometry(10, 78, 540, 300);
    m_list = new CReportCtrl(m_resultGroup);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->setGeometry(10, 22, 520, 268);
    const QList<QIcon> images = books::ContactRowImages();
    // The list gets a single picture, so rows refer to it as image 0. QList::value yields an empty
    // icon if fewer than three images come back.
    m_list->SetImageList({images.value(2)});
    small::parts::TintList(m_list, QColor(237, 238, 188));

    auto* send = new QPushButton(QStringLiteral("发送短信"), this);
    platform::SetControlId(send, IDC_SEND);
    send->setGeometry(344, 390, 100, 30);
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(ok, 1);
    ok->setGeometry(450, 390, 100, 30);

    // In mode 1 the positions start at month 1 and day 1, so OnFind adds 1 to each. Position 14 of
    // the day box therefore preselects 15 days.
    if (mode == 1) {
        m_list->SetColumns(QStringLiteral("  姓 名,80; 车 牌,80;手机号码,100;提醒日,60;  到期日,150;"));
        for (int d = 1; d <= 100; ++d)
            m_days->addItem(QString::number(d));
        m_days->setCurrentIndex(14);
        for (int m = 1; m <= 12; ++m) {
            m_from->addItem(QStringLiteral("%1月").arg(m));
            m_to->addItem(QStringLiteral("%1月").arg(m));
        }
        m_from->setCurrentIndex(0);
        m_to->setCurrentIndex(11);
    } else {
        m_list->SetColumns(QStringLiteral("  姓 名,80; 车 牌,80;手机号码,100;提醒日,60;  备 注,150;"));
        // These boxes start at month 3, so position 0 means March and OnFind has to add 3. Ten
        // entries result, and the last one, position 9, is December.
        for (int m = 3; m <= 12; ++m) {
            m_from->addItem(QStringLiteral("%1月").arg(m));
            m_to->addItem(QStringLiteral("%1月").arg(m));
        }
        m_from->setCurrentIndex(0);
        m_to->setCurrentIndex(m_to->count() - 1);
        m_daysLabel->hide();
        m_days->hide();
    }

    connect(find, &QPushButton::clicked, this, &DLG_FindNS::OnFind);
    connect(send, &QPushButton::clicked, this, &DLG_FindNS::OnSend);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        // popup returns at once, so the menu has to outlive this handler. It is created on the
        // heap and deletes itself when it closes.
        auto* menu = new QMenu(this);
        platform::AddMenuCommand(menu, QStringLiteral(" 删 除 "), ID_DELETE, m_list->GetSelectedCount() > 0,
                                 [this](int) { OnDeleteRows(); });
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Delete)
            OnDeleteRows();
    });
}

bool DLG_FindNS::OnFind()
{
    // Both boxes hold the same months in the same order, so comparing positions compares months.
    // Equal positions pass and search a single month; a range running over the year's end, such as
    // November to February, is refused.
    const int from = m_from->currentIndex();
    const int to = m_to->currentIndex();
    if (to < from) {
        Prompts::MessageBox(this, QStringLiteral("查询结束月份不能小于开始月份，请检查。"), QStringLiteral("错误"),
                            platform::MB_ICONWARNING);
        return false;
    }
    // The list stays hidden while it is emptied and refilled. The refusal above returns before
    // this point, so the earlier results remain visible then.
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    // Without a frame or database the search still succeeds: the list ends up empty, the title
    // shows 0 and the result is true.
    CAdoConnection* db = m_frame ? m_frame->GetDatabase() : nullptr;
    if (db) {
        // Turns positions into month numbers. In mode 1, positions 0 and 11 with day position 14
        // ask for months 1 to 12 and 15 days; in the other mode, positions 0 and 9 ask for months
        // 3 to 12.
        const std::vector<forms::CarReminderRow> rows = m_mode == 1
            ? forms::FindInsuranceDue(db, from + 1, to + 1, m_days->currentIndex() + 1)
            : forms::FindInspectionDue(db, from + 3, to + 3);
        int row = 0;
        for (const forms::CarReminderRow& r : rows) {
            m_list->InsertItem(row, r.contact, 0);
            m_list->SetItemText(row, 1, r.carNum);
            m_list->SetItemText(row, 2, r.mobile);
            m_list->SetItemText(row, 3, r.due);
            m_list->SetItemText(row, 4, r.remark);
            ++row;
        }
    }
    m_list->setVisible(true);
    m_resultGroup->setTitle(QStringLiteral("查找结果:%1").arg(m_list->GetItemCount()));
    return true;
}

void DLG_FindNS::OnDeleteRows()
{
    DeleteChosenFinderRows(this, m_list);
}

void DLG_FindNS::OnSend()
{
    // The dialog closes as accepted when the helper returns true; otherwise it stays open with its
    // rows.
    if (HandFinderRowsToSmsList(this, m_frame, m_list,
                                m_mode == 1 ? DLG_FindSR_Send::MODE_INSURANCE : DLG_FindSR_Send::MODE_INSPECTION))
        done(QDialog::Accepted);
}
