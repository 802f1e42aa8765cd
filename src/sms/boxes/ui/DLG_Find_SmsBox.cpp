/*
 * Asks for a date range and a text to search a message box by. The caller may first adapt the
 * dialog with SetListKind and EnableDateRange, then runs it and reads the results, which accept
 * copies from the controls after OK.
 */
#include "sms/boxes/ui/DLG_Find_SmsBox.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/TextLimit.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

DLG_Find_SmsBox::DLG_Find_SmsBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找"));
    const QDate today = platform::Clock::Now().date();
    // Until OK is pressed, StartDate and EndDate both give today.
    m_start = m_end = today;

    auto* layout = new QVBoxLayout(this);
    auto* dates = new QGroupBox(QStringLiteral("时间段"), this);
    auto* form = new QFormLayout(dates);
    auto makeDate = [&](int id) {
        auto* edit = new QDateEdit(today, dates);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        platform::SetControlId(edit, id);
        return edit;
    };
    m_startEdit = makeDate(IDC_START);
    m_endEdit = makeDate(IDC_END);
    form->addRow(QStringLiteral("起始日期:"), m_startEdit);
    form->addRow(QStringLiteral("结束日期:"), m_endEdit);
    layout->addWidget(dates);

    m_textGroup = new QGroupBox(QStringLiteral("短信内容"), this);
    platform::SetControlId(m_textGroup, IDC_TEXT_GROUP);
    auto* textLayout = new QVBoxLayout(m_textGroup);
    m_textEdit = new QLineEdit(m_textGroup);
    platform::LimitText(m_textEdit, kTextChars);
    platform::SetControlId(m_textEdit, IDC_TEXT);
    textLayout->addWidget(m_textEdit);
    layout->addWidget(m_textGroup);
    layout->addWidget(platform::OkCancelButtons(this, 1, 2));
    setMinimumWidth(300);
}

// Only the title of the text group depends on the kind; 2 gives the fax title and any other value
// the SMS one.
void DLG_Find_SmsBox::SetListKind(int kind)
{
    m_kind = kind;
    m_textGroup->setTitle(kind == 2 ? QStringLiteral("传真标题") : QStringLiteral("短信内容"));
}

// Disabled pickers keep their dates and accept still copies them, so callers need DateRangeEnabled
// to know whether the range applies.
void DLG_Find_SmsBox::EnableDateRange(int enable)
{
    m_dateRange = enable != 0;
    m_startEdit->setEnabled(m_dateRange);
    m_endEdit->setEnabled(m_dateRange);
}

void DLG_Find_SmsBox::accept()
{
    m_start = m_startEdit->date();
    m_end = m_endEdit->date();
    m_text = m_textEdit->text();
    // Equal dates pass and mean a single day: from the 10th to the 10th is accepted, from the 10th
    // to the 9th is refused. Returning without QDialog::accept keeps the dialog open, with the
    // focus on the start date.
    if (m_end < m_start) {
        platform::Prompts::MessageBox(this, QStringLiteral("查询起始时间不能小于结束时间，请检查！"), QStringLiteral("错误"),
                                      platform::MB_OK | platform::MB_ICONWARNING);
        m_startEdit->setFocus();
        return;
    }
    QDialog::accept();
}
