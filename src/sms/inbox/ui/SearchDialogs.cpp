/*
 * Provides three modal forms that collect the bounds of a message search or match. Each
 * constructor builds the controls with starting values, and the caller may then adjust them
 * through EnableDateRange, SetOptions or SetRange. OnOK copies the controls into the members,
 * checks the range and accepts; a refused range shows a message and leaves the form open. The
 * members are meant to be read after acceptance only, since a refusal has already overwritten some
 * of them. Cancel rejects without copying.
 */
#include "sms/inbox/ui/SearchDialogs.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <functional>

using platform::Prompts;

namespace {

// Hands the control back in its own type, so that creating, numbering and assigning fit in one
// expression.
template <typename T>
T* Numbered(T* control, int id)
{
    platform::SetControlId(control, id);
    return control;
}

QDateEdit* DatePicker(QWidget* parent, int id)
{
    auto* edit = Numbered(new QDateEdit(parent), id);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

QTimeEdit* TimePicker(QWidget* parent, int id)
{
    auto* edit = Numbered(new QTimeEdit(parent), id);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return edit;
}

// The two buttons under a search dialog, the first the default one.
QHBoxLayout* Buttons(QDialog* dialog, const QString& okText, int okId, int cancelId, std::function<void()> onOk)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = Numbered(new QPushButton(okText, dialog), okId);
    auto* cancel = Numbered(new QPushButton(QStringLiteral("取 消"), dialog), cancelId);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    // The dialog is the context object, so the callback, which captures the dialog, cannot run
    // after it is gone.
    QObject::connect(ok, &QPushButton::clicked, dialog, std::move(onOk));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// The message box is modal, so the focus moves once the user has dismissed it. A null focus leaves
// it where it was.
void Refuse(QDialog* dialog, const QString& text, QWidget* focus)
{
    Prompts::MessageBox(dialog, text, QStringLiteral("错误"), platform::MB_ICONWARNING);
    if (focus)
        focus->setFocus();
}

}  // namespace

// ---- DLG_Find_RecvSms

DLG_Find_RecvSms::DLG_Find_RecvSms(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找"));
    const QDateTime now = platform::Clock::Now();
    // The time of day is taken once and later joined to both dates, so the order check in OnOK
    // depends on the days alone.
    m_now = now.time();
    auto* layout = new QVBoxLayout(this);

    auto* dates = new QGroupBox(QStringLiteral("收信时间"), this);
    auto* dateGrid = new QGridLayout(dates);
    m_startEdit = DatePicker(dates, IDC_START);
    m_endEdit = DatePicker(dates, IDC_END);
    m_startEdit->setDate(now.date());
    m_endEdit->setDate(now.date());
    dateGrid->addWidget(new QLabel(QStringLiteral("起始"), dates), 0, 0);
    dateGrid->addWidget(m_startEdit, 0, 1);
    dateGrid->addWidget(new QLabel(QStringLiteral("结束"), dates), 1, 0);
    dateGrid->addWidget(m_endEdit, 1, 1);
    layout->addWidget(dates);

    auto* texts = new QGroupBox(QStringLiteral("查询内容"), this);
    auto* textGrid = new QGridLayout(texts);
    m_sendEdit = Numbered(new QLineEdit(texts), IDC_SEND_NUM);
    m_recvEdit = Numbered(new QLineEdit(texts), IDC_RECV_NUM);
    m_msgEdit = Numbered(new QLineEdit(texts), IDC_MSG);
    textGrid->addWidget(new QLabel(QStringLiteral("发信号码"), texts), 0, 0);
    textGrid->addWidget(m_sendEdit, 0, 1);
    textGrid->addWidget(new QLabel(QStringLiteral("收信号码"), texts), 1, 0);
    textGrid->addWidget(m_recvEdit, 1, 1);
    textGrid->addWidget(new QLabel(QStringLiteral("短信内容"), texts), 2, 0);
    textGrid->addWidget(m_msgEdit, 2, 1);
    layout->addWidget(texts);
    layout->addLayout(Buttons(this, QStringLiteral("查 找"), IDC_FIND, IDC_CANCEL, [this] { OnOK(); }));
    // Gives both bounds a valid value before OK has been pressed.
    m_start = m_end = now;
}

// Disabled pickers keep their dates, and OnOK still reads them; whether the range counts is up to
// the caller.
void DLG_Find_RecvSms::EnableDateRange(bool on)
{
    m_startEdit->setEnabled(on);
    m_endEdit->setEnabled(on);
}

void DLG_Find_RecvSms::OnOK()
{
    // Opened at 14:30, a search from the 3rd to the 5th runs from 14:30 on the 3rd to 14:30 on the
    // 5th.
    m_start = QDateTime(m_startEdit->date(), m_now);
    m_end = QDateTime(m_endEdit->date(), m_now);
    m_sendNum = m_sendEdit->text();
    m_recvNum = m_recvEdit->text();
    m_msg = m_msgEdit->text();
    // Equal bounds pass, so a single day is accepted. The order is compared only when both values
    // are valid.
    if (m_start.isValid() && m_end.isValid() && m_end < m_start) {
        Refuse(this, inbox::kSearchOrderText, m_startEdit);
        return;
    }
    accept();
}

// ---- DLG_Find_SmsLog

DLG_Find_SmsLog::DLG_Find_SmsLog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找"));
    const QDate today = platform::Clock::Now().date();
    auto* layout = new QVBoxLayout(this);

    auto* dates = new QGroupBox(QStringLiteral("提交时间"), this);
    auto* dateGrid = new QGridLayout(dates);
    m_startDate = DatePicker(dates, IDC_START);
    m_startTime = TimePicker(dates, IDC_START_TIME);
    m_endDate = DatePicker(dates, IDC_END);
    m_endTime = TimePicker(dates, IDC_END_TIME);
    m_startDate->setDate(today);
    m_endDate->setDate(today);
    // The starting range spans today from its first to its last second.
    m_startTime->setTime(QTime(0, 0, 0));
    m_endTime->setTime(QTime(23, 59, 59));
    dateGrid->addWidget(new QLabel(QStringLiteral("起始"), dates), 0, 0);
    dateGrid->addWidget(m_startDate, 0, 1);
    dateGrid->addWidget(m_startTime, 0, 2);
    dateGrid->addWidget(new QLabel(QStringLiteral("结束"), dates), 1, 0);
    dateGrid->addWidget(m_endDate, 1, 1);
    dateGrid->addWidget(m_endTime, 1, 2);
    layout->addWidget(dates);

    auto* stateRow = new QHBoxLayout;
    m_stateLabel = Numbered(new QLabel(QStringLiteral("短信状态"), this), IDC_STATE_LABEL);
    m_stateList = Numbered(new QComboBox(this), IDC_STATE);
    // The order is tied to the table in StateCode, which translates by position: an entry inserted
    // or moved here needs the same change there.
    m_stateList->addItems({QStringLiteral("所有"), QStringLiteral("提交成功"), QStringLiteral("审核中"),
                           QStringLiteral("提交失败"), QStringLiteral("目标有误"), QStringLiteral("审核失败"),
                           QStringLiteral("发送成功"), QStringLiteral("发送失败"), QStringLiteral("接收成功"),
                           QStringLiteral("接收失败")});
    stateRow->addWidget(m_stateLabel);
    stateRow->addWidget(m_stateList, 1);
    layout->addLayout(stateRow);

    auto* texts = new QGroupBox(QStringLiteral("查询内容"), this);
    auto* textGrid = new QGridLayout(texts);
    m_sendEdit = Numbered(new QLineEdit(texts), IDC_SEND_NUM);
    m_recvEdit = Numbered(new QLineEdit(texts), IDC_RECV_NUM);
    m_msgEdit = Numbered(new QLineEdit(texts), IDC_MSG);
    // All three search texts are limited to 24 here, unlike those of the form above.
    for (QLineEdit* e : {m_sendEdit, m_recvEdit, m_msgEdit})
        platform::LimitText(e, 24);
    textGrid->addWidget(new QLabel(QStringLiteral("发信号码"), texts), 0, 0);
    textGrid->addWidget(m_sendEdit, 0, 1);
    textGrid->addWidget(new QLabel(QStringLiteral("收信号码"), texts), 1, 0);
    textGrid->addWidget(m_recvEdit, 1, 1);
    textGrid->addWidget(new QLabel(QStringLiteral("短信内容"), texts), 2, 0);
    textGrid->addWidget(m_msgEdit, 2, 1);
    layout->addWidget(texts);
    layout->addLayout(Buttons(this, QStringLiteral("查 找"), IDC_FIND, IDC_CANCEL, [this] { OnOK(); }));
}

void DLG_Find_SmsLog::SetOptions(bool dateRange, bool stateShown)
{
    m_startDate->setEnabled(dateRange);
    m_endDate->setEnabled(dateRange);
    // The label goes with its list. A list hidden before anyone used it stays on its first entry,
    // so the state comes out as -1.
    m_stateList->setVisible(stateShown);
    m_stateLabel->setVisible(stateShown);
}

// Translates a position in the state list into the code to search for. The first entry, which
// stands for all states, gives -1, and so does any position outside the table, including the -1 a
// combo box reports when nothing is selected.
int DLG_Find_SmsLog::StateCode(int position)
{
    // The codes have gaps, so the position cannot serve as the code: position 3 gives 2, but
    // position 4 gives 6.
    static constexpr int kCodes[] = {-1, 0, 1, 2, 6, 7, 10, 11, 12, 13};
    return position >= 0 && position < int(std::size(kCodes)) ? kCodes[position] : -1;
}

void DLG_Find_SmsLog::OnOK()
{
    // Here the user sets the times too, so two bounds on the same day can be in the wrong order:
    // 18:00:00 to 09:00:00 is refused.
    m_start = QDateTime(m_startDate->date(), m_startTime->time());
    m_end = QDateTime(m_endDate->date(), m_endTime->time());
    m_sendNum = m_sendEdit->text();
    m_recvNum = m_recvEdit->text();
    m_msg = m_msgEdit->text();
    if (m_start.isValid() && m_end.isValid() && m_end < m_start) {
        Refuse(this, inbox::kSearchOrderText, m_startDate);
        return;
    }
    // Set after the range check, so a refused attempt leaves the former state in place.
    m_state = StateCode(m_stateList->currentIndex());
    accept();
}

// ---- DLG_SmsLog_MO

DLG_SmsLog_MO::DLG_SmsLog_MO(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("匹配上行短信"));
    auto* layout = new QVBoxLayout(this);
    auto* range = new QGroupBox(QStringLiteral("上行时间范围"), this);
    auto* grid = new QGridLayout(range);
    m_startDate = DatePicker(range, IDC_START);
    m_startTime = TimePicker(range, IDC_START_TIME);
    m_endDate = DatePicker(range, IDC_END);
    m_endTime = TimePicker(range, IDC_END_TIME);
    grid->addWidget(new QLabel(QStringLiteral("起始"), range), 0, 0);
    grid->addWidget(m_startDate, 0, 1);
    grid->addWidget(m_startTime, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("结束"), range), 1, 0);
    grid->addWidget(m_endDate, 1, 1);
    grid->addWidget(m_endTime, 1, 2);
    layout->addWidget(range);
    auto* note = Numbered(new QLabel(QStringLiteral("本工具会根据选定上行时间自动匹配相应号码的上行记录。\r\n\r\n"
                                                    "匹配成功后会在记录后显示，同时会将数据复制到粘贴板。\r\n\r\n"
                                                    "因短信不具唯一性匹配的记录仅估参考，同时不会保存。"),
                                     this),
                          IDC_NOTE);
    // Without wrapping, the long sentences of the note would force the dialog wide.
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(Buttons(this, QStringLiteral("匹 配"), IDC_MATCH, IDC_CANCEL, [this] { OnOK(); }));
    const QDateTime now = platform::Clock::Now();
    // Both ends start at the present moment, an empty span that a caller replaces through
    // SetRange. The call has to follow the creation of the pickers, which it fills.
    SetRange(now, now);
}

// Fills the pickers only; m_start and m_end follow when OnOK accepts the input. The order is not
// checked until then.
void DLG_SmsLog_MO::SetRange(const QDateTime& start, const QDateTime& end)
{
    m_startDate->setDate(start.date());
    m_startTime->setTime(start.time());
    m_endDate->setDate(end.date());
    m_endTime->setTime(end.time());
}

void DLG_SmsLog_MO::OnOK()
{
    const QTime startTime = m_startTime->time();
    const QTime endTime = m_endTime->time();
    // Rebuilding the times from hour, minute and second drops any milliseconds, which the pickers
    // do not display. A start of 10:15:30.900 and an end of 10:15:30.200 both become 10:15:30 and
    // pass the order check.
    m_start = QDateTime(m_startDate->date(), QTime(startTime.hour(), startTime.minute(), startTime.second()));
    m_end = QDateTime(m_endDate->date(), QTime(endTime.hour(), endTime.minute(), endTime.second()));
    // Validity is settled first, so the comparison below works on two real times. An invalid value
    // is refused here, whereas the two find forms let it through.
    if (!m_start.isValid() || !m_end.isValid()) {
        Refuse(this, QStringLiteral("起始时间或结束时间格式有误，请检查"), nullptr);
        return;
    }
    // Only a start later than the end is refused; equal times are accepted.
    if (m_start > m_end) {
        Refuse(this, QStringLiteral("起始时间不能大于结束时间，请检查"), nullptr);
        return;
    }
    accept();
}
