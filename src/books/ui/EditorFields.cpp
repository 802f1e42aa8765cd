#include "books/ui/EditorFields.h"

#include "books/PAddress.h"
#include "platform/Clock.h"
#include "platform/ui/TextLimit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace books {

namespace {

// The lowest date stands for "no date" and shows blank.
const QDate kNoDate(1752, 9, 14);

// A date picker that may be empty. Tab and Shift+Tab move on to the next control at once,
// empty or not (the sections are reached with the arrows and by typing); F4 or Alt+Down opens
// the calendar as a click on the arrow does. An empty one opens its calendar on today and steps
// from today, and stays empty until a date is chosen. A set date is emptied by Delete or
// Backspace on the whole date (Ctrl+A first) or by the clear button inside the field.
class OptionalDateEdit : public QDateEdit {
public:
    explicit OptionalDateEdit(QWidget* parent) : QDateEdit(parent)
    {
        m_clear = lineEdit()->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton),
                                        QLineEdit::TrailingPosition);
        m_clear->setToolTip(QStringLiteral("清除日期"));
        connect(m_clear, &QAction::triggered, this, [this] { Clear(); });
        connect(this, &QDateEdit::dateChanged, this, [this] { ShowClearButton(); });
        ShowClearButton();
    }

    void stepBy(int steps) override
    {
        if (IsEmpty())
            setDate(Today());
        else
            QDateEdit::stepBy(steps);
    }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool opens = event->key() == Qt::Key_F4
                           || (event->key() == Qt::Key_Down && event->modifiers().testFlag(Qt::AltModifier));
        const bool erases = (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
                            !(event->modifiers() & ~Qt::KeypadModifier);
        if (opens && calendarPopup() && !isReadOnly()) {
            OpenCalendar();
        } else if (erases && !isReadOnly() && !IsEmpty() && WholeDateSelected()) {
            Clear();
            event->accept();
        } else {
            QDateEdit::keyPressEvent(event);
        }
    }
    void changeEvent(QEvent* event) override
    {
        QDateEdit::changeEvent(event);
        if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange)
            ShowClearButton();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        QDateEdit::mousePressEvent(event);
        ShowTodayIfEmpty();
    }
    QAbstractSpinBox::StepEnabled stepEnabled() const override
    {
        return IsEmpty() ? (StepUpEnabled | StepDownEnabled) : QDateEdit::stepEnabled();
    }

private:
    bool IsEmpty() const { return date() <= kNoDate; }
    void Clear()
    {
        setDate(kNoDate);
        lineEdit()->deselect();
    }
    bool WholeDateSelected() const
    {
        const QLineEdit* edit = lineEdit();
        return edit->hasSelectedText() && edit->selectedText() == edit->text();
    }
    void ShowClearButton() { m_clear->setVisible(!IsEmpty() && !isReadOnly() && isEnabled()); }
    // The way the mouse opens it, a press on the arrow, so that the calendar starts from the
    // picker's date and Esc goes back to it.
    void OpenCalendar()
    {
        QStyleOptionComboBox option;
        option.initFrom(this);
        option.editable = true;
        option.subControls = QStyle::SC_All;
        const QPoint arrow =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this).center();
        QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        mousePressEvent(&press);
    }
    static QDate Today() { return platform::Clock::Now().date(); }
    // The calendar of an empty picker has just opened on the lowest date: it shows today
    // instead, without choosing it (Esc or a click outside leaves the picker empty).
    void ShowTodayIfEmpty()
    {
        if (!IsEmpty())
            return;
        // The popup is the edit's child once made; asking calendarWidget() would make it.
        auto* calendar = findChild<QCalendarWidget*>();
        if (!calendar || !calendar->isVisible())
            return;
        const QSignalBlocker quiet(calendar);
        calendar->setSelectedDate(Today());
        calendar->setCurrentPage(Today().year(), Today().month());
    }

    QAction* m_clear = nullptr;
};

}  // namespace

QDateEdit* MakeOptionalDateEdit(QWidget* parent)
{
    auto* edit = new OptionalDateEdit(parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setMinimumDate(kNoDate);
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDate(kNoDate);
    return edit;
}

void SetOptionalDate(QDateEdit* edit, const SYSTEMTIME& date)
{
    edit->setDate(IsValidDate(date) ? QDate(date.wYear, date.wMonth, date.wDay) : kNoDate);
}

SYSTEMTIME OptionalDate(const QDateEdit* edit)
{
    SYSTEMTIME st{};
    const QDate date = edit->date();
    if (date <= kNoDate || !date.isValid())
        return st;
    st.wYear = uint16_t(date.year());
    st.wMonth = uint16_t(date.month());
    st.wDay = uint16_t(date.day());
    st.wDayOfWeek = uint16_t(date.dayOfWeek() % 7);
    return st;
}

void ClearOptionalDate(QDateEdit* edit)
{
    edit->setDate(kNoDate);
}

QPlainTextEdit* MakeLimitedTextEdit(QWidget* parent, int maxChars)
{
    auto* edit = new QPlainTextEdit(parent);
    platform::LimitText(edit, maxChars, QStringLiteral("备注"));
    return edit;
}

QComboBox* MakeSexList(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    return list;
}

int SexIndex(const QString& sex)
{
    if (sex == QStringLiteral("男"))
        return 1;
    if (sex == QStringLiteral("女"))
        return 2;
    return 0;
}

QString SexText(int index)
{
    if (index == 1)
        return QStringLiteral("男");
    if (index == 2)
        return QStringLiteral("女");
    return {};
}

}  // namespace books
